// The terrain editor's background work kept moving from the terrain pages, once a frame: a job whose
// data operation ended unanswered is ended, the keyboard focus goes back once nothing runs, the user
// terrain file is restored once a run, the starting terrains (or the saved family) are loaded when
// asked, and a changed family is saved on an idle frame. At most one load or save starts a frame.
// A finished preparation that carried a storage action (saving the user terrain, the name entry, the
// hand-off) runs that action once the prepared terrain is the document's.
#pragma once

#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/terrain_editor_storage/user_terrain_file.h"

namespace zk::terrain {
struct TerrainBuildResult;
}
namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_pump {

// One frame of the pump. Without a UI context the focus is not handed back.
void pump_terrain_jobs(terrain_editor_jobs::TerrainDesktop& desktop,
                       const terrain_editor_storage::TerrainStorageServices& services, const ui::UiContext* context);

// Applies a preparation's result to the editor, then runs the storage action the preparation was
// submitted with when the result became the document's terrain.
void apply_preparation_with_storage(terrain_editor_jobs::TerrainDesktop& desktop,
                                    const terrain_editor_storage::TerrainStorageServices& services,
                                    const ui::UiContext* context, const terrain::TerrainBuildResult& result);

}  // namespace zk::terrain_editor_pump
