// The terrain theme catalogue: which index paths count, hidden folders, keys shared by two folders,
// titles from the table and from folder names, and the water folder found for a theme.
#include "zk/menu_art_frontend/theme_catalogue.h"

#include <gtest/gtest.h>

#include "zk/assets/asset_store.h"
#include "zk/testkit/game_folder.h"

namespace zk::menu_art_frontend {
namespace {

std::vector<MenuThemeEntry> catalogue(testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store.has_value());
  return store ? catalogue_menu_terrain_themes(*store) : std::vector<MenuThemeEntry>{};
}

std::vector<std::string> keys(const std::vector<MenuThemeEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.key);
  return out;
}

TEST(ThemeCatalogue, OnlyLevelArchivesFourComponentsDeepCount) {
  testkit::GameFolder folder;
  folder.add_file("Data/Level/Snow/LEVEL.DIR", "x")
      .add_file("Data/Level/Hell/level.dir.bak", "x")
      .add_file("Data/Level/Art/sub/level.dir", "x")
      .add_file("Data/Level/-hidden/level.dir", "x")
      .add_folder("Data/Level/Farm/level.dir")
      .add_file("other/level/Gulf/level.dir", "x")
      .add_file("Data/Level/!!!/level.dir", "x")
      .add_file("Data/Water/-grey/water.dir", "x");
  const auto entries = catalogue(folder);
  ASSERT_EQ(keys(entries), std::vector<std::string>{"snow"});
  EXPECT_EQ(entries[0], (MenuThemeEntry{"snow", "Snow", "Snow", "-grey"}));
}

TEST(ThemeCatalogue, FoldersSharingAKeyGiveOneEntryFromTheFirst) {
  testkit::GameFolder folder;
  folder.add_file("Data/Level/Snow!/level.dir", "x").add_file("Data/Level/Snow/level.dir", "x");
  const auto entries = catalogue(folder);
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(entries[0].folder, "Snow!");  // "!" sorts before "/", so "snow!/level.dir" is first
}

TEST(ThemeCatalogue, Titles) {
  EXPECT_EQ(theme_title_from_folder("my_theme2"), "My Theme2");
  EXPECT_EQ(theme_title_from_folder("ICE cave"), "Ice Cave");
  EXPECT_EQ(theme_title_from_folder("  a--b  "), "A  B");
  EXPECT_EQ(theme_title_from_folder("caf\xC3\xA9x"), "Caf X");
  EXPECT_EQ(menu_theme_entry("lava", "Lava", {}).title, "Lava");
  EXPECT_EQ(menu_theme_entry("construction", "Construction", {}).title, "Construction");
}

// The water choice itself is the terrain library's (its theme choice tests hold the fallbacks); the
// catalogue hands it the water folders it found.
TEST(ThemeCatalogue, WaterFolderFromTheCataloguedColours) {
  testkit::GameFolder folder;
  folder.add_file("Data/Level/pirate/level.dir", "x")
      .add_file("Data/Level/lava/level.dir", "x")
      .add_file("Data/Water/Green/water.dir", "x")
      .add_file("Data/Water/Red/Water.dir", "x");
  const auto entries = catalogue(folder);
  ASSERT_EQ(keys(entries), (std::vector<std::string>{"lava", "pirate"}));
  EXPECT_EQ(entries[0], (MenuThemeEntry{"lava", "lava", "Lava", "Green"}));
  EXPECT_EQ(entries[1].title, "Pirate");
}

}  // namespace
}  // namespace zk::menu_art_frontend
