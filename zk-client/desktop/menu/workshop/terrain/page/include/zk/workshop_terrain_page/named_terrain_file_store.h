// The program's named terrain store: the workshop's saved terrains kept as the named terrain library
// "terrain-library-v1.zkterrains" in the user's folder, read and written by the content workers on
// the data job slot (a write goes through a temporary file that replaces the old one only once it is
// complete, after the bytes were read back with the library's reader). The file's description, the
// check before a write and the newer-version guard are the terrain editor's library's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zk/workshop_terrain_page/named_terrain_store.h"

namespace zk::workshop_terrain_page {

// The game-data folders the user's content must stay out of, read when a job starts.
using TerrainLibraryRoots = std::function<std::vector<std::string>()>;

[[nodiscard]] std::shared_ptr<NamedTerrainStore> file_named_terrain_store(
    TerrainLibraryRoots game_data_roots);

}  // namespace zk::workshop_terrain_page
