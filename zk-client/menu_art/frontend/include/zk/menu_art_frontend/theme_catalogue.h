// The terrain themes of the game-data folder as the modern menu lists them: every level archive
// data/level/<folder>/level.dir (folders beginning with '-' are hidden), each with its key, display
// title and water folder, chosen from the water archives data/water/<colour>/water.dir present.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::menu_art_frontend {

// One listed theme: its key, its folder as found, its title and the water folder it is shown with.
struct MenuThemeEntry {
  std::string key;
  std::string folder;
  std::string title;
  std::string water_folder;
  friend bool operator==(const MenuThemeEntry&, const MenuThemeEntry&) = default;
};

// Key (theme_slug of the folder name) → the folder name as first found; the terrain library's theme
// catalogue map, so that its water choice reads it directly.
using ThemeFolderMap = std::map<std::string, std::string, std::less<>>;

// The themes in key order; empty when none is found.
[[nodiscard]] std::vector<MenuThemeEntry> catalogue_menu_terrain_themes(const assets::AssetStore& store);

// A title made from a folder name: words title-cased, every other character one space, trimmed.
[[nodiscard]] std::string theme_title_from_folder(std::string_view folder);

// The entry of one theme: the terrain library's built-in title for its key, else its folder's title,
// and the terrain library's water choice for its key.
[[nodiscard]] MenuThemeEntry menu_theme_entry(std::string_view key, std::string_view folder,
                                              const ThemeFolderMap& water);

}  // namespace zk::menu_art_frontend
