// Choosing the edited team and adding a team pool's records to the working library: the library
// limit counted with the pool, the draft committed first, one undo step for the whole pool, and the
// refusals that leave the library, the selection and the draft as they were.
#include "zk/team_editor_storage/pool_teams.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"

namespace zk::team_editor_storage {
namespace {

using team_library::LibraryTeamId;

// A team pages' state whose working library holds `count` teams ("Team 1", ...), all saved.
TeamEditorState state_with_teams(std::size_t count) {
  TeamEditorState state;
  // Zero teams leaves the state as constructed, with no import at all.
  if (count > 0) {
    const std::vector<std::uint8_t> pool = testkit::write_numbered_team_pool(count);
    team_library::TeamLibrary library;
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns a state.
    EXPECT_TRUE(team_library::append_team_records(library, pool).has_value());
    state.library_state = team_library::open_team_library_document(std::move(library));
  }
  return state;
}

// One record for each name, in the given order and with repeats kept, so a test can build a pool
// with duplicate names.
std::vector<std::uint8_t> pool_of(std::vector<std::string> names) {
  std::vector<testkit::TeamRecordContent> teams;
  for (std::string& name : names) teams.push_back({.name = std::move(name), .speech_bank = "Default"});
  return testkit::write_team_pool(teams);
}

std::string name_of(const TeamEditorState& state, LibraryTeamId id) {
  const team_library::LibraryTeam* team = team_library::find_library_team(state.library_state.current, id);
  // The placeholder turns a missing team into a readable mismatch in the test's output instead of
  // a null dereference.
  return team == nullptr ? "<absent>" : team_library::decode_team_fields(team->record).name;
}

TEST(SelectTeamForEditing, SelectsALibraryTeamWithItsDraftOrClearsBoth) {
  TeamEditorState state = state_with_teams(2);
  const LibraryTeamId second = state.library_state.current.teams[1].id;
  select_team_for_editing(state, second);
  EXPECT_EQ(state.selected_team, second);
  ASSERT_TRUE(state.field_draft.has_value());
  EXPECT_EQ(state.field_draft->name, "Team 2");

  // Two teams are held, so an id a hundred higher names none of them; an unknown id has to clear
  // the selection made just before.
  select_team_for_editing(state, second + 100);
  EXPECT_EQ(state.selected_team, std::nullopt);
  EXPECT_EQ(state.field_draft, std::nullopt);

  // The team is selected again first. Otherwise both values would be empty already and the call
  // without an id would prove nothing.
  select_team_for_editing(state, second);
  select_team_for_editing(state, std::nullopt);
  EXPECT_EQ(state.selected_team, std::nullopt);
  EXPECT_EQ(state.field_draft, std::nullopt);
}

// 97 and 3 make exactly 100, the largest library that is accepted; the refusal test below goes one
// beyond. The repeated Alpha shows that this import does not filter by name.
TEST(AddPoolTeamsToLibrary, ThreeRecordsJoinNinetySevenTeamsAndTheFirstIsSelected) {
  TeamEditorState state = state_with_teams(97);
  const auto added = add_pool_teams_to_library(state, pool_of({"Alpha", "Beta", "Alpha"}));
  ASSERT_TRUE(added.has_value()) << added.error();
  ASSERT_EQ(added->size(), 3U);
  EXPECT_EQ(state.library_state.current.teams.size(), 100U);
  // Consecutive identities in pool order, names as they stand (nothing merged).
  EXPECT_EQ((*added)[1], (*added)[0] + 1);
  EXPECT_EQ((*added)[2], (*added)[0] + 2);
  EXPECT_EQ(name_of(state, (*added)[0]), "Alpha");
  EXPECT_EQ(name_of(state, (*added)[2]), "Alpha");
  EXPECT_EQ(state.selected_team, (*added)[0]);
  ASSERT_TRUE(state.field_draft.has_value());
  EXPECT_EQ(state.field_draft->name, "Alpha");
  EXPECT_EQ(state.team_status, "Added 3 teams. Save the library to keep them.");

  // The import is one undo step: one undo removes all three.
  EXPECT_EQ(state.library_state.undo.size(), 1U);
  EXPECT_TRUE(team_library::undo_team_change(state.library_state));
  EXPECT_EQ(state.library_state.current.teams.size(), 97U);
  EXPECT_TRUE(state.library_state.redo.size() == 1U);
}

TEST(AddPoolTeamsToLibrary, RefusalsLeaveTheLibrarySelectionAndDraftAsTheyWere) {
  struct Case {
    const char* what;
    std::size_t teams;
    std::vector<std::uint8_t> pool;
    std::string error;
  };
  // One whole record and a single byte more, so the length is no multiple of the record size.
  std::vector<std::uint8_t> partial = pool_of({"One"});
  partial.push_back(0);
  // An empty `error` means that the wording is not pinned; the loop then just asks for some
  // sentence. The first case counts the library in, 98 and 3 being 101, while the last exceeds the
  // limit by the pool alone.
  const std::vector<Case> cases = {
      {"three records into 98 teams", 98, pool_of({"A", "B", "C"}), std::string(team_library::kLibraryFull)},
      {"a partial record", 3, partial, ""},
      {"more than 100 records", 0, testkit::write_numbered_team_pool(101), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TeamEditorState state = state_with_teams(c.teams);
    // A team is selected wherever there is one, so that the check has a selection and a draft that
    // could be lost.
    if (c.teams > 0) select_team_for_editing(state, state.library_state.current.teams.front().id);
    state.team_status = "before";
    // The whole state is copied before the call, so the comparison also covers the undo and redo
    // histories inside library_state.
    const TeamEditorState before = state;
    const auto added = add_pool_teams_to_library(state, c.pool);
    ASSERT_FALSE(added.has_value());
    if (!c.error.empty()) EXPECT_EQ(added.error(), c.error);
    EXPECT_FALSE(added.error().empty());
    EXPECT_EQ(state.library_state, before.library_state);
    EXPECT_EQ(state.selected_team, before.selected_team);
    EXPECT_EQ(state.field_draft, before.field_draft);
    EXPECT_EQ(state.team_status, "before") << "the caller shows the sentence";
  }
}

TEST(AddPoolTeamsToLibrary, TheOpenDraftIsCommittedFirstAsItsOwnStep) {
  TeamEditorState state = state_with_teams(2);
  const LibraryTeamId first = state.library_state.current.teams.front().id;
  select_team_for_editing(state, first);
  // Only the draft is changed; the stored record keeps its old name until the import commits the
  // draft.
  state.field_draft->name = "Renamed";
  const auto added = add_pool_teams_to_library(state, pool_of({"Gamma"}));
  ASSERT_TRUE(added.has_value()) << added.error();
  EXPECT_EQ(name_of(state, first), "Renamed");
  // If the rename and the import shared a step, undoing the import would take the user's rename
  // with it.
  EXPECT_EQ(state.library_state.undo.size(), 2U) << "the draft's change and the import";
  EXPECT_EQ(state.selected_team, added->front());
}

TEST(AddPoolTeamsToLibrary, ARefusedDraftEndsTheImport) {
  TeamEditorState state = state_with_teams(2);
  select_team_for_editing(state, state.library_state.current.teams.front().id);
  // A draft without a name cannot be committed. The pool itself is valid, so the refusal can come
  // from nothing but the draft.
  state.field_draft->name.clear();
  const TeamEditorState before = state;
  const auto added = add_pool_teams_to_library(state, pool_of({"Gamma"}));
  ASSERT_FALSE(added.has_value());
  EXPECT_EQ(added.error(), team_library::kGiveTeamName);
  // The pool's team must be absent too: the commit is refused before the import is reached.
  EXPECT_EQ(state.library_state, before.library_state);
  EXPECT_EQ(state.field_draft, before.field_draft);
  EXPECT_EQ(state.selected_team, before.selected_team);
}

TEST(AddPoolTeamsToLibrary, AnEmptyPoolAddsNothingAndSaysSo) {
  TeamEditorState state = state_with_teams(1);
  // The empty braces make a pool of zero bytes, which is a success with no ids and not a refusal.
  // No draft is open, so nothing is committed either.
  const auto added = add_pool_teams_to_library(state, {});
  ASSERT_TRUE(added.has_value()) << added.error();
  EXPECT_TRUE(added->empty());
  EXPECT_EQ(state.library_state.current.teams.size(), 1U);
  EXPECT_EQ(state.team_status, "Added 0 teams. Save the library to keep them.");
}

}  // namespace
}  // namespace zk::team_editor_storage
