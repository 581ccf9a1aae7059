/*
 * Checks the two builders that turn a slot's GAME words into launch descriptors:
 * configure_projectile_dispatch for the cluster slots 6, 7, 8 and 33, and
 * configure_firearm_dispatch for slots 9 to 12. For unchanged words, expected_cluster and
 * expected_firearm rebuild the full descriptor from map words and literals, and the tests compare
 * it with the built one. The other tests change, add or hide single entries, mostly through
 * ScriptedGameWords, and look at the resulting field or refusal text. Inputs with two faults at
 * once pin which check runs first, so reordering the checks in a builder fails them.
 */
#include "zk/weapons/projectile_dispatch.h"

#include <gtest/gtest.h>

#include "scripted_game_words.h"

namespace zk::weapons {
namespace {

using testing::map_word;
using testing::playable_game_words;
using testing::ScriptedGameWords;
using testing::set_map_word;

// The cluster descriptor of each slot from the constant map: the values of the words the map holds
// for the slot, the written defaults for the others.
ClusterDispatch expected_cluster(const GameWords& g, std::uint8_t slot) {
  // map_word fails the running test and yields 0 when the map has no entry, so w may be called
  // only with codes the map holds for this slot. A value that comes from a default has to be
  // written as a literal instead.
  const auto w = [&](std::uint16_t code) { return map_word(g, slot, code); };
  ClusterDispatch d;
  d.body_mode = 3;
  d.blast = w(0x88);
  d.variation = 0;
  d.impulse = w(0x84);
  d.y_offset = w(0x80);
  ChildrenGroup& c = d.children;
  c.power = w(0x120);
  // Words 0x124 and 0x128 replace this variation and the angle when present;
  // SchemeWordsReplaceTheDefaults does so with 12 and -5.
  c.power_variation = 30;
  c.angle = 0;
  c.spread = w(0x12c);
  c.count = w(0x11c);
  c.blast = w(0x13c);
  c.blast_variation = 0;
  c.impulse = 100;
  c.y_offset = 0;
  switch (slot) {
    case 6:
    case 7: {
      // Slots 6 and 7 share one case and differ in bounce and family alone. The value goes to both
      // the parent and its children, so slot 7 expects 60 in both places and slot 6 expects 0.
      const std::int32_t bounce = slot == 7 ? 60 : 0;
      // The parent's mask 0xE44E00 lacks bit 0x1000, which the children's 0xE45E00 has. The fuse
      // comes from word 0xc0, and a slot 6 without that word is refused instead of given a
      // default.
      d.ballistic = {.velocity = 100,
                     .wind = w(0xb0),
                     .random = 0,
                     .gravity = 100,
                     .bounce = bounce,
                     .friction = 100,
                     .collision_mask = 0xE44E00,
                     .impact_mask = 0,
                     .primary_fuse = w(0xc0),
                     .secondary_fuse = 0,
                     .late_notice = 1};
      d.remote = 0;
      c.present_tag = 0;
      c.homing = {1, 0, 0};
      // The children take neither the parent's wind nor its fuse: wind is 0 and the fuse is the
      // literal 9000. Their impact mask 0x845E00 is their collision mask 0xE45E00 with bits
      // 0x600000 cleared.
      c.ballistic = {.velocity = 100,
                     .wind = 0,
                     .random = 0,
                     .gravity = 100,
                     .bounce = bounce,
                     .friction = 100,
                     .collision_mask = 0xE45E00,
                     .impact_mask = 0x845E00,
                     .primary_fuse = 9000,
                     .secondary_fuse = 0,
                     .late_notice = 0};
      c.body_mode = 3;
      d.family = slot == 7 ? 1 : 0;
      break;
    }
    case 8:
      // Unlike the other three cluster slots, slot 8 expects wind 0 as a literal and reads no word
      // 0xb0 here.
      d.ballistic = {.velocity = 100,
                     .wind = 0,
                     .random = 0,
                     .gravity = 100,
                     .bounce = 0,
                     .friction = 100,
                     .collision_mask = 0xE44E00,
                     .impact_mask = 0,
                     .primary_fuse = w(0xc0),
                     .secondary_fuse = 0,
                     .late_notice = 1};
      d.remote = 0;
      c.present_tag = 1;
      // Steered children take their delay from word 0x1b0 and their duration from 0x1b4, where the
      // other slots expect 0 for both. With the steering go present_tag 1, body mode 2, friction 0
      // and a collision mask equal to the impact mask, so these values have to change together.
      c.homing = {1, w(0x1b0), w(0x1b4)};
      c.ballistic = {.velocity = 100,
                     .wind = 0,
                     .random = 0,
                     .gravity = 100,
                     .bounce = 0,
                     .friction = 0,
                     .collision_mask = 0x845E00,
                     .impact_mask = 0x845E00,
                     .primary_fuse = 9000,
                     .secondary_fuse = 0,
                     .late_notice = 0};
      c.body_mode = 2;
      d.family = 2;
      break;
    case 33:
      // Slot 33 is the one cluster slot that builds without word 0xc0, hence the literal fuse of
      // 10000. Its parent mask is 0xE45E00, with bit 0x1000 set, and late_notice is 0 where the
      // other parents expect 1.
      d.ballistic = {.velocity = 100,
                     .wind = w(0xb0),
                     .random = 0,
                     .gravity = 100,
                     .bounce = 60,
                     .friction = 100,
                     .collision_mask = 0xE45E00,
                     .impact_mask = 0,
                     .primary_fuse = 10000,
                     .secondary_fuse = 0,
                     .late_notice = 0};
      d.remote = 1;
      c.present_tag = 0;
      c.homing = {1, 0, 0};
      c.ballistic = {.velocity = 100,
                     .wind = 0,
                     .random = 0,
                     .gravity = 100,
                     .bounce = 60,
                     .friction = 100,
                     .collision_mask = 0xE45E00,
                     .impact_mask = 0,
                     .primary_fuse = 9000,
                     .secondary_fuse = 0,
                     .late_notice = 0};
      c.body_mode = 3;
      d.family = 3;
      break;
    default:
      // ADD_FAILURE records the failure without returning. A fatal ASSERT would not compile here,
      // because it returns nothing from a function that has to return a descriptor.
      ADD_FAILURE() << "not a cluster slot " << int(slot);
  }
  // The children repeat the parent's remote value. This has to follow the switch, which is where
  // d.remote gets its value: 1 for slot 33 and 0 for the others.
  c.remote = d.remote;
  return d;
}

TEST(ConfigureProjectileDispatch, EveryClusterSlotOfTheConstantMap) {
  const GameWords g = playable_game_words();
  for (const std::uint8_t slot : {std::uint8_t{6}, std::uint8_t{7}, std::uint8_t{8}, std::uint8_t{33}}) {
    // The cast makes the trace print a number; a std::uint8_t would be streamed as a character.
    // Without the trace a mismatch would not say which slot it belongs to.
    SCOPED_TRACE(int(slot));
    const auto built = configure_projectile_dispatch(g, slot);
    // Fatal on purpose, since the lines below dereference the result and a refusal holds no
    // descriptor.
    ASSERT_TRUE(built.has_value()) << built.error().message();
    const ClusterDispatch want = expected_cluster(g, slot);
    // The nested parts are compared before the whole, so a mismatch shows which part differs. The
    // last comparison covers the fields that have no line of their own, such as family and blast.
    EXPECT_EQ(built->ballistic, want.ballistic);
    EXPECT_EQ(built->children.ballistic, want.children.ballistic);
    EXPECT_EQ(built->children.homing, want.children.homing);
    EXPECT_EQ(built->children, want.children);
    EXPECT_EQ(*built, want);
  }
}

// Repeats some defaults as plain literals, so they stay pinned even if expected_cluster is edited
// together with the builder. Slots 6 and 33 stand side by side because their parent masks and
// child impact masks differ while their child fuses agree.
TEST(ConfigureProjectileDispatch, DefaultMasksAndChildFuse) {
  const GameWords g = playable_game_words();
  const ClusterDispatch cluster = configure_projectile_dispatch(g, 6).value();
  const ClusterDispatch dudiv = configure_projectile_dispatch(g, 33).value();
  EXPECT_EQ(cluster.ballistic.collision_mask, 0xE44E00u);
  EXPECT_EQ(dudiv.ballistic.collision_mask, 0xE45E00u);
  EXPECT_EQ(cluster.children.ballistic.impact_mask, 0x845E00u);
  EXPECT_EQ(dudiv.children.ballistic.impact_mask, 0u);
  EXPECT_EQ(cluster.children.ballistic.primary_fuse, 9000);
  EXPECT_EQ(dudiv.children.ballistic.primary_fuse, 9000);
}

TEST(ConfigureProjectileDispatch, PrimaryFuseIsRequiredExceptForTheDudivAderedBomb) {
  const GameWords g = playable_game_words();
  // Without a scripted word slot 33 gets 10000, and a scripted word 0xc0 of 4000 wins over it. The
  // 10000 is therefore a fallback and not a fixed value.
  EXPECT_EQ(configure_projectile_dispatch(g, 33)->ballistic.primary_fuse, 10000);
  EXPECT_EQ(
      configure_projectile_dispatch(ScriptedGameWords(g).set(33, 0xc0, 4000), 33)->ballistic.primary_fuse,
      4000);
  // The same missing word in slot 6 leads to a refusal, and the text names the weapon and the
  // code.
  const auto refused = configure_projectile_dispatch(ScriptedGameWords(g).hide(6, 0xc0), 6);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Cluster Bomb is missing setting 0xc0.");
}

TEST(ConfigureProjectileDispatch, HomingClusterSkipsTheChildContactWords) {
  // Words the unsteered children would read do not reach the steered ones.
  ScriptedGameWords words(playable_game_words());
  // The values are chosen so that a leak would show. 44 and 55 must not turn up in bounce or
  // friction, and the 0x1000 of word 0x190 must not join the 0x30 of word 0x130. Unsteered
  // children combine those two words, so slot 6 would get 0x1030 here, while slot 8 keeps 0x30 for
  // both masks.
  words.set(8, 0x194, 44).set(8, 0x198, 55).set(8, 0x190, 0x1000).set(8, 0x130, 0x30);
  const ClusterDispatch d = configure_projectile_dispatch(words, 8).value();
  EXPECT_EQ(d.ballistic.wind, 0);
  EXPECT_EQ(d.children.ballistic.bounce, 0);
  EXPECT_EQ(d.children.ballistic.friction, 0);
  EXPECT_EQ(d.children.ballistic.collision_mask, 0x30u);
  EXPECT_EQ(d.children.ballistic.impact_mask, 0x30u);
  EXPECT_EQ(d.children.body_mode, 2);
  EXPECT_EQ(d.children.present_tag, 1);
}

// Uses literals for parent and children alike, so that losing the 60 on either side is noticed
// apart from the full comparison above.
TEST(ConfigureProjectileDispatch, BananaBombBouncesByDefault) {
  const ClusterDispatch d = configure_projectile_dispatch(playable_game_words(), 7).value();
  EXPECT_EQ(d.ballistic.bounce, 60);
  EXPECT_EQ(d.children.ballistic.bounce, 60);
}

TEST(ConfigureProjectileDispatch, SchemeWordsReplaceTheDefaults) {
  ScriptedGameWords words(playable_game_words());
  // Each collision mask joins two words while the impact mask takes one of them. For the parent,
  // 0x11 from 0x7c and 0x100 from 0xdc give collision 0x111 and impact 0x11. For the children,
  // 0x2000 from 0x190 and 0x4 from 0x130 give collision 0x2004 and impact 0x4. Word 0x194 is the
  // children's bounce and leaves the parent's alone.
  words.set(6, 0x7c, 0x11).set(6, 0xdc, 0x100).set(6, 0x190, 0x2000).set(6, 0x130, 0x4).set(6, 0x194, 7);
  // The angle of -5 shows that a negative setting is kept with its sign. Word 0x8c feeds the
  // parent's variation and 0xd0 its secondary fuse, both of which are 0 by default.
  words.set(6, 0x124, 12).set(6, 0x128, -5).set(6, 0x8c, 9).set(6, 0xd0, 300);
  const ClusterDispatch d = configure_projectile_dispatch(words, 6).value();
  EXPECT_EQ(d.ballistic.collision_mask, 0x111u);
  EXPECT_EQ(d.ballistic.impact_mask, 0x11u);
  EXPECT_EQ(d.children.ballistic.collision_mask, 0x2004u);
  EXPECT_EQ(d.children.ballistic.impact_mask, 0x4u);
  EXPECT_EQ(d.children.ballistic.bounce, 7);
  EXPECT_EQ(d.children.power_variation, 12);
  EXPECT_EQ(d.children.angle, -5);
  EXPECT_EQ(d.variation, 9);
  EXPECT_EQ(d.ballistic.secondary_fuse, 300);
}

// Tries both sides of the upper limit and a negative count: 255 passes, 256 and -1 are refused.
// The value goes into the map word itself, and each step overwrites the one before it, so g needs
// no reset in between.
TEST(ConfigureProjectileDispatch, FragmentCountMustFitAByte) {
  GameWords g = playable_game_words();
  set_map_word(g, 33, 0x11c, 255);
  EXPECT_EQ(configure_projectile_dispatch(g, 33)->children.count, 255);
  set_map_word(g, 33, 0x11c, 256);
  EXPECT_EQ(configure_projectile_dispatch(g, 33).error().message(),
            "Dudiv Adered has an invalid fragment count.");
  set_map_word(g, 33, 0x11c, -1);
  EXPECT_EQ(configure_projectile_dispatch(g, 33).error().message(),
            "Dudiv Adered has an invalid fragment count.");
}

TEST(ConfigureProjectileDispatch, RefusalsNameTheWeapon) {
  const GameWords g = playable_game_words();
  // The words are held by value because set and hide return a reference to the temporary they are
  // called on. The copy is made before that temporary dies; a reference member would dangle by the
  // time the loop runs.
  struct Case {
    const char* what;
    ScriptedGameWords words;
    std::uint8_t slot;
    const char* message;
  };
  // The rows with two faults fix the order of the checks. The descriptor is judged before a
  // missing blast word, a missing 0x1b4 is reported before the bad steering kind 2, a missing
  // blast comes before the count of 300, and that count comes before a missing power. Moving a
  // check in the builder changes which text these rows get.
  const Case cases[] = {
      {"a grenade", ScriptedGameWords(g), 5, "The selected weapon is not a cluster-family projectile."},
      {"a holy grenade", ScriptedGameWords(g), 34, "The selected weapon is not a cluster-family projectile."},
      {"other descriptor", ScriptedGameWords(g).set_descriptor(7, {1, 3, 2}), 7,
       "Banana Bomb uses an unsupported projectile dispatch."},
      {"descriptor before words", ScriptedGameWords(g).set_descriptor(6, {1, 2, 1}).hide(6, 0x88), 6,
       "Cluster Bomb uses an unsupported projectile dispatch."},
      {"negative delay", ScriptedGameWords(g).set(8, 0x1b0, -1), 8,
       "Homing Cluster uses an unsupported child steering profile."},
      {"negative duration", ScriptedGameWords(g).set(8, 0x1b4, -3), 8,
       "Homing Cluster uses an unsupported child steering profile."},
      {"steering kind 2", ScriptedGameWords(g).set(8, 0x1ac, 2), 8,
       "Homing Cluster uses an unsupported child steering profile."},
      {"missing duration", ScriptedGameWords(g).hide(8, 0x1b4).set(8, 0x1ac, 2), 8,
       "Homing Cluster is missing setting 0x1b4."},
      {"missing blast", ScriptedGameWords(g).hide(6, 0x88), 6, "Cluster Bomb is missing setting 0x88."},
      {"missing impulse", ScriptedGameWords(g).hide(7, 0x84), 7, "Banana Bomb is missing setting 0x84."},
      {"missing offset", ScriptedGameWords(g).hide(33, 0x80), 33, "Dudiv Adered is missing setting 0x80."},
      {"missing child blast", ScriptedGameWords(g).hide(6, 0x13c), 6,
       "Cluster Bomb is missing setting 0x13c."},
      {"missing count", ScriptedGameWords(g).hide(6, 0x11c), 6, "Cluster Bomb is missing setting 0x11c."},
      {"missing power", ScriptedGameWords(g).hide(6, 0x120), 6, "Cluster Bomb is missing setting 0x120."},
      {"missing spread", ScriptedGameWords(g).hide(6, 0x12c), 6, "Cluster Bomb is missing setting 0x12c."},
      {"blast before count", ScriptedGameWords(g).hide(6, 0x88).set(6, 0x11c, 300), 6,
       "Cluster Bomb is missing setting 0x88."},
      {"count before power", ScriptedGameWords(g).set(6, 0x11c, 300).hide(6, 0x120), 6,
       "Cluster Bomb has an invalid fragment count."},
  };
  for (const Case& c : cases) {
    const auto built = configure_projectile_dispatch(c.words, c.slot);
    ASSERT_FALSE(built.has_value()) << c.what;
    EXPECT_EQ(built.error().message(), c.message) << c.what;
  }
  // Steering kind 1 written out is accepted, as opposed to the 2 refused in the table. The
  // unchanged words pass as well, so the word need not be scripted.
  EXPECT_TRUE(configure_projectile_dispatch(ScriptedGameWords(g).set(8, 0x1ac, 1), 8).has_value());
}

TEST(RequireClusterSetting, PrintsTheCodeInLowerCaseHexadecimal) {
  // 316 is 0x13c in decimal, so the text below shows that the code is converted and not echoed as
  // given.
  const ScriptedGameWords words = ScriptedGameWords(playable_game_words()).hide(8, 316);
  EXPECT_EQ(require_cluster_setting(words, 2, 316).error().message(),
            "Homing Cluster is missing setting 0x13c.");
  // The second argument is the family number and not the slot: 2 stands for slot 8 and 3 for slot
  // 33. Hiding the word of slot 8 therefore leaves this lookup intact, and it returns the word of
  // slot 33.
  EXPECT_EQ(require_cluster_setting(words, 3, 0x13c).value(), map_word(playable_game_words(), 33, 0x13c));
}

// The firearm descriptor of each slot from the constant map.
FirearmDispatch expected_firearm(const GameWords& g, std::uint8_t slot) {
  const auto w = [&](std::uint16_t code) { return map_word(g, slot, code); };
  FirearmDispatch d;
  d.id = slot;
  // Slot 9 is the one firearm with two actions; word 0x50 sets this count and has to lie within 1
  // to 255.
  d.actions = slot == 9 ? 2 : 1;
  d.retreat_ms = w(0x58);
  d.shots = w(0x70);
  // Splits the four slots in two: 9 and 10 expect 500, 11 and 12 expect 0. Word 0x74 replaces the
  // default.
  d.repeat_delay = slot <= 10 ? 500 : 0;
  d.trigger_spread = w(0x78);
  d.rays = 1;
  d.ray_spread = 0;
  d.collision_mask = 0xE47E00;
  d.impulse = w(0x8c);
  d.damage = w(0x90);
  d.damage_variation = 0;
  // Reads as 9 gives 2, 10 gives 4, 11 gives 5 and 12 gives 3, so the effect number does not
  // follow slot order. Word 0x98 may replace it with a value up to 5.
  d.effect = slot == 9 ? 2 : slot == 10 ? 4 : slot == 11 ? 5 : 3;
  // The default range is also the largest accepted one: a word 0x9c of 1920 passes and 1921 is
  // refused.
  d.range = 1920;
  return d;
}

TEST(ConfigureFirearmDispatch, EveryFirearmOfTheConstantMap) {
  const GameWords g = playable_game_words();
  for (const std::uint8_t slot : {std::uint8_t{9}, std::uint8_t{10}, std::uint8_t{11}, std::uint8_t{12}}) {
    SCOPED_TRACE(int(slot));
    const auto built = configure_firearm_dispatch(g, slot);
    ASSERT_TRUE(built.has_value()) << built.error().message();
    EXPECT_EQ(*built, expected_firearm(g, slot));
  }
}

TEST(ConfigureFirearmDispatch, PerWeaponDefaultsWithoutSchemeWords) {
  struct Case {
    std::uint8_t slot;
    std::int32_t damage, impulse, trigger_spread, shots, repeat_delay, effect, actions;
  };
  // The columns follow the member order of Case, where damage comes before impulse although their
  // words 0x90 and 0x8c are in the opposite order.
  const Case cases[] = {
      {9, 25, 100, 0, 1, 500, 2, 2},
      {10, 5, 100, 5, 3, 500, 4, 1},
      {11, 5, 200, 5, 10, 0, 5, 1},
      {12, 5, 200, 20, 20, 0, 3, 1},
  };
  for (const Case& c : cases) {
    // The codes hidden below are the five that expected_firearm reads from the map. With all of
    // them absent each field has to fall back to its weapon's own default, and the retreat time
    // falls back to 0 without a refusal.
    ScriptedGameWords words(playable_game_words());
    for (const int code : {0x58, 0x70, 0x78, 0x8c, 0x90})
      words.hide(c.slot, static_cast<std::uint16_t>(code));
    const FirearmDispatch d = configure_firearm_dispatch(words, c.slot).value();
    EXPECT_EQ(d.damage, c.damage) << int(c.slot);
    EXPECT_EQ(d.impulse, c.impulse) << int(c.slot);
    EXPECT_EQ(d.trigger_spread, c.trigger_spread) << int(c.slot);
    EXPECT_EQ(d.shots, c.shots) << int(c.slot);
    EXPECT_EQ(d.repeat_delay, c.repeat_delay) << int(c.slot);
    EXPECT_EQ(d.effect, c.effect) << int(c.slot);
    EXPECT_EQ(d.actions, c.actions) << int(c.slot);
    EXPECT_EQ(d.retreat_ms, 0) << int(c.slot);
  }
}

TEST(ConfigureFirearmDispatch, SettingChecksGiveTheirReason) {
  struct Case {
    std::uint8_t slot;
    std::uint16_t code;
    std::int32_t value;
    const char* reason;  // nullptr: accepted
  };
  // The rows sit on the edges of each range. Retreat has to be whole thousands from -128000 to
  // 127000, so 1500 fails although it is small. Action and shot counts refuse 0, whereas a ray
  // count of 0 passes. Damage goes up to 200 in word 0x90 and up to 100 in its variation word
  // 0x94. Words 0x78 and 0x80 both report Spread.
  const Case cases[] = {
      {9, 0x58, 1500, "Retreat"},     {9, 0x58, -128000, nullptr},
      {9, 0x58, 127000, nullptr},     {9, 0x58, 128000, "Retreat"},
      {9, 0x58, -129000, "Retreat"},  {12, 0x9c, 1921, "Range"},
      {12, 0x9c, 1920, nullptr},      {10, 0x90, 201, "Damage"},
      {10, 0x90, 200, nullptr},       {10, 0x94, 101, "Damage"},
      {10, 0x94, 100, nullptr},       {11, 0x50, 0, "ActionCount"},
      {11, 0x50, 256, "ActionCount"}, {11, 0x50, 255, nullptr},
      {11, 0x70, 0, "ShotCount"},     {11, 0x70, 256, "ShotCount"},
      {11, 0x7c, 256, "RayCount"},    {11, 0x7c, -1, "RayCount"},
      {11, 0x7c, 0, nullptr},         {11, 0x74, 255001, "RepeatDelay"},
      {11, 0x74, 255000, nullptr},    {11, 0x78, 256, "Spread"},
      {11, 0x80, 256, "Spread"},      {11, 0x8c, 256, "Impulse"},
      {11, 0x98, 6, "Effect"},        {11, 0x98, 5, nullptr},
      {12, 0x9c, -1, "Range"},
  };
  // Indexed by slot, so nine empty names fill 0 to 8 and the Shotgun lands on 9.
  const std::string_view names[] = {"", "", "",        "",        "",    "",       "",
                                    "", "", "Shotgun", "Handgun", "Uzi", "Minigun"};
  for (const Case& c : cases) {
    const auto built = configure_firearm_dispatch(
        ScriptedGameWords(playable_game_words()).set(c.slot, c.code, c.value), c.slot);
    // Accepted rows have to leave the loop here, because the expected text below is built from
    // reason, and appending a null pointer to a string is undefined.
    if (c.reason == nullptr) {
      EXPECT_TRUE(built.has_value()) << std::hex << c.code << " " << std::dec << c.value;
      continue;
    }
    ASSERT_FALSE(built.has_value()) << std::hex << c.code << " " << std::dec << c.value;
    EXPECT_EQ(built.error().message(), std::string(names[c.slot]) + " has an unsupported firearm setting: " +
                                           c.reason + ". Previous setup retained.");
  }
}

TEST(ConfigureFirearmDispatch, SpreadsAreCheckedTogether) {
  ScriptedGameWords words(playable_game_words());
  // 0x80 and 0x7f share no bit, so both their sum and their bitwise or come to 255, the largest
  // value a byte holds.
  words.set(11, 0x78, 0x80).set(11, 0x80, 0x7f);
  EXPECT_TRUE(configure_firearm_dispatch(words, 11).has_value());
}

// Gives each weapon several faults at once and expects the text of the first check that fails.
TEST(ConfigureFirearmDispatch, ChecksRunInTheirOrder) {
  ScriptedGameWords words(playable_game_words());
  // A wrong subkind is found before any range check.
  words.set_descriptor(10, {1, 5, 1}).set(10, 0x9c, 5000).set(10, 0x70, 0);
  EXPECT_EQ(configure_firearm_dispatch(words, 10).error().message(),
            "Handgun has an unsupported firearm setting: Discriminators. Previous setup retained.");
  ScriptedGameWords shots(playable_game_words());
  // Shot count, ray count and effect are all out of range; the shot count is reported.
  shots.set(12, 0x70, 0).set(12, 0x7c, 300).set(12, 0x98, 9);
  EXPECT_EQ(configure_firearm_dispatch(shots, 12).error().message(),
            "Minigun has an unsupported firearm setting: ShotCount. Previous setup retained.");
  ScriptedGameWords damage(playable_game_words());
  // The damage variation of 101 is reported ahead of the impulse of 999, although the impulse has
  // the lower word code.
  damage.set(9, 0x94, 101).set(9, 0x8c, 999);
  EXPECT_EQ(configure_firearm_dispatch(damage, 9).error().message(),
            "Shotgun has an unsupported firearm setting: Damage. Previous setup retained.");
}

TEST(ConfigureFirearmDispatch, SlotDelayAndDescriptorRefusals) {
  const GameWords g = playable_game_words();
  // 8 and 13 are the slots right below and above the firearms, so both ends of the range 9 to 12
  // are tried.
  EXPECT_EQ(configure_firearm_dispatch(g, 8).error().message(), "The selected physical ID is not a firearm.");
  EXPECT_EQ(configure_firearm_dispatch(g, 13).error().message(),
            "The selected physical ID is not a firearm.");
  // The initial delay is an entry of its own kind, which hide cannot reach; hence the separate
  // helper. A firearm without it is refused even though its ordinary words are complete.
  EXPECT_EQ(configure_firearm_dispatch(ScriptedGameWords(g).hide_initial_delay(11), 11).error().message(),
            "Uzi is missing its initial inventory delay setting.");
  // The delay entry is checked before the descriptor.
  EXPECT_EQ(
      configure_firearm_dispatch(ScriptedGameWords(g).hide_initial_delay(9).set_descriptor(9, {2, 0, 0}), 9)
          .error()
          .message(),
      "Shotgun is missing its initial inventory delay setting.");
  EXPECT_EQ(
      configure_firearm_dispatch(ScriptedGameWords(g).set_descriptor(12, {1, 4, 2}), 12).error().message(),
      "Minigun has an unsupported firearm setting: Discriminators. Previous setup retained.");
}

// Goes through the reasons one by one, because the same spellings stand inside the refusal texts
// expected above.
TEST(FirearmSettingErrorName, PrintsEveryReasonExactly) {
  const std::pair<FirearmSettingError, std::string_view> names[] = {
      {FirearmSettingError::Discriminators, "Discriminators"},
      {FirearmSettingError::ActionCount, "ActionCount"},
      {FirearmSettingError::ShotCount, "ShotCount"},
      {FirearmSettingError::RayCount, "RayCount"},
      {FirearmSettingError::RepeatDelay, "RepeatDelay"},
      {FirearmSettingError::Retreat, "Retreat"},
      {FirearmSettingError::Spread, "Spread"},
      {FirearmSettingError::Damage, "Damage"},
      {FirearmSettingError::Impulse, "Impulse"},
      {FirearmSettingError::Range, "Range"},
      {FirearmSettingError::Effect, "Effect"},
  };
  for (const auto& [error, name] : names) EXPECT_EQ(firearm_setting_error_name(error), name);
}

}  // namespace
}  // namespace zk::weapons
