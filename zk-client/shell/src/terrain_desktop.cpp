// The desktop as the terrain editor's operations see it.

#include "zk/shell/terrain_desktop.h"

#include <functional>

#include "zk/data_source/data_source_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_library/named_library.h"

namespace zk::shell {

// Presents the desktop to the terrain code in two pieces: a view of the state it works on, and the
// storage services it may call. Both are built on demand from the same desktop, and the services'
// callbacks lead back into it.
terrain_editor_jobs::TerrainDesktop terrain_desktop_of(DesktopState& desktop,
                                                       std::string_view setup_terrain_path,
                                                       bool match_running,
                                                       std::string_view setup_terrain_resource) {
  // The values are matched by position, so their order must follow the type's declaration. A match
  // counts as running if the caller says so or if the desktop holds a match runtime.
  terrain_editor_jobs::TerrainDesktop view{*desktop.terrain_editor_,
                                           desktop.edit_data_source(),
                                           desktop.frontend_random_stream(),
                                           static_cast<std::uint8_t>(desktop.shell().page),
                                           desktop.shell().sub_page,
                                           match_running || desktop.match_runtime() != nullptr,
                                           setup_terrain_path,
                                           setup_terrain_resource,
                                           desktop.setup_fingerprint(),
                                           {}};
  view.scene_preview_scale_mode = desktop.scene_preview_scale_mode();
  return view;
}

terrain_editor_storage::TerrainStorageServices terrain_storage_services(DesktopState& desktop) {
  // Both callbacks hold the desktop by reference, so it must outlive the returned services.
  return {desktop.user_folder(), [&desktop] { desktop.leave_current_page(); },
          [&desktop] { desktop.edit_terrain_editor(terrain_editor_library::begin_named_terrain_entry); }};
}

void DesktopState::edit_terrain_editor(const std::function<void(terrain_editor::TerrainEditorState&)>& edit) {
  edit(*terrain_editor_);
}

}  // namespace zk::shell
