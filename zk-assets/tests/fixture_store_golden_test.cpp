// The asset store over the test kit's match data fixture, with a few names beyond ASCII: the index
// (keys, disk paths, lengths and folder flags, in key order) and the SHA-256 of every file read whole
// through the store fold into two committed digests, which every system and build type must give.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/testkit/game_folder.h"

namespace zk::assets {
namespace {

constexpr std::string_view kIndexDigest = "1616250428d6993c7aa1e782522408999d97fa0a67939196bb67703d3bc5da5f";
constexpr std::string_view kContentsDigest =
    "3837cb6f3d7e558b053810b3afae13eebf03284e11953c5654420911493d84c7";

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

TEST(FixtureStoreGolden, IndexAndContentsDigestsAreTheCommittedOnes) {
  testkit::GameFolder folder;
  folder.add_match_data(testkit::match_data_fixture()).add_required_files();
  // Keys lower-cased beyond ASCII, and a folder that holds only a folder.
  folder.add_file("Data/Caf\303\251/\303\234ber.TXT", "upper").add_folder("Data/Empty/Inner");
  const auto store = build_asset_index(folder.root(), standard_asset_source_limits());
  ASSERT_TRUE(store) << store.error().debug_string();

  std::vector<std::uint8_t> index;
  std::vector<std::uint8_t> contents;
  std::size_t files = 0;
  for (const auto& [key, entry] : store->index) {
    put_text(index, key);
    put_text(index, entry.path);
    put_u64(index, entry.length);
    index.push_back(entry.stamp.directory ? 1 : 0);
    if (entry.stamp.directory) continue;
    const auto file = read_asset_file(*store, entry.path);
    ASSERT_TRUE(file) << file.error().debug_string();
    ASSERT_EQ(file->bytes.size(), entry.length) << entry.path;
    put_text(contents, entry.path);
    put_text(contents, base::lower_hex_digest(base::sha256(file->bytes)));
    ++files;
  }
  EXPECT_EQ(store->index.size(), 19U);
  EXPECT_EQ(files, 8U);
  EXPECT_TRUE(store->index.contains("data/caf\303\251/\303\274ber.txt"));
  EXPECT_EQ(base::lower_hex_digest(base::sha256(index)), kIndexDigest);
  EXPECT_EQ(base::lower_hex_digest(base::sha256(contents)), kContentsDigest);
}

}  // namespace
}  // namespace zk::assets
