/*
 * Plays the Back action through the shell's pages against fake services and checks where the shell
 * ends up, what the status lines say and which control gets the focus. There are two ways in:
 * request_leave_page may open a choice about unsaved edits and stay, while leave_current_page goes
 * ahead and drops them. Running saves, open confirmations and refused bank names can still hold
 * the page, and several of these cases call the leave again to show how it finishes. Each test
 * builds its own Desktop, whose fields the leave changes in place.
 */
#include "zk/shell/leave_page.h"

#include <gtest/gtest.h>

#include "fake_leave_services.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::shell {
namespace {

using testing::FakeLeaveServices;

// A desktop's share of a leave, with the shell on a page reached the way the player reaches it.
struct Desktop {
  // Opens Play and then the local setup, so every test begins on the Setup page with Play and Home
  // behind it. Tests that need Home step back twice.
  Desktop() {
    EXPECT_TRUE(open_home_destination(shell, kHomePlay));
    EXPECT_TRUE(open_local_hotseat_setup(shell));
  }
  // Hands over the members themselves and not copies, which is why the tests can read the outcome
  // from the Desktop afterwards. A new bundle is made for each call and must not outlive the
  // Desktop.
  LeavePageDesktop leave() { return {shell, fields, missions, schemes, services, team}; }
  void open_setup_editor(EditorKind kind) { EXPECT_TRUE(open_resource_editor(shell, kind)); }
  // Relies on the shell still being on Setup: the two back steps pass Play and reach Home, from
  // where the Library can be opened. The same editor kind opened this way returns to Library and
  // not to Setup.
  void open_library_editor(EditorKind kind) {
    EXPECT_TRUE(shell_back(shell));
    EXPECT_TRUE(shell_back(shell));
    EXPECT_TRUE(open_home_destination(shell, kHomeLibrary));
    EXPECT_TRUE(open_resource_editor(shell, kind));
  }

  ShellState shell;
  LeavePageFields fields;
  MissionReturnState missions;
  scheme_editor::SchemeEditorDocuments schemes;
  FakeLeaveServices services;
  team_editor_storage::TeamEditorState team;
};

TEST(LeavePage, BackDuringAPreparationOnlyCancelsIt) {
  Desktop d;
  d.services.preparation = true;
  leave_current_page(d.leave());
  EXPECT_EQ(d.fields.setup_start_status, "Match preparation cancelled. Previous selections are retained.");
  EXPECT_TRUE(d.services.preparation_cancel);
  // The first Back is used up by the cancellation, so the page must not change yet.
  EXPECT_EQ(d.shell.page, ShellPage::Setup);
  // The next Back, while the cancelled preparation winds down, proceeds.
  leave_current_page(d.leave());
  EXPECT_EQ(d.shell.page, ShellPage::Play);
  EXPECT_EQ(d.fields.focus_return, (FocusReturn{.play_setup = true}));
}

TEST(LeavePage, BackOnHomeChangesNothingButCancelsTheJob) {
  Desktop d;
  ASSERT_TRUE(shell_back(d.shell));
  ASSERT_TRUE(shell_back(d.shell));
  d.services.job_busy = true;
  leave_current_page(d.leave());
  EXPECT_EQ(d.shell.page, ShellPage::Home);
  // No page was left, so there is no control to return the focus to.
  EXPECT_FALSE(d.fields.focus_return);
  EXPECT_TRUE(d.services.called("request_data_job_cancel"));
}

TEST(LeavePage, FocusReturnsToTheControlThatOpenedThePage) {
  Desktop preview;
  // The page is set directly, since the leave only looks at where the shell is and the test does
  // not need the preview's own opening steps.
  preview.shell.page = ShellPage::SetupPreview;
  leave_current_page(preview.leave());
  EXPECT_EQ(preview.shell.page, ShellPage::Setup);
  EXPECT_EQ(preview.fields.focus_return, (FocusReturn{.scene_preview = true}));

  Desktop editor;
  editor.open_setup_editor(EditorKind::Terrain);
  leave_current_page(editor.leave());
  EXPECT_EQ(editor.shell.page, ShellPage::Setup);
  // The section tells the Setup page which editor's control to focus. Terrain gives 3 here, and
  // the weapon editor gives 2 in a later test.
  EXPECT_EQ(editor.fields.focus_return, (FocusReturn{.scene_preview = false, .editor_section = 3}));

  Desktop viewer;
  viewer.open_library_editor(EditorKind::Terrain);
  // The editor is opened first so that the shell has Library behind it; only the page is then
  // switched to the viewer. Leaving focuses the viewer's control and gives no editor section.
  viewer.shell.page = ShellPage::LibraryViewer;
  leave_current_page(viewer.leave());
  EXPECT_EQ(viewer.shell.page, ShellPage::Library);
  EXPECT_EQ(viewer.fields.focus_return, (FocusReturn{.resource_viewer = true}));

  Desktop library;
  ASSERT_TRUE(shell_back(library.shell));
  ASSERT_TRUE(shell_back(library.shell));
  ASSERT_TRUE(open_home_destination(library.shell, kHomeLibrary));
  leave_current_page(library.leave());
  EXPECT_EQ(library.fields.focus_return, (FocusReturn{.top_destination = kHomeLibrary}));
}

TEST(LeavePage, LeavingSetupDropsTheQuickPresetAndMatchCancelsPreparation) {
  Desktop d;
  d.fields.quick_setup_preset = 1;
  leave_current_page(d.leave());
  // A value of 255 stands for no preset. Leaving Setup must reset it, or the preset would still
  // count as chosen on the next visit.
  EXPECT_EQ(d.fields.quick_setup_preset, 255);

  Desktop match;
  // Starting the match moves the shell on from Setup, so one Back returns there, and the
  // preparation is cancelled on the way.
  ASSERT_TRUE(start_setup_match(match.shell, {}));
  leave_current_page(match.leave());
  EXPECT_EQ(match.shell.page, ShellPage::Setup);
  EXPECT_TRUE(match.services.called("cancel_match_preparation"));
}

TEST(LeavePage, TerrainRegenerationIsDiscardedFirst) {
  Desktop d;
  d.fields.terrain_regeneration_pending = true;
  leave_current_page(d.leave());
  // The pending regeneration takes the whole Back: it is dropped and the player stays on Setup.
  EXPECT_EQ(d.shell.page, ShellPage::Setup);
  EXPECT_EQ(d.fields.status_line, "Terrain regeneration cancelled. Previous landscape retained.");
}

TEST(LeavePage, OptionEditsAskBeforeTheyAreDropped) {
  Desktop d;
  d.open_setup_editor(EditorKind::Options);
  const std::vector<std::uint8_t> scheme = testkit::write_default_option_scheme();
  d.schemes.options =
      scheme_editor::SchemeDocument{.original = scheme, .working = scheme, .undo = {}, .redo = {}};
  // Flipping one bit always makes the working bytes differ from the original, which is what counts
  // as an unsaved edit.
  d.schemes.options->working[10] ^= 1;
  // Because of the edit the request opens the choice and stays in the editor; the page changes
  // only when leave_current_page is called later.
  request_leave_page(d.leave());
  EXPECT_TRUE(d.fields.scheme.option_choice_open);
  EXPECT_TRUE(d.fields.scheme.option_choice_first_frame);
  EXPECT_EQ(d.shell.page, ShellPage::SetupEditor);
  // A second Back while the choice is open does nothing.
  d.fields.scheme.option_choice_first_frame = false;
  request_leave_page(d.leave());
  // The flag was cleared by hand before this second request. Had the choice been opened anew, the
  // flag would be set again.
  EXPECT_FALSE(d.fields.scheme.option_choice_first_frame);
  // Its "Discard and return" leaves: the edits are dropped.
  d.schemes.options->undo.push_back(scheme);
  leave_current_page(d.leave());
  EXPECT_EQ(d.shell.page, ShellPage::Setup);
  // Discarding copies the original back over the working bytes and empties the undo list, so no
  // dropped edit can be brought back by undo.
  EXPECT_EQ(d.schemes.options->working, scheme);
  EXPECT_TRUE(d.schemes.options->undo.empty());
  EXPECT_FALSE(d.fields.scheme.option_choice_open);
}

TEST(LeavePage, AnUnchangedWeaponEditorFromTheLibraryLeavesAtOnce) {
  Desktop d;
  d.open_library_editor(EditorKind::Weapons);
  // Right after loading, the working scheme equals its original, so there is nothing to ask about
  // and the request leaves directly.
  ASSERT_TRUE(scheme_editor::load_weapon_scheme_into_editor(d.schemes, scheme_editor::SchemeKind::Weapons,
                                                            testkit::write_playable_weapon_scheme()));
  request_leave_page(d.leave());
  EXPECT_EQ(d.shell.page, ShellPage::Library);
  EXPECT_EQ(d.fields.focus_return, (FocusReturn{.resource_viewer = false, .editor_section = 2}));
}

TEST(LeavePage, ChangedWeaponsOpenTheirChoiceWithTheReturnFocus) {
  Desktop d;
  d.open_setup_editor(EditorKind::Weapons);
  ASSERT_TRUE(scheme_editor::load_weapon_scheme_into_editor(d.schemes, scheme_editor::SchemeKind::Weapons,
                                                            testkit::write_playable_weapon_scheme()));
  d.schemes.weapons->working[100] ^= 1;
  // The id itself is arbitrary. It has to reach the choice's own return focus, so that closing the
  // choice can put the focus back where it was.
  d.fields.scheme.weapon_return_focus = ui::WidgetId{77};
  request_leave_page(d.leave());
  EXPECT_TRUE(d.fields.scheme.weapon_choice_open);
  EXPECT_EQ(d.fields.scheme.weapon_choice_return_focus, ui::WidgetId{77});
  EXPECT_EQ(d.shell.page, ShellPage::SetupEditor);
  // Discarding leaves with the baseline restored and the choice closed.
  leave_current_page(d.leave());
  EXPECT_EQ(d.shell.page, ShellPage::Setup);
  EXPECT_FALSE(d.fields.scheme.weapon_choice_open);
  EXPECT_EQ(d.schemes.weapons->working, d.schemes.weapons->original);
  // Leaving also clears the remembered widget, since it belongs to the editor page that is now
  // gone.
  EXPECT_FALSE(d.fields.scheme.weapon_return_focus);
}

TEST(LeavePage, SchemeRequestsAreDroppedOrWaitedFor) {
  Desktop idle;
  idle.open_setup_editor(EditorKind::Options);
  // No job is running, so this request has not started and can be dropped. Its sentence is added
  // after the text already in the status line, so "Saving." stays in front.
  idle.fields.scheme.pending_request = 1;
  idle.fields.status_line = "Saving.";
  leave_current_page(idle.leave());
  EXPECT_EQ(idle.fields.status_line, "Saving. Previous complete draft and selection retained.");
  EXPECT_EQ(idle.shell.page, ShellPage::Setup);

  Desktop running;
  running.open_setup_editor(EditorKind::Weapons);
  // Here the save is already running and cannot be abandoned halfway. The editor stays open and
  // leave_after_save records that the leave is to follow once the save is done.
  running.fields.scheme.pending_request = 2;
  running.services.job_busy = true;
  leave_current_page(running.leave());
  EXPECT_EQ(running.fields.status_line, "Finishing the requested atomic scheme save…");
  EXPECT_TRUE(running.fields.scheme.leave_after_save);
  EXPECT_EQ(running.shell.page, ShellPage::SetupEditor);

  Desktop other;
  other.open_setup_editor(EditorKind::Options);
  other.fields.scheme.pending_request = 3;  // not a save: dropped while its job runs
  other.services.job_busy = true;
  leave_current_page(other.leave());
  EXPECT_FALSE(other.fields.scheme.pending_request);
  EXPECT_EQ(other.shell.page, ShellPage::Setup);
}

TEST(LeavePage, LeavingTheTeamEditorDiscardsWithoutAsking) {
  Desktop d;
  d.open_setup_editor(EditorKind::Teams);
  d.fields.team.editor_open = true;
  // Any value other than 50 would do; the leave has to put the difficulty back to 50 together with
  // the discarded draft.
  d.team.last_computer_difficulty = 80;
  d.services.team_draft = true;
  leave_current_page(d.leave());
  EXPECT_EQ(d.team.team_status, "Unsaved team edits discarded. Saved library retained.");
  EXPECT_EQ(d.team.last_computer_difficulty, 50);
  EXPECT_FALSE(d.fields.team.editor_open);
  EXPECT_FALSE(d.services.team_draft);
  EXPECT_TRUE(d.services.called("reset_team_workspace"));
  EXPECT_EQ(d.shell.page, ShellPage::Setup);

  Desktop saving;
  saving.open_setup_editor(EditorKind::Teams);
  // A pending save with a busy job holds the editor open, unlike a plain draft, which is dropped
  // without a question.
  saving.team.pending_storage = team_editor_storage::SavePending{};
  saving.services.job_busy = true;
  leave_current_page(saving.leave());
  EXPECT_EQ(saving.team.team_status, "Finishing the requested team save…");
  EXPECT_EQ(saving.shell.page, ShellPage::SetupEditor);
}

TEST(LeavePage, TerrainSavesAreWaitedFor) {
  Desktop d;
  d.open_setup_editor(EditorKind::Terrain);
  // A due family save is started by the leave itself, which then waits for it instead of leaving.
  d.services.family_save_due = true;
  leave_current_page(d.leave());
  EXPECT_TRUE(d.services.called("save_terrain_family"));
  EXPECT_TRUE(d.fields.terrain.leave_after_save);
  EXPECT_EQ(d.shell.page, ShellPage::SetupEditor);
  // The save completion leaves again; the save in progress postpones it with a sentence.
  leave_current_page(d.leave());
  EXPECT_EQ(d.fields.terrain.status, "Finishing the requested atomic terrain save…");
  // Clearing both flags by hand plays the finished save, so the same call that was postponed just
  // before now goes through.
  d.services.terrain_saving = false;
  d.services.family_save_due = false;
  leave_current_page(d.leave());
  EXPECT_EQ(d.shell.page, ShellPage::Setup);
}

// The bank editor opened from the Library with a bank name chosen for the edited team.
Desktop bank_editor_with_choice(std::string name) {
  // Sets up everything a bank choice needs, an open team editor and a team draft, so that only the
  // name or a flag changed afterwards can cause a refusal. The leave bundle is made from the
  // returned Desktop, never in here.
  Desktop d;
  d.open_library_editor(EditorKind::SoundBanks);
  d.fields.team.editor_open = true;
  d.services.team_draft = true;
  d.fields.bank.pending_choice = std::move(name);
  return d;
}

TEST(LeavePage, UnsafeBankNamesKeepTheEditorOpenAndAreNeverApplied) {
  // The name is a std::string and not a C string, so that a zero byte inside it counts as part of
  // the name. An empty sentence marks the one case that is checked by prefix.
  struct Case {
    std::string name;
    std::string sentence;
  };
  // The rows also fix the order of the checks. A separator, a dot name, an empty name, a zero byte
  // or a length of 33 gives the unsafe sentence first; only names that pass this reach the path
  // rule, whose expected text is taken from normalize_asset_path itself.
  const Case cases[] = {
      {"..", std::string(kUnsafeBankName)},
      {".", std::string(kUnsafeBankName)},
      {"", std::string(kUnsafeBankName)},
      {"a/b", std::string(kUnsafeBankName)},
      {"a\\b", std::string(kUnsafeBankName)},
      {std::string("a\0b", 3), std::string(kUnsafeBankName)},
      {std::string(33, 'b'), std::string(kUnsafeBankName)},
      {"\xE2\x82\xAC\xE4\xB8\x80", ""},  // a character Windows-1252 cannot hold
      // A separator is refused as unsafe before the path rule sees the name.
      {"a/..", std::string(kUnsafeBankName)},
      // The path rule's own sentence for what is one folder but no safe one.
      {"con", assets::display_asset_error(assets::normalize_asset_path("con").error())},
      {"a?", assets::display_asset_error(assets::normalize_asset_path("a?").error())},
  };
  for (const Case& c : cases) {
    Desktop d = bank_editor_with_choice(c.name);
    leave_current_page(d.leave());
    EXPECT_EQ(d.shell.page, ShellPage::LibraryEditor) << c.name;
    // For the encoding refusal only the start of the status is compared, as the text after it is
    // not fixed here.
    if (c.sentence.empty()) {
      EXPECT_TRUE(d.fields.bank.status.starts_with(kBankNameEncoding)) << d.fields.bank.status;
    } else {
      EXPECT_EQ(d.fields.bank.status, c.sentence) << c.name;
    }
    EXPECT_TRUE(d.services.applied_banks.empty())
        << "the choice is applied only after every check: " << c.name;
    EXPECT_TRUE(d.services.team_bank.empty());
    // A refused name is used up and not kept for another try, so the player has to choose again.
    EXPECT_FALSE(d.fields.bank.pending_choice);
  }
}

// The longest accepted name; 33 bytes are refused in the test before. The name must reach the
// services once and unchanged, be noted as the last assigned bank, and let the leave go on to
// Library. The assignment goes into the open draft, so the status asks for a save.
TEST(LeavePage, BankNamesOfThirtyTwoBytesAreAccepted) {
  Desktop d = bank_editor_with_choice(std::string(32, 'b'));
  leave_current_page(d.leave());
  EXPECT_EQ(d.services.applied_banks, std::vector<std::string>{std::string(32, 'b')});
  EXPECT_EQ(d.services.team_bank, std::string(32, 'b'));
  EXPECT_EQ(d.team.team_status, "Speech bank assigned. Save the team library to keep this assignment.");
  EXPECT_EQ(d.fields.bank.last_assigned_bank, std::string(32, 'b'));
  EXPECT_EQ(d.shell.page, ShellPage::Library);
}

TEST(LeavePage, BankChoiceNeedsAnOpenTeam) {
  Desktop no_team = bank_editor_with_choice("Cockney");
  // The draft still exists, so this shows that the open editor is checked as well as the draft.
  no_team.fields.team.editor_open = false;
  leave_current_page(no_team.leave());
  EXPECT_EQ(no_team.fields.bank.status, "Choose a team before assigning a speech bank.");
  EXPECT_EQ(no_team.shell.page, ShellPage::LibraryEditor);

  Desktop no_draft = bank_editor_with_choice("Cockney");
  // The reverse case: the editor counts as open but its draft is gone, which has its own sentence.
  no_draft.services.team_draft = false;
  leave_current_page(no_draft.leave());
  EXPECT_EQ(no_draft.fields.bank.status, "The team editor is no longer open.");

  Desktop invalid = bank_editor_with_choice("Cockney");
  // The draft's own refusal comes before the choice is applied, so the list of applied banks must
  // stay empty.
  invalid.services.team_refusal = "The team's speech bank is too long.";
  leave_current_page(invalid.leave());
  EXPECT_EQ(invalid.fields.bank.status, "The team's speech bank is too long.");
  EXPECT_TRUE(invalid.services.applied_banks.empty());

  Desktop refused = bank_editor_with_choice("Cockney");
  // This refusal comes from the services when the choice is made, and the team's bank must not be
  // touched after it.
  refused.services.bank_choice_refusal = "That bank is not in the library.";
  leave_current_page(refused.leave());
  EXPECT_EQ(refused.fields.bank.status, "That bank is not in the library.");
  EXPECT_TRUE(refused.services.team_bank.empty()) << "the team keeps its assignment";
}

TEST(LeavePage, DiscardingUnsavedBankChangesLeavesWithoutAskingAgain) {
  Desktop d;
  d.open_library_editor(EditorKind::SoundBanks);
  d.services.bank_changed = true;
  d.fields.bank.dirty = true;
  // With unsaved changes the request only opens the choice. The discard call below closes it and
  // leaves in one step, without opening it a second time.
  request_leave_page(d.leave());
  EXPECT_TRUE(d.fields.bank.unsaved_choice_open);
  EXPECT_EQ(d.shell.page, ShellPage::LibraryEditor);
  discard_bank_changes_and_leave(d.leave());
  EXPECT_FALSE(d.fields.bank.unsaved_choice_open);
  EXPECT_EQ(d.shell.page, ShellPage::Library);
  EXPECT_TRUE(d.services.called("reset_bank_workspace"));
}

TEST(LeavePage, BankSavesAndConfirmationsPostponeTheLeave) {
  Desktop confirming;
  confirming.open_library_editor(EditorKind::SoundBanks);
  // An open confirmation takes the Back for itself: it closes, the focus goes back inside the
  // editor and the page stays.
  confirming.fields.bank.replace_confirmation_open = true;
  leave_current_page(confirming.leave());
  EXPECT_FALSE(confirming.fields.bank.replace_confirmation_open);
  EXPECT_TRUE(confirming.fields.bank.focus_return);
  EXPECT_EQ(confirming.shell.page, ShellPage::LibraryEditor);

  Desktop saving;
  saving.open_library_editor(EditorKind::SoundBanks);
  // The request is only queued, so the leave first gets it started and then waits for it, with
  // leave_after_save set.
  saving.fields.bank.pending_request = BankRequest::Queued;
  saving.services.start_queued_bank_save = true;
  leave_current_page(saving.leave());
  EXPECT_EQ(saving.fields.bank.status, "Finishing the requested atomic bank save…");
  EXPECT_TRUE(saving.fields.bank.leave_after_save);
  EXPECT_EQ(saving.shell.page, ShellPage::LibraryEditor);
}

TEST(LeavePage, ABankEditorOpenedFromTheTeamEditorReturnsToItsCopy) {
  Desktop d;
  d.open_setup_editor(EditorKind::Teams);
  // The copy is taken while the team editor is showing. That order matters, because this copy is
  // what the leave puts back.
  d.fields.bank.saved_shell = d.shell;
  ASSERT_TRUE(d.shell.app->screen() == AppScreen::editor(EditorKind::Teams));
  // Only the sub page is switched to the bank editor; the screen checked above remains the team
  // editor.
  d.shell.sub_page = static_cast<std::uint8_t>(EditorKind::SoundBanks);
  leave_current_page(d.leave());
  EXPECT_TRUE(d.fields.bank.shell_restored);
  // The copy is used once and then emptied, so a later leave takes the normal way back.
  EXPECT_FALSE(d.fields.bank.saved_shell);
  EXPECT_EQ(d.shell.page, ShellPage::SetupEditor);
  EXPECT_EQ(d.shell.sub_page, static_cast<std::uint8_t>(EditorKind::Teams));
  EXPECT_FALSE(d.fields.focus_return) << "the copy is put back without a back step";
}

TEST(LeavePage, LeavingSettingsRestoresTheAppliedDrafts) {
  Desktop d;
  ASSERT_TRUE(shell_back(d.shell));
  ASSERT_TRUE(shell_back(d.shell));
  // Settings is opened from Home, so leaving it leads back there with the focus on the Settings
  // entry. Drafts that were not applied are reset on the way.
  ASSERT_TRUE(open_home_destination(d.shell, kHomeSettings));
  leave_current_page(d.leave());
  EXPECT_TRUE(d.services.called("reset_settings_drafts"));
  EXPECT_EQ(d.shell.page, ShellPage::Home);
  EXPECT_EQ(d.fields.focus_return, (FocusReturn{.top_destination = kHomeSettings}));
}

TEST(LeavePage, AMissionMatchIsLeftThroughTheMissionReturn) {
  Desktop d;
  // This flag is what sets the case apart from an ordinary match, which returns to Setup. A
  // mission returns to Play, and the flag is cleared so that the next match is not taken for a
  // mission.
  d.missions.active_mission = true;
  ASSERT_TRUE(start_setup_match(d.shell, {}));
  leave_current_page(d.leave());
  EXPECT_EQ(d.shell.page, ShellPage::Play);
  EXPECT_FALSE(d.missions.active_mission);
  EXPECT_FALSE(d.fields.focus_return) << "the mission return handles the page itself";
}

}  // namespace
}  // namespace zk::shell
