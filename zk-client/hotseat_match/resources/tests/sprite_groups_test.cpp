/*
 * Loads sprites on request into a match that is already loaded, and checks what is added, what is
 * read again and which requests are refused. The tests that use a MatchFolder keep one order: set
 * up the sprite data, create the folder, load the match, then put a MatchResourceSprites over the
 * loaded result, whose sprite and companion lists it extends. The last test skips the folder and
 * calls load_requested_sprites on a hand-made table to reach the byte limit.
 */
#include "zk/resources/sprite_groups.h"

#include <gtest/gtest.h>

#include <vector>

#include "resource_fixture.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/spr_writer.h"

namespace zk::resources {
namespace {

using test::MatchFolder;

TEST(SpriteGroups, LoadsMissingSpritesWithTheirCompanionsThroughTheCaches) {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  data.sprites.set("data\\spr\\wcowlnk.spr", testkit::fixture_sprite(235));
  data.sprites.set("data\\spr\\wcowlnku.spr", testkit::fixture_sprite(236));
  MatchFolder match(data);
  auto loaded = match.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  // Both counts are taken after the first load, so the comparisons below measure the load on
  // request alone.
  const int reads = match.disk->reads;
  const std::uint64_t parses = loaded->archive_cache.parses();

  MatchResourceSprites sprites(*loaded, *match.reader, std::string(testkit::kMatchSpriteArchive));
  // The same sprite is asked for twice, yet the list must gain a single entry for it.
  const std::uint32_t wanted[] = {235, 235};
  ASSERT_TRUE(sprites.load_profile_sprites(wanted).has_value());
  EXPECT_EQ(std::count_if(loaded->sprites.begin(), loaded->sprites.end(),
                          [](const MatchSpriteEntry& e) { return e.resource == 235; }),
            1);
  // Nobody asked for 236; it comes in as the companion of 235 and goes to the separate list.
  EXPECT_TRUE(std::any_of(loaded->companions.begin(), loaded->companions.end(),
                          [](const MatchSpriteEntry& e) { return e.resource == 236; }));
  // The archive came from the read cache and the archive cache.
  EXPECT_EQ(match.disk->reads, reads);
  EXPECT_EQ(loaded->archive_cache.parses(), parses);

  const auto entry = sprites.lookup_match_sprite(235, 3);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(*entry, (sim::ProviderEntry{3, 235, 0x10000 + 235, 1, 4}));
}

TEST(SpriteGroups, HeldGroupsReadNothingAndMissingFilesAreNamed) {
  MatchFolder match;
  auto loaded = match.load();
  ASSERT_TRUE(loaded.has_value());
  // The path leads to no archive, so the call can succeed only if sprites already held are
  // answered without opening it.
  MatchResourceSprites bad_path(*loaded, *match.reader, "Data/Nowhere.dir");
  const std::uint32_t held[] = {37, 24};
  EXPECT_TRUE(bad_path.load_profile_sprites(held).has_value());

  MatchResourceSprites sprites(*loaded, *match.reader, std::string(testkit::kMatchSpriteArchive));
  const std::uint32_t absent[] = {472};
  const auto missing = sprites.load_profile_sprites(absent);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "The sprite archive is missing data\\spr\\bullet.spr.");
  // For 472 the text names the file the archive lacks; for 17 it gives the number in hex, 0x11.
  const std::uint32_t unknown[] = {17};
  EXPECT_EQ(sprites.load_profile_sprites(unknown).error().message(), "Match sprite 0x11 is unavailable.");
  EXPECT_TRUE(has_idle_fidget_sprites(*loaded));
}

TEST(SpriteGroups, AFramelessSpriteIsRefusedByName) {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  testkit::SprSpec spec = testkit::spr_spec_for_profile(formats::SprProfile::Packed80);
  spec.blob = {0};
  data.sprites.set("data\\spr\\bullet.spr", testkit::write_spr(spec));
  MatchFolder match(data);
  auto loaded = match.load();
  // The first load passes with the frameless sprite in the archive; the refusal comes when the
  // sprite is asked for.
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
  const std::size_t held = loaded->sprites.size();
  MatchResourceSprites sprites(*loaded, *match.reader, std::string(testkit::kMatchSpriteArchive));
  const std::uint32_t frameless[] = {472};
  const auto refused = sprites.load_profile_sprites(frameless);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "The selected weapon sprite data\\spr\\bullet.spr has no frames.");
  EXPECT_EQ(loaded->sprites.size(), held);
}

TEST(SpriteGroups, TableTotalIsBoundedAtSixteenMebibytes) {
  const std::vector<std::uint8_t> bullet = testkit::fixture_sprite(472);
  testkit::DirWriter writer;
  writer.add("data\\spr\\bullet.spr", bullet);
  auto parsed =
      formats::parse_shared_dir_archive(std::make_shared<const std::vector<std::uint8_t>>(writer.bytes()));
  ASSERT_TRUE(parsed.has_value());
  const SpriteRequest request[] = {{472, "data\\spr\\bullet.spr"}};

  MatchResources exact;
  // The filler and the bullet together come to exactly the limit: for a 100-byte bullet the filler
  // is the limit less 100. The case below is one byte longer.
  exact.sprites.push_back({std::vector<std::uint8_t>(kMaxMatchSpritesTotal - bullet.size()), 9});
  EXPECT_TRUE(load_requested_sprites(exact, *parsed, request).has_value());

  MatchResources over;
  over.sprites.push_back({std::vector<std::uint8_t>(kMaxMatchSpritesTotal - bullet.size() + 1), 9});
  const auto refused = load_requested_sprites(over, *parsed, request);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Match sprites exceed the supported byte limit.");
  // The filler is still the sole entry, so the refused sprite was not added.
  EXPECT_EQ(over.sprites.size(), 1u);
}

}  // namespace
}  // namespace zk::resources
