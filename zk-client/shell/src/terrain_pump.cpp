// The terrain editor page's job pump.

#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain_editor_pump/terrain_job_pump.h"
#include "zk/terrain_editor_storage/user_terrain_file.h"

namespace zk::shell {

// Runs the terrain job pump once with the page's UI context, on a desktop view and storage
// services built afresh for this one call.
void ShellPageServices::pump_terrain_jobs(DesktopState& desktop, const ui::UiContext& context) {
  terrain_editor_jobs::TerrainDesktop view = terrain_desktop_of(desktop);
  terrain_editor_pump::pump_terrain_jobs(view, terrain_storage_services(desktop), &context);
}

}  // namespace zk::shell
