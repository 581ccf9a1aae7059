// The folder searches over an index built entry by entry: the water.dir folder in any letter case,
// near misses, folders and top-level files passed over, the bound on the folders yielded, and the
// search for a named file with its normalised result.
#include "zk/assets/folder_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"

namespace zk::assets {
namespace {

// A file entry whose length and stamp agree. Nothing is written to disk, as the searches under
// test need only the index.
AssetIndexEntry file(std::string path) {
  AssetIndexEntry entry;
  entry.path = std::move(path);
  entry.length = 1;
  entry.stamp.length = 1;
  return entry;
}

AssetIndexEntry folder(std::string path) {
  AssetIndexEntry entry;
  entry.path = std::move(path);
  entry.stamp.directory = true;
  return entry;
}

// Files each entry under its lower-cased path, while the entry keeps the spelling it was given.
// Searches can thus match without regard to case and still report the folder as written.
AssetStore store_of(const std::vector<AssetIndexEntry>& entries) {
  AssetStore store;
  for (const AssetIndexEntry& entry : entries) store.index.emplace(asset_key_lower_case(entry.path), entry);
  return store;
}

// Runs one iteration until it yields nothing and collects the folders in the order they came. The
// strings are owned by the result, so the store passed in may be a temporary.
std::vector<std::string> water_folders(const AssetStore& store, std::uint32_t bound = kWaterFolderBound) {
  std::vector<std::string> out;
  AssetFolderIteration iteration = water_folder_iteration(store, bound);
  while (std::optional<std::string> next = next_water_folder(iteration)) out.push_back(std::move(*next));
  return out;
}

// Two entries match and four are decoys: a longer name, a name that merely ends in water.dir, a
// folder called water.dir, and a top-level file with no folder to report.
TEST(WaterFolders, MatchesTheArchiveInAnyLetterCaseAndKeepsTheFolderAsOnDisk) {
  const AssetStore store = store_of({
      file("Water/Blue/WATER.DIR"),
      file("Water/water.dir.bak"),
      file("Water/xwater.dir"),
      folder("Water/Green/water.dir"),
      file("water.dir"),
      file("Water/Red/Water.Dir"),
  });
  EXPECT_EQ(water_folders(store), (std::vector<std::string>{"Water/Blue", "Water/Red"}));
}

TEST(WaterFolders, YieldsTheFirstThirtyTwoInIndexOrder) {
  std::vector<AssetIndexEntry> entries;
  for (int i = 0; i < 40; ++i) {
    char name[32];
    // The two-digit number makes key order equal to numeric order, so the first 32 of the 40
    // folders are W00 to W31. With plain numbers W10 would sort before W2.
    std::snprintf(name, sizeof name, "Water/W%02d/water.dir", i);
    entries.push_back(file(name));
    // Entries passed over do not count against the bound.
    entries.push_back(file(std::string(name) + ".txt"));
  }
  const std::vector<std::string> folders = water_folders(store_of(entries));
  ASSERT_EQ(folders.size(), 32U);
  EXPECT_EQ(folders.front(), "Water/W00");
  EXPECT_EQ(folders.back(), "Water/W31");
}

TEST(WaterFolders, AnIndexWithoutMatchEndsAtOnce) {
  EXPECT_TRUE(water_folders(store_of({file("Data/land.dat"), folder("Water")})).empty());
  EXPECT_TRUE(water_folders(AssetStore{}).empty());
  // A bound of 0 yields nothing even though the index holds a match.
  EXPECT_TRUE(water_folders(store_of({file("A/water.dir")}), 0).empty());
}

TEST(FoldersWithFile, FindsTheNameInAnyCaseAndNormalisesTheFolder) {
  const AssetStore store = store_of({
      file("Themes/Forest/level.DIR"),
      file("Themes/Forest/level.dir.old"),
      folder("Themes/Hell/Level.dir"),
      file("Level.dir"),
      file("Themes/Snow/LEVEL.dir"),
  });
  std::expected<AssetFolderIteration, AssetError> iteration = folder_with_file_iteration(store, "Level.dir");
  ASSERT_TRUE(iteration);
  // The result carries two forms of the folder: normalised keeps the letter case of the disk, key
  // is lower-cased. The old copy, the folder named Level.dir and the top-level file are passed
  // over, leaving Forest and Snow.
  const std::optional<AssetPath> first = next_folder_with_file(*iteration);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->normalised, "Themes/Forest");
  EXPECT_EQ(first->key, "themes/forest");
  const std::optional<AssetPath> second = next_folder_with_file(*iteration);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->key, "themes/snow");
  EXPECT_FALSE(next_folder_with_file(*iteration));
  EXPECT_FALSE(next_folder_with_file(*iteration)) << "an ended iteration stays ended";
}

TEST(FoldersWithFile, BoundAndRefusedNames) {
  std::vector<AssetIndexEntry> entries;
  // Seventy folders, T100 to T169, all match, but the iteration stops after 64.
  for (int i = 0; i < 70; ++i) entries.push_back(file("T" + std::to_string(100 + i) + "/Water.dir"));
  const AssetStore store = store_of(entries);
  std::expected<AssetFolderIteration, AssetError> iteration = folder_with_file_iteration(store, "Water.dir");
  ASSERT_TRUE(iteration);
  int count = 0;
  while (next_folder_with_file(*iteration)) ++count;
  EXPECT_EQ(count, 64);
  // A name that climbs out of its folder is refused when the iteration is made. A well-formed name
  // that occurs nowhere is no error: the iteration is made and simply yields nothing.
  EXPECT_FALSE(folder_with_file_iteration(store, "../Water.dir"));
  std::expected<AssetFolderIteration, AssetError> none = folder_with_file_iteration(store, "Level.dir");
  ASSERT_TRUE(none);
  EXPECT_FALSE(next_folder_with_file(*none));
}

}  // namespace
}  // namespace zk::assets
