/*
 * Exercises the cache of asset reads used while a match is prepared: what it keeps, what it
 * refuses and when it goes back to the reader beneath it. Where reads are counted, a test compares
 * the reader's count with the cache's entry count and byte total, so a repeated read that leaves
 * the count unchanged was answered by the cache. Tests built on a folder go through a real asset
 * index; those about bounds and unusual errors use a reader that makes up its answer from the path
 * and a settable size.
 */
#include "zk/preparation_reads/preparation_reads.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/testkit/game_folder.h"

namespace zk::preparation_reads {
namespace {

// The store's reader, counting the reads that reach it.
class CountingReader final : public AssetFileReader {
 public:
  explicit CountingReader(std::shared_ptr<const assets::AssetStore> store) : inner_(std::move(store)) {}
  std::expected<assets::AssetFile, assets::AssetError> read_file(std::string_view path) override {
    // Counted before the inner read, so a read that fails, such as one of an absent file, counts
    // too.
    ++reads;
    paths.emplace_back(path);
    return inner_.read_file(path);
  }
  int reads = 0;
  std::vector<std::string> paths;

 private:
  StoreFileReader inner_;
};

// Files of given sizes served without a disk, for the bounds.
class SizedReader final : public AssetFileReader {
 public:
  std::expected<assets::AssetFile, assets::AssetError> read_file(std::string_view path) override {
    ++reads;
    // The start of the path picks the outcome: "missing-too" fails as missing, while "f7" gives a
    // file of `size` zero bytes.
    if (path.starts_with("missing")) return std::unexpected(assets::AssetError::missing(std::string(path)));
    if (path.starts_with("broken")) return std::unexpected(assets::AssetError::not_a_file(std::string(path)));
    assets::AssetFile file;
    file.path = std::string(path);
    file.bytes.resize(size);
    file.length = size;
    return file;
  }
  // Consulted at each call, so a test can change it between reads; files already cached keep their
  // old length.
  std::size_t size = 1;
  int reads = 0;
};

struct Folder {
  // Declared before the reader and therefore destroyed after it.
  testkit::GameFolder folder;
  std::shared_ptr<CountingReader> reader;
  Folder() {
    folder.add_file("Data/Gfx/Gfx.dir", "archive bytes");
    folder.add_file("Data/Level/small.lev", "lev");
    auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    EXPECT_TRUE(store.has_value());
    reader = std::make_shared<CountingReader>(std::make_shared<const assets::AssetStore>(std::move(*store)));
  }
};

TEST(PreparationReads, APathIsReadOnceWhateverItsSeparators) {
  Folder f;
  PreparationReads reads(f.reader);
  const auto first = read_through_preparation_cache(reads, "Data\\Gfx\\Gfx.dir");
  ASSERT_TRUE(first.has_value()) << first.error().message();
  const auto second = read_through_preparation_cache(reads, "Data/Gfx/Gfx.dir");
  ASSERT_TRUE(second.has_value());
  // Both spellings lead to the same entry, so there is one read and the 13 bytes are charged once.
  EXPECT_EQ(f.reader->reads, 1);
  EXPECT_EQ(first->bytes, second->bytes);
  EXPECT_EQ(std::string(first->bytes.begin(), first->bytes.end()), "archive bytes");
  EXPECT_EQ(reads.entry_count(), 1u);
  EXPECT_EQ(reads.total_bytes(), 13u);
}

TEST(PreparationReads, AMissingFileIsRememberedAndOtherErrorsAreNot) {
  Folder f;
  PreparationReads reads(f.reader);
  const auto first = reads.read("Data/Gfx/absent.img");
  const auto second = reads.read("Data/Gfx/absent.img");
  ASSERT_FALSE(first.has_value());
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(first.error().cause, assets::AssetError::Cause::Missing);
  EXPECT_EQ(first.error(), second.error());
  // The second failure came from the cache. A missing file takes up an entry but adds nothing to
  // the byte total.
  EXPECT_EQ(f.reader->reads, 1);
  EXPECT_EQ(reads.entry_count(), 1u);
  EXPECT_EQ(reads.total_bytes(), 0u);

  // A path the rules refuse never reaches the reader.
  EXPECT_EQ(reads.read("../outside").error().cause, assets::AssetError::Cause::InvalidPath);
  EXPECT_EQ(f.reader->reads, 1);

  auto sized = std::make_shared<SizedReader>();
  PreparationReads other(sized);
  EXPECT_EQ(other.read("broken").error().cause, assets::AssetError::Cause::NotAFile);
  EXPECT_EQ(other.read("broken").error().cause, assets::AssetError::Cause::NotAFile);
  // Both calls reached the reader, because a NotAFile answer leaves no entry behind.
  EXPECT_EQ(sized->reads, 2);
  EXPECT_EQ(other.entry_count(), 0u);
}

TEST(PreparationReads, TheEntryBoundRefusesNewPathsOnly) {
  auto sized = std::make_shared<SizedReader>();
  PreparationReads reads(sized);
  // The names must differ, since a repeated path would add no entry.
  for (std::size_t i = 0; i < kMaxCachedReads; ++i)
    ASSERT_TRUE(reads.read(fmt::format("f{}", i)).has_value());
  const auto refused = reads.read("one-more");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), assets::AssetError::index_limit(kCacheLimitName, "one-more"));
  // The limit error comes before the reader's own missing error, as remembering an absence would
  // need a new entry too.
  EXPECT_EQ(reads.read("missing-too").error(),
            assets::AssetError::index_limit(kCacheLimitName, "missing-too"));
  EXPECT_TRUE(reads.read("f7").has_value());
  EXPECT_EQ(reads.entry_count(), kMaxCachedReads);
}

TEST(PreparationReads, TheByteBoundRefusesTheReadThatWouldCrossIt) {
  auto sized = std::make_shared<SizedReader>();
  PreparationReads reads(sized);
  sized->size = kMaxCachedBytes - 4;
  ASSERT_TRUE(reads.read("big").has_value());
  sized->size = 8;
  // These 8 bytes would bring the total to kMaxCachedBytes + 4, so the file is refused and the
  // total stays put.
  EXPECT_EQ(reads.read("eight").error(), assets::AssetError::index_limit(kCacheLimitName, "eight"));
  EXPECT_EQ(reads.total_bytes(), kMaxCachedBytes - 4);
  sized->size = 4;
  ASSERT_TRUE(reads.read("four").has_value());
  // Reaching the bound exactly is allowed. The refused "eight" left no entry, hence two.
  EXPECT_EQ(reads.total_bytes(), kMaxCachedBytes);
  EXPECT_EQ(reads.entry_count(), 2u);
}

TEST(PreparationReads, EarlierReadsAreTakenOverWithTheirTotal) {
  Folder f;
  PreparationReads first(f.reader);
  ASSERT_TRUE(first.read("Data/Gfx/Gfx.dir").has_value());
  ASSERT_FALSE(first.read("Data/absent").has_value());
  // The new cache starts with the total of the entries it is handed: 13 for the file and 0 for the
  // absence.
  PreparationReads second(f.reader, first.take_entries());
  EXPECT_EQ(first.entry_count(), 0u);
  EXPECT_EQ(second.entry_count(), 2u);
  EXPECT_EQ(second.total_bytes(), 13u);
  ASSERT_TRUE(second.read("Data/Gfx/Gfx.dir").has_value());
  EXPECT_FALSE(second.read("Data/absent").has_value());
  // Both reads were made through the first cache; the second answered file and absence alike
  // without the reader.
  EXPECT_EQ(f.reader->reads, 2);
}

// A cached file keeps the identity the store's index gave it, so that a later check can tell the
// bytes from those of a file that replaced it under the same path.
TEST(PreparationReads, ACachedFileKeepsItsIndexIdentity) {
  testkit::GameFolder folder;
  folder.add_file("Data/Gfx/Gfx.dir", "archive bytes");
  auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(built.has_value());
  const auto store = std::make_shared<const assets::AssetStore>(std::move(*built));
  PreparationReads reads(std::make_shared<StoreFileReader>(store));
  // Letter case and separators both differ from the name on disk, yet the index still finds the
  // file.
  ASSERT_TRUE(reads.read("data\\gfx\\GFX.DIR").has_value());
  ASSERT_EQ(reads.entry_count(), 1u);
  // Refers into the cache's own entry, so it is valid only while that entry stays; std::get throws
  // if the entry holds no file.
  const auto& cached = std::get<CachedFile>(reads.entries().begin()->second);
  const auto entry = assets::lookup_asset_entry(*store, "Data/Gfx/Gfx.dir");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(cached.stamp, entry->get().stamp);
  // A reader without an index gives none.
  PreparationReads sized(std::make_shared<SizedReader>());
  ASSERT_TRUE(sized.read("f0").has_value());
  EXPECT_FALSE(std::get<CachedFile>(sized.entries().at("f0")).stamp.has_value());
}

}  // namespace
}  // namespace zk::preparation_reads
