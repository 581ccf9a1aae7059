// The desktop's hand-over of the team pages' records: the page or the operation that changes them
// is given them for its one call.
#include <functional>

#include "zk/shell/desktop_state.h"
#include "zk/team_editor_storage/team_editor_state.h"

namespace zk::shell {

void DesktopState::edit_team_editor(const std::function<void(team_editor_storage::TeamEditorState&)>& edit) {
  edit(*team_editor_);
}

void DesktopState::edit_team_list(const std::function<void(team_editor_storage::TeamEditorState&,
                                                           team_editor_storage::TeamListFields&)>& edit) {
  edit(*team_editor_, *team_list_fields_);
}

}  // namespace zk::shell
