// The terrain editor page's job pump.

#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"

namespace zk::shell {

void ShellPageServices::pump_terrain_jobs(DesktopState& desktop, const ui::UiContext& /*context*/) {
  const std::optional<terrain_editor::TerrainJobKind> kind = desktop.terrain_editor().terrain_job.kind;
  if (!kind) return;
  // The storage jobs (the user terrain, the named library and the family files) end through their
  // own results.
  switch (*kind) {
    case terrain_editor::TerrainJobKind::UserTerrainLoad:
    case terrain_editor::TerrainJobKind::UserTerrainSave:
    case terrain_editor::TerrainJobKind::NamedLibrary:
    case terrain_editor::TerrainJobKind::FamilyFile:
      return;
    default:
      break;
  }
  terrain_editor_jobs::TerrainDesktop view = terrain_desktop_of(desktop);
  terrain_editor_jobs::finish_unanswered_terrain_job(view);
}

}  // namespace zk::shell
