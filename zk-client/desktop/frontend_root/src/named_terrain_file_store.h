// The program's named terrain store: the workshop's saved terrains kept as the named terrain library
// "terrain-library-v1.zkterrains" in the user's folder, read and written by the content workers on
// the data job slot (a write goes through a temporary file that replaces the old one only once it is
// complete, after the bytes were read back with the library's reader). The file's description, the
// check before a write and the newer-version guard are the terrain editor's library's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zk/terrain/terrain_files.h"
#include "zk/terrain_editor_library/named_library.h"
#include "zk/workshop_terrain_page/named_terrain_store.h"

namespace zk::frontend_root {

inline constexpr std::string_view kTerrainLibraryFile = terrain_editor_library::kLibraryFileName;
inline constexpr std::string_view kLibraryFullText = terrain_editor_library::kLibraryFullText;

// The game-data folders the user's content must stay out of, read when a job starts.
using TerrainLibraryRoots = std::function<std::vector<std::string>()>;

[[nodiscard]] std::shared_ptr<workshop_terrain_page::NamedTerrainStore> file_named_terrain_store(
    TerrainLibraryRoots game_data_roots);

}  // namespace zk::frontend_root
