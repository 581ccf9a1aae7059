// The theme and water folder listings over a game-data index.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/terrain_editor/terrain_themes.h"

namespace zk::terrain_editor {
namespace {

// The key is the lower-case path, while the entry keeps the spelling as stored. Two paths that
// differ only in case share a key, and `emplace` keeps the first.
assets::AssetStore theme_store_of(const std::vector<std::string>& paths) {
  assets::AssetStore store;
  for (const std::string& path : paths) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    store.index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

// The limit of 64 applies while walking the index, before sorting. The paths are added from T69
// down to T00, yet the result is T00 to T63, so the order of insertion plays no part.
TEST(ListFoldersWithFile, TakesTheFirstSixtyFourMatchesSorted) {
  std::vector<std::string> paths;
  for (int i = 0; i < 70; ++i) {
    char path[40];
    // Index order is the case-folded path; the names make it differ from the numbers' order.
    std::snprintf(path, sizeof path, "Data/Level/T%02d/LEVEL.DIR", 69 - i);
    paths.emplace_back(path);
  }
  const assets::AssetStore store = theme_store_of(paths);
  const std::vector<std::string> themes = list_folders_with_file(&store, "Level.dir");
  ASSERT_EQ(themes.size(), 64U);
  EXPECT_EQ(themes.front(), "Data/Level/T00");
  EXPECT_EQ(themes.back(), "Data/Level/T63") << "the index's first 64 matches, then sorted";
  EXPECT_TRUE(std::is_sorted(themes.begin(), themes.end()));
}

// A match needs a containing folder, the exact file name in any case, and an entry that is a file.
// "Level.dir" at the top has no folder to report, and "Level.dirx" only begins with the name.
TEST(ListFoldersWithFile, SkipsTopLevelFilesFoldersAndOtherNames) {
  assets::AssetStore store =
      theme_store_of({"Level.dir", "Data/Level/Art/Level.dir", "Data/Level/Art/Level.dirx",
                      "Data/Level/Beach/level.DIR", "Data/Water/Blue/Water.dir"});
  assets::AssetIndexEntry folder;
  folder.path = "Data/Level/Dir/Level.dir";
  // The name matches here, but the entry is itself a directory and must be skipped.
  folder.stamp.directory = true;
  store.index.emplace(assets::asset_key_lower_case(folder.path), folder);
  EXPECT_EQ(list_folders_with_file(&store, "Level.dir"),
            (std::vector<std::string>{"Data/Level/Art", "Data/Level/Beach"}));
  EXPECT_EQ(list_folders_with_file(&store, "level.dir"), list_folders_with_file(&store, "LEVEL.DIR"));
}

// No store, a name that leaves its folder and an empty name all give an empty list, so callers
// need no check of their own.
TEST(ListFoldersWithFile, IsEmptyWithoutGameDataOrWithAnInvalidName) {
  const assets::AssetStore store = theme_store_of({"Data/Level/Art/Level.dir"});
  EXPECT_TRUE(list_folders_with_file(nullptr, "Level.dir").empty());
  EXPECT_TRUE(list_folders_with_file(&store, "../Level.dir").empty());
  EXPECT_TRUE(list_folders_with_file(&store, "").empty());
}

// Only the first byte counts, so a dash after a space or after the byte 0xFF hides nothing.
TEST(IsHiddenName, OnlyANameBeginningWithADash) {
  struct Case {
    std::string name;
    bool hidden;
  };
  const std::vector<Case> cases = {{"-Secret", true}, {"-", true},       {"", false},
                                   {"Art-", false},   {"\xFF-x", false}, {" -x", false}};
  for (const Case& test : cases) {
    EXPECT_EQ(is_hidden_name(test.name), test.hidden) << test.name;
    // The same name as raw bytes, to keep both overloads in agreement.
    const std::vector<std::uint8_t> bytes(test.name.begin(), test.name.end());
    EXPECT_EQ(is_hidden_name(std::span<const std::uint8_t>(bytes)), test.hidden) << test.name;
  }
}

// The flag adds the dashed themes to the list. Waters have no such flag, so "-Ink" is listed at
// once. A dash sorts before letters, which puts these names first.
TEST(ListTerrainThemes, AdditionalThemesHideUntilTheirCodeButWatersNever) {
  const assets::AssetStore store = theme_store_of({"Data/Level/-Secret/Level.dir", "Data/Level/Art/Level.dir",
                                                   "Data/Water/-Ink/Water.dir", "Data/Water/Blue/Water.dir"});
  EXPECT_EQ(list_terrain_themes(&store, false), (std::vector<std::string>{"Data/Level/Art"}));
  EXPECT_EQ(list_terrain_themes(&store, true),
            (std::vector<std::string>{"Data/Level/-Secret", "Data/Level/Art"}));
  EXPECT_EQ(list_water_folders(&store), (std::vector<std::string>{"Data/Water/-Ink", "Data/Water/Blue"}));
}

}  // namespace
}  // namespace zk::terrain_editor
