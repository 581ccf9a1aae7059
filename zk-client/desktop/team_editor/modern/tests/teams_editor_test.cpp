// The Teams page's operations and form rules, with the worked examples of the page as tables.
#include <gtest/gtest.h>

#include "teams_test_support.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/team_editor_storage/team_draft.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_workspace.h"
#include "zk/team_starters/starter_teams.h"

namespace zk::menu_teams {
namespace {

using test::team_record;

// The page's fields with their library read, beside the team pages' record that holds it.
struct ReadyState : test::TeamsRecords {
  // Puts the record in the state it has after a finished load. Storage is on unless a test passes
  // false, which stands for a run whose teams can't be written to disk.
  explicit ReadyState(std::vector<LibraryTeam> entries, bool storage = true) {
    pages.library_state = test::library_of(std::move(entries));
    editor.user_storage = storage;
    editor.ready = true;
  }
};

TEST(TeamKindLabel, NamesTheController) {
  struct Case {
    std::int64_t control;
    std::string_view extra;
    std::string_view label;
  };
  // An empty extra adds no trailing separator, and a control of 0 is the human case. The skill is
  // therefore shown from 1 upwards.
  for (const Case& c : {Case{0, "", "Human"}, Case{75, "Default", "Computer · skill 75 · Default"},
                        Case{0, "Default", "Human · Default"}, Case{1, "", "Computer · skill 1"}}) {
    EXPECT_EQ(team_kind_label(c.control, c.extra), c.label) << c.control << " " << c.extra;
  }
}

TEST(SelectTeamForEditing, TheSkillFollowsAComputerTeamOnly) {
  ReadyState state({{1, team_record("Alpha")}, {2, team_record("Bots", 30)}});
  // Choosing a team sets three things together: the selected id, the field draft decoded from its
  // record, and the skill that a later switch to a computer controller will use.
  select_team_for_editing(state.pages, true, 2);
  EXPECT_EQ(state.pages.selected_team, 2U);
  EXPECT_EQ(state.pages.last_computer_difficulty, 30);
  ASSERT_TRUE(state.pages.field_draft.has_value());
  EXPECT_EQ(state.pages.field_draft->name, "Bots");
  select_team_for_editing(state.pages, true, 1);
  // A human team has no skill to remember, so the 30 taken from Bots gives way to the default of
  // 50.
  EXPECT_EQ(state.pages.last_computer_difficulty, 50);
  // No team has id 9. The selection and the draft are both cleared, so no draft is left that
  // belongs to no team, and the remembered skill stays at 50.
  select_team_for_editing(state.pages, true, 9);
  EXPECT_FALSE(state.pages.selected_team.has_value());
  EXPECT_FALSE(state.pages.field_draft.has_value());
  EXPECT_EQ(state.pages.last_computer_difficulty, 50);
}

TEST(DeleteLibraryTeam, TwiceAnswersChooseATeamFirstAndLeavesTheHistories) {
  TeamLibraryDocument library = test::library_of({{1, team_record("Alpha")}, {2, team_record("Beta")}});
  ASSERT_TRUE(delete_library_team(library, 1).has_value());
  EXPECT_EQ(library.current.teams.size(), 1U);
  EXPECT_EQ(library.undo.size(), 1U);
  // The id is already gone, so the call has to refuse before it records an undo step. Otherwise
  // the history would hold an entry that changes nothing.
  const auto second = delete_library_team(library, 1);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), "Choose a team first.");
  EXPECT_EQ(library.undo.size(), 1U);
  EXPECT_TRUE(library.redo.empty());
  // Going back to the saved library restores both teams and also empties the undo history, whose
  // step belonged to the dropped deletion.
  team_library::revert_team_library(library);
  EXPECT_FALSE(team_library::has_unsaved_team_changes(library));
  EXPECT_EQ(library.current.teams.size(), 2U);
  EXPECT_TRUE(library.undo.empty());
}

TEST(AddNewTeam, GivesTheDefaultTeamAndStopsAtOneHundred) {
  TeamLibraryDocument library;
  // Called without a record, this adds a default team and returns its id. The id is also noted as
  // new, which later decides whether the controller kind may change.
  const auto id = team_library::upsert_team(library);
  ASSERT_TRUE(id.has_value());
  EXPECT_TRUE(is_new_team(library, *id));
  const TeamFields draft =
      team_library::decode_team_fields(team_library::find_library_team(library.current, *id)->record);
  EXPECT_EQ(draft.name, "New team");
  EXPECT_EQ(draft.speech_bank, "Default");
  // The member names count from 1 while the array counts from 0, so index 7 holds the eighth name.
  EXPECT_EQ(draft.member_names[7], "Tumbet 8");
  EXPECT_EQ(draft.controller, 0);
  // One team exists already, so 99 more bring the library to exactly 100. The next call is the
  // first one over the limit.
  for (int i = 1; i < 100; ++i) ASSERT_TRUE(team_library::upsert_team(library).has_value());
  const auto full = team_library::upsert_team(library);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error(), "The team library holds at most 100 teams.");
}

TEST(ImportTeamRecord, AnIdenticalRecordIsReportedUnderItsId) {
  TeamLibraryDocument library = test::library_of({{4, team_record("Alpha")}});
  // The whole record is compared with those in the library. A match returns the id of the team
  // that is there, here 4, and not an error.
  const auto again = import_team_record(library, team_record("Alpha"));
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->already_present);
  EXPECT_EQ(again->id, 4U);
  const auto fresh = import_team_record(library, team_record("Beta"));
  ASSERT_TRUE(fresh.has_value());
  EXPECT_FALSE(fresh->already_present);
  // The new id is one above the highest in use: 4 gives 5.
  EXPECT_EQ(fresh->id, 5U);
}

TEST(ReselectTeam, DropsUnsavedEditsWithStorageAndOnlyTheUnkeptNewTeamWithout) {
  ReadyState stored({{1, team_record("Alpha")}, {2, team_record("Beta")}});
  ASSERT_TRUE(delete_library_team(stored.pages.library_state, 1).has_value());
  // The working library has lost team 1, but the saved one still holds it. The unsaved deletion
  // must be dropped before the selection is made, or id 1 would not be found.
  reselect_team(stored.editor, stored.pages, true, 1);
  EXPECT_EQ(stored.pages.library_state.current.teams.size(), 2U);
  EXPECT_EQ(stored.pages.selected_team, 1U);

  // Without storage, teams kept during the run exist only in the working library. Choosing another
  // team then removes just the new team that was not kept.
  ReadyState run({{1, team_record("Alpha")}}, false);
  const auto id = team_library::upsert_team(run.pages.library_state);
  ASSERT_TRUE(id.has_value());
  select_team_for_editing(run.pages, true, *id);
  reselect_team(run.editor, run.pages, true, 1);
  EXPECT_EQ(run.pages.library_state.current.teams.size(), 1U);
  EXPECT_EQ(run.pages.selected_team, 1U);
}

TEST(ReselectTeam, DoesNothingWhileASaveRuns) {
  ReadyState state({{1, team_record("Alpha")}});
  ASSERT_TRUE(delete_library_team(state.pages.library_state, 1).has_value());
  // A running save is part of the shared record. While it is set, a reselection changes nothing,
  // so the deletion being written stays in the working library instead of being undone under the
  // save.
  mark_teams_save(state.pages);
  reselect_team(state.editor, state.pages, true, 1);
  EXPECT_TRUE(state.pages.library_state.current.teams.empty());
}

TEST(ControllerSwitch, ANewComputerTeamTakesTheRememberedSkill) {
  ReadyState state({});
  const auto id = team_library::upsert_team(state.pages.library_state);
  ASSERT_TRUE(id.has_value());
  select_team_for_editing(state.pages, true, *id);
  // The switch changes the copy it is given, while the skill it remembers lives in the shared
  // record. That is why the later switches still find the 75 set on this copy.
  TeamFields copy = *state.pages.field_draft;
  switch_team_controller(state.pages, copy);
  EXPECT_EQ(copy.controller, 50);
  // An empty result means the step was taken: 50 + 25 = 75. A value would be the cue for a refused
  // step.
  EXPECT_FALSE(step_computer_skill(copy, 25).has_value());
  EXPECT_EQ(copy.controller, 75);
  // Switching to human sets the controller to 0, so the 75 has to be stored first. The next switch
  // brings back 75 and not the default 50.
  switch_team_controller(state.pages, copy);
  EXPECT_EQ(copy.controller, 0);
  switch_team_controller(state.pages, copy);
  EXPECT_EQ(copy.controller, 75);
}

TEST(ComputerSkill, StepsStayWithinOneToOneHundred) {
  struct Case {
    std::int32_t skill;
    std::int32_t step;
    std::int32_t after;
    bool refused;
  };
  // A step is refused only when the skill is already at that end. From 99 a step of 5 is cut to
  // 100 and still counts as taken, because the skill changed.
  for (const Case& c : {Case{1, -1, 1, true}, Case{100, 1, 100, true}, Case{50, 1, 51, false},
                        Case{2, -1, 1, false}, Case{99, 5, 100, false}}) {
    TeamFields draft;
    draft.controller = c.skill;
    // The return value is the sound cue of a refusal and is empty otherwise. A refused step leaves
    // the draft as it was.
    const auto cue = step_computer_skill(draft, c.step);
    EXPECT_EQ(draft.controller, c.after) << c.skill << " " << c.step;
    EXPECT_EQ(cue.has_value(), c.refused);
    if (cue) EXPECT_EQ(*cue, 6);
  }
}

TEST(TeamVoice, StepsWrapAndAnUnknownVoiceTakesAnEnd) {
  const std::vector<std::string> choices = {"Default", "Angry", "Posh"};
  struct Case {
    std::string_view current;
    std::int32_t step;
    std::string_view next;
  };
  // The current voice is looked up without regard to case. From POSH, the last entry, a step
  // forward wraps to Default. A voice not in the list, or an empty one, gives the last entry on a
  // step back and the first on a step forward.
  for (const Case& c : {Case{"default", 1, "Angry"}, Case{"Default", -1, "Posh"}, Case{"POSH", 1, "Default"},
                        Case{"Robot", -1, "Posh"}, Case{"Robot", 1, "Default"}, Case{"", -1, "Posh"}}) {
    EXPECT_EQ(step_team_voice(choices, c.current, c.step), std::optional<std::string>(c.next))
        << c.current << " " << c.step;
  }
  // With no choices there is nothing to step to, so the result is empty and no index is taken into
  // an empty list.
  EXPECT_FALSE(step_team_voice({}, "Default", 1).has_value());
  EXPECT_EQ(voice_sample_for(0), "Hello.wav");
  EXPECT_EQ(voice_sample_for(5), "Laugh.wav");
}

TEST(CheckTeamSave, RefusesNoTeamBlankNamesAndNamesThatDifferOnlyInCase) {
  struct Case {
    std::string name;
    std::string_view refusal;
  };
  // Names are compared as decoded text without regard to case. The UTF-8 "Ölfarn" therefore
  // collides with a record that stores Ö as the single Windows-1252 byte D6.
  for (const Case& c :
       {Case{"   ", "Give the team a name."}, Case{"ALPHA", "Another team already has this name."},
        Case{"Ölfarn", "Another team already has this name."}, Case{"Gamma", ""}}) {
    // Each case gets its own state, so one draft can't affect the next. The hex escape ends before
    // the L, which is not a hexadecimal digit, so D6 stays one byte.
    ReadyState state({{1, team_record("Alpha")}, {2, team_record("\xD6LFARN")}, {3, team_record("Beta")}});
    select_team_for_editing(state.pages, true, 3);
    // The check reads the shared field draft, not the stored record. Writing to the draft is
    // enough to stand for typing in the name field.
    state.pages.field_draft->name = c.name;
    const auto checked = check_team_save(state.pages);
    if (c.refusal.empty()) {
      EXPECT_TRUE(checked.has_value()) << c.name;
    } else {
      ASSERT_FALSE(checked.has_value()) << c.name;
      EXPECT_EQ(checked.error(), c.refusal) << c.name;
    }
  }
  ReadyState none({{1, team_record("Alpha")}});
  // No team was selected, so there is no draft to check, and the refusal comes before any rule
  // about names.
  EXPECT_EQ(check_team_save(none.pages).error(), "Choose a team first.");
}

TEST(ValidateTeamFields, ChecksTheFieldLimitsAndTheEncoding) {
  const TeamRecord base = team_record("Alpha");
  TeamFields draft = team_library::decode_team_fields(base);
  struct Case {
    std::string name;
    std::string bank;
    std::string_view refusal;
  };
  // Each case breaks one limit: 17 bytes against 16 for a name, 33 against 32 for a speech bank, a
  // NUL in either field, or a character outside Windows-1252. The doubled backslash puts the four
  // characters \x00 in the field, which its encoding reads as a NUL byte. An empty bank is
  // allowed, so in those cases only the name is at fault.
  for (const Case& c :
       {Case{"Seventeen bytes!!", "",
             "Names need 1–16 bytes; tumbet names allow 0–16 and speech banks 0–32. NUL "
             "is not allowed (field limit 16)."},
        Case{"A\\x00B", "",
             "Names need 1–16 bytes; tumbet names allow 0–16 and speech banks 0–32. NUL is not "
             "allowed (field limit 16)."},
        Case{"Ωmega", "",
             "Team fields use Windows-1252 or \\xHH: Character 'Ω' at 0 cannot be represented in "
             "Windows-1252; "
             "previous text retained."},
        Case{"Alpha", std::string(33, 'b'), "A team field exceeds 32 Windows-1252 bytes."},
        Case{"Alpha", "Bank\\x00",
             "Names need 1–16 bytes; tumbet names allow 0–16 and speech banks "
             "0–32. NUL is not allowed (field limit 32)."}}) {
    TeamLibraryDocument library = test::library_of({{1, base}});
    // The whole document is copied, histories and new-team list included. A refused edit must
    // leave all of it equal, not just the teams.
    const TeamLibraryDocument before = library;
    draft.name = c.name;
    draft.speech_bank = c.bank;
    const auto stored = validate_team_fields(library, 1, draft);
    ASSERT_FALSE(stored.has_value()) << c.name;
    EXPECT_EQ(stored.error(), c.refusal) << c.name;
    EXPECT_EQ(library, before) << c.name;
  }
  TeamLibraryDocument library = test::library_of({{1, base}});
  // The name has an é in UTF-8 and an escaped byte 81, which Windows-1252 assigns to no character.
  // Stored it takes 6 bytes, and decoding must give back the same text, with the escape still
  // written out.
  draft.name = "Caf\xC3\xA9 \\x81";
  draft.speech_bank = "Posh";
  draft.controller = 75;
  // A team counted as kept can't go from human to computer. Marking id 1 as new lets the
  // controller move from 0 to 75 in this edit.
  library.new_team_ids.push_back(1);
  ASSERT_TRUE(validate_team_fields(library, 1, draft).has_value());
  const TeamFields back = team_library::decode_team_fields(library.current.teams[0].record);
  EXPECT_EQ(back.name, "Caf\xC3\xA9 \\x81");
  EXPECT_EQ(back.speech_bank, "Posh");
  EXPECT_EQ(back.controller, 75);
  EXPECT_EQ(back.member_names, draft.member_names);
}

TEST(ValidateTeamFields, TheControllerKindOfAKeptTeamStaysAndADifficultyIsAtMostOneHundred) {
  struct Case {
    std::string_view what;
    bool new_team;
    std::uint32_t stored;
    std::int32_t control;
    std::string_view refusal;
  };
  // Two rules meet here. A kept team may change its skill, as from 40 to 90, but not cross between
  // 0 and a skill. The control must also lie from 0 to 100, whether the team is new or kept.
  const Case cases[] = {
      {"human to computer, kept team", false, 0, 50, kControllerKindFixed},
      {"computer to human, kept team", false, 40, 0, kControllerKindFixed},
      {"another skill, kept computer team", false, 40, 90, ""},
      {"over 100, kept computer team", false, 40, 101, kComputerDifficultyRange},
      {"human to computer, new team", true, 0, 100, ""},
      {"over 100, new team", true, 0, 101, kComputerDifficultyRange},
      {"negative, new team", true, 0, -1, kComputerDifficultyRange},
  };
  for (const Case& c : cases) {
    TeamLibraryDocument library = test::library_of({{1, test::team_record("Alpha", c.stored)}});
    std::uint64_t id = 1;
    if (c.new_team) {
      // The added team starts as a human team, which is the stored 0 of the new-team cases. Team 1
      // stays in the library but is not the one edited.
      id = *team_library::upsert_team(library);
    }
    TeamFields fields =
        team_library::decode_team_fields(team_library::find_library_team(library.current, id)->record);
    fields.controller = c.control;
    // Taken after the new team is added, so the comparison below covers only what the refused
    // validation might have changed.
    const TeamLibraryDocument before = library;
    const auto stored = validate_team_fields(library, id, fields);
    if (c.refusal.empty()) {
      ASSERT_TRUE(stored.has_value()) << c.what << ": " << stored.error();
      EXPECT_EQ(team_library::team_controller(team_library::find_library_team(library.current, id)->record),
                c.control)
          << c.what;
      // A successful validation takes the id off the new-team list. From then on the same team
      // would be refused a change of kind.
      EXPECT_FALSE(is_new_team(library, id)) << c.what << ": from now on its kind is fixed";
    } else {
      ASSERT_FALSE(stored.has_value()) << c.what;
      EXPECT_EQ(stored.error(), c.refusal) << c.what;
      EXPECT_EQ(library, before) << c.what;
    }
  }
  TeamLibraryDocument library;
  // The library is empty, so id 9 is refused as an unknown team even though the name itself would
  // pass.
  EXPECT_EQ(validate_team_fields(library, 9, TeamFields{.name = "Nobody"}).error(),
            team_library::kChooseTeamFirst);
}

TEST(AddStarterTeams, PlayerOneAndPlayerTwoAreTheStarterRecords) {
  TeamLibraryDocument library;
  const auto ids = add_starter_teams(library);
  ASSERT_TRUE(ids.has_value()) << ids.error();
  // In an empty library the ids start at 1 and follow the order in which the teams are added.
  EXPECT_EQ(*ids, (std::array<std::uint64_t, 2>{1, 2}));
  // The records are the starter library's own: "Player 1" and "Player 2" with their tumbets.
  const team_library::TeamLibrary starters = team_starters::build_starter_teams();
  for (std::size_t t = 0; t < 2; ++t) {
    // Whole records are compared, so the statistics and other stored fields must match as well as
    // the names.
    EXPECT_EQ(library.current.teams[t].record, starters.teams[t].record) << t;
    EXPECT_EQ(team_library::decode_team_fields(library.current.teams[t].record).name,
              "Player " + std::to_string(t + 1));
  }
  // The starters count as kept teams and not as new ones. Leaving them without a save must not
  // remove them.
  EXPECT_TRUE(library.new_team_ids.empty());

  // Seeding a run without stored teams installs the same two as the saved library.
  test::TeamsRecords state;
  seed_starter_teams(state.pages);
  EXPECT_EQ(state.pages.library_state.current.teams, library.current.teams);
  // Seeding sets the saved library together with the working one. If only the working one were
  // filled, the page would ask about unsaved edits before the player had made any.
  EXPECT_FALSE(team_library::has_unsaved_team_changes(state.pages.library_state));
}

TEST(KeepWithoutStorage, ANewTeamKeptForTheRunSurvivesChoosingAnother) {
  ReadyState state({{1, team_record("Alpha")}}, false);
  const auto id = team_library::upsert_team(state.pages.library_state);
  ASSERT_TRUE(id.has_value());
  select_team_for_editing(state.pages, true, *id);
  state.pages.field_draft->name = "Kept";
  ASSERT_TRUE(check_team_save(state.pages).has_value());
  // This overload stores the shared field draft in the selected team's record and drops the id
  // from the new-team list. Without storage, that is what keeps the team through the reselection
  // below.
  ASSERT_TRUE(validate_team_fields(state.pages).has_value());
  EXPECT_FALSE(is_new_team(state.pages.library_state, *id));
  reselect_team(state.editor, state.pages, true, 1);
  ASSERT_TRUE((team_library::find_library_team(state.pages.library_state.current, *id) != nullptr));
  EXPECT_EQ(team_library::decode_team_fields(
                team_library::find_library_team(state.pages.library_state.current, *id)->record)
                .name,
            "Kept");
}

TEST(CancelNewTeam, TheOnlyNewTeamIsReplacedByAFreshOne) {
  ReadyState state({});
  const auto first = team_library::upsert_team(state.pages.library_state);
  ASSERT_TRUE(first.has_value());
  select_team_for_editing(state.pages, true, *first);
  // Cancel: the working library goes back to the saved one, and an empty library gets a new team.
  reselect_team(state.editor, state.pages, true, *first);
  EXPECT_FALSE(state.pages.selected_team.has_value());
  reselect_team(state.editor, state.pages, false, 0);
  // Adding a team does not select it. The selection call after it is what fills the field draft.
  const auto fresh = team_library::upsert_team(state.pages.library_state);
  ASSERT_TRUE(fresh.has_value());
  select_team_for_editing(state.pages, true, *fresh);
  EXPECT_TRUE(is_new_team(state.pages.library_state, *fresh));
  EXPECT_EQ(state.pages.library_state.current.teams.size(), 1U);
  EXPECT_EQ(state.pages.field_draft->name, "New team");
}

TEST(GuardedLeave, UnsavedEditsAreDroppedOnlyAfterAConfirmedDiscard) {
  ReadyState state({{1, team_record("Alpha")}, {2, team_record("Beta")}});
  select_team_for_editing(state.pages, true, 1);
  EXPECT_EQ(request_teams_leave(state.editor, state.pages), TeamsLeave::Leave);
  // Only the draft changes here, and the library does not. The leave check has to look at both,
  // because typed text reaches the library only when it is validated.
  state.pages.field_draft->name = "Renamed";
  EXPECT_EQ(request_teams_leave(state.editor, state.pages), TeamsLeave::Ask);

  // Coming back without a confirmed discard keeps the edit where it was left.
  start_teams_visit(state.editor, state.pages);
  ASSERT_TRUE(state.pages.field_draft.has_value());
  EXPECT_EQ(state.pages.field_draft->name, "Renamed");

  // The draft is read again from the team's record, so the name is back at once, before the next
  // visit starts.
  confirm_teams_discard(state.editor, state.pages);
  EXPECT_EQ(state.pages.field_draft->name, "Alpha");
  start_teams_visit(state.editor, state.pages);
  EXPECT_EQ(state.pages.field_draft->name, "Alpha");
  EXPECT_EQ(request_teams_leave(state.editor, state.pages), TeamsLeave::Leave);

  // This is the opposite case: the draft is clean and the library differs from the saved one. That
  // is also an unsaved edit.
  ASSERT_TRUE(delete_library_team(state.pages.library_state, 2).has_value());
  EXPECT_EQ(request_teams_leave(state.editor, state.pages), TeamsLeave::Ask);
  mark_teams_save(state.pages);
  // The deletion is still unsaved, but a running save takes precedence over the question, since
  // its result decides whether anything is left to ask about.
  EXPECT_EQ(request_teams_leave(state.editor, state.pages), TeamsLeave::WaitForSave);
}

TEST(FinishTeamSave, AFailedSaveKeepsTheWorkingCopyAndSaysNotSaved) {
  ReadyState state({{1, team_record("Alpha")}, {2, team_record("Beta")}});
  ASSERT_TRUE(delete_library_team(state.pages.library_state, 2).has_value());
  mark_teams_save(state.pages);
  // The error text comes first in the notice and the sentence about the retained teams follows it.
  const TeamSaveNotice failed =
      finish_team_save(state.pages, "Team deleted", std::unexpected(std::string("Disk full.")));
  EXPECT_EQ(failed.title, "Not saved");
  EXPECT_EQ(failed.text, "Disk full. Existing teams retained.");
  EXPECT_TRUE(failed.refusal);
  // The operation ends on failure too. If it stayed at saving, the page would keep waiting and
  // reselections would be ignored.
  EXPECT_EQ(teams_storage_operation(state.pages), TeamStorageOperation::Idle);
  EXPECT_EQ(state.pages.library_state.current.teams.size(), 1U);
  // The working library has one team and the saved one still two. That difference is what marks
  // the deletion as unsaved, so it can be tried again.
  EXPECT_EQ(state.pages.library_state.saved.teams.size(), 2U);

  const TeamLibrary written = state.pages.library_state.current;
  mark_teams_save(state.pages);
  // On success the library that was written becomes the saved one. It is passed in and matches the
  // working library, so no unsaved change remains.
  const TeamSaveNotice saved = finish_team_save(state.pages, "Team deleted", written);
  EXPECT_EQ(saved.title, "Team deleted");
  EXPECT_FALSE(saved.refusal);
  EXPECT_FALSE(team_library::has_unsaved_team_changes(state.pages.library_state));
}

TEST(LostTeamJob, TheOperationEndsWithTheStatusLine) {
  test::TeamsRecords state;
  mark_teams_save(state.pages);
  // For a job that ends without a result, the status line takes the place of a save error and goes
  // to the shared status text.
  note_lost_team_job(state.pages, "The data job stopped.");
  EXPECT_EQ(teams_storage_operation(state.pages), TeamStorageOperation::Idle);
  EXPECT_EQ(state.pages.team_status, "The data job stopped. Existing teams retained.");
}

// The Teams page's functions and the original-style team pages work on one record: what one
// selects, edits, says or remembers is what the other finds, and closing the team editor closes the
// page's team.
TEST(SharedTeamPages, EachFrontEndSeesTheOthersSelectionDraftStatusAndSkill) {
  team_editor_storage::TeamEditorState pages;
  pages.library_state = test::library_of({{1, team_record("Alpha")}, {2, team_record("Bots", 30)}});
  TeamsEditorState teams;
  teams.ready = true;

  select_team_for_editing(pages, true, 2);
  EXPECT_EQ(pages.selected_team, 2U);
  ASSERT_TRUE(pages.field_draft.has_value());
  EXPECT_EQ(pages.field_draft->name, "Bots");
  EXPECT_EQ(pages.last_computer_difficulty, 30);
  TeamFields renamed = *pages.field_draft;
  renamed.name = "Robots";
  // The renamed copy replaces the draft as a whole, so the other fields of the copy are written
  // back too.
  replace_working_team(pages, renamed);
  EXPECT_EQ(pages.field_draft->name, "Robots");

  // A bank brought back to the original-style form's draft is the page's working team's voice.
  ASSERT_TRUE(team_editor_storage::assign_draft_speech_bank(pages, "Default").has_value());
  ASSERT_TRUE(pages.field_draft.has_value());
  EXPECT_EQ(pages.field_draft->speech_bank, "Default");

  team_editor_storage::select_first_library_team(pages);
  EXPECT_EQ(pages.selected_team, 1U);
  ASSERT_TRUE(pages.field_draft.has_value());
  EXPECT_EQ(pages.field_draft->name, "Alpha");

  mark_teams_save(pages);
  note_lost_team_job(pages, "The data job stopped.");
  EXPECT_EQ(pages.team_status, "The data job stopped. Existing teams retained.");

  TeamFields computer = *pages.field_draft;
  // The 70 is set on a copy of a human team's draft. Switching it to human is what stores 70 in
  // the shared record.
  computer.controller = 70;
  switch_team_controller(pages, computer);
  EXPECT_EQ(pages.last_computer_difficulty, 70);
  // Resetting the workspace also forgets the skill, so the next computer team starts from the
  // default again.
  team_editor_storage::reset_team_workspace(pages);
  EXPECT_EQ(pages.last_computer_difficulty, kDefaultComputerSkill);

  // Closing clears the selection and the draft together. With no draft and an unchanged library,
  // the page may be left without a question.
  team_editor_storage::close_team_editor(pages);
  EXPECT_FALSE(pages.selected_team.has_value());
  EXPECT_FALSE(pages.field_draft.has_value());
  EXPECT_EQ(request_teams_leave(teams, pages), TeamsLeave::Leave);
}

TEST(RosterScroll, StaysWithinTheContentAndShowsTheFocusedRow) {
  const float u = 10.0F;
  const float content = roster_content_height(10, u);
  // With a unit of 10 the height is 10 rows of 45, then 10, 56 and 6: 522 in all.
  EXPECT_FLOAT_EQ(content, 10 * 45.0F + 10.0F + 56.0F + 6.0F);
  struct Case {
    float offset;
    std::optional<float> top;
    float visible;
    float after;
  };
  // Without a focused row the offset is only kept in range: -40 gives 0, and 9000 gives 522 - 200
  // = 322. A focused row at 45 above the offset 100 pulls the view up to 45. The row at 405 lies
  // below it, so its 39 and a gap of 10 must fit: 405 + 49 - 200 = 254. Content shorter than the
  // view gives 0.
  for (const Case& c :
       {Case{-40.0F, std::nullopt, 200.0F, 0.0F}, Case{9000.0F, std::nullopt, 200.0F, content - 200.0F},
        Case{100.0F, 45.0F, 200.0F, 45.0F}, Case{0.0F, 9 * 45.0F, 200.0F, 9 * 45.0F + 49.0F - 200.0F},
        Case{30.0F, std::nullopt, 900.0F, 0.0F}}) {
    const float after = follow_roster_focus({c.offset, content, c.visible}, c.top, 39.0F, u);
    EXPECT_FLOAT_EQ(after, c.after) << c.offset;
  }
}

}  // namespace
}  // namespace zk::menu_teams
