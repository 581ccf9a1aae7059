// The terrain editor's view of the desktop for one call: its block, the data operation slot with the
// opened game data, the shell page, the running match, the Setup's terrain reference and
// fingerprint, and the one front-end random stream (the program's audio owns it once attached).
#pragma once

#include <string_view>

#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/terrain_editor_storage/user_terrain_file.h"

namespace zk::shell {

class DesktopState;

// `setup_terrain_path` and `setup_terrain_resource` are the file the Setup's terrain comes from and
// its sprite archive, which only the front end knows; `match_running` adds the front end's own match
// preparation to the desktop's running match.
[[nodiscard]] terrain_editor_jobs::TerrainDesktop terrain_desktop_of(
    DesktopState& desktop, std::string_view setup_terrain_path = {}, bool match_running = false,
    std::string_view setup_terrain_resource = {});

// What the terrain editor's storage reaches of the desktop: the user's folder, the leave of the
// current page and the opening of the named library's save dialog once the drafts are prepared.
[[nodiscard]] terrain_editor_storage::TerrainStorageServices terrain_storage_services(DesktopState& desktop);

}  // namespace zk::shell
