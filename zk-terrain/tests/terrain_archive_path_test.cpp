/*
 * Checks how a theme or water folder, given as raw bytes, becomes the relative path of its
 * archive, and which error text each refused folder yields. The selector says which of the two
 * folders is meant; it picks the namespace an absolute folder must lie in and travels with both
 * results and errors.
 */
#include "zk/terrain/terrain_archive_path.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace zk::terrain {
namespace {

// Folders are bytes rather than text because they may hold values that are not valid UTF-8, such
// as the 0x81 below.
std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(TerrainArchivePath, Accepted) {
  struct Case {
    std::string_view folder;
    std::uint8_t selector;
    std::string_view expected;
  };
  // An absolute folder is cut back to start at its data part, whose letter case is kept, while a
  // relative one is kept whole. Backslashes become slashes in both.
  const Case cases[] = {
      {"C:\\Games\\Game\\data\\Level\\Forest", 0, "data/Level/Forest/Level.dir"},
      {"d:/old/DATA/water/Blue", 1, "DATA/water/Blue/Water.dir"},
      {"Forest", 0, "Forest/Level.dir"},
      {"themes\\Forest", 0, "themes/Forest/Level.dir"},
  };
  for (const Case& c : cases) {
    const char* name = c.selector == kThemeFolderSelector ? "Level.dir" : "Water.dir";
    const auto result = terrain_archive_path(bytes(c.folder), c.selector, name);
    ASSERT_TRUE(result) << c.folder << ": " << result.error().message();
    EXPECT_EQ(result->path, c.expected);
    EXPECT_EQ(result->selector, c.selector);
  }
}

TEST(TerrainArchivePath, Refused) {
  struct Case {
    std::vector<std::uint8_t> folder;
    std::uint8_t selector;
    std::string_view message;
  };
  // The second folder would pass with selector 0; it fails because selector 1 wants data/water.
  // Byte 0x81 has no Windows-1252 character, so the message shows it escaped.
  const Case cases[] = {
      {bytes("C:\\Games\\Forest"), 0,
       "Legacy terrain directory C:\\Games\\Forest does not end in its supported data/level or data/water "
       "namespace."},
      {bytes("C:\\Games\\data\\level\\Forest"), 1,
       "Legacy terrain directory C:\\Games\\data\\level\\Forest does not end in its supported data/level or "
       "data/water namespace."},
      {{'F', 'o', 0x81},
       0,
       "Terrain archive directory Fo\\x81/ is outside the supported Windows-1252 profile."},
      {bytes("../Forest"), 0,
       "Could not resolve terrain archive directory ../Forest: Invalid asset path \"../Forest\": Traversal"},
      {bytes(""), 0, "Could not resolve terrain archive directory : Invalid asset path \"\": Empty"},
  };
  for (const Case& c : cases) {
    const auto result =
        terrain_archive_path(c.folder, c.selector, c.selector == 0 ? "Level.dir" : "Water.dir");
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().message(), c.message);
    EXPECT_EQ(result.error().selector, c.selector);
  }
}

TEST(TerrainArchivePath, LevelAndWaterTogether) {
  const auto paths = level_and_water_archive_paths(bytes("Forest"), bytes("Blue"));
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->level, "Forest/Level.dir");
  EXPECT_EQ(paths->water, "Blue/Water.dir");
  // The level folder is good here, so the selector in the error has to name the water folder.
  const auto refused = level_and_water_archive_paths(bytes("Forest"), bytes("a/../b"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().selector, kWaterFolderSelector);
  EXPECT_EQ(refused.error().kind, TerrainError::Kind::ArchiveDirectory);
}

}  // namespace
}  // namespace zk::terrain
