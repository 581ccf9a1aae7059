// The editors opened from the desktop's setup page, where they edit the setup's own material: the
// setup page and the original-style scheme editor's tab for another editor open them through here.
#pragma once

#include "zk/app/app_types.h"

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::setup_modern {

// The editor page of the kind from the Setup page, its editor starting from the setup's own
// material (`match_preparing`: a match is being prepared); elsewhere nothing happens.
void open_editor_from_setup(shell::DesktopState& desktop, bool match_preparing, app::EditorKind kind);

}  // namespace zk::setup_modern
