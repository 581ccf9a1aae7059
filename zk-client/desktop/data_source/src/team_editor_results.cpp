// The team editor's side of the result handlers.
#include "zk/data_source/team_editor_results.h"

#include <algorithm>
#include <utility>

#include "zk/data_source/data_source_state.h"
#include "zk/data_source/result_pump.h"

namespace zk::data_source {
namespace {

// The team of the editor's library with the identity becomes the edited team, its record the
// draft; without such a team nothing is edited.
void select_team_for_editing(TeamEditorFields& editor, std::uint64_t team_id) {
  // The pointer refers into the editor's own library, so it is used up here, before anything can
  // replace that library.
  const team_library::LibraryTeam* found = team_library::find_library_team(editor.library.library, team_id);
  if (found == nullptr) {
    editor.edited_team.reset();
    editor.edit_draft.reset();
    return;
  }
  // Identity and draft are set together here and reset together above, so the editor does not hold
  // the draft of one team under the identity of another.
  editor.edited_team = team_id;
  editor.edit_draft = found->record;
}

}  // namespace

void apply_team_pool_to_team_editor(DataSourceState& state, ResultHandlers& handlers,
                                    std::vector<std::uint8_t> bytes) {
  std::optional<ImportedTeamPool> imported = handlers.import_team_pool_into_editor(state.team_editor, bytes);
  // A refused import returns before the assignment, so the pool imported earlier stays in place.
  if (!imported) return;
  state.team_editor.imported_pool = std::move(*imported);
}

void reset_team_editor_draft(TeamEditorFields& editor) {
  // A library with teams opens its first one and leaves the percentage as it is; the default
  // percentage comes back only when there is no team to edit.
  if (!editor.library.library.teams.empty()) {
    select_team_for_editing(editor, editor.library.library.teams.front().id);
    return;
  }
  editor.edited_team.reset();
  editor.edit_draft.reset();
  editor.percentage = kDefaultTeamPercentage;
}

void replace_team_library_keeping_selection(TeamLibraryView& view, TeamLibraryContent library) {
  // The selection is filtered while the new library is still whole, because the move below empties
  // the parameter that the predicate searches. With teams 3 and 7 selected and a new library
  // holding only 7, the selection becomes 7 alone.
  std::erase_if(view.selected_teams, [&library](std::uint64_t id) {
    return team_library::find_library_team(library.library, id) == nullptr;
  });
  view.library = std::move(library.library);
  // The working lists lose their contents, unlike the filtered selection, but the lists themselves
  // remain.
  for (std::vector<std::uint64_t>& list : view.working_lists) list.clear();
}

// The selection and the working lists of the new view keep their initial values.
TeamLibraryView team_library_view(const TeamLibraryContent& library) {
  TeamLibraryView view;
  view.file_name = library.file_name;
  view.library = library.library;
  return view;
}

}  // namespace zk::data_source
