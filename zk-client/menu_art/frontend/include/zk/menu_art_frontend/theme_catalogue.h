// The terrain themes of the game-data folder as the modern menu lists them: every level archive
// data/level/<folder>/level.dir (folders beginning with '-' are hidden), each with its key, display
// title and water folder, chosen from the water archives data/water/<colour>/water.dir present.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::menu_art_frontend {

struct TerrainThemeRow {
  std::string_view folder;
  std::string_view title;
  std::string_view water_colour;
};

// The earlier game's own themes with their titles and default water colours.
inline constexpr std::array<TerrainThemeRow, 15> kTerrainThemeTable = {{
    {"cheese", "Cheese", "blue"},
    {"pirate", "Pirate", "blue"},
    {"snow", "Snow", "purple"},
    {"hell", "Hell", "red"},
    {"art", "Art", "purple"},
    {"construction", "Construction", "yellow"},
    {"gulf", "Gulf", "green"},
    {"manhattan", "Manhattan", "blue"},
    {"medieval", "Medieval", "green"},
    {"sports", "Sports", "green"},
    {"time", "Time", "purple"},
    {"forest", "Forest", "green"},
    {"beach", "Beach", "blue"},
    {"desert", "Desert", "yellow"},
    {"farm", "Farm", "green"},
}};

// One listed theme: its key, its folder as found, its title and the water folder it is shown with.
struct MenuThemeEntry {
  std::string key;
  std::string folder;
  std::string title;
  std::string water_folder;
  friend bool operator==(const MenuThemeEntry&, const MenuThemeEntry&) = default;
};

// Key (theme_slug of the folder name) → the folder name as first found.
using ThemeFolderMap = std::map<std::string, std::string, std::less<>>;

// The themes in key order; empty when none is found.
[[nodiscard]] std::vector<MenuThemeEntry> catalogue_menu_terrain_themes(const assets::AssetStore& store);

// The water colour a theme key asks for: the table's, else "blue".
[[nodiscard]] std::string_view theme_water_colour(std::string_view key) noexcept;

// A title made from a folder name: words title-cased, every other character one space, trimmed.
[[nodiscard]] std::string theme_title_from_folder(std::string_view folder);

// The entry of one theme: its title, and as water folder the catalogued one keyed by its colour,
// else the one keyed "blue", else the first in key order, else the colour name itself.
[[nodiscard]] MenuThemeEntry menu_theme_entry(std::string_view key, std::string_view folder,
                                              const ThemeFolderMap& water);

}  // namespace zk::menu_art_frontend
