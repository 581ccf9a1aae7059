/*
 * Checks how weapon settings become configured weapons: which altered settings are refused and
 * with what sentence, and which values reach the built record. The fixture starts from a playable
 * set of game words, and a scripted source overlays changed, hidden or re-described settings on it
 * before a builder reads them. Tables of one-setting cases run through expect_refusals, while
 * descriptor changes and combined edits go through outcome or a direct build. The sentences are
 * compared in full, so a change of wording in a builder must be matched here. One test skips the
 * sources and calls the melee check with hand-written groups.
 */
#include "zk/weapons/weapon_profiles.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scripted_game_words.h"
#include "zk/formats/game_config.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/weapons/game_word_source.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::weapons {
namespace {

using testing::playable_game_words;
using testing::ScriptedGameWords;

// googletest constructs a new fixture for each TEST_F, so a test that edited words or inventory
// would not affect the next one.
class WeaponProfiles : public ::testing::Test {
 protected:
  // The refusal sentence of building `slot` from `words`, or "built".
  std::string outcome(std::uint8_t slot, const GameWordSource& source) const {
    const auto built = build_configured_weapon(slot, source, inventory);
    return built ? std::string("built") : built.error().message();
  }
  // Returns a temporary holding the fixture's words, on which set, hide and set_descriptor can be
  // chained. The tests pass the chain straight to a builder, so the temporary lives until that
  // call has returned.
  ScriptedGameWords scripted() const { return ScriptedGameWords(words); }

  GameWords words = playable_game_words();
  InitialInventory inventory{};
};

// One altered setting and the sentence it gives (or "built").
struct Refusal {
  // An eight-bit integer streams as a character, which is why the failure text and the trace
  // further down convert the slot to int.
  std::uint8_t slot;
  std::uint16_t code;
  std::int32_t value;  // kHidden makes the setting absent
  const char* text;
};
// INT32_MIN is reserved as the marker, so a table row cannot test it as a real setting value. A
// failing hidden row prints it as its value, -2147483648.
constexpr std::int32_t kHidden = INT32_MIN;

// Runs a table of cases against the same base words. It uses EXPECT rather than ASSERT, so one
// wrong sentence does not stop the remaining rows.
void expect_refusals(const GameWords& words, const InitialInventory& inventory,
                     std::span<const Refusal> cases) {
  for (const Refusal& c : cases) {
    // A new source per case keeps edits from adding up: a row's result depends on its own setting
    // and the base words, not on the rows before it.
    ScriptedGameWords source(words);
    // Hiding is different from setting 0. With 0x11c on slot 3, a value of 0 builds, but a hidden
    // setting is refused as a missing child setting.
    if (c.value == kHidden)
      source.hide(c.slot, c.code);
    else
      source.set(c.slot, c.code, c.value);
    const auto built = build_configured_weapon(c.slot, source, inventory);
    // A successful build is mapped to the word built, so accepted boundary values can stand in the
    // same table as refusals. The left side is a std::string, so the texts are compared by
    // content, not by pointer.
    EXPECT_EQ(built ? std::string("built") : built.error().message(), c.text)
        << "slot " << int(c.slot) << " code " << setting_code_text(c.code) << " value " << c.value;
  }
}

TEST_F(WeaponProfiles, GenericProjectileRefusals) {
  // The array size must equal the number of rows. Too small does not compile; too large leaves
  // zeroed rows with a null text, which the comparison cannot take. The blast pair shows the byte
  // limit: 0x88 builds at 255 and is refused at 256 and at -1.
  const std::array<Refusal, 16> cases = {{
      {1, 0xec, 7, "Weapon 1 requires an unavailable mode3 contact setting 0xec; previous setup retained."},
      {1, 0xec, 8, "built"},
      {5, 0xf0, 1, "Weapon 5 requires an unavailable mode3 contact setting 0xf0; previous setup retained."},
      {3, 0x104, 2, "Weapon 3 requires an unavailable mode3 contact setting 0x104; previous setup retained."},
      {3, 0x1b8, 1, "Weapon 3 requires an unavailable mode3 contact setting 0x1b8; previous setup retained."},
      {1, 0x1b8, 1, "built"},  // only the Mortar's child profile is checked
      {2, 0xfc, kHidden, "Homing Missile is missing a required projectile setting."},
      {4, 0x100, kHidden, "Homing Pigeon is missing a required projectile setting."},
      {2, 0xf8, 3, "Homing Missile has an unsupported target steering profile."},
      {4, 0xfc, -1, "Homing Pigeon has an unsupported target steering profile."},
      {1, 0x88, 255, "built"},
      {1, 0x88, 256, "Bazooka requires a blast profile that is not available yet."},
      {5, 0x88, -1, "Grenade requires a blast profile that is not available yet."},
      {3, 0x8c, 1, "Mortar requires a blast profile that is not available yet."},
      {5, 0x58, kHidden, "Grenade is missing a required projectile setting."},
      {3, 0x11c, 0, "built"},  // a child count of 0 is accepted
  }};
  expect_refusals(words, inventory, cases);
  // A descriptor is three numbers kept apart from the coded settings, so it cannot be a table row
  // and is altered through set_descriptor.
  EXPECT_EQ(outcome(1, scripted().set_descriptor(1, {1, 7, 2})),
            "Bazooka uses an unsupported projectile profile.");
  EXPECT_EQ(outcome(5, scripted().set_descriptor(5, {1, 2, 1})),
            "Grenade uses an unsupported projectile profile.");
  EXPECT_EQ(outcome(2, scripted().set_descriptor(2, {2, 7, 2})),
            "Homing Missile uses an unsupported projectile profile.");
  // Slot 6 builds when it goes through build_configured_weapon, as the cluster test shows. The
  // generic builder has to be called directly to see it turn this weapon away.
  EXPECT_EQ(build_generic_projectile(6, MatchGameWords(words), inventory).error().message(),
            "Cluster Bomb uses an unsupported projectile profile.");
}

TEST_F(WeaponProfiles, ProjectileSettingsTakeTheSchemeValues) {
  // The Grenade's fuse is the scheme's byte times 1000 (its "Override fuse", word 19 of row 2).
  std::vector<std::uint8_t> image = testkit::write_playable_weapon_scheme();
  // The image must be changed before it is decoded, because the build below reads the decoded
  // values. The stored 3 becomes a fuse of 3 * 1000 = 3000.
  testkit::set_weapon_scheme_word(image, 2, 19, 3);
  const auto values = formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(image)));
  ASSERT_TRUE(values.has_value());
  const auto grenade = build_configured_weapon(5, *values, inventory);
  ASSERT_TRUE(grenade.has_value());
  EXPECT_EQ(grenade->ballistic.primary_fuse, 3000);

  // Homing words come from the scheme; the homing kind has no scheme value.
  const auto missile = build_configured_weapon(2, scripted().set(2, 0xfc, 0).set(2, 0x100, 65535), inventory);
  ASSERT_TRUE(missile.has_value());
  // The last two numbers are settings 0xfc and 0x100, carried over unchanged: 0 and 65535 are both
  // accepted. The refusal table covers -1 for 0xfc on slot 4.
  EXPECT_EQ(missile->homing, (HomingGroup{1, 1, 0, 65535}));
}

TEST_F(WeaponProfiles, MortarChildrenRefusals) {
  // The child blast has the same byte limit as the main one, under its own codes: 0x13c is refused
  // at 256, and 0x140 is refused at 1. A hidden 0x13c gives the missing-setting sentence instead
  // of the blast one.
  const std::array<Refusal, 9> cases = {{
      {3, 0x114, 2, "Mortar requires the supported impact-child profile."},
      {3, 0x114, 1, "built"},
      {3, 0x18c, 2, "Mortar requires the supported impact-child profile."},
      {3, 0x13c, kHidden, "Mortar is missing a required child setting."},
      {3, 0x13c, 256, "Mortar children require an unavailable terrain blast profile."},
      {3, 0x140, 1, "Mortar children require an unavailable terrain blast profile."},
      {3, 0x11c, kHidden, "Mortar is missing a required child setting."},
      {3, 0x120, kHidden, "Mortar is missing a required child setting."},
      {3, 0x12c, kHidden, "Mortar is missing a required child setting."},
  }};
  expect_refusals(words, inventory, cases);
}

TEST_F(WeaponProfiles, ClusterContactChecksAndDirectFields) {
  // The accepted contact values differ by weapon. Here 0xec is refused at 0 for slot 6, while slot
  // 1 in the generic table refuses 7 and accepts 8.
  const std::array<Refusal, 6> cases = {{
      {6, 0xec, 0, "Weapon 6 requires an unavailable mode3 contact setting 0xec; previous setup retained."},
      {7, 0x1a0, 1, "Weapon 7 requires an unavailable mode3 contact setting 0x1a0; previous setup retained."},
      {33, 0x1b0, 1,
       "Weapon 33 requires an unavailable mode3 contact setting 0x1b0; previous setup retained."},
      {8, 0x1a4, 1, "built"},  // the Homing Cluster's children are not checked
      {8, 0xfc, 1, "Weapon 8 requires an unavailable mode3 contact setting 0xfc; previous setup retained."},
      {6, 0x13c, kHidden, "Cluster Bomb is missing setting 0x13c."},
  }};
  expect_refusals(words, inventory, cases);
  // Two independent edits in one build: a hidden 0x58 gives a retreat of 0 here, though the same
  // absence refuses the Grenade, and 0x74 passes directly into the fixed power.
  const auto cluster = build_configured_weapon(6, scripted().hide(6, 0x58).set(6, 0x74, 7), inventory);
  ASSERT_TRUE(cluster.has_value());
  EXPECT_EQ(cluster->retreat_ms, 0);
  EXPECT_EQ(cluster->fixed_power, 7);
}

TEST_F(WeaponProfiles, MeleeRefusalsInTheirOrder) {
  // One code can have different limits by weapon. For slot 15, 0x6c is a lifetime and 70000 is
  // past its 16-bit range; for slots 13 and 16 it is a byte setting, accepted at 255 and refused
  // at -1.
  const std::array<Refusal, 12> cases = {{
      {14, 0x84, 65536, "Zorudi Vado has an unsupported melee setting: Lifetime. Previous setup retained."},
      {14, 0x84, 65535, "built"},
      {14, 0x84, -1, "Zorudi Vado has an unsupported melee setting: Lifetime. Previous setup retained."},
      {15, 0x6c, 70000, "Kamikaze has an unsupported melee setting: Lifetime. Previous setup retained."},
      {15, 0x70, 256, "Kamikaze has an unsupported melee setting: ByteSetting. Previous setup retained."},
      {13, 0x78, 256, "Fire Punch has an unsupported melee setting: ByteSetting. Previous setup retained."},
      {13, 0x6c, 255, "built"},
      {16, 0x6c, -1, "Prod has an unsupported melee setting: ByteSetting. Previous setup retained."},
      {28, 0x70, 256, "Baseball Bat has an unsupported melee setting: ByteSetting. Previous setup retained."},
      {14, 0x80, 300, "Zorudi Vado has an unsupported melee setting: ByteSetting. Previous setup retained."},
      {16, 0x58, kHidden, "Prod is missing an action or retirement setting."},
      {28, 0x58, kHidden, "Baseball Bat is missing an action or retirement setting."},
  }};
  expect_refusals(words, inventory, cases);
  // The descriptor {4, 2, 30} is not wrong in itself: the direct check below accepts it for a
  // group of kind 4. It is refused here because it does not fit slot 13.
  EXPECT_EQ(outcome(13, scripted().set_descriptor(13, {4, 2, 30})),
            "Fire Punch has an unsupported melee setting: FactoryKind. Previous setup retained.");
  // The descriptor comes first: a lifetime out of range is not reached.
  EXPECT_EQ(outcome(14, scripted().set_descriptor(14, {1, 3, 66}).set(14, 0x84, 70000)),
            "Zorudi Vado has an unsupported melee setting: FactoryKind. Previous setup retained.");
  // Slot 1 builds as a projectile through build_configured_weapon, so the guard against a
  // non-melee slot is exercised by calling the melee builder directly.
  EXPECT_EQ(build_melee_profile(1, MatchGameWords(words)).error().message(),
            "The selected physical ID is not a melee weapon.");
}

// Needs no game words, so it is a plain TEST. The group is a kind followed by seven words, whose
// meaning depends on the kind.
TEST(MeleeCheck, ReasonsAndTheirOrder) {
  const GameWeaponDescriptor zorudi{4, 3, 66};
  const MeleeGroup good{1, {66, 67, 503, 30, 60, 60, 500}};
  // The check returns the group itself on success, so this also proves that its words come back
  // unchanged.
  EXPECT_EQ(check_melee_profile(good, zorudi), good);
  // One word differs from the good group: the third is 500 instead of 503, which is enough for
  // FixedDescriptor.
  EXPECT_EQ(check_melee_profile({1, {66, 67, 500, 30, 60, 60, 500}}, zorudi).error(),
            MeleeSettingError::FixedDescriptor);
  // Lifetime before FixedDescriptor, FixedDescriptor before ByteSetting.
  EXPECT_EQ(check_melee_profile({1, {66, 67, 500, 300, 60, 60, 70000}}, zorudi).error(),
            MeleeSettingError::Lifetime);
  EXPECT_EQ(check_melee_profile({1, {66, 67, 500, 300, 60, 60, 500}}, zorudi).error(),
            MeleeSettingError::FixedDescriptor);
  // Kind 2 has its own fixed third word: 62 is refused and 63, in the next case, is accepted with
  // the other words equal.
  EXPECT_EQ(check_melee_profile({2, {500, 50, 62, 30, 120, 30, 0}}, {4, 4, 500}).error(),
            MeleeSettingError::FixedDescriptor);
  EXPECT_EQ(check_melee_profile({2, {500, 50, 63, 30, 120, 30, 0}}, {4, 4, 500}).has_value(), true);
  // Words a kind does not use are not checked.
  EXPECT_TRUE(check_melee_profile({4, {30, 120, 999, 999, 999, 999, 999}}, {4, 2, 30}).has_value());
  EXPECT_EQ(check_melee_profile({3, {0, 5, 22, 0, 0, 0, 0}}, {4, 7, 0}).error(),
            MeleeSettingError::FactoryKind);
  EXPECT_EQ(melee_setting_error_name(MeleeSettingError::FixedDescriptor), "FixedDescriptor");
}

TEST_F(WeaponProfiles, TerrainToolRefusalsAndTheGirdersConstants) {
  // The byte settings and the 16-bit duration in 0x78 bind slots 25 and 26, while slot 27 builds
  // with 999 and 70000 in those codes. The selection word 0x48 is the exception: it must fit a
  // byte for slot 27 as well.
  const std::array<Refusal, 9> cases = {{
      {25, 0x6c, 256, "Blow Torch has an unsupported terrain-tool setting: ByteSetting."},
      {26, 0x74, -1, "Pneumatic Drill has an unsupported terrain-tool setting: ByteSetting."},
      {25, 0x78, 65536, "Blow Torch has an unsupported terrain-tool setting: Duration."},
      {25, 0x78, 65535, "built"},
      {25, 0x48, 256, "The terrain-tool selection word is not an unsigned byte."},
      {27, 0x48, 256, "The terrain-tool selection word is not an unsigned byte."},
      {27, 0x6c, 999, "built"},  // the Girder ignores the scheme's damage
      {27, 0x78, 70000, "built"},
      {26, 0x58, kHidden, "built"},
  }};
  expect_refusals(words, inventory, cases);
  EXPECT_EQ(outcome(25, scripted().set_descriptor(25, {4, 7, 15})),
            "Blow Torch has an unsupported terrain-tool setting: FactoryKind.");
  EXPECT_EQ(outcome(27, scripted().set_descriptor(27, {3, 16, 0})),
            "Girder has an unsupported terrain-tool setting: FactoryKind.");

  // Changes the damage and hides two settings together, to show that the Girder's group does not
  // depend on them. The 99 appears nowhere in the expected group.
  const auto girder =
      build_configured_weapon(27, scripted().set(27, 0x6c, 99).hide(27, 0x48).hide(27, 0x58), inventory);
  ASSERT_TRUE(girder.has_value());
  EXPECT_EQ(girder->terrain_tool, (TerrainToolGroup{2, 15, 30, 45, 5000, 1, -1, 0}));
  const auto torch = build_configured_weapon(25, scripted().hide(25, 0x48), inventory);
  ASSERT_TRUE(torch.has_value());
  // An absent 0x48 falls back to 1, whereas a present value above a byte is refused. Absence is
  // therefore not an error for this setting.
  EXPECT_EQ(torch->terrain_tool.fallback_selection_word, 1);
  EXPECT_EQ(torch->blast, 0);
}

TEST_F(WeaponProfiles, AnimalRefusals) {
  // The remote selector 0xd4 is accepted at 2 and refused at 3 and -1. The retirement setting 0x58
  // is required for slots 19 and 42, but slot 35 builds without it.
  const std::array<Refusal, 10> cases = {{
      {19, 0x88, kHidden, "The selected animal is missing setting 0x88."},
      {20, 0x84, kHidden, "The selected animal is missing setting 0x84."},
      {41, 0x80, kHidden, "The selected animal is missing setting 0x80."},
      {42, 0xc0, kHidden, "The selected animal is missing setting 0xc0."},
      {19, 0xd4, 3, "The animal remote selector is unsupported."},
      {43, 0xd4, 2, "built"},
      {35, 0xd4, -1, "The animal remote selector is unsupported."},
      {19, 0x58, kHidden, "The animal retirement setting is missing."},
      {42, 0x58, kHidden, "The animal retirement setting is missing."},
      {35, 0x58, kHidden, "built"},
  }};
  expect_refusals(words, inventory, cases);
  // Slots 19, 41 and 43 build with their own descriptors in the next test, so the changed
  // descriptor alone causes these three refusals.
  EXPECT_EQ(outcome(19, scripted().set_descriptor(19, {2, 1, 2})),
            "The animal dispatch discriminators are unsupported.");
  EXPECT_EQ(outcome(41, scripted().set_descriptor(41, {2, 0, 2})),
            "The animal dispatch discriminators are unsupported.");
  EXPECT_EQ(outcome(43, scripted().set_descriptor(43, {2, 1, 1})),
            "The animal dispatch discriminators are unsupported.");
}

TEST_F(WeaponProfiles, AnimalWordsAndSecondaryRecord) {
  // The plain word table is passed without a scripted source, so these are the values of the
  // unaltered playable words.
  const auto sheep = build_configured_weapon(19, words, inventory);
  ASSERT_TRUE(sheep.has_value());
  const AnimalGroup& a = sheep->animal;
  // The flight words stay zero for the Sheep; the Super Sheep further down has four non-zero ones.
  EXPECT_EQ(a.flight, (std::array<std::int32_t, 4>{}));
  EXPECT_EQ((std::array{a.dry_trail, a.wet_trail, a.blast, a.variation, a.impulse, a.y_offset}),
            (std::array{0, 50, 43, 0, 49, 40}));
  EXPECT_EQ(a.mode4, (std::array<std::int32_t, 9>{100, 4, 0, 0, 0, 25, 100, 18, -10}));
  EXPECT_EQ((std::array{a.secondary_cue, a.unnamed_word, a.control_bc, a.launch_power, a.footprint, a.sprite,
                        a.sprite_kind, a.extra_sprite}),
            (std::array{0, 100, 5000, 5, 3, 460, 6, 629}));
  // The order of these 36 words is part of the expectation. Counting from 0, word 23 is the 2 that
  // the table below checks again as the late notice, and word 31 is 0xE45E00.
  const std::array<std::int32_t, 36> secondary = {
      35, 50,       0,        60,    5,    60, 0, 100, 0, 485, 557, 0, 50, 100,      0,        0,    100, 1,
      0,  0xC45E00, 0x845E00, 10000, 1800, 2,  0, 100, 0, 0,   100, 0, 0,  0xE45E00, 0x200000, 7000, 0,   0};
  EXPECT_EQ(a.secondary, secondary);
  EXPECT_EQ((std::array<int, 3>{a.mode, a.remote_selector, a.secondary_requires_rest}),
            (std::array{0, 1, 0}));
  // A filled secondary record does not count as children, so code that asks has_children gets no
  // for this animal.
  EXPECT_FALSE(sheep->has_children());

  struct AnimalCase {
    std::uint8_t slot;
    std::uint8_t mode;
    std::int32_t sprite;
    std::int32_t mode4_last;
    std::int32_t secondary_late_notice;
  };
  // Slot 35 is the odd one: its fourth column is -8 and its late notice 0, where the others have a
  // notice of 2. The modes skip 3, so a mode cannot be derived from the row's position.
  const std::array<AnimalCase, 6> animals = {{{19, 0, 460, -10, 2},
                                              {20, 1, 460, -10, 2},
                                              {35, 2, 458, -8, 0},
                                              {41, 4, 456, -10, 2},
                                              {42, 5, 459, 0, 2},
                                              {43, 6, 461, -10, 2}}};
  for (const AnimalCase& c : animals) {
    // Names the slot in a failure message. A failed ASSERT inside the loop ends the whole test, so
    // later animals are not tried.
    SCOPED_TRACE(int(c.slot));
    const auto built = build_configured_weapon(c.slot, words, inventory);
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->animal.mode, c.mode);
    EXPECT_EQ(built->animal.sprite, c.sprite);
    EXPECT_EQ(built->animal.mode4[8], c.mode4_last);
    EXPECT_EQ(built->animal.secondary[23], c.secondary_late_notice);
    EXPECT_EQ(built->body_mode, 4);
  }
  const auto super_sheep = build_configured_weapon(20, words, inventory);
  ASSERT_TRUE(super_sheep.has_value());
  EXPECT_EQ(super_sheep->animal.flight, (std::array<std::int32_t, 4>{466, 467, 44, 65581}));
  const auto cow = build_configured_weapon(41, words, inventory);
  ASSERT_TRUE(cow.has_value());
  // Compared with the Sheep, words 2 to 5 differ (45, 25, 17, -1 against 0, 0, 0, 25) and the rest
  // are equal.
  EXPECT_EQ(cow->animal.mode4, (std::array<std::int32_t, 9>{100, 4, 45, 25, 17, -1, 100, 18, -10}));

  // The rest tag follows setting 0xc8; a trigger mask joins the collision mask.
  const auto resting =
      build_configured_weapon(19, scripted().set(19, 0xc8, 1).set(19, 0x7c, 0x1000000), inventory);
  ASSERT_TRUE(resting.has_value());
  EXPECT_EQ(resting->animal.secondary_requires_rest, 1);
  // The trigger mask is joined by a bitwise or: 0xE45E00 | 0x1000000 = 0x1E45E00. The impact mask
  // holds the trigger bits alone.
  EXPECT_EQ(resting->ballistic.collision_mask, 0x1E45E00u);
  EXPECT_EQ(resting->ballistic.impact_mask, 0x1000000u);
  EXPECT_EQ(
      build_configured_weapon(19, scripted().set(19, 0xc8, 0), inventory)->animal.secondary_requires_rest, 0);
}

TEST_F(WeaponProfiles, MingVaseRefusals) {
  // The fragment count 0x11c must fit an unsigned byte: 255 builds, 256 and -1 do not. The body
  // selector 0x18c is already refused at 1.
  const std::array<Refusal, 6> cases = {{
      {38, 0x114, 2, "Ming Vase has an unsupported secondary body selector."},
      {38, 0x18c, 1, "Ming Vase has an unsupported secondary body selector."},
      {38, 0x11c, 256, "Ming Vase has an unsupported fragment count."},
      {38, 0x11c, 255, "built"},
      {38, 0x11c, -1, "Ming Vase has an unsupported fragment count."},
      {38, 0x88, kHidden, "The placed explosive is missing GAME setting 0x88."},
  }};
  expect_refusals(words, inventory, cases);
  EXPECT_EQ(outcome(38, scripted().set_descriptor(38, {2, 0, 1})),
            "Ming Vase requires its complete class2/mode2 dispatch.");
  // The initial delay belongs to the inventory settings and has no code in the table above, so the
  // source hides it through a method of its own.
  EXPECT_EQ(outcome(38, scripted().hide_initial_delay(38)),
            "Ming Vase is missing its initial inventory delay setting.");
}

TEST_F(WeaponProfiles, MagicBulletRefusalsAndSettings) {
  // The blast limit of the generic projectiles does not hold here: 0x88 at 300 builds, though 256
  // is refused for the Bazooka. Body mode and remote selector accept 2 and refuse 3.
  const std::array<Refusal, 10> cases = {{
      {48, 0xf8, 3, "Magic Bullet has an unsupported steering profile."},
      {48, 0xfc, -1, "Magic Bullet has an unsupported steering profile."},
      {48, 0x100, -5, "Magic Bullet has an unsupported steering profile."},
      {48, 0xd8, 3, "Magic Bullet has an unsupported body mode."},
      {48, 0xd8, 2, "built"},
      {48, 0xd4, 3, "Magic Bullet has an unsupported remote selector."},
      {48, 0xd4, 2, "built"},
      {48, 0x50, 2, "The selected special action count is outside the recovered one-action profile."},
      {48, 0x50, 1, "built"},
      {48, 0x88, 300, "built"},
  }};
  expect_refusals(words, inventory, cases);
  EXPECT_EQ(outcome(48, scripted().set_descriptor(48, {1, 7, 1})),
            "Magic Bullet requires its complete kind1/subkind7/mode2 descriptor.");
  // Follows two settings into the record: 0x78 becomes the late notice and 0xd4 the remote
  // selector, using 2, the highest value the table shows as accepted.
  const auto bullet = build_configured_weapon(48, scripted().set(48, 0x78, 1).set(48, 0xd4, 2), inventory);
  ASSERT_TRUE(bullet.has_value());
  EXPECT_EQ(bullet->ballistic.late_notice, 1);
  EXPECT_EQ(bullet->remote, 2);
}

}  // namespace
}  // namespace zk::weapons
