/*
 * Checks how weapon profiles are built from a playable weapon scheme: the scheme image is decoded
 * to game words and stock, and the builders turn these into one ConfiguredWeapon per slot. A large
 * table pins the plain fields of slots 1 to 48, and later tests pin the family groups, the refusal
 * sentences and the lists made for hotseat and mission play. Slots 29 to 32 go through the
 * mobility builder and the rest through the ordinary one. Bad scheme data comes back as a
 * TextError, while a slot number outside the ordinary builder's range ends the process.
 */
#include "zk/weapons/weapon_configuration.h"

#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "scripted_game_words.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/weapons/game_word_source.h"

namespace zk::weapons {
namespace {

using testing::playable_game_words;
using testing::ScriptedGameWords;
using testing::set_map_word;

// Every team position starts with the playable scheme's stock.
InitialInventory playable_inventory() {
  // The stock is read back from a written scheme image, so it goes through the same decoding as
  // the retreat test below uses for its image, and no second list of counts has to be kept in
  // step.
  const std::vector<std::uint8_t> image = testkit::write_playable_weapon_scheme();
  const formats::WeaponInventory stock = formats::weapon_scheme_inventory(base::Bytes(image), false);
  InitialInventory inventory{};
  // The array is indexed by team first and slot second. All rows get the same counts, which is why
  // a later test may read row 0 as the stock of any team.
  for (auto& row : inventory)
    for (std::size_t s = 0; s < kGameSlotCount; ++s) row[s] = stock[s];
  return inventory;
}

// The profile of any slot, the mobility slots through their own builder.
std::expected<ConfiguredWeapon, base::TextError> build_any(std::uint8_t slot, const GameWordSource& words,
                                                           const InitialInventory& inventory,
                                                           std::uint8_t repeat = 3) {
  // The split is needed because each builder refuses the other's slots: the ordinary one reports
  // an unsupported projectile profile for 29 to 32. The repeat value is passed on only here, so it
  // has no effect on other slots.
  if (slot >= 29 && slot <= 32) return build_mobility_weapon(slot, words, inventory, repeat);
  return build_configured_weapon(slot, words, inventory);
}

// Which groups of a profile are present.
enum Group : unsigned {
  kH = 1u << 0,   // homing
  kF = 1u << 1,   // fire
  kR = 1u << 2,   // rope
  kC = 1u << 3,   // children
  kP = 1u << 4,   // placed
  kT = 1u << 5,   // terrain tool
  kM = 1u << 6,   // mobility
  kA = 1u << 7,   // firearm
  kS = 1u << 8,   // strike
  kL = 1u << 9,   // melee
  kN = 1u << 10,  // animal
};

// Folds the has_ queries into one mask, so a single comparison catches both a missing group and
// one that should not be there. Slot 38 has placed and children, which gives 16 + 8 = 24; a plain
// projectile such as slot 1 gives 0.
unsigned present_groups(const ConfiguredWeapon& w) {
  return (w.has_homing() ? kH : 0u) | (w.has_fire() ? kF : 0u) | (w.has_rope() ? kR : 0u) |
         (w.has_children() ? kC : 0u) | (w.has_placed() ? kP : 0u) | (w.has_terrain_tool() ? kT : 0u) |
         (w.has_mobility() ? kM : 0u) | (w.has_firearm() ? kA : 0u) | (w.has_strike() ? kS : 0u) |
         (w.has_melee() ? kL : 0u) | (w.has_animal() ? kN : 0u);
}

// The profile fields that sit outside any group. Table rows fill them by position, so reordering
// the members would silently change what each row expects.
struct Direct {
  // For slot 1 the row {13, 0, 19, 10, 0, 3, 2000, ...} reads as blast 13, variation 0, impulse
  // 19, y offset 10, fixed power 0, body mode 3 and retreat 2000. Melee slots keep retreat_ms at 0
  // and carry their time in melee_retreat_ms instead, together with one melee action. Retreat
  // times may be negative: slot 19 expects -1000, and slots 45 to 47 expect -1.
  std::int32_t blast, variation, impulse, y_offset, fixed_power, body_mode, retreat_ms, melee_actions,
      melee_retreat_ms;
  std::uint8_t remote, selection_word;
};

// One expected profile. The groups mask says only which groups exist; their contents are checked
// in the dispatch record test, which has to be extended as well when a family gains a word.
struct SlotCase {
  std::uint8_t slot;
  unsigned groups;
  BallisticGroup ballistic;
  Direct direct;
};

// The expected ballistic group of slots that leave it at its default values, such as firearms,
// strikes and terrain tools. Slot 18 cannot use it, because one of its ballistic words is 48.
constexpr BallisticGroup kStill{};

// Every weapon slot built from the playable weapon scheme. The scheme's own words are those the
// scheme map holds for the slot (for example Bazooka: retirement 2000, blast 13, impulse 19, y offset
// 10, wind 13); every other value is the family's written default.
const std::array<SlotCase, 48> kSlotCases = {{
    {1, 0, {100, 13, 0, 100, 1, 0, 0xE45E00, 0xA45E00, 9000, 0, 0}, {13, 0, 19, 10, 0, 3, 2000, 0, 0, 0, 0}},
    {2, kH, {100, 0, 0, 100, 1, 0, 0xA45E00, 0xA45E00, 10000, 0, 0}, {14, 0, 20, 11, 0, 2, 3000, 0, 0, 0, 0}},
    {3,
     kC,
     {100, 46, 0, 100, 1, 0, 0xE45E00, 0xA45E00, 9000, 0, 0},
     {46, 0, 52, 43, 100, 3, 2000, 0, 0, 0, 0}},
    {4,
     kH,
     {100, 0, 0, 100, 1, 0, 0xE45E00, 0xE45E00, 10000, 0, 0},
     {48, 0, 54, 45, 33, 2, 4000, 0, 0, 0, 0}},
    {5, 0, {100, 15, 0, 100, 0, 100, 0xE44E00, 0, 0, 0, 1}, {15, 0, 21, 12, 0, 3, 4000, 0, 0, 0, 0}},
    {6, kC, {100, 16, 0, 100, 0, 100, 0xE44E00, 0, 1000, 0, 1}, {16, 0, 22, 13, 0, 3, 5000, 0, 0, 0, 0}},
    {7, kC, {100, 17, 0, 100, 60, 100, 0xE44E00, 0, 2000, 0, 1}, {17, 0, 23, 14, 0, 3, 6000, 0, 0, 0, 0}},
    {8, kC, {100, 0, 0, 100, 0, 100, 0xE44E00, 0, 4000, 0, 1}, {19, 0, 25, 16, 0, 3, 8000, 0, 0, 0, 0}},
    {9, kA, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {10, kA, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {11, kA, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {12, kA, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {13, kL, kStill, {0, 0, 0, 0, 0, 0, 0, 1, 3000, 0, 0}},
    {14, kL, kStill, {0, 0, 0, 0, 0, 0, 0, 1, 4000, 0, 0}},
    {15, kL, kStill, {0, 0, 0, 0, 0, 0, 0, 1, 5000, 0, 0}},
    {16, kL, kStill, {0, 0, 0, 0, 0, 0, 0, 1, 5000, 0, 0}},
    {17, kP, {100, 0, 0, 100, 30, 0, 0xE44E00, 0x200000, 13000, 0, 0}, {28, 0, 34, 25, 5, 3, 0, 0, 0, 0, 0}},
    {18, kP, {0, 0, 0, 0, 0, 0, 0, 0, 0, 48, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {19,
     kN,
     {100, 0, 0, 100, 0, 0, 0xE45E00, 0x200000, 7000, 0, 0},
     {43, 0, 49, 40, 5, 4, -1000, 0, 0, 1, 0}},
    {20,
     kN,
     {100, 0, 0, 100, 0, 0, 0xE45E00, 0x200000, 13000, 0, 0},
     {49, 0, 55, 46, 5, 4, 5000, 0, 0, 1, 0}},
    {21, kS, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {22, kS, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {23, kS, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {24, kS, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {25, kT, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {26, kT, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {27, kT, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {28, kL, kStill, {0, 0, 0, 0, 0, 0, 0, 1, 4000, 0, 0}},
    {29, kR, kStill, {0, 0, 0, 0, 0, 0, 7000, 0, 0, 0, 0}},
    {30, kM, kStill, {0, 0, 0, 0, 0, 0, 8000, 0, 0, 0, 0}},
    {31, kM, kStill, {0, 0, 0, 0, 0, 0, 9000, 0, 0, 0, 0}},
    {32, kM, kStill, {0, 0, 0, 0, 0, 0, 6000, 0, 0, 0, 0}},
    {33, kC, {100, 50, 0, 100, 60, 100, 0xE45E00, 0, 10000, 0, 0}, {50, 0, 56, 47, 0, 3, 6000, 0, 0, 1, 0}},
    {34, kP, {100, 18, 0, 100, 30, 100, 0x1E44E00, 0, 3000, 1800, 0}, {18, 0, 24, 15, 0, 3, 0, 0, 0, 0, 0}},
    {35,
     kN | kC,
     {100, 0, 0, 100, 0, 0, 0xE45E00, 0x200000, 10000, 0, 0},
     {75, 0, 100, 0, 5, 4, 0, 0, 0, 1, 0}},
    {36, kS, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {37,
     kF,
     {100, 0, 0, 100, 1, 100, 0xE45E00, 0x845E00, 9000, 0, 1},
     {20, 0, 26, 17, 0, 3, 9000, 0, 0, 0, 0}},
    {38,
     kP | kC,
     {100, 0, 0, 100, 30, 0, 0xE44E00, 0x200000, 15000, 0, 0},
     {30, 0, 36, 27, 5, 3, 0, 0, 0, 0, 0}},
    {39, kS, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {40, kS, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {41, kN, {100, 0, 0, 100, 0, 0, 0xE45E00, 0x200000, 10000, 0, 0}, {44, 0, 50, 41, 5, 4, 0, 0, 0, 0, 0}},
    {42, kN, {100, 0, 0, 100, 0, 0, 0xE45E00, 0x200000, 9000, 0, 0}, {45, 0, 51, 42, 5, 4, 1000, 0, 0, 0, 0}},
    {43, kN, {100, 0, 0, 100, 0, 0, 0xE45E00, 0x200000, 20000, 0, 0}, {75, 0, 100, 0, 5, 4, 0, 0, 0, 2, 0}},
    {44, kS, kStill, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {45, 0, kStill, {0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0}},
    {46, 0, kStill, {0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0}},
    {47, 0, kStill, {0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0}},
    {48, kH, {100, 0, 0, 100, 0, 0, 0xA45E00, 0xA45E00, 10000, 0, 0}, {100, 0, 100, 0, 66, 2, 0, 0, 0, 0, 0}},
}};

// GoogleTest constructs a new fixture for each test, so a change to these members could not leak
// into another test. Tests that need altered words still copy or wrap them, because they also use
// the unaltered ones or read more clearly that way.
class WeaponConfigurationBuild : public ::testing::Test {
 protected:
  GameWords words = playable_game_words();
  InitialInventory inventory = playable_inventory();
};

// Walks the table from slot 1 to slot 48 and compares each profile field by field, so a failure
// names the field and not just the slot.
TEST_F(WeaponConfigurationBuild, EverySlotOfThePlayableSchemeBuildsItsProfile) {
  const MatchGameWords source(words);
  for (const SlotCase& c : kSlotCases) {
    // The cast to int matters: a std::uint8_t would be streamed as a character and the trace would
    // be unreadable.
    SCOPED_TRACE(int(c.slot));
    const auto built = build_any(c.slot, source, inventory);
    // This has to be an ASSERT, since the profile is dereferenced next. It leaves the whole test,
    // so slots after the first refused one are not examined in that run.
    ASSERT_TRUE(built.has_value()) << built.error().message();
    const ConfiguredWeapon& w = *built;
    EXPECT_EQ(w.id, c.slot);
    // The profile turns the inventory round: inventory is [team][slot], while ammo holds one
    // slot's count for each team position.
    for (std::size_t t = 0; t < kTeamPositions; ++t) EXPECT_EQ(w.ammo[t], inventory[t][c.slot]);
    EXPECT_EQ(present_groups(w), c.groups);
    EXPECT_EQ(w.ballistic, c.ballistic);
    const Direct d = c.direct;
    EXPECT_EQ(w.blast, d.blast);
    EXPECT_EQ(w.variation, d.variation);
    EXPECT_EQ(w.impulse, d.impulse);
    EXPECT_EQ(w.y_offset, d.y_offset);
    EXPECT_EQ(w.fixed_power, d.fixed_power);
    EXPECT_EQ(w.body_mode, d.body_mode);
    EXPECT_EQ(w.retreat_ms, d.retreat_ms);
    EXPECT_EQ(w.melee_actions, d.melee_actions);
    EXPECT_EQ(w.melee_retreat_ms, d.melee_retreat_ms);
    EXPECT_EQ(w.remote, d.remote);
    EXPECT_EQ(w.selection_word, d.selection_word);
  }
}

// The dispatch record of each family built from the playable scheme.
TEST_F(WeaponConfigurationBuild, DispatchRecordsOfTheGroupsOfThePlayableScheme) {
  const MatchGameWords source(words);
  const auto get = [&](std::uint8_t slot) {
    // A lambda that returns a value cannot use ASSERT, which needs a void function. A refused slot
    // is therefore recorded by the EXPECT below and replaced with a default profile, so the
    // comparisons that follow fail instead of reading an empty result.
    auto built = build_any(slot, source, inventory, 3);
    EXPECT_TRUE(built.has_value()) << int(slot);
    return built.value_or(ConfiguredWeapon{});
  };
  // Homing.
  EXPECT_EQ(get(2).homing, (HomingGroup{1, 1, 12, 13}));
  EXPECT_EQ(get(4).homing, (HomingGroup{1, 2, 46, 47}));
  EXPECT_EQ(get(48).homing, (HomingGroup{1, 2, 100, 9900}));

  // Children: Mortar, the cluster family, Salvation Army and Ming Vase fragments.
  const ChildrenGroup mortar = get(3).children;
  EXPECT_EQ(mortar.present_tag, 0);
  EXPECT_EQ(mortar.ballistic, (BallisticGroup{100, 0, 0, 100, 1, 0, 0xC45E00, 0x845E00, 9000, 0, 0}));
  // Collecting the fields in an array compares ten of them at once, but the failure shows only
  // positions, so both sides must list them in the same order. Both arrays must also deduce the
  // same element type and length or the comparison does not compile. The outer parentheses keep
  // the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(
      (std::array{mortar.power, mortar.power_variation, mortar.angle, mortar.spread, mortar.count,
                  mortar.body_mode, mortar.blast, mortar.blast_variation, mortar.impulse, mortar.y_offset}),
      (std::array{59, 30, -1, 50, 9, 3, 56, 0, 100, 0}));
  const ChildrenGroup cluster = get(6).children;
  EXPECT_EQ(cluster.ballistic, (BallisticGroup{100, 0, 0, 100, 0, 100, 0xE45E00, 0x845E00, 9000, 0, 0}));
  EXPECT_EQ((std::array{cluster.power, cluster.spread, cluster.count, cluster.blast}),
            (std::array{29, 20, 9, 26}));
  const ChildrenGroup homing_cluster = get(8).children;
  // Slot 8 has no homing group of its own; the table expects only children for it. The steering
  // belongs to the fragments, so here the children's tag is 1 and their steering words are filled,
  // where Mortar's tag is 0.
  EXPECT_EQ(homing_cluster.present_tag, 1);
  EXPECT_EQ(homing_cluster.homing, (SteeringWords{1, 17, 18}));
  EXPECT_EQ(homing_cluster.ballistic.collision_mask, 0x845E00u);
  // Body mode 2 is also what the table expects of the homing slots 2, 4 and 48, whereas Mortar's
  // children use 3.
  EXPECT_EQ(homing_cluster.body_mode, 2);
  const ChildrenGroup dudiv = get(33).children;
  EXPECT_EQ(dudiv.ballistic, (BallisticGroup{100, 0, 0, 100, 60, 100, 0xE45E00, 0, 9000, 0, 0}));
  EXPECT_EQ(dudiv.remote, 1);
  const ChildrenGroup army = get(35).children;
  EXPECT_EQ(army.ballistic, (BallisticGroup{100, 0, 0, 100, 1, 0, 0xC45E00, 0x845E00, 10000, 1800, 0}));
  EXPECT_EQ((std::array{army.power, army.power_variation, army.angle, army.spread, army.count, army.body_mode,
                        army.blast, army.impulse}),
            (std::array{35, 50, 0, 60, 5, 3, 60, 100}));
  // The whole profile is kept because this slot fills two groups, children and placed, and both
  // are checked from the same build.
  const ConfiguredWeapon vase = get(38);
  EXPECT_EQ(vase.children.ballistic, (BallisticGroup{100, 0, 0, 100, 30, 0, 0xE45E00, 0x845E00, 9000, 0, 0}));
  EXPECT_EQ((std::array{vase.children.power, vase.children.power_variation, vase.children.angle,
                        vase.children.spread, vase.children.count, vase.children.blast, vase.children.impulse,
                        vase.children.y_offset}),
            (std::array{45, 30, 0, 30, 3, 75, 100, 20}));
  // The named fields also serve as the key to the positional rows below, because designated
  // initializers must follow declaration order. The row for slot 17 thus reads fixed_tag 1, id 0,
  // actions 1, retirement 6000, fixed 5, body_kind 1, secondary_stop 0 and an empty mine.
  EXPECT_EQ(vase.placed, (PlacedGroup{.fixed_tag = 1,
                                      .id = 3,
                                      .actions = 1,
                                      .retirement = 8000,
                                      .fixed = 5,
                                      .body_kind = 1,
                                      .secondary_stop = 0,
                                      .mine = {}}));

  // Placed explosives.
  EXPECT_EQ(get(17).placed, (PlacedGroup{1, 0, 1, 6000, 5, 1, 0, {}}));
  // The only placed slot here with filled mine words. It also differs in having fixed_tag 0 and
  // body_kind 2, and its first mine word, 48, is the same number the table expects in its
  // ballistic group.
  EXPECT_EQ(get(18).placed, (PlacedGroup{0, 1, 1, 7000, 0, 2, 0, {48, 5000, 7680, 3000, 26, 35, 29, 0}}));
  EXPECT_EQ(get(34).placed, (PlacedGroup{1, 2, 1, 7000, 0, 1, 1, {}}));

  // Firearms.
  EXPECT_EQ(get(9).firearm, (FirearmGroup{9, 2, -1000, 15, 500, 42, 1, 0, 0xE47E00, 27, 21, 0, 2, 1920}));
  EXPECT_EQ(get(10).firearm, (FirearmGroup{10, 1, 0, 16, 500, 43, 1, 0, 0xE47E00, 28, 22, 0, 4, 1920}));
  EXPECT_EQ(get(11).firearm, (FirearmGroup{11, 1, 1000, 17, 0, 44, 1, 0, 0xE47E00, 29, 23, 0, 5, 1920}));
  EXPECT_EQ(get(12).firearm, (FirearmGroup{12, 1, 2000, 18, 0, 45, 1, 0, 0xE47E00, 30, 24, 0, 3, 1920}));

  // Melee words.
  EXPECT_EQ(get(13).melee, (MeleeGroup{0, {37, 36, 40, 88, 0, 0, 0}}));
  // The leading number runs from 0 to 4 over slots 13, 14, 15, 16 and 28, so it cannot be derived
  // by subtracting a constant from the slot. The word list has a fixed length of seven, and places
  // a tool does not fill stay 0.
  EXPECT_EQ(get(14).melee, (MeleeGroup{1, {66, 67, 503, 45, 46, 42, 43}}));
  EXPECT_EQ(get(15).melee, (MeleeGroup{2, {45, 27, 63, 39, 42, 38, 0}}));
  EXPECT_EQ(get(16).melee, (MeleeGroup{3, {50, 53, 49, 0, 0, 0, 0}}));
  EXPECT_EQ(get(28).melee, (MeleeGroup{4, {49, 52, 0, 0, 0, 0, 0}}));

  // Terrain tools: the Girder takes only its selection word and retreat from the scheme.
  EXPECT_EQ(get(25).terrain_tool, (TerrainToolGroup{0, 59, 62, 58, 65, 1, 3000, 1}));
  EXPECT_EQ(get(26).terrain_tool, (TerrainToolGroup{1, 48, 51, 47, 54, 1, 3000, 0}));
  EXPECT_EQ(get(27).terrain_tool, (TerrainToolGroup{2, 15, 30, 45, 5000, 1, 2000, 0}));

  // Rope and mobility tools.
  EXPECT_EQ(get(29).rope, (RopeGroup{1, 7000, 3}));
  // The first word is the slot itself and the third is the retreat time, the same 8000 the table
  // expects in retreat_ms. Unlike the rope group, where the 3 passed by the lambda comes last,
  // none of these records shows the repeat value.
  EXPECT_EQ(get(30).mobility, (MobilityGroup{30, 1, 8000, 9, 0}));
  EXPECT_EQ(get(31).mobility, (MobilityGroup{31, 0, 9000, 0, 42}));
  EXPECT_EQ(get(32).mobility, (MobilityGroup{32, 0, 6000, 7, 0}));

  // Petrol Bomb fire.
  EXPECT_EQ(get(37).fire, (FireGroup{1, 1950, 263, 32}));

  // Strikes: the carrier words and the strike index.
  struct StrikeCase {
    std::uint8_t slot;
    std::int32_t tag;
    StrikeCarrier carrier;
    // A strike's retreat lives only in its group: the table expects retreat_ms 0 for these slots.
    // It is signed, as the -1000 of slot 22 shows.
    std::int32_t retreat;
    // Counts the strikes from 0 to 7 in ascending slot order, closing the gaps between 24, 36, 39,
    // 40 and 44. Slot 36 therefore has index 4.
    std::uint8_t physical;
  };
  const std::array<StrikeCase, 8> strikes = {{{21, 0, {500, 3, 32, 100, 20, 0}, 9000, 0},
                                              {22, 1, {499, 4, 32, 100, 20, 0}, -1000, 1},
                                              {23, 0, {501, 5, 48, 100, 20, 0}, 0, 2},
                                              {24, 0, {502, 6, 32, 100, 20, 1}, 1000, 3},
                                              {36, 3, {0, 1, 0, 0, 0, 1}, 0, 4},
                                              {39, 2, {508, 5, 32, 100, 20, 0}, 0, 5},
                                              {40, 0, {510, 5, 32, 100, 20, 0}, 0, 6},
                                              {44, 3, {0, 1, 0, 0, 69, 0}, 0, 7}}};
  for (const StrikeCase& s : strikes) {
    SCOPED_TRACE(int(s.slot));
    const StrikeGroup g = get(s.slot).strike;
    EXPECT_EQ(g.payload.tag, s.tag);
    EXPECT_EQ(g.carrier, s.carrier);
    EXPECT_EQ(g.retreat, s.retreat);
    EXPECT_EQ(g.physical, s.physical);
    // These two words are expected to be 0 for all eight strikes, so they need no column in the
    // cases.
    EXPECT_EQ(g.descriptor4c, 0);
    EXPECT_EQ(g.selection, 0);
  }
  EXPECT_EQ(get(21).strike.payload.ballistic.collision_mask, 0xE45E00u);
  EXPECT_EQ(get(22).strike.payload.ballistic.collision_mask, 0xA45E00u);
  EXPECT_EQ(get(40).strike.payload.ballistic.collision_mask, 0x441E00u);
}

// The default collision masks: Grenade 0xE44E00 and the Dudiv Adered Bomb 0xE45E00.
TEST_F(WeaponConfigurationBuild, DefaultCollisionMasksOfGrenadeAndDudivAdered) {
  const auto grenade = build_configured_weapon(5, words, inventory);
  const auto dudiv = build_configured_weapon(33, words, inventory);
  ASSERT_TRUE(grenade && dudiv);
  // The two masks differ in one bit, 0x1000, so a mix-up between the two defaults would be easy to
  // overlook in the large table.
  EXPECT_EQ(grenade->ballistic.collision_mask, 0xE44E00u);
  EXPECT_EQ(dudiv->ballistic.collision_mask, 0xE45E00u);
}

// MB Bomb, Sheep Strike, Carpet Bomb, Donkey and Magic Bullet have no scheme row and so no initial
// delay entry; they build directly, like Salvation Army and Cloned Sheep.
TEST_F(WeaponConfigurationBuild, SlotsWithoutASchemeRowBuildWithoutAnInitialDelay) {
  const MatchGameWords source(words);
  for (const std::uint8_t slot :
       std::initializer_list<std::uint8_t>{36, 39, 40, 44, 48, 35, 43, 45, 46, 47}) {
    SCOPED_TRACE(int(slot));
    // Confirms the premise first: without it, the successful build below would not show that the
    // missing delay is tolerated.
    EXPECT_FALSE(source.has_initial_delay(slot));
    const auto built = build_configured_weapon(slot, words, inventory);
    ASSERT_TRUE(built.has_value()) << built.error().message();
    EXPECT_EQ(built->id, slot);
  }
  // The strikes with a scheme row still require theirs.
  EXPECT_EQ(build_configured_weapon(21, ScriptedGameWords(words).hide_initial_delay(21), inventory)
                .error()
                .message(),
            "The selected strike is missing its initial inventory delay setting.");
}

TEST_F(WeaponConfigurationBuild, EachFamilyRefusesAMissingInitialDelayWithItsSentence) {
  // Pairs a slot with the exact sentence expected. Placed explosives, strikes and animals share a
  // sentence within their family, while the other cases name the weapon, so changing the wording
  // of one shared sentence affects several slots.
  struct Case {
    std::uint8_t slot;
    const char* text;
  };
  const std::array<Case, 12> cases = {{
      {1, "Bazooka is missing its initial inventory delay setting."},
      {2, "Homing Missile is missing its initial inventory delay setting."},
      {13, "Fire Punch is missing its initial inventory delay setting."},
      {28, "Baseball Bat is missing its initial inventory delay setting."},
      {25, "Blow Torch is missing its initial inventory delay setting."},
      {27, "Girder is missing its initial inventory delay setting."},
      {17, "The selected placed explosive is missing its initial inventory delay setting."},
      {34, "The selected placed explosive is missing its initial inventory delay setting."},
      {24, "The selected strike is missing its initial inventory delay setting."},
      {19, "The selected animal is missing its initial inventory delay setting."},
      {41, "The selected animal is missing its initial inventory delay setting."},
      {11, "Uzi is missing its initial inventory delay setting."},
  }};
  for (const Case& c : cases) {
    // Only the delay of the slot under test is hidden. Its other settings remain, so the refusal
    // can be traced to that one entry.
    const auto built =
        build_configured_weapon(c.slot, ScriptedGameWords(words).hide_initial_delay(c.slot), inventory);
    // Must come before the next line, since error() may be read only when the result holds no
    // value.
    ASSERT_FALSE(built.has_value()) << int(c.slot);
    EXPECT_EQ(built.error().message(), c.text);
  }
  // The rope is checked apart from the list because it is built by the mobility builder; the
  // ordinary one would refuse it with a different sentence.
  EXPECT_EQ(build_mobility_weapon(29, ScriptedGameWords(words).hide_initial_delay(29), inventory, 0)
                .error()
                .message(),
            "The selected rope is missing its initial inventory delay setting.");
}

TEST_F(WeaponConfigurationBuild, UtilitiesCheckTheirDescriptorAndActionLimit) {
  // Skip Go and Surrender have no map entries: the action limit is absent and accepted.
  for (const std::uint8_t slot : std::initializer_list<std::uint8_t>{45, 46}) {
    const auto built = build_configured_weapon(slot, words, inventory);
    ASSERT_TRUE(built.has_value());
    // With no map entry there is no retreat to read, and -1 stands for that. The last case of this
    // test supplies setting 0x58 and gets 3000 instead.
    EXPECT_EQ(built->retreat_ms, -1);
    EXPECT_EQ(present_groups(*built), 0u);
    EXPECT_EQ(built->blast, 0);
  }
  // The descriptor is compared down to its last word: slot 45 is refused with {4, 13, 0} and slot
  // 46 with {4, 13, 1}, both with the same sentence.
  EXPECT_EQ(build_configured_weapon(45, ScriptedGameWords(words).set_descriptor(45, {4, 13, 0}), inventory)
                .error()
                .message(),
            "The selected utility needs its checked original class4 descriptor.");
  EXPECT_EQ(build_configured_weapon(46, ScriptedGameWords(words).set_descriptor(46, {4, 13, 1}), inventory)
                .error()
                .message(),
            "The selected utility needs its checked original class4 descriptor.");
  // An absent limit is accepted, but one that is present must be at least 1. Zero and -1 are
  // refused here, and 1 passes below.
  for (const std::int32_t limit : {0, -1})
    EXPECT_EQ(build_configured_weapon(46, ScriptedGameWords(words).set(46, 0x50, limit), inventory)
                  .error()
                  .message(),
              "The selected utility needs a positive action limit.");
  const auto limited =
      build_configured_weapon(45, ScriptedGameWords(words).set(45, 0x50, 1).set(45, 0x58, 3000), inventory);
  ASSERT_TRUE(limited.has_value());
  EXPECT_EQ(limited->retreat_ms, 3000);
}

TEST_F(WeaponConfigurationBuild, NuclearBombAndItsRule) {
  const auto nuclear = build_configured_weapon(47, words, inventory);
  ASSERT_TRUE(nuclear.has_value());
  EXPECT_EQ(nuclear->retreat_ms, -1);
  EXPECT_EQ(nuclear->melee_actions, 0);
  // Comparing a std::expected with a plain value is true only if it holds a value and that value
  // is equal, so no separate success check is needed.
  EXPECT_EQ(require_nuclear_descriptor(words, 47), (NuclearRule{64, 1, -1}));

  // Only the mode changes, from 64 to 63, while kind 4 and subkind 15 stay right. The builder and
  // the rule check must both refuse it with the same sentence.
  const ScriptedGameWords altered = ScriptedGameWords(words).set_descriptor(47, {4, 15, 63});
  const char* text = "Nuclear Bomb requires its full kind4/subkind15/mode64 descriptor.";
  EXPECT_EQ(build_configured_weapon(47, altered, inventory).error().message(), text);
  EXPECT_EQ(require_nuclear_descriptor(altered, 47).error().message(), text);
}

TEST_F(WeaponConfigurationBuild, RopeRetirementComesFromTheSchemeRetreatByte) {
  // Zedid Uziv is scheme row 27; its retreat is word 2, stored as a signed byte times 1000.
  for (const auto& [byte, ms] : {std::pair{5, 5000}, std::pair{255, -1000}}) {
    // Written afresh on each pass, so the byte changed for one case does not carry over into the
    // next.
    std::vector<std::uint8_t> image = testkit::write_playable_weapon_scheme();
    testkit::set_weapon_scheme_word(image, 27, 2, byte);
    // Runs the full path from image to frontend word table to game values to profile, instead of
    // setting the decoded word directly, because the sign handling happens on the way.
    const auto values = formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(image)));
    ASSERT_TRUE(values.has_value());
    const auto rope = build_mobility_weapon(29, *values, inventory, 7);
    ASSERT_TRUE(rope.has_value()) << rope.error().message();
    // The decoded time appears twice in the profile, in the rope group and in retreat_ms, and the
    // two must agree. The 7 is the repeat argument of the call above.
    EXPECT_EQ(rope->rope, (RopeGroup{1, ms, 7}));
    EXPECT_EQ(rope->retreat_ms, ms);
    EXPECT_FALSE(rope->has_mobility());
  }
}

TEST_F(WeaponConfigurationBuild, RopeAndMobilityRefusals) {
  EXPECT_EQ(build_mobility_weapon(29, ScriptedGameWords(words).set_descriptor(29, {4, 5, 1}), inventory, 0)
                .error()
                .message(),
            "The selected descriptor is not an ordinary Zedid Uziv.");
  EXPECT_EQ(
      build_mobility_weapon(29, ScriptedGameWords(words).hide(29, 0x58), inventory, 0).error().message(),
      "The rope is missing its GAME retirement setting.");
  EXPECT_EQ(build_mobility_weapon(30, ScriptedGameWords(words).set_descriptor(30, {4, 12, 0}), inventory, 0)
                .error()
                .message(),
            "Bungee has an unsupported factory discriminator.");
  EXPECT_EQ(build_mobility_weapon(32, ScriptedGameWords(words).set_descriptor(32, {3, 10, 0}), inventory, 0)
                .error()
                .message(),
            "Teleport has an unsupported factory discriminator.");
  // Each tool depends on a different setting: 0x6c for Parachute, 0x48 for Bungee and 0x58 for
  // Teleport. The sentence names the code, so hiding the wrong one would not match.
  EXPECT_EQ(
      build_mobility_weapon(31, ScriptedGameWords(words).hide(31, 0x6c), inventory, 0).error().message(),
      "Parachute is missing its recovered setting 0x6c.");
  EXPECT_EQ(
      build_mobility_weapon(30, ScriptedGameWords(words).hide(30, 0x48), inventory, 0).error().message(),
      "Bungee is missing its recovered setting 0x48.");
  EXPECT_EQ(
      build_mobility_weapon(32, ScriptedGameWords(words).hide(32, 0x58), inventory, 0).error().message(),
      "Teleport is missing its recovered setting 0x58.");
  EXPECT_EQ(build_mobility_weapon(31, ScriptedGameWords(words).hide_initial_delay(31), inventory, 0)
                .error()
                .message(),
            "Parachute is missing its recovered initial delay.");
  // Slots 28 and 33 are the neighbours of the accepted range 29 to 32. Values outside 1 to 48,
  // such as 0 and 200, also get an ordinary error here, whereas the ordinary builder treats them
  // as a broken invariant.
  for (const std::uint8_t slot : std::initializer_list<std::uint8_t>{0, 1, 28, 33, 48, 200})
    EXPECT_EQ(build_mobility_weapon(slot, words, inventory, 0).error().message(),
              "The physical weapon is not Bungee, Parachute or Teleport.");
  // The ordinary builder sends the mobility slots away.
  for (const std::uint8_t slot : std::initializer_list<std::uint8_t>{29, 30, 31, 32})
    EXPECT_EQ(build_configured_weapon(slot, words, inventory).error().message(),
              std::string(std::array{"Zedid Uziv", "Bungee", "Parachute", "Teleport"}[slot - 29]) +
                  " uses an unsupported projectile profile.");
}

TEST_F(WeaponConfigurationBuild, HotseatListLeadsWithBazookaAndGrenadeAndSkipsSlotsNoTeamCarries) {
  // With no stock at all, the list still holds slots 1 and 5 in that order. Any other slot needs a
  // count above zero in at least one team position.
  InitialInventory none{};
  const auto bare = build_hotseat_weapons(words, none, 0);
  ASSERT_TRUE(bare.has_value());
  // Stops here if the size is wrong, as the next lines index the list.
  ASSERT_EQ(bare->size(), 2u);
  EXPECT_EQ((*bare)[0].id, 1);
  EXPECT_EQ((*bare)[1].id, 5);

  // Only team position 3 carries the Teleport and the Mad Cow; the list follows the visit order.
  InitialInventory some{};
  some[2][32] = 1;
  some[2][41] = 4;
  some[0][36] = 1;  // MB Bomb is never configured in a hotseat match
  const auto listed = build_hotseat_weapons(words, some, 0);
  ASSERT_TRUE(listed.has_value());
  std::vector<int> ids;
  for (const ConfiguredWeapon& w : *listed) ids.push_back(w.id);
  // Slot 41 comes before 32, so the order is that of kHotseatVisitOrder and not ascending. Slot 36
  // is absent although team position 1 carries it.
  EXPECT_EQ(ids, (std::vector<int>{1, 5, 41, 32}));
  EXPECT_EQ((*listed)[2].ammo, (std::array<std::uint8_t, 6>{0, 0, 4, 0, 0, 0}));

  // The playable stock: every carried slot of the visit order, in that order.
  const auto full = build_hotseat_weapons(words, inventory, 0);
  ASSERT_TRUE(full.has_value()) << full.error().message();
  std::vector<int> expected = {1, 5};
  // The expected list is computed from the visit order and the stock, so it follows a change to
  // either. Row 0 is enough because all teams hold the same counts.
  for (const std::uint8_t slot : kHotseatVisitOrder)
    if (inventory[0][slot] != 0) expected.push_back(slot);
  ids.clear();
  for (const ConfiguredWeapon& w : *full) ids.push_back(w.id);
  EXPECT_EQ(ids, expected);
  EXPECT_LE(full->size(), kMaxConfiguredWeapons);

  // An error in either leading weapon refuses the match, carried or not.
  GameWords broken = words;
  // Works on a copy. The value 256 in setting 0x88 makes the Grenade's blast profile unavailable,
  // and the whole list is refused even though no team carries a Grenade.
  set_map_word(broken, 5, 0x88, 256);
  EXPECT_EQ(build_hotseat_weapons(broken, none, 0).error().message(),
            "Grenade requires a blast profile that is not available yet.");
}

TEST_F(WeaponConfigurationBuild, MissionListBuildsTheEnabledSlotsInAscendingOrder) {
  // The flags are indexed by slot, so the order in which they are set below is lost and the list
  // comes out ascending. Slots 1 and 5 are not added unasked, and slot 36 is allowed, both unlike
  // the hotseat list. Slot 30 also shows that mobility slots are accepted here.
  std::array<bool, kGameSlotCount> enabled{};
  for (const std::uint8_t slot : std::initializer_list<std::uint8_t>{47, 3, 30, 36, 43}) enabled[slot] = true;
  const auto list = build_mission_weapons(words, inventory, 1, enabled);
  ASSERT_TRUE(list.has_value()) << list.error().message();
  std::vector<int> ids;
  for (const ConfiguredWeapon& w : *list) ids.push_back(w.id);
  EXPECT_EQ(ids, (std::vector<int>{3, 30, 36, 43, 47}));

  GameWords broken = words;
  // The damaged word belongs to Mortar's children and not to its own blast, and one such slot is
  // enough to refuse the entire list.
  set_map_word(broken, 3, 0x13c, 300);
  EXPECT_EQ(build_mission_weapons(broken, inventory, 1, enabled).error().message(),
            "Mortar children require an unavailable terrain blast profile.");
}

TEST_F(WeaponConfigurationBuild, CollectStopsAtTheFirstError) {
  std::vector<std::expected<ConfiguredWeapon, base::TextError>> results;
  results.push_back(build_configured_weapon(1, words, inventory));
  // Two different errors follow a good result, so the test can tell the first error from the last.
  results.push_back(std::unexpected(base::TextError("first")));
  results.push_back(std::unexpected(base::TextError("second")));
  EXPECT_EQ(collect_configured_weapons(results).error().message(), "first");
  // Drops both errors and keeps the Bazooka profile, so the same vector now shows the successful
  // case.
  results.resize(1);
  const auto collected = collect_configured_weapons(results);
  ASSERT_TRUE(collected.has_value());
  EXPECT_EQ(collected->size(), 1u);
}

TEST_F(WeaponConfigurationBuild, DescriptorWordsTakeTheSchemeModeWhereTheMapHasIt) {
  const std::array<GameWeaponDescriptor, kGameSlotCount> d = game_descriptor_words(words);
  // Slot 0 is no weapon, yet it keeps its place in the array so that the index equals the slot.
  EXPECT_EQ(d[0], GameWeaponDescriptor{});
  EXPECT_EQ(d[1], (GameWeaponDescriptor{1, 3, 2}));
  EXPECT_EQ(d[47], (GameWeaponDescriptor{4, 15, 64}));
  // Fire Punch's setting 0x6c is in the scheme (37 in the playable scheme).
  EXPECT_EQ(d[13], (GameWeaponDescriptor{4, 1, 37}));
}

// Pins the flat layout: 8 lead words, then 3 descriptor words for each of 49 slots, then 6 teams
// of 49 counts. That is 8 + 147 + 294 = 449 words, with the inventory starting at 155.
TEST(WeaponSchemeWords, FlattenLeadDescriptorsAndInventory) {
  const std::array<std::uint8_t, 8> lead = {10, 11, 12, 13, 14, 15, 16, 17};
  std::array<GameWeaponDescriptor, kGameSlotCount> descriptor{};
  descriptor[1] = {1, 3, 2};
  descriptor[48] = {-1, 7, 2};
  InitialInventory inventory{};
  inventory[0][1] = 255;
  inventory[5][48] = 9;
  const std::array<std::uint32_t, kSchemeWordCount> words = weapon_scheme_words(lead, descriptor, inventory);
  EXPECT_EQ(words.size(), 449u);
  // The lead words are reordered, not copied straight. Each input is 10 plus its index, so the
  // result shows the order directly: 14 in front means lead[4] comes first, followed by indexes 5,
  // 6, 0, 2, 1, 3 and 7.
  EXPECT_EQ((std::array{words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]}),
            (std::array<std::uint32_t, 8>{14, 15, 16, 10, 12, 11, 13, 17}));
  // A descriptor starts at 8 + 3 * slot, so slot 1 begins at word 11 and slot 48 at word 152.
  EXPECT_EQ(words[8 + 3], 1u);
  EXPECT_EQ(words[8 + 4], 3u);
  EXPECT_EQ(words[8 + 5], 2u);
  // The kind of -1 is stored in an unsigned word and wraps to all bits set.
  EXPECT_EQ(words[8 + 144], 0xFFFFFFFFu);
  // An inventory count of 255 stays 255.
  EXPECT_EQ(words[155 + 1], 255u);
  // A count sits at 155 + 49 * team + slot. For team 5 and slot 48 this is 155 + 245 + 48 = 448,
  // the last word, which the next line reads by its plain index.
  EXPECT_EQ(words[155 + 5 * 49 + 48], 9u);
  EXPECT_EQ(words[448], 9u);
}

TEST(WeaponSettingCodes, PrintInLowerCaseHexadecimal) {
  // 136 is 8 * 16 + 8, hence 0x88. The digits are not padded to a fixed width, as the three-digit
  // code below shows.
  EXPECT_EQ(setting_code_text(136), "0x88");
  EXPECT_EQ(setting_code_text(0x1b4), "0x1b4");
}

// EXPECT_DEATH runs each statement in a child process and matches its error output against a
// regular expression, hence the escaped dots. Empty words and stock are enough, because the
// expected text is about the slot number.
TEST(WeaponConfigurationDeathTest, SlotZeroAndSlotsAbove48AreBrokenInvariants) {
  const GameWords words{};
  const InitialInventory inventory{};
  EXPECT_DEATH((void)build_configured_weapon(0, words, inventory), "1 \\.\\.= 48");
  EXPECT_DEATH((void)build_configured_weapon(49, words, inventory), "1 \\.\\.= 48");
  // Slot 46 is a valid weapon slot, but this check accepts only 47, so calling it for another slot
  // is a caller's mistake and not a data error.
  EXPECT_DEATH((void)require_nuclear_descriptor(words, 46), "slot 47");
  // Two successful results with the same id 7. Unlike a refused weapon, which is returned as an
  // error, a repeated slot ends the process.
  std::vector<std::expected<ConfiguredWeapon, base::TextError>> twice(2, ConfiguredWeapon{.id = 7});
  EXPECT_DEATH((void)collect_configured_weapons(twice), "each slot once");
}

}  // namespace
}  // namespace zk::weapons
