// The scheme files page and its tools window through the UI test kit: the supplied list's empty
// texts, the edits that keep another document out, the user copies' texts, the weapon cue, the tools
// window's width and height, and its closing.
#include "zk/scheme_frontend_files/scheme_files_page.h"
#include "data_job_wait.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_frontend_files {
namespace {

namespace ses = scheme_editor_storage;
using ui::Role;

// Runs the page or the window against real storage state and keeps every result in plain members
// for the tests to read. Member order matters: storage is built from the members above it, so they
// must be declared first, and harness comes last because its frame callback uses all the others.
// The callback captures this, so a FilesPage must stay where it was built.
struct FilesPage {
  data_source::DataJobSlot slot;
  std::string status;
  ses::SchemeEditorState state;
  scheme_editor::SchemeEditorDocuments documents;
  bool leave_after_save = false;
  bool option_back_choice = false;
  bool weapon_back_choice = false;
  ses::SchemeStorageDesk storage{slot, status, state, documents, leave_after_save, option_back_choice,
                                 weapon_back_choice};
  frontend_menu::FrontendStringTables tables;
  // Kept across frames because the desk's supplied callback hands out a reference to it.
  scheme_navigation::SchemeFileLists supplied;
  std::shared_ptr<const assets::AssetStore> game_data;
  std::vector<std::uint8_t> cues;
  SchemeKind kind = SchemeKind::Options;
  // Chooses what the next frames draw: the tools window when true, else the bare page. Set it
  // before drawing.
  bool in_window = false;
  bool returned = false;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  // The slot is read once a frame, as the root frame reads it.
                                  storage.busy = !slot.empty();
                                  // Both desks are built anew each frame, so a test may change
                                  // state, kind or game_data between frames and the next one picks
                                  // it up.
                                  scheme_frontend_save::SchemeSaveModalsDesk save{.storage = storage, .tables = tables};
                                  save.request_frontend_sound = [this](std::uint8_t cue) { cues.push_back(cue); };
                                  SchemeFilesDesk desk{.save = save,
                                                       .game_data = game_data,
                                                       .supplied = [this](const assets::AssetStore* store)
                                                           -> const scheme_navigation::SchemeFileLists& {
                                                         scheme_navigation::list_scheme_files(supplied,
                                                                                              store);
                                                         return supplied;
                                                       }};
                                  if (in_window) {
                                    scheme_tools_modal(desk, kind, ui.context());
                                  } else {
                                    // The page call stands left of the || on purpose: with
                                    // returned first, short-circuiting would stop drawing the page
                                    // once it was true. The flag latches, so a return reported in
                                    // one frame survives later ones.
                                    returned = scheme_files_page(desk, kind, ui) || returned;
                                  }
                                },
                                ui::Vec2{900.0F, 900.0F}};

  FilesPage() {
    // A test that switches kind leaves these two alone; kind reaches the page as its own argument.
    storage.shell_page = ses::kLibraryEditorPage;
    storage.sub_page = ses::kOptionsSubPage;
  }
  // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper:
  // game_data stays null and the calling test goes on.
  void open_game_data(const testkit::GameFolder& folder) {
    auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    ASSERT_TRUE(store);
    game_data = std::make_shared<const assets::AssetStore>(*std::move(store));
  }
  // Opens one unedited document of each kind. If the option scheme fails to open, the weapon
  // document is not opened either.
  void open_documents() {
    auto options = scheme_editor::open_option_scheme_document(testkit::write_default_option_scheme());
    ASSERT_TRUE(options);
    documents.options = *std::move(options);
    auto weapons = formats::open_weapon_scheme_document(testkit::write_playable_weapon_scheme());
    ASSERT_TRUE(weapons);
    documents.weapons = *std::move(weapons);
  }
  // Compares the whole name of nodes of any role, so a fragment of a longer sentence does not
  // count as shown.
  [[nodiscard]] bool shows(std::string_view text) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (ui_testkit::node_name(node) == text) return true;
    return false;
  }
  // Null when the current tree has no such button. Look it up again after drawing more frames
  // instead of keeping the pointer.
  [[nodiscard]] const ui::AccessNode* button(std::string_view name) const { return harness.find_node(Role::Button, name); }
};

TEST(SchemeFilesPage, WithoutGameDataTheListSaysWhyAndOpenIsDisabled) {
  FilesPage page;
  // The path is filled in so that an empty field cannot be the reason the button is disabled.
  page.state.option_file_name = "options/a.opt";
  page.harness.frames(2);
  EXPECT_TRUE(page.shows(kNoGameDataSchemes));
  ASSERT_NE(page.button(kOpenSuppliedScheme), nullptr);
  EXPECT_TRUE(page.button(kOpenSuppliedScheme)->disabled);
}

TEST(SchemeFilesPage, GameDataWithoutOptionFilesSaysSoAndATypedPathCanBeOpened) {
  testkit::GameFolder folder;
  // The folder has a weapon file only, so the same game data gives an empty list for options and a
  // filled one for weapons.
  folder.add_file("weapons/x.wep", testkit::write_playable_weapon_scheme());
  FilesPage page;
  page.open_game_data(folder);
  page.harness.frames(2);
  EXPECT_TRUE(page.shows(kNoSuppliedSchemes));
  EXPECT_FALSE(page.button(kOpenSuppliedScheme)->disabled);
  // The weapons page lists its file with its spelling.
  page.kind = SchemeKind::Weapons;
  page.harness.frames(2);
  EXPECT_FALSE(page.shows(kNoSuppliedSchemes));
  EXPECT_TRUE(page.shows("weapons/x.wep"));
}

TEST(SchemeFilesPage, AnEditOfOneKindKeepsOtherDocumentsOutOfThatKindOnly) {
  testkit::GameFolder folder;
  folder.add_file("options/a.opt", testkit::write_default_option_scheme());
  FilesPage page;
  page.open_game_data(folder);
  page.open_documents();
  const scheme_editor::OptionWordEdit edit{0, 12};
  // The span covers the single local edit, which is enough to leave the option document with
  // unapplied changes while the weapon document stays untouched.
  ASSERT_TRUE(scheme_editor::apply_option_word_edits(*page.documents.options, std::span(&edit, 1)));
  page.harness.frames(2);
  EXPECT_TRUE(page.shows(kKeepEditsFirst));
  EXPECT_TRUE(page.button(kOpenSuppliedScheme)->disabled);
  EXPECT_TRUE(page.button("Import legacy user copy")->disabled);
  // The option edit is still pending here; only the page's kind changes, so the block must depend
  // on the kind's own document.
  page.kind = SchemeKind::Weapons;
  page.harness.frames(2);
  EXPECT_FALSE(page.shows(kKeepEditsFirst));
  EXPECT_FALSE(page.button(kOpenSuppliedScheme)->disabled);
  EXPECT_FALSE(page.button("Import legacy user copy")->disabled);
}

TEST(SchemeFilesPage, TheUserCopyTextsFollowTheLibraryAndTheOtherKindIsNotListed) {
  FilesPage page;
  page.harness.frames(2);
  EXPECT_TRUE(page.shows(kReloadToList));
  page.state.scheme_library_loaded = true;
  // The only entry is a weapon scheme: the library is loaded and not empty, yet the options page
  // must say that it has no copies.
  page.state.user_scheme_entries = {{"Arms", testkit::write_playable_weapon_scheme(), true}};
  page.harness.frames(2);
  EXPECT_TRUE(page.shows(kNoUserCopies));
  EXPECT_EQ(page.button("Use preset Arms"), nullptr);
  page.kind = SchemeKind::Weapons;
  page.harness.frames(2);
  ASSERT_NE(page.button("Use preset Arms"), nullptr);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Use preset Arms"));
  page.harness.frame();
  EXPECT_EQ(page.status, kUserSchemeSelected);
  ASSERT_TRUE(page.state.user_scheme_selection);
  EXPECT_EQ(page.state.user_scheme_selection->name, "Arms");
  // This test never calls open_documents, so a weapon document can only have come from choosing
  // the preset.
  ASSERT_NE(page.documents.weapons, nullptr);
}

TEST(SchemeFilesPage, OnlyTheWeaponsPageAsksForTheCueWhenOpening) {
  testkit::GameFolder folder;
  folder.add_file("options/a.opt", testkit::write_default_option_scheme())
      .add_file("weapons/x.wep", testkit::write_playable_weapon_scheme());
  for (const SchemeKind kind : {SchemeKind::Options, SchemeKind::Weapons}) {
    // A fresh page for each kind keeps the first round's cues, status and job out of the second.
    FilesPage page;
    page.kind = kind;
    page.open_game_data(folder);
    page.state.option_file_name = "options/a.opt";
    page.state.weapon_file_name = "weapons/x.wep";
    page.harness.frames(2);
    ASSERT_TRUE(page.harness.click_node(Role::Button, kOpenSuppliedScheme));
    page.harness.frame();
    EXPECT_EQ(page.status, kLoadingSuppliedScheme);
    // Comparing the whole vector also catches a cue asked for twice, and for options any cue at
    // all.
    EXPECT_EQ(page.cues, kind == SchemeKind::Weapons ? std::vector<std::uint8_t>{kWeaponFileCue}
                                                     : std::vector<std::uint8_t>{});
    // The status is checked before this, while it still tells of loading. Draining finishes the
    // job before the page that owns the slot goes away.
    EXPECT_TRUE(data_source::test_support::drain_data_job(page.slot, "the scheme file's job"));
  }
}

TEST(SchemeToolsWindow, TheContentKeepsItsWidthAndTheReturnButtonClosesIt) {
  FilesPage page;
  page.in_window = true;
  page.state.tools_open = true;
  page.harness.frames(3);
  const ui::AccessNode* back = page.button("Return to options");
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->bounds);
  // The page inside is laid out over at least 470 points.
  double widest = 0.0;
  // Bounds are left, top, right, bottom: a node from x 200 to 670 is 470 wide. The window's own
  // node is left out, since its frame could meet the limit with narrow content inside.
  for (const auto& [id, node] : page.harness.tree().nodes)
    if (node.bounds && node.role != Role::Window) widest = std::max(widest, (*node.bounds)[2] - (*node.bounds)[0]);
  EXPECT_GE(widest, 450.0);
  // While a replace question is pending the window does nothing.
  page.state.replace_confirmation = workshop_schemes::SchemeSaveDraft{};
  page.harness.frames(2);
  EXPECT_TRUE(page.button("Return to options")->disabled);
  page.harness.key(ui::Key::Escape);
  page.harness.frames(2);
  EXPECT_TRUE(page.state.tools_open);
  // With the question gone the same button must work again, which shows that the block was
  // temporary.
  page.state.replace_confirmation.reset();
  page.harness.frames(2);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Return to options"));
  page.harness.frame();
  EXPECT_FALSE(page.state.tools_open);
  EXPECT_TRUE(page.state.tools_focus_return);
}

TEST(SchemeToolsWindow, LongSentencesWrapInsideTheWindowAndEachFieldLiesAboveTheLineAfterIt) {
  // No game data is opened, so the kNoGameDataSchemes sentence is on the page to be measured.
  FilesPage page;
  page.in_window = true;
  page.state.tools_open = true;
  page.harness.frames(3);
  // Returns a value, so it cannot use ASSERT: a missing node records a failure and yields zeros,
  // and the test goes on.
  const auto bounds_of = [&](Role role, std::string_view name) -> std::array<double, 4> {
    const ui::AccessNode* node = page.harness.find_node(role, name);
    EXPECT_NE(node, nullptr) << name;
    if (node == nullptr || !node->bounds) return {};
    return *node->bounds;
  };
  // A short line gives the height of one line of text.
  const std::array<double, 4> one_line = bounds_of(Role::Label, "User schemes");
  const double line = one_line[3] - one_line[1];
  // A zero height would make the limit below zero as well, and a text on one line would pass.
  ASSERT_GT(line, 0.0);
  for (const std::string_view text : {kNoGameDataSchemes, kStorageNote}) {
    const std::array<double, 4> r = bounds_of(Role::Label, text);
    EXPECT_LE(r[2] - r[0], static_cast<double>(kToolsContentWidth)) << text << " stays inside the content";
    // With a line of 16 points the limit is 24: one line at 16 fails, two at 32 pass.
    EXPECT_GT(r[3] - r[1], 1.5 * line) << text << " is on more than one line";
  }
  // Each field's frame ends above what follows it.
  const std::array<double, 4> file_field = bounds_of(Role::TextInput, "Option scheme filename");
  // Y grows downwards, so the field's bottom may touch the top of the next item but not pass it.
  EXPECT_LE(file_field[3], bounds_of(Role::Label, kNoGameDataSchemes)[1]);
  const std::array<double, 4> name_field = bounds_of(Role::TextInput, "Scheme user-copy name");
  EXPECT_LE(name_field[3], bounds_of(Role::Button, "Reload saved scheme library")[1]);
  EXPECT_LE(name_field[3], bounds_of(Role::Button, "Save user scheme copy")[1]);
}

}  // namespace
}  // namespace zk::scheme_frontend_files
