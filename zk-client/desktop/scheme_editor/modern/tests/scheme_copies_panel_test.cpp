// The copies and presets panel drawn through the UI test kit over a temporary user folder, the real
// data job worker and a game-data folder of supplied schemes.
#include "zk/scheme_editor_modern/scheme_copies_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scheme_page_rig.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_editor_modern {
namespace {

using test::PageRig;
using ui::Role;

// Drives the copies and presets panel frame by frame and reads the outcome from the accessibility
// tree and from the rig's own state. Tests change the rig or the kind, draw a frame so that the
// panel sees the change, click buttons by name and look again. Work done by a data job needs
// finish_job to collect the answer and a further frame to show its effect. The draw function
// captures this and reads rig and kind at each draw, so rig is declared before harness.
struct PanelPage {
  PageRig rig;
  SchemeKind kind = SchemeKind::Options;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { scheme_copies_panel(rig.desk, ui, kind); },
                                ui::Vec2{1280.0F, 800.0F}};

  [[nodiscard]] const ui::AccessNode* button(std::string_view name) const {
    return harness.find_node(Role::Button, name);
  }
  // False both for a disabled button and for one that is not drawn, so a test that means disabled
  // also has to check that the button exists.
  [[nodiscard]] bool enabled(std::string_view name) const {
    const ui::AccessNode* node = button(name);
    return node != nullptr && !node->disabled;
  }
  // Puts the document straight into the rig without a job; the panel shows it from the next frame.
  // A failed assertion here returns from this helper alone, not from the calling test.
  void open_default_options() {
    auto opened = scheme_editor::open_option_scheme_document(testkit::write_default_option_scheme());
    ASSERT_TRUE(opened);
    rig.documents.options = *std::move(opened);
  }
};

TEST(SchemeCopiesPanel, WithoutADocumentOnlyImportAndReloadAreOffered) {
  PanelPage page;
  page.harness.frame();
  EXPECT_FALSE(page.enabled("Save user scheme copy"));
  EXPECT_FALSE(page.enabled("Export legacy user copy"));
  EXPECT_TRUE(page.enabled("Import legacy user copy"));
  EXPECT_TRUE(page.enabled("Reload saved scheme library"));
  ASSERT_NE(page.button("Save user scheme copy"), nullptr);
  EXPECT_EQ(page.button("Cancel scheme operation"), nullptr);
  page.open_default_options();
  page.harness.frame();
  EXPECT_TRUE(page.enabled("Save user scheme copy"));
  EXPECT_TRUE(page.enabled("Export legacy user copy"));
}

TEST(SchemeCopiesPanel, ASaveShowsCancelInTheFrameOfItsClick) {
  PanelPage page;
  page.open_default_options();
  page.rig.state.user_copy_name = "Fast";
  page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Save user scheme copy"));
  EXPECT_FALSE(page.rig.slot.empty());
  // The test draws no frame between the click and this lookup, so the drawing done by the click
  // itself has to contain Cancel.
  ASSERT_NE(page.button("Cancel scheme operation"), nullptr);
  EXPECT_TRUE(page.enabled("Cancel scheme operation"));
  page.harness.frame();
  EXPECT_FALSE(page.enabled("Reload saved scheme library"));
  // The first job reads the library to check the name; the save then goes on as its own job.
  page.rig.finish_job();
  // finish_job returns once the slot is empty, so this frame has to carry the save forward;
  // without it the second finish_job would find nothing to wait for.
  page.harness.frame();
  EXPECT_TRUE(page.enabled("Cancel scheme operation"));
  page.rig.finish_job();
  page.harness.frame();
  EXPECT_EQ(page.button("Cancel scheme operation"), nullptr);
  EXPECT_TRUE(page.enabled("Reload saved scheme library"));
}

TEST(SchemeCopiesPanel, CancelWithdrawsALeaveAfterSave) {
  PanelPage page;
  page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Reload saved scheme library"));
  ASSERT_FALSE(page.rig.slot.empty());
  page.rig.leave_after_save = true;
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Cancel scheme operation"));
  EXPECT_TRUE(page.rig.slot.cancel_requested);
  EXPECT_FALSE(page.rig.leave_after_save);
  // Cancelling is a request to the running job, so its answer is still collected; finish_job fails
  // the test if the slot does not empty in time.
  page.rig.finish_job();
}

TEST(SchemeCopiesPanel, SavedPresetsListOnlyTheKindsOwnCopiesAndLoadThem) {
  PanelPage page;
  // Each entry is a name, the scheme bytes and a flag that is true for a weapon scheme; the flag
  // decides which kind lists it.
  page.rig.state.user_scheme_entries = {
      {"Calm", testkit::write_default_option_scheme(), false},
      {"Arsenal", testkit::write_playable_weapon_scheme(), true},
      {"Brisk", testkit::write_default_option_scheme(false), false},
  };
  page.harness.frame();
  EXPECT_EQ(page.button("Use preset Calm"), nullptr) << "a section is closed until it is opened";
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Saved user presets"));
  page.harness.frame();
  EXPECT_EQ(page.harness.find_node(Role::Button, "Saved user presets")->expanded, true);
  EXPECT_NE(page.button("Use preset Calm"), nullptr);
  EXPECT_NE(page.button("Use preset Brisk"), nullptr);
  EXPECT_EQ(page.button("Use preset Arsenal"), nullptr);

  ASSERT_TRUE(page.harness.click_node(Role::Button, "Use preset Brisk"));
  ASSERT_TRUE(page.rig.documents.options);
  EXPECT_EQ(page.rig.documents.options->working.size(), 131U);
  EXPECT_EQ(page.rig.status, kPresetLoaded);

  // The weapons kind lists the other copy; a payload that is no weapon scheme is refused.
  page.kind = SchemeKind::Weapons;
  // Listed because its flag says weapon; the 12 zero bytes are refused when the row is clicked,
  // which leaves no document and a status other than the success text.
  page.rig.state.user_scheme_entries.push_back({"Broken", std::vector<std::uint8_t>(12, 0), true});
  page.harness.frame();
  EXPECT_NE(page.button("Use preset Arsenal"), nullptr);
  EXPECT_EQ(page.button("Use preset Calm"), nullptr);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Use preset Broken"));
  EXPECT_EQ(page.rig.documents.weapons, nullptr);
  EXPECT_NE(page.rig.status, kPresetLoaded);
  EXPECT_FALSE(page.rig.status.empty());
}

TEST(SchemeCopiesPanel, SuppliedPresetsKeepTheirSpellingAndStartALoad) {
  testkit::GameFolder folder;
  // Matching ignores letter case: options/best.opt passes the prefix and suffix tests, while the
  // row keeps the spelling Options/Best.OPT. keep.opt.bak fails on its ending, and Pro.Wep goes to
  // the weapons list.
  folder.add_file("Options/Best.OPT", testkit::write_default_option_scheme())
      .add_file("Options/keep.opt.bak", testkit::write_default_option_scheme())
      .add_file("Weapons/Pro.Wep", testkit::write_playable_weapon_scheme());
  PanelPage page;
  page.rig.open_game_data(folder);
  page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Supplied scheme presets"));
  page.harness.frame();
  EXPECT_NE(page.button("Options/Best.OPT"), nullptr);
  EXPECT_EQ(page.button("Options/keep.opt.bak"), nullptr);
  EXPECT_EQ(page.button("Weapons/Pro.Wep"), nullptr);

  ASSERT_TRUE(page.harness.click_node(Role::Button, "Options/Best.OPT"));
  EXPECT_EQ(page.rig.status, kLoadingSuppliedPreset);
  page.harness.frame();
  EXPECT_FALSE(page.enabled("Options/Best.OPT")) << "rows wait while the load runs";
  page.rig.finish_job();
  ASSERT_TRUE(page.rig.documents.options);
  EXPECT_EQ(page.rig.documents.options->working, testkit::write_default_option_scheme());

  // An edited draft is never replaced by a background load: the rows are not offered.
  page.rig.documents.options->working[7] ^= 1U;
  page.harness.frame();
  EXPECT_FALSE(page.enabled("Options/Best.OPT"));

  page.kind = SchemeKind::Weapons;
  page.harness.frame();
  EXPECT_NE(page.button("Weapons/Pro.Wep"), nullptr);
}

TEST(SchemeCopiesPanel, WithoutGameDataSuppliedPresetsOpenEmptyAndSectionsStayOpen) {
  PanelPage page;
  page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Supplied scheme presets"));
  // Several frames show that the open state outlasts the frame of the click, even with no rows to
  // list.
  page.harness.frames(3);
  const ui::AccessNode* header = page.harness.find_node(Role::Button, "Supplied scheme presets");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->expanded, true);
  EXPECT_EQ(page.harness.find_node(Role::Button, "Saved user presets")->expanded, false);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Supplied scheme presets"));
  page.harness.frame();
  EXPECT_EQ(page.harness.find_node(Role::Button, "Supplied scheme presets")->expanded, false);
}

}  // namespace
}  // namespace zk::scheme_editor_modern
