/*
 * Trims and checks a name before saving, and writes the cavern choice into a shape code.
 */
#include "zk/workshop_terrain/terrain_names.h"

#include <fmt/format.h>

#include "zk/terrain/terrain_code.h"

namespace zk::workshop_terrain {

std::expected<std::string, std::string> check_terrain_save_name(std::string_view name) {
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::unexpected(std::string(kTerrainNameRefusal));
  // A non-space character exists here, so the last search cannot fail; inner spaces stay.
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (auto checked = terrain::check_library_name(name); !checked) return std::unexpected(checked.error());
  return std::string(name);
}

std::string shape_code_with_type(std::string_view code_text, bool cavern) {
  const auto value = terrain::shape_code_value(code_text);
  if (!value) return std::string(code_text);
  // Bit 0 holds the type: 6 becomes 7 for a cavern, 7 becomes 6 for open terrain.
  const std::uint32_t typed = (*value & ~1u) | (cavern ? 1u : 0u);
  return fmt::format("{}", typed);
}

}  // namespace zk::workshop_terrain
