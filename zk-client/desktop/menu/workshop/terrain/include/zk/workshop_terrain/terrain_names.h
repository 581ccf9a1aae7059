// The terrain workshop's checks on what the user types: the name a terrain is saved under, and the
// decimal shape code whose lowest bit carries the open or cavern type.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "zk/terrain/terrain_library.h"

namespace zk::workshop_terrain {

inline constexpr std::size_t kMaxTerrainNameBytes = terrain::kMaxLibraryNameBytes;
inline constexpr std::string_view kTerrainNameRefusal = terrain::kLibraryNameRule;

// The name trimmed of surrounding spaces when it passes the terrain library's name rule
// (`terrain::check_library_name`); else the rule's sentence.
[[nodiscard]] std::expected<std::string, std::string> check_terrain_save_name(std::string_view name);

// The code text after the type switch: a decimal shape code gets its lowest bit from the cavern
// flag and is written back in unsigned decimal; any other text is returned unchanged.
[[nodiscard]] std::string shape_code_with_type(std::string_view code_text, bool cavern);

}  // namespace zk::workshop_terrain
