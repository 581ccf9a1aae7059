// The terrain page's texts from the front-end strings.
#include "page_texts.h"

#include "zk/hints/accessible_text.h"
#include "zk/terrain_editor/terrain_editor_state.h"

namespace zk::terrain_frontend {

std::string page_text_or(const TerrainPageResources& resources, std::uint16_t id, std::string_view fallback) {
  // Both cases are settled before the table is dereferenced, so a page built without strings still
  // gets its built-in wording. The fallback is copied, and the result does not depend on the
  // caller's view.
  if (resources.strings == nullptr || id == 0) return std::string(fallback);
  return terrain_editor::frontend_text_or(*resources.strings, id, fallback);
}

std::optional<std::string> page_help_text(const TerrainPageResources& resources, std::uint16_t id) {
  if (resources.strings == nullptr) return std::nullopt;
  std::optional<std::string> text = hints::original_string(*resources.strings, id);
  // An empty string counts as missing, so callers need to test only the optional.
  if (text && text->empty()) text.reset();
  return text;
}

}  // namespace zk::terrain_frontend
