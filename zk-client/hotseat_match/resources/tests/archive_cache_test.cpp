/*
 * Loads small DIR archives through a MatchArchiveCache and checks what is handed back, what is
 * parsed again and what is charged. Entries are found by path, and the bytes decide whether an
 * entry still holds, so the tests choose paths and payloads that hit, replace or are refused.
 * parses() tells a hit from fresh work, and charged_bytes() is the running total held against the
 * budget. Later steps of a test build on the entries and charges left by earlier calls.
 */
#include "zk/resources/archive_cache.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <vector>

#include "zk/testkit/dir_writer.h"

namespace zk::resources {
namespace {

std::vector<std::uint8_t> archive(std::string_view payload) {
  testkit::DirWriter writer;
  writer.add("a.txt", payload);
  return writer.bytes();
}

TEST(MatchArchiveCache, SameBytesParseOnceDifferentBytesReplace) {
  MatchArchiveCache cache;
  const auto first = archive("one");
  const auto a = load_cached_dir_archive(cache, "Data\\Gfx\\Gfx.dir", first);
  ASSERT_TRUE(a.has_value());
  // The two spellings differ only in their separators and must reach the same entry, or parses()
  // would be 2 below.
  const auto b = load_cached_dir_archive(cache, "Data/Gfx/Gfx.dir", first);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(a->get(), b->get());
  EXPECT_EQ(cache.parses(), 1u);
  EXPECT_EQ(cache.charged_bytes(), first.size() + kArchiveEntrySlotCharge);

  const auto second = archive("two!");
  const auto c = load_cached_dir_archive(cache, "Data/Gfx/Gfx.dir", second);
  ASSERT_TRUE(c.has_value());
  EXPECT_NE(a->get(), c->get());
  EXPECT_EQ(cache.parses(), 2u);
  EXPECT_EQ(cache.entries().size(), 1u);
  // The replaced entry's charge is not given back.
  EXPECT_EQ(cache.charged_bytes(), first.size() + second.size() + 2 * kArchiveEntrySlotCharge);
}

TEST(MatchArchiveCache, BrokenArchiveIsCachedWithItsError) {
  MatchArchiveCache cache;
  const std::vector<std::uint8_t> broken = {'D', 'I', 'R'};
  const auto first = load_cached_dir_archive(cache, "x.dir", broken);
  ASSERT_FALSE(first.has_value());
  EXPECT_TRUE(first.error().message().starts_with("invalid or unsupported DIR archive: "));
  // The failure is answered from the cache too, with an equal error. A failed archive is charged
  // for its bytes alone, here 3, without the entry slot charge.
  const auto again = load_cached_dir_archive(cache, "x.dir", broken);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), first.error());
  EXPECT_EQ(cache.parses(), 1u);
  EXPECT_EQ(cache.charged_bytes(), broken.size());
}

TEST(MatchArchiveCache, RefusesThe257thArchiveAndBadPaths) {
  MatchArchiveCache cache;
  const auto bytes = archive("x");
  // The bytes are the same for each name, so entries are counted by path and not shared by
  // content.
  for (std::size_t i = 0; i < kMaxCachedArchives; ++i) {
    ASSERT_TRUE(load_cached_dir_archive(cache, fmt::format("a{}.dir", i), bytes).has_value());
  }
  const auto refused = load_cached_dir_archive(cache, "last.dir", bytes);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Parsed match archives exceed the bounded preparation cache.");
  EXPECT_EQ(cache.entries().size(), kMaxCachedArchives);
  // A cached one is still answered.
  EXPECT_TRUE(load_cached_dir_archive(cache, "a0.dir", bytes).has_value());

  // A fresh cache keeps the full one's refusal out of the result. Zero parses means the path is
  // turned down before the bytes are read.
  MatchArchiveCache other;
  const auto bad = load_cached_dir_archive(other, "../up.dir", bytes);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(other.parses(), 0u);
}

TEST(MatchArchiveCache, RefusesBytesBeyondTheBudget) {
  MatchArchiveCache cache;
  // Four archives of 16 MiB each fill the budget but for their entry charges.
  testkit::DirWriter writer;
  writer.add("big.bin", std::vector<std::uint8_t>(16 * 1024 * 1024 - 5000, 7));
  const auto big = writer.bytes();
  std::size_t stored = 0;
  for (int i = 0; i < 5; ++i) {
    if (load_cached_dir_archive(cache, fmt::format("b{}.dir", i), big).has_value()) ++stored;
  }
  // Three must fit. The fourth counts only if four times the bytes plus slot charge stay within
  // the limit, the limit itself included.
  EXPECT_EQ(stored, 3u + (4 * (big.size() + kArchiveEntrySlotCharge) <= kMaxArchiveCacheBytes ? 1u : 0u));
  const auto refused = load_cached_dir_archive(cache, "b9.dir", big);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Parsed match archives exceed the bounded preparation cache.");
  EXPECT_LE(cache.charged_bytes(), kMaxArchiveCacheBytes);
}

}  // namespace
}  // namespace zk::resources
