// The names of the terrain editor's three files in the user's folder: the editor's terrain, the
// named terrain library and the five landscape choices. The pages that read and write them and the
// settings reset that removes them share these names.
#pragma once

#include <string_view>

namespace zk::terrain {

inline constexpr std::string_view kUserTerrainFileName = "terrain-v1.zkterrain";
inline constexpr std::string_view kTerrainLibraryFileName = "terrain-library-v1.zkterrains";
inline constexpr std::string_view kTerrainFamilyFileName = "terrain-family-v1.zkfamily";

}  // namespace zk::terrain
