// The terrain workshop's checks on what the user types: the name a terrain is saved under, and the
// decimal shape code whose lowest bit carries the open or cavern type.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zk::workshop_terrain {

inline constexpr std::size_t kMaxTerrainNameBytes = 32;
inline constexpr std::string_view kTerrainNameRefusal =
    "Use 1–32 letters or digits; spaces may follow the first character.";

// The name trimmed of surrounding spaces when it is 1 to 32 bytes, starts with an ASCII letter or
// digit and holds only ASCII letters, digits and spaces; else the refusal sentence.
[[nodiscard]] std::expected<std::string, std::string> check_terrain_save_name(std::string_view name);

// The code text after the type switch: a decimal shape code gets its lowest bit from the cavern
// flag and is written back in unsigned decimal; any other text is returned unchanged.
[[nodiscard]] std::string shape_code_with_type(std::string_view code_text, bool cavern);

}  // namespace zk::workshop_terrain
