/*
 * Checks how the raw words of a weapon slot become the launch records for placed explosives and
 * for the Petrol Bomb. The expected_ helpers build a full record from fixed numbers plus words
 * read straight from the constant map, and the tests compare it with what the configure functions
 * return. Other tests override or hide single words through ScriptedGameWords, to show which word
 * feeds which field and where a limit lies. The refusal tables pin the exact error text and, where
 * two things are wrong at once, which one is reported first.
 */
#include "zk/weapons/placed_descriptors.h"

#include <gtest/gtest.h>

#include "scripted_game_words.h"

namespace zk::weapons {
namespace {

using testing::map_word;
using testing::playable_game_words;
using testing::ScriptedGameWords;
using testing::set_map_word;

// The placed-explosive record of each slot from the constant map, column by column.
PlacedExplosiveDispatch expected_placed(const GameWords& g, std::uint8_t slot) {
  // Words read here follow the constant map, while the literals below are fixed expectations. A
  // map edit that changes one of the literal values therefore needs a matching edit in this
  // helper.
  const auto w = [&](std::uint16_t code) { return map_word(g, slot, code); };
  PlacedExplosiveDispatch d;
  d.actions = 1;
  d.retirement = w(0x58);
  // The mine fills its own sub-record and returns early. Fields not set on this path keep their
  // defaults, so the full comparison also proves that the builder leaves them alone.
  if (slot == 18) {
    d.tag = 0;
    d.mine = {.radius = 48,
              .arming_ms = w(0x74),
              .proximity_mask = 7680,
              .fuse_ms = 3000,
              .y_bias = w(0x80),
              .impulse = w(0x84),
              .power = w(0x88),
              .variation = 0};
    d.ballistic.friction = 0;
    // Same number as the radius above, because the builder copies the radius into this field;
    // change the two together.
    d.ballistic.secondary_fuse = 48;
    d.body_kind = 2;
    d.id = 1;
    return d;
  }
  // From here on, slots 17 and 38 share one set of values apart from the id, and slot 34 departs
  // from it in the fields that test this flag.
  const bool vare = slot == 34;
  d.tag = 1;
  d.fixed = vare ? 0 : 5;
  d.body_mode = 3;
  d.blast = w(0x88);
  d.variation = 0;
  d.impulse = w(0x84);
  d.y_offset = w(0x80);
  d.secondary_stop = vare ? 1 : 0;
  // For slots 17 and 38 the impact bit 0x200000 is also contained in the collision mask 0xE44E00.
  // Slot 34 has no impact bits, and its collision mask has 0x1000000 on top: 0xE44E00 + 0x1000000
  // = 0x1E44E00.
  d.ballistic = {.velocity = 100,
                 .wind = vare ? w(0xb0) : 0,
                 .random = 0,
                 .gravity = 100,
                 .bounce = 30,
                 .friction = vare ? 100 : 0,
                 .collision_mask = vare ? 0x1E44E00u : 0xE44E00u,
                 .impact_mask = vare ? 0u : 0x200000u,
                 .primary_fuse = w(0xc0),
                 .secondary_fuse = vare ? 1800 : 0,
                 .late_notice = 0};
  d.body_kind = 1;
  // Reads as 34 gives 2, 38 gives 3 and 17 gives 0. With the mine's 1, each of the four slots has
  // its own id.
  d.id = vare ? 2 : slot == 38 ? 3 : 0;
  return d;
}

TEST(ConfigurePlacedExplosive, EveryPlacedSlotOfTheConstantMap) {
  const GameWords g = playable_game_words();
  for (const std::uint8_t slot : {std::uint8_t{17}, std::uint8_t{18}, std::uint8_t{34}, std::uint8_t{38}}) {
    SCOPED_TRACE(int(slot));
    const auto built = configure_placed_explosive(g, slot);
    // Has to be an ASSERT, since the lines below dereference the result. A failure therefore ends
    // the test and the remaining slots are not tried.
    ASSERT_TRUE(built.has_value()) << built.error().message();
    const PlacedExplosiveDispatch want = expected_placed(g, slot);
    // The nested records are compared first so that a mismatch names the part at fault; the last
    // comparison covers the whole record.
    EXPECT_EQ(built->ballistic, want.ballistic);
    EXPECT_EQ(built->mine, want.mine);
    EXPECT_EQ(*built, want);
  }
}

// Repeats key values as plain literals, so a mistake made both in expected_placed and in the
// builder would still show up here.
TEST(ConfigurePlacedExplosive, WorkedExamples) {
  const GameWords g = playable_game_words();
  const PlacedExplosiveDispatch dynamite = configure_placed_explosive(g, 17).value();
  EXPECT_EQ(dynamite.fixed, 5);
  EXPECT_EQ(dynamite.ballistic.bounce, 30);
  EXPECT_EQ(dynamite.ballistic.impact_mask, 0x200000u);
  EXPECT_EQ(dynamite.ballistic.collision_mask, 0xE44E00u);
  EXPECT_EQ(dynamite.ballistic.wind, 0);
  const PlacedExplosiveDispatch vare = configure_placed_explosive(g, 34).value();
  EXPECT_EQ(vare.secondary_stop, 1);
  EXPECT_EQ(vare.ballistic.secondary_fuse, 1800);
  EXPECT_EQ(vare.ballistic.collision_mask, 0x1E44E00u);
  const PlacedExplosiveDispatch mine = configure_placed_explosive(g, 18).value();
  EXPECT_EQ(mine.mine.radius, 48);
  // 7680 is 0x1E00, that is bits 9 to 12.
  EXPECT_EQ(mine.mine.proximity_mask, 7680u);
  EXPECT_EQ(mine.mine.fuse_ms, 3000);
  EXPECT_EQ(mine.mine.arming_ms, map_word(g, 18, 0x74));
}

// In the constant map both fields are 48, which a fixed number would satisfy too. Setting word
// 0x70 to 60 shows that both follow it. The other overrides tie 0x78 to the proximity mask, 0x7c
// to the fuse and 0x8c to the variation.
TEST(ConfigurePlacedExplosive, MineRadiusIsCopiedIntoTheSecondaryFuse) {
  ScriptedGameWords words(playable_game_words());
  words.set(18, 0x70, 60).set(18, 0x78, 0x10).set(18, 0x7c, 1000).set(18, 0x8c, 4);
  const PlacedExplosiveDispatch d = configure_placed_explosive(words, 18).value();
  EXPECT_EQ(d.mine.radius, 60);
  EXPECT_EQ(d.ballistic.secondary_fuse, 60);
  EXPECT_EQ(d.mine.proximity_mask, 0x10u);
  EXPECT_EQ(d.mine.fuse_ms, 1000);
  EXPECT_EQ(d.mine.variation, 4);
}

TEST(ConfigurePlacedExplosive, Refusals) {
  const GameWords g = playable_game_words();
  // Each case owns its word set, so an override or a hidden word in one case does not reach the
  // next.
  struct Case {
    const char* what;
    ScriptedGameWords words;
    std::uint8_t slot;
    const char* message;
  };
  // Slot and descriptor have to agree. Dynamite expects {2, 0, 2} and the mine {2, 0, 1}, so
  // swapping the last number is refused for both, and slot 34 is refused with the very descriptor
  // that suits dynamite. The last case hides two words, 0xc0 and 0x88, and expects 0x88 to be
  // named, which fixes the order of the reads.
  const Case cases[] = {
      {"a sheep", ScriptedGameWords(g), 19, "The selected physical descriptor is not a placed explosive."},
      {"petrol", ScriptedGameWords(g), 37, "The selected physical descriptor is not a placed explosive."},
      {"dynamite as mine", ScriptedGameWords(g).set_descriptor(17, {2, 0, 1}), 17,
       "The placed explosive uses an unsupported descriptor dispatch."},
      {"mine as dynamite", ScriptedGameWords(g).set_descriptor(18, {2, 0, 2}), 18,
       "The placed explosive uses an unsupported descriptor dispatch."},
      {"holy grenade placed", ScriptedGameWords(g).set_descriptor(34, {2, 0, 2}), 34,
       "The placed explosive uses an unsupported descriptor dispatch."},
      {"vase subkind", ScriptedGameWords(g).set_descriptor(38, {2, 1, 2}), 38,
       "The placed explosive uses an unsupported descriptor dispatch."},
      {"holy grenade wind", ScriptedGameWords(g).hide(34, 0xb0), 34,
       "The placed explosive is missing GAME setting 0xb0."},
      {"mine arming", ScriptedGameWords(g).hide(18, 0x74), 18,
       "The placed explosive is missing GAME setting 0x74."},
      {"mine power", ScriptedGameWords(g).hide(18, 0x88), 18,
       "The placed explosive is missing GAME setting 0x88."},
      {"mine retirement", ScriptedGameWords(g).hide(18, 0x58), 18,
       "The placed explosive is missing GAME setting 0x58."},
      {"dynamite fuse", ScriptedGameWords(g).hide(17, 0xc0), 17,
       "The placed explosive is missing GAME setting 0xc0."},
      {"vase impulse", ScriptedGameWords(g).hide(38, 0x84), 38,
       "The placed explosive is missing GAME setting 0x84."},
      {"blast before fuse", ScriptedGameWords(g).hide(17, 0xc0).hide(17, 0x88), 17,
       "The placed explosive is missing GAME setting 0x88."},
  };
  for (const Case& c : cases) {
    const auto built = configure_placed_explosive(c.words, c.slot);
    // Stops before error() is called on a result that holds a value.
    ASSERT_FALSE(built.has_value()) << c.what;
    EXPECT_EQ(built.error().message(), c.message) << c.what;
  }
}

PetrolFireProfile expected_petrol(const GameWords& g) {
  const auto w = [&](std::uint16_t code) { return map_word(g, 37, code); };
  PetrolFireProfile p;
  p.retreat_ms = w(0x58);
  p.body_mode = 3;
  p.blast = w(0x88);
  p.variation = 0;
  p.impulse = w(0x84);
  p.y_offset = w(0x80);
  // The order matters in this positional list: after the fixed 1 come lifetime, spread and flame
  // count, the last of which ends up in fire.generation.
  p.fire = {1, w(0x124), w(0x120), w(0x11c)};
  // The impact mask is a subset of the collision mask, because the builder ORs it in: 0xE45E00 is
  // 0x845E00 plus 0x600000.
  p.ballistic = {.velocity = 100,
                 .wind = 0,
                 .random = 0,
                 .gravity = 100,
                 .bounce = 1,
                 .friction = 100,
                 .collision_mask = 0xE45E00,
                 .impact_mask = 0x845E00,
                 .primary_fuse = 9000,
                 .secondary_fuse = 0,
                 .late_notice = 1};
  p.selection = w(0x48);
  return p;
}

TEST(ConfigurePetrolFireProfile, PetrolBombOfTheConstantMap) {
  const GameWords g = playable_game_words();
  const auto built = configure_petrol_fire_profile(g, 37);
  ASSERT_TRUE(built.has_value()) << built.error().message();
  EXPECT_EQ(built->fire, expected_petrol(g).fire);
  EXPECT_EQ(built->ballistic, expected_petrol(g).ballistic);
  EXPECT_EQ(*built, expected_petrol(g));
}

// Tests both sides of the byte limit: 255 is kept unchanged, while 256 is refused with an error
// rather than wrapped to 0.
TEST(ConfigurePetrolFireProfile, FlameCountAndSelectionFitAByte) {
  GameWords g = playable_game_words();
  set_map_word(g, 37, 0x11c, 255);
  EXPECT_EQ(configure_petrol_fire_profile(g, 37)->fire.generation, 255);
  set_map_word(g, 37, 0x11c, 256);
  EXPECT_EQ(configure_petrol_fire_profile(g, 37).error().message(),
            "Petrol Bomb flame count exceeds its original byte profile.");
  // Starts again from a fresh map. The old one still holds a flame count of 256, and since the
  // count is checked before the selection, its error would hide the one wanted below.
  g = playable_game_words();
  set_map_word(g, 37, 0x48, 255);
  EXPECT_EQ(configure_petrol_fire_profile(g, 37)->selection, 255);
  set_map_word(g, 37, 0x48, 256);
  EXPECT_EQ(configure_petrol_fire_profile(g, 37).error().message(),
            "Petrol Bomb selection exceeds its original byte profile.");
  // The standalone error function has to give the same text as the builder.
  EXPECT_EQ(petrol_selection_error().message(), "Petrol Bomb selection exceeds its original byte profile.");
}

// Word 0x78 is reduced to a flag: 0 stays 0, and 3 becomes 1 instead of being copied.
TEST(ConfigurePetrolFireProfile, LateNoticeFollowsWord78) {
  const GameWords g = playable_game_words();
  EXPECT_EQ(configure_petrol_fire_profile(ScriptedGameWords(g).set(37, 0x78, 0), 37)->ballistic.late_notice,
            0);
  EXPECT_EQ(configure_petrol_fire_profile(ScriptedGameWords(g).set(37, 0x78, 3), 37)->ballistic.late_notice,
            1);
}

// Word 0x7c alone is the impact mask, and the collision mask is 0xdc OR 0x7c, here 0x1 | 0x30 =
// 0x31. The two inputs share no bits, so losing either one would show.
TEST(ConfigurePetrolFireProfile, MasksCombine) {
  ScriptedGameWords words(playable_game_words());
  words.set(37, 0xdc, 0x1).set(37, 0x7c, 0x30);
  const PetrolFireProfile p = configure_petrol_fire_profile(words, 37).value();
  EXPECT_EQ(p.ballistic.collision_mask, 0x31u);
  EXPECT_EQ(p.ballistic.impact_mask, 0x30u);
}

TEST(ConfigurePetrolFireProfile, Refusals) {
  const GameWords g = playable_game_words();
  struct Case {
    const char* what;
    ScriptedGameWords words;
    std::uint8_t slot;
    const char* message;  // nullptr: accepted
  };
  // The first case is the accepted baseline: 0x114 = 2 with 0xd8 = 3, and changing either one is
  // refused. Spread and lifetime have to be present and are also refused at 0 and -1 respectively.
  // The last two cases combine two faults to fix the order: flame count before selection,
  // selection before blast.
  const Case cases[] = {
      {"retained selectors", ScriptedGameWords(g).set(37, 0x114, 2).set(37, 0xd8, 3), 37, nullptr},
      {"body mode 2", ScriptedGameWords(g).set(37, 0xd8, 2), 37,
       "Petrol Bomb requires its retained fire-emission/body-mode profile."},
      {"emission 1", ScriptedGameWords(g).set(37, 0x114, 1), 37,
       "Petrol Bomb requires its retained fire-emission/body-mode profile."},
      {"a grenade", ScriptedGameWords(g), 5, "This fire profile requires the physical Petrol Bomb dispatch."},
      {"other descriptor", ScriptedGameWords(g).set_descriptor(37, {1, 2, 1}), 37,
       "This fire profile requires the physical Petrol Bomb dispatch."},
      {"missing flames", ScriptedGameWords(g).hide(37, 0x11c), 37,
       "Petrol Bomb is missing checked setting 0x11c."},
      {"missing spread", ScriptedGameWords(g).hide(37, 0x120), 37,
       "Petrol Bomb is missing checked setting 0x120."},
      {"missing lifetime", ScriptedGameWords(g).hide(37, 0x124), 37,
       "Petrol Bomb is missing checked setting 0x124."},
      {"zero spread", ScriptedGameWords(g).set(37, 0x120, 0), 37,
       "Petrol Bomb has an unavailable zero fire-spread/lifetime profile."},
      {"negative lifetime", ScriptedGameWords(g).set(37, 0x124, -1), 37,
       "Petrol Bomb has an unavailable zero fire-spread/lifetime profile."},
      {"missing selection", ScriptedGameWords(g).hide(37, 0x48), 37,
       "Petrol Bomb is missing checked setting 0x48."},
      {"missing retreat", ScriptedGameWords(g).hide(37, 0x58), 37,
       "Petrol Bomb is missing checked setting 0x58."},
      {"missing blast", ScriptedGameWords(g).hide(37, 0x88), 37,
       "Petrol Bomb is missing checked setting 0x88."},
      {"missing offset", ScriptedGameWords(g).hide(37, 0x80), 37,
       "Petrol Bomb is missing checked setting 0x80."},
      {"count before selection", ScriptedGameWords(g).set(37, 0x11c, 300).hide(37, 0x48), 37,
       "Petrol Bomb flame count exceeds its original byte profile."},
      {"selection before blast", ScriptedGameWords(g).set(37, 0x48, 300).hide(37, 0x88), 37,
       "Petrol Bomb selection exceeds its original byte profile."},
  };
  for (const Case& c : cases) {
    const auto built = configure_petrol_fire_profile(c.words, c.slot);
    // An accepted case has no error to read, so it skips the message check.
    if (c.message == nullptr) {
      EXPECT_TRUE(built.has_value()) << c.what;
      continue;
    }
    ASSERT_FALSE(built.has_value()) << c.what;
    EXPECT_EQ(built.error().message(), c.message) << c.what;
  }
}

}  // namespace
}  // namespace zk::weapons
