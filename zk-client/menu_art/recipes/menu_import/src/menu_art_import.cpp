// The recipes' pictures are copied into the menu's own picture record; the two records differ only
// in how they keep their size.
#include "zk/menu_art_import/menu_art_import.h"

#include "zk/menu_art_recipes/menu_art_recipes.h"

namespace zk::menu_art_import {

menu::FrontendMenuArtImport frontend_menu_art_import() {
  return [](std::span<const std::uint8_t> executable) -> std::expected<menu::MenuArtPictures, std::string> {
    auto images = menu_art_recipes::build_menu_art_images(executable);
    if (!images) return std::unexpected(std::move(images).error().message());
    menu::MenuArtPictures pictures;
    for (auto& [name, image] : *images) {
      // Decoded bitmaps are at most 4,096 pixels a side, so the sizes fit.
      pictures.emplace(name, menu::MenuArtImage{image.pixels(), static_cast<std::uint32_t>(image.width()),
                                                static_cast<std::uint32_t>(image.height())});
    }
    return pictures;
  };
}

}  // namespace zk::menu_art_import
