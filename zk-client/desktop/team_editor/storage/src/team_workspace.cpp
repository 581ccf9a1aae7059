// The team pages' state on leaving the team editor.
#include "zk/team_editor_storage/team_workspace.h"

#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_library_document.h"
#include "zk/team_starters/starter_teams.h"

namespace zk::team_editor_storage {

void reset_team_workspace(TeamEditorState& state) {
  team_library::revert_team_library(state.library_state);
  // The slots are emptied along with the revert, just as they are when a saved library is loaded.
  state.match_slots = {};
  state.last_computer_difficulty = team_starters::kStarterComputerDifficulty;
}

void close_team_editor(TeamEditorState& state) {
  // Selection and draft go together, as in select_team_for_editing. The draft is dropped without a
  // commit, so typing that should survive has to be committed before.
  state.selected_team.reset();
  state.field_draft.reset();
  state.pending_delete.reset();
  state.open_saved_confirm = false;
  state.options_open = false;
  state.focus_return.reset();
}

}  // namespace zk::team_editor_storage
