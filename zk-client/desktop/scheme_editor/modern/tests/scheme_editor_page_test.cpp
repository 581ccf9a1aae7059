// The scheme editor page for both kinds through the UI test kit, over the real data job worker, a
// temporary user folder and a game-data folder of supplied schemes.
#include "zk/scheme_editor_modern/scheme_editor_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scheme_page_rig.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_editor_modern {
namespace {

using test::PageRig;
using ui::Role;

// Draws the whole scheme editor page for one kind and checks which buttons are enabled, which
// sentences are shown and what happens to the open document. Tests prepare the rig, draw a frame,
// then click or edit and look again, since a change made from outside is seen at the next draw.
// One constructor argument sets both the rig's sub-page and the kind drawn, which are separate
// values and have to agree. A load runs as a data job and needs finish_job plus a frame before the
// page shows its document.
struct EditorPage {
  PageRig rig;
  SchemeKind kind = SchemeKind::Options;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { scheme_editor_page(rig.desk, ui, kind); },
                                ui::Vec2{1600.0F, 2400.0F}};

  explicit EditorPage(SchemeKind page_kind = SchemeKind::Options)
      : rig(page_kind == SchemeKind::Options ? scheme_editor_storage::kOptionsSubPage
                                             : scheme_editor_storage::kWeaponsSubPage),
        kind(page_kind) {}
  [[nodiscard]] bool enabled(std::string_view name) const {
    const ui::AccessNode* node = harness.find_node(Role::Button, name);
    return node != nullptr && !node->disabled;
  }
  [[nodiscard]] bool shows(std::string_view text) const {
    return harness.find_node(Role::Label, text) != nullptr;
  }
};

TEST(SchemeEditorPage, WithoutGameDataNothingLoadsAndTheDefaultsOpenA135ByteDocument) {
  EditorPage page;
  // A file name is filled in so that its absence cannot be what disables Load.
  page.rig.state.option_file_name = "options/a.opt";
  page.harness.frame();
  EXPECT_TRUE(page.shows("Options schemes"));
  ASSERT_NE(page.harness.find_node(Role::Button, "Load option scheme"), nullptr);
  EXPECT_FALSE(page.enabled("Load option scheme"));
  EXPECT_TRUE(page.enabled("New frontend default options"));
  EXPECT_TRUE(page.shows(kChooseSchemeHint));

  ASSERT_TRUE(page.harness.click_node(Role::Button, "New frontend default options"));
  ASSERT_TRUE(page.rig.documents.options);
  // A new document has 135 bytes, 4 more than the 131-byte form for which the page offers a
  // migration.
  EXPECT_EQ(page.rig.documents.options->working.size(), 135U);
  EXPECT_TRUE(page.shows(kChooseSchemeHint)) << "the frame of the click still shows the hint";
  page.harness.frame();
  EXPECT_FALSE(page.shows(kChooseSchemeHint));
  EXPECT_FALSE(page.enabled("Undo"));
  EXPECT_FALSE(page.enabled("Redo"));
  EXPECT_NE(page.harness.find_node(Role::Button, "Undo"), nullptr);
  EXPECT_TRUE(page.enabled("Apply option changes"));

  EditorPage weapons(SchemeKind::Weapons);
  weapons.rig.state.weapon_file_name = "weapons/x.wep";
  weapons.harness.frame();
  EXPECT_TRUE(weapons.shows("Weapon schemes"));
  EXPECT_FALSE(weapons.enabled("Load weapon scheme"));
  EXPECT_EQ(weapons.harness.find_node(Role::Button, "New frontend default options"), nullptr);
}

TEST(SchemeEditorPage, AnEditDisablesLoadingUntilUndoRestoresTheOriginal) {
  testkit::GameFolder folder;
  folder.add_file("options/a.opt", testkit::write_default_option_scheme());
  EditorPage page;
  page.rig.open_game_data(folder);
  auto opened = scheme_editor::open_option_scheme_document(testkit::write_default_option_scheme());
  ASSERT_TRUE(opened);
  page.rig.documents.options = *std::move(opened);
  page.harness.frame();
  EXPECT_TRUE(page.enabled("Load option scheme"));
  // Word 0 is set to 12. The edit goes to the document directly, so the page learns of it at the
  // next frame.
  const scheme_editor::OptionWordEdit edit{0, 12};
  ASSERT_TRUE(scheme_editor::apply_option_word_edits(*page.rig.documents.options, std::span(&edit, 1)));
  page.harness.frame();
  EXPECT_FALSE(page.enabled("Load option scheme"));
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Undo"));
  page.harness.frame();
  EXPECT_TRUE(page.enabled("Load option scheme"));
  // Undo keeps the edit for Redo while the working bytes equal the original again, which is what
  // allows loading once more.
  EXPECT_TRUE(page.enabled("Redo"));
}

TEST(SchemeEditorPage, OnlyTheLast128EditsCanBeUndone) {
  EditorPage page;
  auto opened = scheme_editor::open_option_scheme_document(testkit::write_default_option_scheme());
  ASSERT_TRUE(opened);
  page.rig.documents.options = *std::move(opened);
  std::vector<std::vector<std::uint8_t>> states;
  for (int i = 0; i < 130; ++i) {
    // Alternating 12 and 13 makes each value differ from the one before, so each pass is an undo
    // step of its own.
    const scheme_editor::OptionWordEdit edit{0, (i % 2 == 0) ? 12 : 13};
    ASSERT_TRUE(scheme_editor::apply_option_word_edits(*page.rig.documents.options, std::span(&edit, 1)));
    states.push_back(page.rig.documents.options->working);
  }
  page.harness.frame();
  for (int i = 0; i < 130; ++i) {
    // Stops when the history runs out; the bound of 130 ends the loop even if it does not.
    if (!page.enabled("Undo")) break;
    ASSERT_TRUE(page.harness.click_node(Role::Button, "Undo"));
  }
  page.harness.frame();
  EXPECT_FALSE(page.enabled("Undo"));
  // states[i] is the document after edit i. Of 130 steps the oldest 2 are dropped, so 128 undos
  // lead from states[129] back to states[1], with the word at 13, and not to the document as
  // opened.
  EXPECT_EQ(page.rig.documents.options->working, states[1]);
  EXPECT_EQ(page.rig.documents.options->redo.size(), 128U);
}

TEST(SchemeEditorPage, AWeaponCopyThatNoLongerProjectsStaysEditableAndApplicable) {
  auto broken = testkit::write_playable_weapon_scheme();
  // The zeroed word serves as a divisor in the projection. The bytes still open as a document, so
  // the projection is lost but not the ability to apply.
  testkit::set_weapon_scheme_word(broken, 20, 21, 0);
  EditorPage page(SchemeKind::Weapons);
  auto opened = formats::open_weapon_scheme_document(broken);
  ASSERT_TRUE(opened);
  page.rig.documents.weapons = *std::move(opened);
  page.harness.frame();
  EXPECT_TRUE(
      page.shows("Gameplay projection unavailable: Weapon setting at GAME0xbab divides by zero; "
                 "executable setting view unavailable. Complete editable bytes are retained."));
  EXPECT_TRUE(page.enabled("Apply weapon changes"));
}

TEST(SchemeEditorPage, AStaleOperationIsDroppedWithItsSentence) {
  EditorPage page;
  page.rig.status = "Loading saved user schemes…";
  // A pending library load with an empty slot can get no answer, so the page drops it in the next
  // frame instead of waiting.
  page.rig.state.pending_storage = scheme_editor_storage::LibraryLoadPending{};
  page.rig.leave_after_save = true;
  page.harness.frame();
  EXPECT_TRUE(std::holds_alternative<scheme_editor_storage::NoSchemeStorage>(page.rig.state.pending_storage));
  EXPECT_FALSE(page.rig.leave_after_save);
  EXPECT_EQ(page.rig.status, "Loading saved user schemes… Previous complete draft and selection retained.");
  page.harness.frame();
  // With nothing pending any more, a second frame must not append the sentence again.
  EXPECT_EQ(page.rig.status, "Loading saved user schemes… Previous complete draft and selection retained.");
}

TEST(SchemeEditorPage, ALoadShowsItsSentenceInTheFrameOfTheClickAndOpensTheFile) {
  testkit::GameFolder folder;
  folder.add_file("options/a.opt", testkit::write_default_option_scheme(false));
  EditorPage page;
  page.rig.open_game_data(folder);
  page.rig.state.option_file_name = "options/a.opt";
  page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Load option scheme"));
  EXPECT_EQ(page.rig.status, kLoadingLegacyScheme);
  EXPECT_TRUE(page.shows(kLoadingLegacyScheme));
  const ui::AccessNode* status = page.harness.find_node(Role::Label, kLoadingLegacyScheme);
  ASSERT_NE(status, nullptr);
  // Polite and atomic ask a screen reader to read the whole sentence when it is next free rather
  // than break into its speech.
  EXPECT_EQ(status->live, ui::LiveRegion::Polite);
  EXPECT_TRUE(status->atomic);
  page.rig.finish_job();
  page.harness.frame();
  ASSERT_TRUE(page.rig.documents.options);
  // The file was written with false, which gives the shorter form, so the migration is offered
  // below.
  EXPECT_EQ(page.rig.documents.options->working.size(), 131U);
  EXPECT_TRUE(page.shows("Migrate legacy options to frontend profile") ||
              page.harness.find_node(Role::Button, "Migrate legacy options to frontend profile") != nullptr);
}

}  // namespace
}  // namespace zk::scheme_editor_modern
