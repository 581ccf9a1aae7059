/*
 * Checks how a list of index entries is sorted into a fixed set of terrain records plus a list of
 * extra files. Most cases pass hand-made entries straight to the catalogue, so no disk is
 * involved; the last builds a real folder and goes through the store. Entries are matched to the
 * expected places without regard to letter case, and two entries claiming one place are an error.
 * The remaining cases pin the limits on extra files, on entries and on path bytes.
 */
#include "zk/assets/terrain_resources.h"

#include <gtest/gtest.h>

#include "asset_test_print.h"

#include <string>
#include <vector>

#include "zk/testkit/game_folder.h"

namespace zk::assets {
namespace {

// Keeps the entry's length and its stamp's length equal. The default of 1 serves the cases where
// only the path matters.
AssetIndexEntry file_entry(std::string path, std::uint64_t length = 1) {
  AssetIndexEntry entry;
  entry.path = std::move(path);
  entry.length = length;
  entry.stamp.length = length;
  return entry;
}

AssetIndexEntry folder_entry(std::string path) {
  AssetIndexEntry entry;
  entry.path = std::move(path);
  entry.stamp.directory = true;
  return entry;
}

TEST(TerrainCatalogue, EmptyIndexGivesTheFixedRecordsUnfound) {
  // With no entries the 21 records are still there, each with its expected paths and byte limits,
  // and only the found values are empty. Records keep fixed positions, which is why the tests
  // address GULF as 8 and Blue as 16.
  const auto catalogue = catalogue_terrain_resources({});
  ASSERT_TRUE(catalogue);
  ASSERT_EQ(catalogue->records.size(), 21u);
  EXPECT_TRUE(catalogue->extras.empty());
  for (const auto& record : catalogue->records) {
    EXPECT_FALSE(record.archive.found);
    EXPECT_FALSE(record.text.found);
  }
  const auto& gulf = catalogue->records[8];
  EXPECT_EQ(gulf.name, "GULF");
  EXPECT_EQ(gulf.archive.path, "Data/LEVEL/GULF/LEVEL.DIR");
  EXPECT_EQ(gulf.text.path, "Data/LEVEL/GULF/FRICTION.TXT");
  EXPECT_EQ(gulf.archive.byte_limit, 4194304u);
  EXPECT_EQ(gulf.text.byte_limit, 4096u);
  const auto& blue = catalogue->records[16];
  EXPECT_EQ(blue.kind, TerrainResourceKind::Water);
  EXPECT_EQ(terrain_resource_kind_debug(blue.kind), "Water");
  EXPECT_EQ(blue.archive.path, "Data/Water/Blue/Water.dir");
  EXPECT_EQ(blue.text.path, "Data/Water/Blue/colour.txt");
  EXPECT_EQ(catalogue->records[0].name, "-BEACH");
  EXPECT_EQ(catalogue->records[20].name, "Yellow");
}

TEST(TerrainCatalogue, FindsFilesInAnyCaseAndListsExtras) {
  // Folder entries are neither found files nor extras. Index.txt lies in a known folder but is not
  // one of its two expected files, so it becomes an extra, as does a file in the unlisted folder
  // MINE; Other/x lies elsewhere and is left out.
  const std::vector<AssetIndexEntry> entries = {
      folder_entry("data"),
      folder_entry("data/level"),
      folder_entry("data/level/gulf"),
      file_entry("data/level/gulf/level.dir", 77),
      file_entry("Data/LEVEL/GULF/Index.txt", 5),
      file_entry("Data/LEVEL/MINE/a.img", 3),
      file_entry("Other/x", 1),
  };
  const auto catalogue = catalogue_terrain_resources(entries);
  ASSERT_TRUE(catalogue);
  ASSERT_TRUE(catalogue->records[8].archive.found);
  // The found value holds the path as indexed, in small letters here, with its length of 77, not
  // the expected spelling of the record.
  EXPECT_EQ(*catalogue->records[8].archive.found,
            std::make_pair(std::string("data/level/gulf/level.dir"), std::uint64_t{77}));
  EXPECT_EQ(catalogue->extras,
            (std::vector<ExtraTerrainFile>{{"Data/LEVEL/GULF/Index.txt", 5}, {"Data/LEVEL/MINE/a.img", 3}}));
}

TEST(TerrainCatalogue, SecondClaimOfAPlaceIsACaseCollision) {
  // Both spellings fit the archive of the Blue record. The error names the entry that came first
  // in the list as first.
  const std::vector<AssetIndexEntry> entries = {file_entry("Data/Water/Blue/Water.dir"),
                                                file_entry("data/water/blue/water.DIR")};
  const auto catalogue = catalogue_terrain_resources(entries);
  ASSERT_FALSE(catalogue);
  EXPECT_EQ(catalogue.error().message(),
            "cannot catalogue terrain resources: Asset(CaseCollision { first: \"Data/Water/Blue/Water.dir\", "
            "second: "
            "\"data/water/blue/water.DIR\" })");
  // The same rule holds for extras, which belong to no fixed record.
  const std::vector<AssetIndexEntry> extras = {file_entry("Data/LEVEL/X/a.img"),
                                               file_entry("data/level/x/A.IMG")};
  EXPECT_EQ(catalogue_terrain_resources(extras).error().asset,
            AssetError::case_collision("Data/LEVEL/X/a.img", "data/level/x/A.IMG"));
}

TEST(TerrainCatalogue, InvalidIndexedPathIsAnAssetError) {
  const std::vector<AssetIndexEntry> entries = {file_entry("a/../b")};
  EXPECT_EQ(catalogue_terrain_resources(entries).error().debug_string(),
            "Asset(InvalidPath { path: \"a/../b\", problem: Traversal })");
}

TEST(TerrainCatalogue, ExtraFilesStopAt256) {
  std::vector<AssetIndexEntry> entries;
  // Starting at 1000 keeps the names distinct, so the 256 files reach the limit without a case
  // collision. One more extra is refused.
  for (int i = 0; i < 256; ++i) entries.push_back(file_entry("Data/LEVEL/MINE/f" + std::to_string(1000 + i)));
  EXPECT_TRUE(catalogue_terrain_resources(entries));
  entries.push_back(file_entry("Data/LEVEL/MINE/g"));
  const auto catalogue = catalogue_terrain_resources(entries);
  ASSERT_FALSE(catalogue);
  EXPECT_EQ(catalogue.error().message(),
            "cannot catalogue terrain resources: LimitExceeded(\"extra theme files\")");
}

TEST(TerrainCatalogue, FileAndPathByteLimitsApplyAnywhere) {
  // 65536 copies of one path are accepted: entries outside the terrain folders do not collide with
  // each other, yet each counts towards the limit, so the next one fails.
  std::vector<AssetIndexEntry> entries(65536, file_entry("x"));
  EXPECT_TRUE(catalogue_terrain_resources(entries));
  entries.push_back(file_entry("y"));
  EXPECT_EQ(catalogue_terrain_resources(entries).error().debug_string(),
            "LimitExceeded(\"catalogue files\")");

  // Seventeen parts of 240 bytes with 16 slashes make 17 * 240 + 16 = 4096 bytes.
  std::string long_path = std::string(240, 'p');
  for (int i = 1; i < 17; ++i) long_path += "/" + std::string(240, 'p');  // 4,096 bytes
  // 1024 such paths total 4194304 bytes, which is exactly accepted; the single byte of "q" goes
  // over. The 1024 entries are far below the limit on files, so only the path bytes can be the
  // cause.
  std::vector<AssetIndexEntry> long_paths(1024, file_entry(long_path));
  EXPECT_TRUE(catalogue_terrain_resources(long_paths));
  long_paths.push_back(file_entry("q"));
  EXPECT_EQ(catalogue_terrain_resources(long_paths).error().debug_string(),
            "LimitExceeded(\"catalogue path bytes\")");
}

TEST(TerrainCatalogue, StoreCatalogueAndThemeArchivePaths) {
  testkit::GameFolder disk;
  // The file sizes differ (3, 1, 4 and 2 bytes) so that a length in the catalogue points to its
  // file. Two entries are decoys: notwater.dir only ends like the archive's name, and
  // EMPTY/level.dir is a folder.
  disk.add_file("Data/LEVEL/GULF/level.dir", "abc")
      .add_file("Data/LEVEL/GULF/FRICTION.TXT", "1")
      .add_file("Data/LEVEL/MINE/Level.Dir", "abcd")
      .add_file("Data/Water/Blue/WATER.DIR", "ab")
      .add_file("Data/Water/Blue/notwater.dir", "ab")
      .add_folder("Data/LEVEL/EMPTY/level.dir");
  const auto store = build_asset_index(disk.root(), standard_asset_source_limits());
  ASSERT_TRUE(store) << store.error().debug_string();
  const auto catalogue = catalogue_root_terrain_resources(*store);
  ASSERT_TRUE(catalogue);
  EXPECT_EQ(catalogue->records[8].archive.found->first, "Data/LEVEL/GULF/level.dir");
  EXPECT_EQ(catalogue->records[8].text.found->second, 1u);
  EXPECT_EQ(catalogue->records[16].archive.found->second, 2u);
  std::vector<std::string> archives;
  // MINE has no fixed record, yet its Level.Dir is listed here: this search covers any theme
  // folder. Paths keep the letter case of the disk.
  for (const AssetPath& path : theme_archive_paths(*store)) archives.push_back(path.normalised);
  EXPECT_EQ(archives, (std::vector<std::string>{"Data/LEVEL/GULF/level.dir", "Data/LEVEL/MINE/Level.Dir",
                                                "Data/Water/Blue/WATER.DIR"}));
}

}  // namespace
}  // namespace zk::assets
