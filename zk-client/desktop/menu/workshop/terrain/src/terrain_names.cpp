#include "zk/workshop_terrain/terrain_names.h"

#include <fmt/format.h>

#include "zk/terrain/terrain_code.h"

namespace zk::workshop_terrain {

namespace {

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::expected<std::string, std::string> check_terrain_save_name(std::string_view name) {
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::unexpected(std::string(kTerrainNameRefusal));
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.size() > kMaxTerrainNameBytes || !ascii_alnum(name.front())) {
    return std::unexpected(std::string(kTerrainNameRefusal));
  }
  for (char c : name) {
    if (!ascii_alnum(c) && c != ' ') return std::unexpected(std::string(kTerrainNameRefusal));
  }
  return std::string(name);
}

std::string shape_code_with_type(std::string_view code_text, bool cavern) {
  const auto value = terrain::shape_code_value(code_text);
  if (!value) return std::string(code_text);
  const std::uint32_t typed = (*value & ~1u) | (cavern ? 1u : 0u);
  return fmt::format("{}", typed);
}

}  // namespace zk::workshop_terrain
