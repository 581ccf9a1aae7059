/*
 * Checks, on small hand-built sprites and archives, how a sprite's id and bytes settle its
 * profile, how the lookup turns a sprite into an animation, and which variant files are added as
 * companions. The profile decides how a record is read, so a wrong one turns a good sprite into an
 * error. The lookup searches only MatchResources::sprites, while load_companion_sprites uses the
 * sprites already held to decide what to take from the archive. Size bounds are tried at the last
 * accepted byte and one past it.
 */
#include "zk/resources/match_sprites.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zk/formats/owned_dir_archive.h"
#include "zk/resources/match_resources.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/spr_writer.h"

namespace zk::resources {
namespace {

using formats::SprProfile;

// rate goes into the header word and comes back from the lookup, so tests also use it to tell
// otherwise equal sprites apart. frames and flags settle the divisor and loop that the lookup
// works out.
std::vector<std::uint8_t> sprite(SprProfile profile, std::uint16_t frames, std::uint16_t flags,
                                 std::uint32_t rate) {
  std::vector<testkit::SprFrameImage> images;
  for (std::uint16_t i = 0; i < frames; ++i) images.push_back(testkit::sample_spr_frame(4, 4, 3, i));
  testkit::SprSpec spec = testkit::packed_spr_spec(profile, 4, 4, flags, images, 1);
  spec.header_word = rate;
  return testkit::write_spr(spec);
}

// The bytes sit behind a shared_ptr because the archive is read after this function has returned
// and its local handle is gone.
formats::OwnedDirArchive archive_of(const testkit::DirWriter& writer) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(writer.bytes());
  auto parsed = formats::parse_shared_dir_archive(bytes);
  EXPECT_TRUE(parsed.has_value());
  return std::move(*parsed);
}

// Only sprites is filled. The other members keep their defaults, so companions starts empty.
MatchResources with_sprites(std::vector<MatchSpriteEntry> sprites) {
  MatchResources resources;
  resources.sprites = std::move(sprites);
  return resources;
}

TEST(MatchSpriteLookup, AnswersTheSpriteAnimation) {
  struct Case {
    std::uint16_t frames;
    std::uint16_t flags;
    std::uint32_t loop;
    std::uint32_t divisor;
  };
  // Without ping-pong the divisor is the frame count. With it the divisor is 2 * frames - 1, so 8
  // frames give 15 and 1 frame gives 1. loop is 1 in the cases with the wrap flag and 0 in the
  // others.
  const Case cases[] = {
      {8, formats::kSprFlagPingPong, 0, 15},
      {8, 0, 0, 8},
      {1, formats::kSprFlagPingPong | formats::kSprFlagWrap, 1, 1},
      {3, formats::kSprFlagWrap, 1, 3},
  };
  for (const Case& c : cases) {
    const MatchResources resources =
        with_sprites({{sprite(SprProfile::Packed80, c.frames, c.flags, 0x1234), 37}});
    // The 9 passed as the third argument comes back unchanged as the first field of the answer.
    const auto animation = lookup_match_sprite(resources, 37, 9);
    ASSERT_TRUE(animation.has_value()) << animation.error().message();
    EXPECT_EQ(*animation, (SpriteAnimation{9, 37, 0x1234, c.loop, c.divisor})) << c.frames << " " << c.flags;
  }
}

TEST(MatchSpriteLookup, FirstEntryOfAnIdWinsAndCompanionsAreNotSearched) {
  // Rates 1, 2 and 3 mark the three copies, so the rate in the answer shows which entry was read.
  MatchResources resources = with_sprites(
      {{sprite(SprProfile::Packed80, 2, 0, 1), 40}, {sprite(SprProfile::Packed80, 2, 0, 2), 40}});
  resources.companions.push_back({sprite(SprProfile::Packed80, 2, 0, 3), 38});
  EXPECT_EQ(lookup_match_sprite(resources, 40, 0)->rate, 1u);
  const auto missing = lookup_match_sprite(resources, 38, 0);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "Match sprite 0x26 is unavailable.");
}

TEST(MatchSpriteLookup, RefusesOversizedAndTrailingSprites) {
  std::vector<std::uint8_t> trailing = sprite(SprProfile::Packed80, 1, 0, 1);
  // A single byte past the record's end is enough for a refusal, and the message gives the number
  // of bytes left over.
  trailing.push_back(0);
  const auto one_more = lookup_match_sprite(with_sprites({{trailing, 5}}), 5, 0);
  ASSERT_FALSE(one_more.has_value());
  EXPECT_EQ(one_more.error().message(), "invalid or unsupported SPR envelope: TrailingBytes(1)");

  // 4 * 1024 * 1024 + 1 = 4194305. The bytes are all zero and the error is about size, so the
  // length is checked before the record is read.
  std::vector<std::uint8_t> large(kMaxMatchSpriteBytes + 1, 0);
  const auto too_large = lookup_match_sprite(with_sprites({{large, 5}}), 5, 0);
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error().message(), "invalid or unsupported SPR envelope: RecordTooLarge(4194305)");

  // Exactly 4 MiB is parsed: a record padded with blob bytes to the bound.
  testkit::SprSpec spec = testkit::packed_spr_spec(SprProfile::Packed80, 4, 4, 0,
                                                   std::vector{testkit::sample_spr_frame(4, 4, 3, 0)}, 1);
  const std::size_t base = testkit::write_spr(spec).size();
  // The padding goes into the blob, where it is part of the record; put after the record, it would
  // be refused as trailing bytes. Only the blob may grow for base plus padding to meet the bound,
  // which the ASSERT below confirms.
  spec.blob.resize(spec.blob.size() + (kMaxMatchSpriteBytes - base), 0);
  const std::vector<std::uint8_t> exact = testkit::write_spr(spec);
  ASSERT_EQ(exact.size(), kMaxMatchSpriteBytes);
  EXPECT_TRUE(lookup_match_sprite(with_sprites({{exact, 5}}), 5, 0).has_value());
}

TEST(MatchSpriteLookup, BubbleProfilesComeFirst) {
  MatchResources resources = with_sprites({{sprite(SprProfile::Packed32, 2, 0, 7), 667}});
  // Unknown: the sprite's own bytes decide (667 is an ordinary profile-0 sprite by default, which a
  // profile-2 record does not read as).
  EXPECT_FALSE(lookup_match_sprite(resources, 667, 0).has_value());
  // Slot 1 answers for id 667, and the value 2 stands for Packed32. A slot that is set wins over
  // what the id alone would give.
  resources.bubble_profiles[1] = 2;
  EXPECT_EQ(match_sprite_profile(resources, 667), SprProfile::Packed32);
  EXPECT_TRUE(lookup_match_sprite(resources, 667, 0).has_value());
}

TEST(SpriteProfiles, DefaultsAndDetection) {
  // The Packed32 ids are not one unbroken range: 548 lies between 513 and 574 and still takes
  // Packed80.
  EXPECT_EQ(default_sprite_profile(17), SprProfile::Packed32);
  EXPECT_EQ(default_sprite_profile(513), SprProfile::Packed32);
  EXPECT_EQ(default_sprite_profile(548), SprProfile::Packed80);
  EXPECT_EQ(default_sprite_profile(574), SprProfile::Packed32);
  EXPECT_EQ(default_sprite_profile(37), SprProfile::Packed80);

  // No id is passed here, so detection has to tell the packed and theme layouts apart from the
  // bytes alone.
  EXPECT_EQ(*detect_ordinary_sprite_profile(sprite(SprProfile::Packed80, 1, 0, 0)), SprProfile::Packed80);
  EXPECT_EQ(*detect_ordinary_sprite_profile(sprite(SprProfile::Packed32, 1, 0, 0)), SprProfile::Packed32);
  const std::vector<testkit::SprFrameImage> frames{testkit::sample_spr_frame(4, 4, 3, 0)};
  EXPECT_EQ(*detect_ordinary_sprite_profile(
                testkit::write_spr(testkit::theme_spr_spec(SprProfile::Theme32, 4, 4, 0, frames))),
            SprProfile::Theme32);
  EXPECT_EQ(*detect_ordinary_sprite_profile(
                testkit::write_spr(testkit::theme_spr_spec(SprProfile::Theme80, 4, 4, 0, frames))),
            SprProfile::Theme80);
  const auto garbage = detect_ordinary_sprite_profile(std::vector<std::uint8_t>{1, 2, 3});
  ASSERT_FALSE(garbage.has_value());
  EXPECT_TRUE(garbage.error().message().starts_with("invalid or unsupported ordinary theme SPR: "));

  // A profile-2 sprite id takes the detected profile; a detection failure keeps 2.
  EXPECT_EQ(sprite_profile_for(534, sprite(SprProfile::Packed80, 1, 0, 0)), SprProfile::Packed80);
  EXPECT_EQ(sprite_profile_for(534, std::vector<std::uint8_t>{1}), SprProfile::Packed32);
  // Other ids keep their default whatever the bytes.
  EXPECT_EQ(sprite_profile_for(37, sprite(SprProfile::Packed32, 1, 0, 0)), SprProfile::Packed80);
}

TEST(SpriteProfiles, BlobReadsAsProfileOneOnlyWhenWhole) {
  std::vector<std::uint8_t> blob = sprite(SprProfile::Packed16, 2, 0, 0);
  EXPECT_EQ(sprite_profile_for(603, blob), SprProfile::Packed16);
  // With one byte left over, the blob no longer reads as a whole Packed16 record, and 603 falls
  // back to Packed80.
  blob.push_back(0);
  EXPECT_EQ(sprite_profile_for(603, blob), SprProfile::Packed80);
}

TEST(SpriteTables, FileTableAndCompanionRule) {
  EXPECT_EQ(sprite_file_table_size(), 585u);
  EXPECT_EQ(*sprite_file_path(37), "data\\spr\\wwalk.spr");
  // 277 and 279 share one file, so a stem does not lead back to a single id. Some ids, such as 17
  // and 666, have no file in the table and answer empty.
  EXPECT_EQ(*sprite_file_stem(277), "wsurlk2");
  EXPECT_EQ(*sprite_file_stem(279), "wsurlk2");
  EXPECT_EQ(*sprite_file_stem(665), "skdsmoke");
  EXPECT_FALSE(sprite_file_stem(17).has_value());
  EXPECT_FALSE(sprite_file_stem(666).has_value());
  EXPECT_TRUE(in_companion_base_list(14));
  EXPECT_TRUE(in_companion_base_list(438));
  // 115 is outside the list, yet load_companion_sprites adds 116 and 117 for it in a test below,
  // so the list alone does not settle which sprites have variants.
  EXPECT_FALSE(in_companion_base_list(115));
  EXPECT_EQ(built_in_sprites(BuiltInTable::Movement).size(), 16u);
  EXPECT_EQ(built_in_sprites(BuiltInTable::Actions).size(), 11u);
  EXPECT_EQ(built_in_sprites(BuiltInTable::Markers).size(), 16u);
  EXPECT_EQ(built_in_sprites(BuiltInTable::TeamColours).size(), 33u);
  EXPECT_EQ(built_in_sprites(BuiltInTable::IdleAnimations).size(), 15u);
  // Every built-in path is the sprite file table's file of its id.
  for (std::size_t t = 0; t < kBuiltInTableCount; ++t) {
    for (const SpriteRequest& s : built_in_sprites(static_cast<BuiltInTable>(t))) {
      if (s.id == 46) continue;  // the second reading of wflydn
      EXPECT_EQ(*sprite_file_path(s.id), s.path) << s.id;
    }
  }
  ASSERT_TRUE(throw_sprite_set(33).has_value());
  EXPECT_EQ(throw_sprite_set(33)->thrown.id, 190u);
  EXPECT_EQ(throw_sprite_set(6)->back.path, "data\\spr\\wclsbak.spr");
  EXPECT_FALSE(throw_sprite_set(9).has_value());
}

TEST(CompanionSprites, LoadsVariantsOnceAndSkipsWhatIsHeld) {
  testkit::DirWriter writer;
  writer.add("data\\spr\\wblowwu.spr", testkit::fixture_sprite(116));
  writer.add("data\\spr\\wblowwd.spr", testkit::fixture_sprite(117));
  writer.add("data\\spr\\wwalku.spr", testkit::fixture_sprite(38));
  writer.add("data\\spr\\wwalkd.spr", testkit::fixture_sprite(39));
  const formats::OwnedDirArchive archive = archive_of(writer);
  // 37 is in the base list twice and must bring in its variants only once.
  const std::vector<MatchSpriteEntry> base = {{testkit::fixture_sprite(115), 115},
                                              {testkit::fixture_sprite(37), 37},
                                              {testkit::fixture_sprite(37), 37}};
  // 39 is already held, so only three of the archive's four files are added. They follow the base
  // order, with the u file ahead of the d file.
  const std::vector<MatchSpriteEntry> loaded = {{testkit::fixture_sprite(39), 39}};
  const auto companions = load_companion_sprites(archive, base, loaded);
  ASSERT_TRUE(companions.has_value()) << companions.error().message();
  ASSERT_EQ(companions->size(), 3u);
  EXPECT_EQ((*companions)[0].resource, 116u);
  EXPECT_EQ((*companions)[1].resource, 117u);
  EXPECT_EQ((*companions)[2].resource, 38u);
}

TEST(CompanionSprites, TotalIsBoundedAtSixteenMebibytes) {
  testkit::DirWriter writer;
  const std::vector<std::uint8_t> up = testkit::fixture_sprite(38);
  writer.add("data\\spr\\wwalku.spr", up);
  const formats::OwnedDirArchive archive = archive_of(writer);
  const std::vector<MatchSpriteEntry> base = {{testkit::fixture_sprite(37), 37}};
  // The base sprite, this filler and wwalku add up to exactly the limit, which is still accepted;
  // the byte pushed below tips the sum over. The filler is no readable sprite, so entries already
  // loaded count by size and are not parsed again.
  std::vector<MatchSpriteEntry> loaded = {
      {std::vector<std::uint8_t>(kMaxMatchSpritesTotal - base[0].bytes.size() - up.size()), 9}};
  EXPECT_TRUE(load_companion_sprites(archive, base, loaded).has_value());
  loaded[0].bytes.push_back(0);
  const auto refused = load_companion_sprites(archive, base, loaded);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Match sprites exceed the supported byte limit.");
}

TEST(CompanionSprites, BrokenAndFramelessCompanionsAreNamed) {
  testkit::SprSpec empty = testkit::spr_spec_for_profile(SprProfile::Packed80);
  empty.blob = {0};
  testkit::DirWriter writer;
  // wwalku fails while its record is parsed and wwalkd only at the frame count, so the two
  // refusals carry different texts.
  writer.add("data\\spr\\wwalku.spr", std::vector<std::uint8_t>{'S', 'P', 'R'});
  writer.add("data\\spr\\wwalkd.spr", testkit::write_spr(empty));
  const formats::OwnedDirArchive archive = archive_of(writer);
  const std::vector<MatchSpriteEntry> base = {{testkit::fixture_sprite(37), 37}};
  const auto broken = load_companion_sprites(archive, base, {});
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().message().starts_with(
      "Match sprite 0x26 (data\\spr\\wwalku.spr): invalid or unsupported SPR envelope: "))
      << broken.error().message();
  // Holding 38 makes the loader pass over the broken wwalku. Otherwise it would stop there, as in
  // the call above, and not reach wwalkd.
  const std::vector<MatchSpriteEntry> held = {{testkit::fixture_sprite(38), 38}};
  const auto frameless = load_companion_sprites(archive, base, held);
  ASSERT_FALSE(frameless.has_value());
  EXPECT_EQ(frameless.error().message(), "data\\spr\\wwalkd.spr has an unsupported frame count.");
}

}  // namespace
}  // namespace zk::resources
