// The terrain editor page's job pump.

#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_library/named_library.h"
#include "zk/terrain_editor_pump/terrain_job_pump.h"
#include "zk/terrain_editor_storage/user_terrain_file.h"

namespace zk::shell {

void ShellPageServices::pump_terrain_jobs(DesktopState& desktop, const ui::UiContext& context) {
  terrain_editor_jobs::TerrainDesktop view = terrain_desktop_of(desktop);
  // A name entry that waited for the drafts' preparation opens the save dialog once it is done.
  const terrain_editor_storage::TerrainStorageServices services{
      desktop.user_folder(), [&desktop] { desktop.leave_current_page(); },
      [&desktop] { terrain_editor_library::begin_named_terrain_entry(desktop.terrain_editor()); }};
  terrain_editor_pump::pump_terrain_jobs(view, services, &context);
}

}  // namespace zk::shell
