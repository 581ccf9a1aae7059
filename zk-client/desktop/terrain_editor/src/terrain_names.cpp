/*
 * Rewrites a shape code so that its lowest bit marks a cavern, turning 1234 into 1235; text
 * without a value returns unchanged.
 */
#include "zk/terrain_editor/terrain_names.h"

#include <fmt/format.h>

#include "zk/terrain/terrain_code.h"

namespace zk::terrain_editor {

std::string shape_code_with_type(std::string_view code_text, bool cavern) {
  const auto value = terrain::shape_code_value(code_text);
  if (!value) return std::string(code_text);
  const std::uint32_t typed = (*value & ~1u) | (cavern ? 1u : 0u);
  return fmt::format("{}", typed);
}

}  // namespace zk::terrain_editor
