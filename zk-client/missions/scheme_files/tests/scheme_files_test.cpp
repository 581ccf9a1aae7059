// The scheme file listing over a real game folder's index and over a large index: the extension
// rule, the bound with its cut, and the focus-order registry's reset.
#include "zk/scheme_files/scheme_files.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/testkit/game_folder.h"

namespace zk::scheme_files {
namespace {

// These tests fill an asset store, either from a temporary folder on disk or by hand, ask for a
// scheme file listing over it and compare the paths that come out. The helper here empties a
// listing by calling next() until it returns nothing. It takes the listing by value, so a test
// that also needs cut() afterwards keeps its own listing and loops itself. The last test is
// separate and drives the focus-order registry through registrations and a reset.
std::vector<std::string> drain(SchemeFileListing listing) {
  std::vector<std::string> paths;
  while (std::optional<std::string> path = listing.next()) paths.push_back(std::move(*path));
  return paths;
}

// A failed index build is reported as a test failure and then replaced by an empty store, so the
// calling test carries on to its own comparisons instead of reading an absent value.
assets::AssetStore store_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store.has_value());
  return std::move(store).value_or(assets::AssetStore{});
}

TEST(SchemeFileListing, TheExtensionMatchesInAnyCaseAfterItsDotAndNeverOnAFolder) {
  testkit::GameFolder folder;
  folder.add_file("User/Schemes/Classic.WEP", "x")
      .add_file("User/Schemes/plain.wep", "x")
      .add_file("User/Schemes/nodotwep", "x")
      .add_file("User/Schemes/longer.wepx", "x")
      .add_file("wep", "x")
      .add_file("User/Schemes/Tumbets.opt", "x")
      .add_folder("User/x.wep");
  const assets::AssetStore store = store_of(folder);
  // The flag true asks for .wep and false for .opt. Four of the .wep lookalikes must drop out:
  // nodotwep and wep have no dot before the letters, longer.wepx goes on after them, and x.wep is
  // a folder. Classic.WEP matches and comes back in its stored spelling.
  EXPECT_EQ(drain(list_scheme_files_by_extension(store, true, kPresetFileBound)),
            (std::vector<std::string>{"User/Schemes/Classic.WEP", "User/Schemes/plain.wep"}));
  EXPECT_EQ(drain(list_scheme_files_by_extension(store, false, kPresetFileBound)),
            (std::vector<std::string>{"User/Schemes/Tumbets.opt"}));
}

TEST(SchemeFileListing, TheBoundStopsTheListInIndexOrderAndSaysItCutIt) {
  assets::AssetStore store;
  for (int i = 0; i < 300; ++i) {
    assets::AssetIndexEntry entry;
    // Three padded digits make text order and counting order agree; without them s10 would sort
    // before s2, and the first and last paths checked below would not follow from the bound.
    entry.path = fmt::format("Schemes/S{:03}.Opt", i);
    entry.length = 1;
    // The key is the lower-case path while the entry keeps the mixed-case one. The expected
    // results use the entry's spelling, so a listing that returned keys would fail here.
    store.index.emplace(fmt::format("schemes/s{:03}.opt", i), entry);
  }
  SchemeFileListing listing = list_scheme_files_by_extension(store, false, kPresetFileBound);
  std::vector<std::string> paths;
  while (std::optional<std::string> path = listing.next()) paths.push_back(std::move(*path));
  // With 300 matches and a bound of 256, the paths numbered 0 to 255 come out and the other 44 are
  // left off.
  ASSERT_EQ(paths.size(), 256U);
  EXPECT_EQ(paths.front(), "Schemes/S000.Opt");
  EXPECT_EQ(paths.back(), "Schemes/S255.Opt");
  EXPECT_TRUE(listing.cut());
  EXPECT_EQ(listing_cut_notice(kPresetFileBound), "Only the first 256 files are listed.");

  // Exactly as many files as the bound: nothing is hidden.
  SchemeFileListing exact = list_scheme_files_by_extension(store, false, 300);
  EXPECT_EQ(drain(list_scheme_files_by_extension(store, false, 300)).size(), 300U);
  // The listing is run dry before cut() is read, so the answer covers the end of the list, where
  // 300 matches meet a bound of 300.
  while (exact.next()) {
  }
  EXPECT_FALSE(exact.cut());
  // No weapon files at all.
  EXPECT_TRUE(drain(list_scheme_files_by_extension(store, true, kPresetFileBound)).empty());
}

TEST(SchemeFileListing, APathShorterThanTheSuffixNeverMatches) {
  assets::AssetStore store;
  // All four are shorter than the four characters of ".opt", so a comparison of the last four
  // characters must first check the length; an unsigned size minus four would wrap.
  for (const char* path : {"", "p", "opt", ".op"}) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    store.index.emplace(path, entry);
  }
  EXPECT_TRUE(drain(list_scheme_files_by_extension(store, false, kPresetFileBound)).empty());
  assets::AssetIndexEntry exact;
  // A path that is nothing but the suffix still matches, since no name is required before the dot.
  exact.path = ".OPT";
  store.index.emplace(".opt", exact);
  EXPECT_EQ(drain(list_scheme_files_by_extension(store, false, kPresetFileBound)),
            (std::vector<std::string>{".OPT"}));
  // A bound of zero gives an empty list although .OPT would match.
  EXPECT_TRUE(drain(list_scheme_files_by_extension(store, false, 0)).empty());
}

TEST(FocusOrderRegistry, AResetStartsTheIndicesAgainAndKeepsTheCapacity) {
  FocusOrderRegistry registry;
  reset_focus_order(registry);
  EXPECT_EQ(registry.counter, 0U);
  EXPECT_TRUE(registry.by_index.empty());
  EXPECT_EQ(register_focus_order(registry, ui::WidgetId{11}), 0U);
  EXPECT_EQ(register_focus_order(registry, ui::WidgetId{12}), 1U);
  // Widget 11 is already known, so it gets its old index 0 back and the counter does not move on.
  EXPECT_EQ(register_focus_order(registry, ui::WidgetId{11}), 0U);
  const std::size_t buckets = registry.by_index.bucket_count();
  reset_focus_order(registry);
  EXPECT_TRUE(registry.by_index.empty());
  EXPECT_TRUE(registry.by_widget.empty());
  EXPECT_EQ(registry.by_index.bucket_count(), buckets);
  // Widget 12 held index 1 before the reset. Getting 0 now shows that both the counter and the
  // widget's old entry are gone; a leftover entry would return 1.
  EXPECT_EQ(register_focus_order(registry, ui::WidgetId{12}), 0U);
  EXPECT_EQ(registry.by_index.at(0), ui::WidgetId{12});
}

}  // namespace
}  // namespace zk::scheme_files
