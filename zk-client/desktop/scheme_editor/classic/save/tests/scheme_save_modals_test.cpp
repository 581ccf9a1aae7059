// The save-as dialog and the reserved-name notice through the UI test kit: the name rule, Enter,
// the reserved weapon name with its cues, Escape over the notice, and a cancel that stops the
// library load started for a parked save.
#include "zk/scheme_frontend_save/scheme_save_modals.h"
#include "data_job_wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_frontend_save {
namespace {

namespace fs = std::filesystem;
namespace ses = scheme_editor_storage;
using ui::Role;

// Gives each page a folder of its own. The process id and the clock reading keep test processes
// that run side by side out of each other's files.
struct UserFolder {
  fs::path root = fs::temp_directory_path() /
                  ("zk-scheme-save-" + std::to_string(::getpid()) + "-" +
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  UserFolder() { fs::create_directories(root); }
  ~UserFolder() {
    // remove_all with an error code does not throw for file system errors, so a failed cleanup
    // cannot end the test program from inside a destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// Everything the dialogs need for one kind of scheme, drawn by a harness that calls
// draw_scheme_save_modals each frame. Tests set the state directly, run frames and read back
// state, cues and the job slot.
struct SaveAsPage {
  UserFolder user;
  data_source::DataJobSlot slot;
  std::string status;
  ses::SchemeEditorState state;
  scheme_editor::SchemeEditorDocuments documents;
  bool leave_after_save = false;
  bool option_back_choice = false;
  bool weapon_back_choice = false;
  // Binds to the members above and reads the folder path, so those must be declared, and thus
  // constructed, before it.
  ses::SchemeStorageDesk storage{slot, status, state, documents, leave_after_save, option_back_choice,
                                 weapon_back_choice, user.root.string()};
  frontend_menu::FrontendStringTables tables;
  std::vector<std::uint8_t> cues;
  SchemeKind kind = SchemeKind::Weapons;
  // The callback holds `this`, so a page has to stay where it was constructed.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  // The slot is read once a frame, as the root frame reads it.
                                  storage.busy = !slot.empty();
                                  SchemeSaveModalsDesk desk{.storage = storage, .tables = tables};
                                  desk.request_frontend_sound = [this](std::uint8_t cue) { cues.push_back(cue); };
                                  draw_scheme_save_modals(desk, ui, kind);
                                },
                                ui::Vec2{800.0F, 600.0F}};

  // Sets the page and sub page that draw_scheme_save_modals insists on, and opens a document of
  // the chosen kind, without which the confirm button stays disabled.
  explicit SaveAsPage(SchemeKind k = SchemeKind::Weapons) : kind(k) {
    storage.shell_page = ses::kLibraryEditorPage;
    storage.sub_page = k == SchemeKind::Weapons ? ses::kWeaponsSubPage : ses::kOptionsSubPage;
    if (k == SchemeKind::Weapons) {
      auto opened = formats::open_weapon_scheme_document(testkit::write_playable_weapon_scheme());
      EXPECT_TRUE(opened);
      if (opened) documents.weapons = *std::move(opened);
    } else {
      auto opened = scheme_editor::open_option_scheme_document(testkit::write_default_option_scheme());
      EXPECT_TRUE(opened);
      if (opened) documents.options = *std::move(opened);
    }
    state.save_as_open = true;
  }
  // Finds the button by its caption, so it follows string 743 in the same way as the dialog. It is
  // null when no such button was drawn; look it up again after more frames.
  [[nodiscard]] const ui::AccessNode* confirm() const {
    return harness.find_node(Role::Button, tables.base.contains(743) ? tables.base.at(743) : "Save user scheme");
  }
  [[nodiscard]] bool hint_shown() const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (ui_testkit::node_name(node) == kSaveAsNameHint) return true;
    return false;
  }
  // Also called where the slot may already be empty, so draining must succeed then as well.
  void finish_job() { EXPECT_TRUE(data_source::test_support::drain_data_job(slot, "the scheme save's job")); }
};

TEST(SchemeSaveAs, AnEmptyNameShowsTheHintKeepsConfirmDisabledAndEnterDoesNothing) {
  SaveAsPage page;
  page.harness.frames(2);
  ASSERT_NE(page.confirm(), nullptr);
  EXPECT_TRUE(page.confirm()->disabled);
  EXPECT_TRUE(page.hint_shown());
  const auto field = page.harness.find_node_id(Role::TextInput, kUserCopyNameLabel);
  ASSERT_TRUE(field);
  // The focus is moved explicitly because the dialog claims it for Cancel while the name is
  // invalid. Without this step Enter would not test the field's own rule.
  page.harness.push(ui::InputEvent::accessibility_action(*field, ui::kActionFocus));
  page.harness.frame();
  page.harness.key(ui::Key::Enter);
  page.harness.frames(2);
  EXPECT_TRUE(page.state.save_as_open);
  // Even the press cue must be missing, since the dialog requests it for an allowed submit only.
  EXPECT_TRUE(page.cues.empty());
  EXPECT_TRUE(page.slot.empty());
}

TEST(SchemeSaveAs, TheNameRuleCountsCharactersNotBytes) {
  struct Case {
    std::string name;
    bool valid;
  };
  // Each of these characters takes two bytes in UTF-8, so the string has 20 characters but 40
  // bytes. A rule that counted bytes would reject it.
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "\xC3\xA9";  // é
  // Covers both sides of the limit: 20 characters pass in one-byte and two-byte form, and one more
  // fails. The rest fail for other reasons, such as a blank name, a cut-off UTF-8 sequence, a
  // Windows device name, the built-in scheme's name and a control character.
  const std::vector<Case> cases{
      {"", false},  {"A", true},     {twenty, true}, {twenty + "x", false}, {std::string(20, 'x'), true},
      {" ", false}, {"\xC3", false}, {"CON", false}, {"Default", false},    {"bell\x07", false}};
  for (const Case& c : cases) EXPECT_EQ(save_as_name_valid(c.name), c.valid) << c.name;
  // A 21-character name brought over from the files page cannot be confirmed.
  SaveAsPage page;
  // Set straight into the state, so the character limit passed to the edit field does not get in
  // the way.
  page.state.user_copy_name = std::string(21, 'n');
  page.harness.frames(2);
  ASSERT_NE(page.confirm(), nullptr);
  EXPECT_TRUE(page.confirm()->disabled);
  EXPECT_TRUE(page.hint_shown());
  // The same open dialog must recover once the name fits, as the refusal is worked out anew each
  // frame.
  page.state.user_copy_name = twenty;
  page.harness.frames(2);
  EXPECT_FALSE(page.confirm()->disabled);
}

TEST(SchemeSaveAs, TheReservedWeaponNameIsRefusedThroughTheNoticeWithItsCues) {
  SaveAsPage page;
  // String 99 supplies the reserved name. The typed name differs from it in case only, so it must
  // still match.
  page.tables.base.emplace(std::uint16_t{99}, "Default");
  page.state.user_copy_name = "dEFAULT";
  page.harness.frames(2);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Save user scheme"));
  page.harness.frames(2);
  // The order matters: the press is requested before the submit, and the refusal comes from the
  // check inside it.
  EXPECT_EQ(page.cues, (std::vector<std::uint8_t>{kPressCue, kRefusalCue}));
  EXPECT_EQ(page.state.reserved_name_notice, static_cast<std::uint8_t>(SchemeKind::Weapons));
  // No job may have started: the reserved name is stopped before storage is asked.
  EXPECT_TRUE(page.slot.empty());
  EXPECT_TRUE(page.state.save_as_open);
  ASSERT_NE(page.harness.find_node(Role::Button, "OK"), nullptr);
  // With the notice up the dialog does not react; the first Escape hides only the notice.
  EXPECT_TRUE(page.confirm()->disabled);
  // The first Escape is consumed while hiding the notice. The second finds no notice and cancels
  // the dialog.
  page.harness.key(ui::Key::Escape);
  page.harness.frames(2);
  EXPECT_EQ(page.state.reserved_name_notice, ses::kReservedNoticeHidden);
  EXPECT_TRUE(page.state.save_as_open);
  page.harness.key(ui::Key::Escape);
  page.harness.frames(2);
  EXPECT_FALSE(page.state.save_as_open);
  EXPECT_TRUE(page.state.save_as_focus_return);
}

// Two ways past the reserved name: options skip the check although string 99 matches, and weapons
// have no string 99 to match. Both must go straight to a library save.
TEST(SchemeSaveAs, TheSameNameIsSavedForOptionsAndWithoutTablesNothingIsReserved) {
  for (const bool options : {true, false}) {
    SaveAsPage page(options ? SchemeKind::Options : SchemeKind::Weapons);
    // ("Default" itself is the built-in scheme's name, which no kind may take.)
    if (options) page.tables.base.emplace(std::uint16_t{99}, "Classic");
    page.state.user_copy_name = "Classic";
    // With the library marked as loaded the name can be checked at once, so the save starts
    // instead of being parked.
    page.state.scheme_library_loaded = true;
    page.harness.frames(2);
    ASSERT_TRUE(page.harness.click_node(Role::Button, "Save user scheme"));
    page.harness.frame();
    EXPECT_EQ(page.state.reserved_name_notice, ses::kReservedNoticeHidden) << options;
    // The status text is printed on failure because it would carry the reason why no job started.
    EXPECT_FALSE(page.slot.empty()) << page.status;
    EXPECT_TRUE(std::holds_alternative<ses::LibrarySavePending>(page.state.pending_storage));
    EXPECT_FALSE(page.state.save_as_open);
    page.finish_job();
  }
}

// The library is not marked as loaded here, so the click parks the save and starts a load. The
// dialog stays open with Cancel usable while that job runs.
TEST(SchemeSaveAs, CancellingStopsTheLibraryLoadOfAParkedSaveAndForgetsIt) {
  SaveAsPage page;
  page.state.user_copy_name = "Fast";
  page.harness.frames(2);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Save user scheme"));
  page.harness.frame();
  ASSERT_TRUE(page.state.pending_save) << page.status;
  ASSERT_TRUE(std::holds_alternative<ses::LibraryLoadPending>(page.state.pending_storage));
  EXPECT_EQ(page.status, workshop_schemes::kCheckingNames);
  EXPECT_TRUE(page.state.save_as_open);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Cancel save"));
  page.harness.frame();
  EXPECT_FALSE(page.state.pending_save);
  EXPECT_TRUE(std::holds_alternative<ses::NoSchemeStorage>(page.state.pending_storage));
  EXPECT_FALSE(page.state.save_as_open);
  // Both outcomes are accepted, because the load runs on its own and may or may not have left the
  // slot by now.
  EXPECT_TRUE(page.slot.empty() || page.slot.cancel_requested);
  page.finish_job();
}

TEST(SchemeConfirmations, DeletingASchemeAlreadyGoneLeavesTheLibraryAndClosesTheChoice) {
  SaveAsPage page;
  page.state.save_as_open = false;
  page.state.scheme_library_loaded = true;
  // The library holds one other scheme, so deleting "Fast" must fail without starting a job or
  // touching this entry.
  page.state.user_scheme_entries = {{"Sudden_death", testkit::write_playable_weapon_scheme(), true}};
  page.state.delete_choice = "Fast";
  page.harness.frames(2);
  ASSERT_NE(page.harness.find_node(Role::Label, "Delete saved user scheme Fast?"), nullptr);
  ASSERT_TRUE(page.harness.click_node(Role::Button, kDeleteSavedScheme));
  // One frame is enough: the click is answered, the status set and the choice cleared within the
  // same pass.
  page.harness.frame();
  EXPECT_EQ(page.status, ses::kSavedSchemeGone);
  EXPECT_FALSE(page.state.delete_choice);
  EXPECT_TRUE(page.state.delete_focus_return);
  EXPECT_EQ(page.state.user_scheme_entries.size(), 1U);
  EXPECT_TRUE(page.slot.empty());
  // A scheme that is there is deleted through the library's save; its name is compared by its key.
  page.state.delete_choice = "SUDDEN_DEATH";
  page.harness.frames(2);
  ASSERT_TRUE(page.harness.click_node(Role::Button, kDeleteSavedScheme));
  page.harness.frame();
  EXPECT_EQ(page.status, kSavingUpdatedLibrary);
  EXPECT_FALSE(page.slot.empty());
  // The second deletion did start a save, so its job is waited for before the page and its folder
  // go away.
  page.finish_job();
}

// Checks both answers to the replace question. Replace must compare the held request with the
// present draft, and Keep must drop the request whatever the draft holds.
TEST(SchemeConfirmations, ReplaceOnAChangedDraftWritesNothingAndKeepWithTheToolsOpenGivesNoFocusBack) {
  SaveAsPage page;
  page.state.save_as_open = false;
  page.state.scheme_library_loaded = true;
  page.state.user_copy_name = "Fast";
  page.state.user_scheme_entries = {{"fast", testkit::write_playable_weapon_scheme(), true}};
  // The request was made for other bytes than the draft holds now.
  workshop_schemes::SchemeSaveDraft request;
  request.name = "Fast";
  request.payload = testkit::write_playable_weapon_scheme();
  // One flipped bit is enough to make the held bytes differ from the draft, which was opened from
  // the same generated scheme.
  request.payload[100] ^= 1;
  request.kind = SchemeKind::Weapons;
  // Assigned as a copy, so the same request can be put up again for the second half.
  page.state.replace_confirmation = request;
  page.harness.frames(2);
  ASSERT_NE(page.harness.find_node(Role::Label, "Replace saved user scheme Fast?"), nullptr);
  ASSERT_TRUE(page.harness.click_node(Role::Button, kReplaceSavedScheme));
  page.harness.frame();
  EXPECT_EQ(page.status, workshop_schemes::kDraftChangedRetained);
  // The refusal must come before any job, and the question still closes and gives the focus back.
  EXPECT_TRUE(page.slot.empty());
  EXPECT_FALSE(page.state.replace_confirmation);
  EXPECT_TRUE(page.state.save_as_focus_return);
  // Keep while the tools window is open: the request goes, and no focus goes back to Save as.
  page.state.save_as_focus_return = false;
  // The focus flag is set to the opposite of tools_open when the question closes, so it must end
  // up false here.
  page.state.tools_open = true;
  page.state.replace_confirmation = request;
  page.harness.frames(2);
  ASSERT_TRUE(page.harness.click_node(Role::Button, kKeepExistingScheme));
  page.harness.frame();
  EXPECT_FALSE(page.state.replace_confirmation);
  EXPECT_FALSE(page.state.save_as_focus_return);
}

// A job that waits for `release` keeps the slot occupied, which the harness turns into the busy
// flag. The delete button must then be disabled, while Escape still closes the question.
TEST(SchemeConfirmations, WhileADataOperationRunsTheFirstButtonsAreDisabledAndKeepStillCloses) {
  SaveAsPage page;
  page.state.save_as_open = false;
  page.state.delete_choice = "Fast";
  // Read by the job and written by the test, hence atomic. The job refers to it by reference, so
  // it has to end before this function returns.
  std::atomic<bool> release{false};
  ASSERT_TRUE(data_source::data_inspection_job_start(page.slot, [&](const data_source::DataJobContext&) {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return data_source::DataJobMessage{data_source::Failed{"stopped"}};
  }));
  page.harness.frames(2);
  const ui::AccessNode* remove = page.harness.find_node(Role::Button, kDeleteSavedScheme);
  ASSERT_NE(remove, nullptr);
  EXPECT_TRUE(remove->disabled);
  // Escape takes the same path as Keep, which does not depend on the busy flag.
  page.harness.key(ui::Key::Escape);
  page.harness.frames(2);
  EXPECT_FALSE(page.state.delete_choice);
  // Must come before the wait, as the job loops until it sees this value.
  release = true;
  page.finish_job();
}

}  // namespace
}  // namespace zk::scheme_frontend_save
