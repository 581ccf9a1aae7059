// Leaving the team editor: the working library's unsaved changes and the setup's choices go, the
// saved library stays; the selection and every open window close.
#include "zk/team_editor_storage/team_workspace.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/team_editor_storage/team_draft.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_library_document.h"
#include "zk/team_starters/starter_teams.h"
#include "zk/testkit/team_writer.h"

namespace zk::team_editor_storage {
namespace {

// Gives a state with two numbered teams and no unsaved changes: the document is opened from the
// finished library, so saved and current agree. The first team is selected and its draft filled,
// as while editing.
TeamEditorState editing_state() {
  const std::vector<std::uint8_t> pool = testkit::write_numbered_team_pool(2);
  team_library::TeamLibrary library;
  EXPECT_TRUE(team_library::append_team_records(library, pool).has_value());
  TeamEditorState state;
  state.library_state = team_library::open_team_library_document(std::move(library));
  state.selected_team = state.library_state.current.teams.front().id;
  state.field_draft = library_team_fields(state.library_state.current, state.selected_team);
  return state;
}

TEST(TeamWorkspace, ResetDropsUnsavedChangesAndTheSetupChoices) {
  TeamEditorState state = editing_state();
  // Copied before the edit, so the test can tell a return to the saved library from a mere
  // clearing of the teams.
  const team_library::TeamLibrary saved = state.library_state.saved;
  ASSERT_TRUE(team_library::upsert_team(state.library_state).has_value());
  ASSERT_TRUE(team_library::has_unsaved_team_changes(state.library_state));
  // The slot names the team just added, which exists only in the unsaved library. The reset takes
  // that team away, so a slot left as it was would point at nothing.
  state.match_slots[0] = state.library_state.current.teams.back().id;
  state.last_computer_difficulty = 7;

  reset_team_workspace(state);
  EXPECT_FALSE(team_library::has_unsaved_team_changes(state.library_state));
  EXPECT_EQ(state.library_state.current, saved);
  EXPECT_TRUE(state.library_state.undo.empty());
  EXPECT_EQ(state.match_slots, MatchSlots{});
  EXPECT_EQ(state.last_computer_difficulty, team_starters::kStarterComputerDifficulty);
  // The pages' selection is not the workspace: closing the editor is its own step.
  EXPECT_TRUE(state.selected_team.has_value());
}

TEST(TeamWorkspace, CloseClearsTheSelectionAndEveryWindowButKeepsTheLibrary) {
  TeamEditorState state = editing_state();
  state.pending_delete = state.selected_team;
  state.open_saved_confirm = true;
  state.options_open = true;
  state.focus_return = 42;
  // The copy is taken after the windows are opened and before the close; comparing whole documents
  // shows that closing touches neither the teams nor their histories.
  const team_library::TeamLibraryDocument library = state.library_state;

  close_team_editor(state);
  EXPECT_FALSE(state.selected_team.has_value());
  EXPECT_FALSE(state.field_draft.has_value());
  EXPECT_FALSE(state.pending_delete.has_value());
  EXPECT_FALSE(state.open_saved_confirm);
  EXPECT_FALSE(state.options_open);
  EXPECT_FALSE(state.focus_return.has_value());
  EXPECT_EQ(state.library_state, library);
}

}  // namespace
}  // namespace zk::team_editor_storage
