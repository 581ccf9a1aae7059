// The decoded working team and the dirty rule of an open draft, which both team editors use: an
// unchanged draft is clean, any changed field is pending, and a draft without its team (no
// selection, a deleted team) has nothing left to change.
#include "zk/team_editor_storage/team_draft.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"

namespace zk::team_editor_storage {
namespace {

using team_library::LibraryTeamId;
using team_library::TeamFields;

// The teams are appended to a bare library, without a document around it, because the draft rules
// read the working library alone.
team_library::TeamLibrary library_with_teams(std::size_t count) {
  const std::vector<std::uint8_t> pool = testkit::write_numbered_team_pool(count);
  team_library::TeamLibrary library;
  EXPECT_TRUE(team_library::append_team_records(library, pool).has_value());
  return library;
}

TEST(TeamDraft, LibraryTeamFieldsDecodeTheChosenRecordOrNothing) {
  const team_library::TeamLibrary library = library_with_teams(2);
  const LibraryTeamId second = library.teams[1].id;
  const std::optional<TeamFields> fields = library_team_fields(library, second);
  ASSERT_TRUE(fields.has_value());
  // Compared with a direct decode of the same record, so that all fields are covered; the name
  // below then shows that it is the second team and not the first.
  EXPECT_EQ(*fields, team_library::decode_team_fields(library.teams[1].record));
  EXPECT_EQ(fields->name, "Team 2");
  EXPECT_FALSE(library_team_fields(library, std::nullopt).has_value());
  // With two teams in the library, this id belongs to none and has to give the same empty result
  // as no id.
  EXPECT_FALSE(library_team_fields(library, second + 100).has_value());
}

// One field is changed at a time against the same stored record, so a field missing from the
// comparison would show up under its own case.
TEST(TeamDraft, EveryChangedFieldIsPendingAndAnUntouchedDraftIsNot) {
  const team_library::TeamLibrary library = library_with_teams(1);
  const LibraryTeamId id = library.teams.front().id;
  const TeamFields stored = team_library::decode_team_fields(library.teams.front().record);
  struct Case {
    const char* what;
    std::function<void(TeamFields&)> edit;
    bool pending;
  };
  // The edits are relative where they can be: adding a letter alters any name, and the controller
  // goes to 50 from 0 and to 0 from anything else. The last member name is used to show that the
  // comparison reaches the end of the list.
  const std::vector<Case> cases = {
      {"untouched", [](TeamFields&) {}, false},
      {"name", [](TeamFields& f) { f.name += "x"; }, true},
      {"speech bank", [](TeamFields& f) { f.speech_bank = "Other"; }, true},
      {"last tumbet name", [](TeamFields& f) { f.member_names.back() += "x"; }, true},
      {"controller", [](TeamFields& f) { f.controller = f.controller == 0 ? 50 : 0; }, true},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the earlier edits from making a later one pending.
    TeamFields draft = stored;
    c.edit(draft);
    EXPECT_EQ(team_draft_differs(library, id, draft), c.pending) << c.what;
  }
}

TEST(TeamDraft, ADraftWithoutItsTeamHasNothingPending) {
  const team_library::TeamLibrary library = library_with_teams(1);
  TeamFields changed = team_library::decode_team_fields(library.teams.front().record);
  // The draft really differs from the stored team, so the first two answers are false because the
  // team is missing and not because the fields are equal.
  changed.name = "Changed";
  EXPECT_FALSE(team_draft_differs(library, std::nullopt, changed));
  EXPECT_FALSE(team_draft_differs(library, library.teams.front().id + 7, changed));
  // The reverse case: the team exists but no draft is open.
  EXPECT_FALSE(team_draft_differs(library, library.teams.front().id, std::nullopt));
}

// A team pages' state with one saved team selected and its draft open.
TeamEditorState state_editing_one_team() {
  TeamEditorState state;
  state.library_state = team_library::open_team_library_document(library_with_teams(1));
  // Selection and draft are set by hand, in the same pairing that select_team_for_editing
  // produces, so these tests do not depend on it.
  state.selected_team = state.library_state.current.teams.front().id;
  state.field_draft = library_team_fields(state.library_state.current, state.selected_team);
  return state;
}

TEST(TeamDraft, ABankIsCheckedOnACopyAndAssignedIntoTheLibraryAndTheDraft) {
  TeamEditorState state = state_editing_one_team();
  // The whole document is kept, histories included, so even an undo step left behind by the check
  // would be noticed.
  const team_library::TeamLibraryDocument before = state.library_state;
  ASSERT_TRUE(check_draft_speech_bank(state, "Pirate").has_value());
  EXPECT_EQ(state.library_state, before);
  EXPECT_NE(state.field_draft->speech_bank, "Pirate");

  ASSERT_TRUE(assign_draft_speech_bank(state, "Pirate").has_value());
  EXPECT_EQ(state.field_draft->speech_bank, "Pirate");
  // The bank has to be in the stored record as well as in the draft; if only the draft had it, the
  // team would count as changed.
  EXPECT_EQ(library_team_fields(state.library_state.current, state.selected_team)->speech_bank, "Pirate");
  EXPECT_FALSE(team_draft_differs(state.library_state.current, state.selected_team, state.field_draft));
}

TEST(TeamDraft, ARefusedBankChangesNothing) {
  TeamEditorState state = state_editing_one_team();
  // One character above the limit, the shortest bank that is too long.
  const std::string too_long(team_library::kSpeechBankLimit + 1, 'b');
  const team_library::TeamLibraryDocument before = state.library_state;
  const std::optional<TeamFields> draft = state.field_draft;
  const auto checked = check_draft_speech_bank(state, too_long);
  const auto assigned = assign_draft_speech_bank(state, too_long);
  ASSERT_FALSE(checked.has_value());
  ASSERT_FALSE(assigned.has_value());
  // Both ways go through the same validation, so the user reads the same sentence whether a bank
  // is checked or assigned.
  EXPECT_EQ(assigned.error(), checked.error());
  EXPECT_EQ(state.library_state, before);
  EXPECT_EQ(state.field_draft, draft);

  // The team is still selected and just the draft is gone, which shows that a selection alone is
  // not enough for either method.
  TeamEditorState closed = state_editing_one_team();
  closed.field_draft.reset();
  EXPECT_EQ(assign_draft_speech_bank(closed, "Pirate").error(), team_library::kChooseTeamFirst);
  EXPECT_EQ(check_draft_speech_bank(closed, "Pirate").error(), team_library::kChooseTeamFirst);
}

}  // namespace
}  // namespace zk::team_editor_storage
