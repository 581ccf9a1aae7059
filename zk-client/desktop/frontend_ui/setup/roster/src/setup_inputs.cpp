// The front end's text lookup and the bitmap textures.
#include "zk/setup_roster/setup_inputs.h"

#include "zk/frontend_menu/menu_resources.h"

namespace zk::setup_roster {

// Looks up texts and bitmap textures of the front end by number, and answers with an empty
// optional when neither a table nor the caller can supply one.
std::optional<std::string> frontend_text(const SetupTexts& texts, std::uint16_t id,
                                         std::optional<std::string_view> builtin) {
  const frontend_menu::OriginalStringTable* table = nullptr;
  if (texts.tables != nullptr) {
    // An imported table shuts out the base one even before it is ready. Until then a lookup gives
    // the built-in text, not the base wording.
    if (texts.tables->imported) {
      if (texts.imported_ready) table = &*texts.tables->imported;
    } else if (texts.base_loaded) {
      table = &texts.tables->base;
    }
  }
  if (table != nullptr) {
    if (const auto found = table->find(id); found != table->end()) return found->second;
  }
  if (builtin) return std::string(*builtin);
  return std::nullopt;
}

std::optional<ui::TextureId> frontend_bitmap_texture(const SetupPageLook& look, std::uint16_t id) {
  if (look.bitmaps == nullptr) return std::nullopt;
  const auto found = look.bitmaps->find(id);
  if (found == look.bitmaps->end()) return std::nullopt;
  return found->second.id();
}

}  // namespace zk::setup_roster
