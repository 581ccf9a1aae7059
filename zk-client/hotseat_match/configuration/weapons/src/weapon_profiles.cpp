// The family builders of the plain projectiles, the cluster contact checks, the melee weapons, the
// terrain tools, the animals, Ming Vase and Magic Bullet.
#include "zk/weapons/weapon_profiles.h"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/weapons/game_weapon_slots.h"
#include "zk/weapons/game_word_source.h"
#include "zk/weapons/placed_descriptors.h"
#include "zk/weapons/projectile_dispatch.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::weapons {

namespace {

// Turns the setting words of one weapon slot into a ConfiguredWeapon, or into an error text when
// the words describe a profile these builders do not support. The builders that return a weapon
// read through GameWordSource, compare the slot's descriptor or hand the slot to a dispatch
// helper, then fill a blank_profile. An absent setting either takes a default picked for that slot
// or is an error, depending on the field. A failed check returns before the local weapon is handed
// out, so the caller gets a finished profile or none. Setting codes have no fixed meaning across
// families: 0x7c is an angle for one melee weapon and a collision mask for an animal.
constexpr std::uint8_t wp_kBazooka = 1;
constexpr std::uint8_t wp_kHomingMissile = 2;
constexpr std::uint8_t wp_kMortar = 3;
constexpr std::uint8_t wp_kHomingPigeon = 4;
constexpr std::uint8_t wp_kGrenade = 5;
constexpr std::uint8_t wp_kFirePunch = 13;
constexpr std::uint8_t wp_kZorudiVado = 14;
constexpr std::uint8_t wp_kKamikaze = 15;
constexpr std::uint8_t wp_kProd = 16;
constexpr std::uint8_t wp_kBaseballBat = 28;
constexpr std::uint8_t wp_kBlowTorch = 25;
constexpr std::uint8_t wp_kGirder = 27;
constexpr std::uint8_t wp_kSheep = 19;
constexpr std::uint8_t wp_kSuperSheep = 20;
constexpr std::uint8_t wp_kSalvationArmy = 35;
constexpr std::uint8_t wp_kMadCow = 41;
constexpr std::uint8_t wp_kOldWoman = 42;
constexpr std::uint8_t wp_kClonedSheep = 43;
constexpr std::uint8_t wp_kMingVase = 38;
constexpr std::uint8_t wp_kMagicBullet = 48;

base::TextError wp_error(std::string text) {
  return base::TextError(std::move(text));
}

std::string_view wp_name(std::uint8_t slot) {
  return game_slot_short_name(slot);
}

// A value that must fit an unsigned byte; negative values do not.
constexpr bool wp_is_byte(std::int32_t v) {
  // The cast makes one comparison cover both ends: -1 becomes 4294967295 and fails, while 0 and
  // 255 pass.
  return static_cast<std::uint32_t>(v) <= 255u;
}

// Tests just that the delay setting exists. Its value is neither read nor checked here.
std::expected<void, base::TextError> wp_require_delay(const GameWordSource& words, std::uint8_t slot) {
  if (words.has_initial_delay(slot)) return {};
  return std::unexpected(
      wp_error(fmt::format("{} is missing its initial inventory delay setting.", wp_name(slot))));
}

// The contact checks' settings: the first must be 8, the others 0.
constexpr std::array<std::uint16_t, 4> wp_kPrimaryContactCodes = {0xec, 0xf0, 0xfc, 0x104};
// Same layout as the primary list, because reject_mode3_contact_settings picks the expected value
// by position. Index 0 is the code that must hold 8, so reordering the entries changes which
// setting is compared with what.
constexpr std::array<std::uint16_t, 4> wp_kChildContactCodes = {0x1a0, 0x1a4, 0x1b0, 0x1b8};

// Melee kinds and the kind and subkind of their slot.
struct WpMeleeKind {
  std::uint8_t slot;
  std::int32_t subkind;
};
// The position in this table is the value stored in MeleeGroup::kind, and check_melee_profile
// indexes the table with it again. Order therefore matters: Baseball Bat sits at index 4, so its
// kind is 4 although its descriptor subkind is 2.
constexpr std::array<WpMeleeKind, 5> wp_kMeleeKinds = {
    {{wp_kFirePunch, 1}, {wp_kZorudiVado, 3}, {wp_kKamikaze, 4}, {wp_kProd, 8}, {wp_kBaseballBat, 2}}};

// Gives the table index, not the subkind. Prod, for example, yields 3, and a slot outside the five
// yields nullopt, which build_melee_profile turns into an error.
std::optional<std::int32_t> wp_melee_kind_of(std::uint8_t slot) {
  for (std::size_t k = 0; k < wp_kMeleeKinds.size(); ++k)
    if (wp_kMeleeKinds[k].slot == slot) return static_cast<std::int32_t>(k);
  return std::nullopt;
}

// The defaults of mode4 by animal (Sheep and Super Sheep share theirs, as do Cloned Sheep).
constexpr std::array<std::int32_t, 9> wp_kMode4Sheep = {100, 4, 0, 0, 0, 25, 100, 18, -10};
constexpr std::array<std::int32_t, 9> wp_kMode4SalvationArmy = {33, 4, 45, 25, 0, 0, 100, 18, -8};
constexpr std::array<std::int32_t, 9> wp_kMode4MadCow = {100, 4, 45, 25, 17, -1, 100, 18, -10};
constexpr std::array<std::int32_t, 9> wp_kMode4OldWoman = {33, 4, 45, 25, 0, 0, 100, 18, 0};
// Runs parallel to the default tables above: entry i is the code whose fallback is entry i of the
// animal's table. Code 0xf4 is index 5, so without that setting Sheep gets 25 and Mad Cow gets -1.
constexpr std::array<std::uint16_t, 9> wp_kMode4Codes = {0xe0, 0xe4, 0xe8, 0xec, 0xf0,
                                                         0xf4, 0xf8, 0xfc, 0x100};

// Used for Super Sheep alone; the other animals keep the flight words that blank_profile gave
// them.
constexpr std::array<std::int32_t, 4> wp_kSuperSheepFlight = {466, 467, 44, 65581};

}  // namespace

// Absent settings pass; just a present one with another value is refused. With 0xec set to 8 and
// 0xf0 left out the primary check goes on, while 0xec set to 0 stops it at once. The error names
// the first offending code in list order.
std::expected<void, base::TextError> reject_mode3_contact_settings(const GameWordSource& words,
                                                                   std::uint8_t slot, bool child) {
  const std::array<std::uint16_t, 4>& codes = child ? wp_kChildContactCodes : wp_kPrimaryContactCodes;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::optional<std::int32_t> v = words.setting(slot, codes[i]);
    if (v && *v != (i == 0 ? 8 : 0))
      return std::unexpected(wp_error(
          fmt::format("Weapon {} requires an unavailable mode3 contact setting {}; previous setup retained.",
                      slot, setting_code_text(codes[i]))));
  }
  return {};
}

// Builds the group that build_generic_projectile attaches to Mortar. Blast, count, power and
// spread have no default here and go through require_mortar_child_setting; the rest fall back to
// constants. Both masks are fixed and cannot be changed by settings.
std::expected<ChildrenGroup, base::TextError> build_mortar_children(const GameWordSource& words) {
  const std::uint8_t s = wp_kMortar;
  const std::optional<std::int32_t> selector = words.setting(s, 0x114);
  const std::optional<std::int32_t> body = words.setting(s, 0x18c);
  // Either setting may be absent. If 0x18c is present it must be 3, which is why body_mode can be
  // written below as a constant.
  if ((selector && *selector != 1) || (body && *body != 3))
    return std::unexpected(wp_error("Mortar requires the supported impact-child profile."));
  const std::int32_t blast = ZK_TRY(require_mortar_child_setting(words, 0x13c));
  // A nonzero 0x140 is refused here, so the blast_variation of 0 stored below agrees with the
  // settings.
  if (blast > 255 || words.setting_or(s, 0x140, 0) != 0)
    return std::unexpected(wp_error("Mortar children require an unavailable terrain blast profile."));
  const std::int32_t count = ZK_TRY(require_mortar_child_setting(words, 0x11c));
  const std::int32_t power = ZK_TRY(require_mortar_child_setting(words, 0x120));
  const std::int32_t spread = ZK_TRY(require_mortar_child_setting(words, 0x12c));

  ChildrenGroup c;
  c.present_tag = 0;
  c.ballistic = {.velocity = words.setting_or(s, 0x160, 100),
                 .wind = words.setting_or(s, 0x164, 0),
                 .random = words.setting_or(s, 0x168, 0),
                 .gravity = words.setting_or(s, 0x16c, 100),
                 .bounce = words.setting_or(s, 0x194, 1),
                 .friction = words.setting_or(s, 0x198, 0),
                 .collision_mask = kFixedChildCollisionMask,
                 .impact_mask = kChildImpactMask,
                 .primary_fuse = words.setting_or(s, 0x174, 9000),
                 .secondary_fuse = words.setting_or(s, 0x184, 0),
                 .late_notice = 0};
  c.power = power;
  c.power_variation = words.setting_or(s, 0x124, 30);
  c.angle = words.setting_or(s, 0x128, -1);
  c.spread = spread;
  c.count = count;
  c.body_mode = 3;
  c.blast = blast;
  c.blast_variation = 0;
  c.impulse = words.setting_or(s, 0x138, 100);
  c.y_offset = words.setting_or(s, 0x134, 0);
  c.remote = 0;
  return c;
}

// Handles slots 1 to 5. The descriptor must match the slot before any setting is interpreted: kind
// 1, mode 2, and subkind 7 for the two homing weapons, 2 for Grenade and 3 for Bazooka and Mortar.
// Later checks each return their own error text, and Mortar's children are built last.
std::expected<ConfiguredWeapon, base::TextError> build_generic_projectile(std::uint8_t slot,
                                                                          const GameWordSource& words,
                                                                          const InitialInventory& inventory) {
  const std::string_view name = wp_name(slot);
  const auto unsupported = [&] {
    return std::unexpected(wp_error(fmt::format("{} uses an unsupported projectile profile.", name)));
  };
  if (slot < wp_kBazooka || slot > wp_kGrenade) return unsupported();
  ZK_TRY(wp_require_delay(words, slot));

  const bool homing = slot == wp_kHomingMissile || slot == wp_kHomingPigeon;
  const bool grenade = slot == wp_kGrenade;
  const std::int32_t subkind = homing ? 7 : grenade ? 2 : 3;
  const GameWeaponDescriptor d = words.descriptor(slot);
  if (d.kind != 1 || d.mode != 2 || d.subkind != subkind) return unsupported();

  // The homing weapons must stay out of this check. Code 0xfc is in the primary contact list and
  // has to be 0 there, but for them it holds the steering delay read below, so a delay of 500
  // would be refused.
  if (slot == wp_kBazooka || slot == wp_kMortar || slot == wp_kGrenade)
    ZK_TRY(reject_mode3_contact_settings(words, slot, false));
  // Mortar is the one slot here with children, so its child contact codes are checked as well.
  if (slot == wp_kMortar) ZK_TRY(reject_mode3_contact_settings(words, slot, true));

  ConfiguredWeapon w = blank_profile(slot, inventory);
  if (homing) {
    // Just the steering kind has a default, 2 for Homing Pigeon and 1 for Homing Missile. Delay
    // and duration must be supplied, and zero is accepted for both.
    const std::int32_t kind = words.setting_or(slot, 0xf8, slot == wp_kHomingPigeon ? 2 : 1);
    const std::int32_t delay = ZK_TRY(require_projectile_setting(words, slot, 0xfc));
    const std::int32_t duration = ZK_TRY(require_projectile_setting(words, slot, 0x100));
    if ((kind != 1 && kind != 2) || delay < 0 || duration < 0)
      return std::unexpected(wp_error(fmt::format("{} has an unsupported target steering profile.", name)));
    w.homing = {.present = 1, .kind = kind, .delay = delay, .duration = duration};
  }

  // An absent blast counts as 50. A nonzero 0x8c is refused rather than carried over, which is why
  // w.variation is set to a plain 0 further down.
  const std::int32_t blast = words.setting_or(slot, 0x88, 50);
  if (!wp_is_byte(blast) || words.setting_or(slot, 0x8c, 0) != 0)
    return std::unexpected(
        wp_error(fmt::format("{} requires a blast profile that is not available yet.", name)));
  w.retreat_ms = ZK_TRY(require_projectile_setting(words, slot, 0x58));

  // The starting pair stands for Bazooka and Mortar: projectile mask for collision, steered mask
  // for impact. Homing Missile ends with the steered mask in both fields, Homing Pigeon with the
  // projectile mask in both, and Grenade with its own collision mask and an impact mask of 0.
  std::uint32_t collision = kProjectileCollisionMask;
  std::uint32_t impact = kSteeredProjectileMask;
  if (slot == wp_kHomingMissile) collision = kSteeredProjectileMask;
  if (slot == wp_kHomingPigeon) impact = kProjectileCollisionMask;
  if (grenade) {
    collision = kGrenadeCollisionMask;
    impact = 0;
  }
  // The fallbacks depend on the family. Wind is 100 for Bazooka and Mortar but 0 for the others,
  // bounce and friction are 0 and 100 for Grenade but 1 and 0 elsewhere, and the primary fuse is
  // 10000 for homing, 5000 for Grenade and 9000 for the rest. The masks and late_notice are not
  // taken from settings.
  w.ballistic = {.velocity = words.setting_or(slot, 0xac, 100),
                 .wind = words.setting_or(slot, 0xb0, homing || grenade ? 0 : 100),
                 .random = words.setting_or(slot, 0xb4, 0),
                 .gravity = words.setting_or(slot, 0xb8, 100),
                 .bounce = words.setting_or(slot, 0xe0, grenade ? 0 : 1),
                 .friction = words.setting_or(slot, 0xe4, grenade ? 100 : 0),
                 .collision_mask = collision,
                 .impact_mask = impact,
                 .primary_fuse = words.setting_or(slot, 0xc0,
                                                  homing    ? 10000
                                                  : grenade ? 5000
                                                            : 9000),
                 .secondary_fuse = words.setting_or(slot, 0xd0, 0),
                 .late_notice = static_cast<std::uint8_t>(grenade ? 1 : 0)};

  w.blast = blast;
  w.variation = 0;
  w.impulse = words.setting_or(slot, 0x84, 100);
  w.y_offset = words.setting_or(slot, 0x80, 0);
  // Without the setting, Mortar gets 100, Homing Pigeon 33, and Bazooka, Homing Missile and
  // Grenade 0.
  w.fixed_power = words.setting_or(slot, 0x74, slot == wp_kMortar ? 100 : slot == wp_kHomingPigeon ? 33 : 0);
  w.body_mode = homing ? 2 : 3;
  // A failure in the child settings makes the whole weapon fail; a Mortar without its children is
  // never returned.
  if (slot == wp_kMortar) w.children = ZK_TRY(build_mortar_children(words));
  return w;
}

// Leaves the projectile and child values to configure_projectile_dispatch and copies its result
// field by field. The contact checks run first, so an unsupported contact setting is reported
// ahead of any dispatch error.
std::expected<ConfiguredWeapon, base::TextError> build_cluster_projectile(std::uint8_t slot,
                                                                          const GameWordSource& words,
                                                                          const InitialInventory& inventory) {
  ZK_TRY(wp_require_delay(words, slot));
  ZK_TRY(reject_mode3_contact_settings(words, slot, false));
  // The homing cluster slot is exempt from the child check but still has to pass the primary one.
  if (slot != kHomingClusterSlot) ZK_TRY(reject_mode3_contact_settings(words, slot, true));
  const ClusterDispatch c = ZK_TRY(configure_projectile_dispatch(words, slot));
  ConfiguredWeapon w = blank_profile(slot, inventory);
  w.ballistic = c.ballistic;
  w.body_mode = c.body_mode;
  w.blast = c.blast;
  w.variation = c.variation;
  w.impulse = c.impulse;
  w.y_offset = c.y_offset;
  w.remote = c.remote;
  w.children = c.children;
  // These two are read straight from the words and not from the dispatch result. Unlike in
  // build_generic_projectile, an absent 0x58 is accepted here and means 0.
  w.retreat_ms = words.setting_or(slot, 0x58, 0);
  w.fixed_power = words.setting_or(slot, 0x74, 0);
  return w;
}

std::string_view melee_setting_error_name(MeleeSettingError error) noexcept {
  switch (error) {
    case MeleeSettingError::FactoryKind:
      return "FactoryKind";
    case MeleeSettingError::ByteSetting:
      return "ByteSetting";
    case MeleeSettingError::Lifetime:
      return "Lifetime";
    case MeleeSettingError::FixedDescriptor:
      return "FixedDescriptor";
  }
  // Reached just for a value that is none of the enumerators, so the function returns a name for
  // every input.
  return "FactoryKind";
}

// Checks a group against its descriptor and hands the same group back unchanged. The order decides
// which error is seen: descriptor first, then lifetime, then fixed words, then byte ranges.
std::expected<MeleeGroup, MeleeSettingError> check_melee_profile(const MeleeGroup& melee,
                                                                 GameWeaponDescriptor descriptor) {
  // Guards the table lookup on the next line, since kind is used directly as an array index.
  ZK_CHECK(melee.kind >= 0 && melee.kind <= 4, "a melee kind is 0 ..= 4");
  const WpMeleeKind& k = wp_kMeleeKinds[static_cast<std::size_t>(melee.kind)];
  if (descriptor.kind != 4 || descriptor.subkind != k.subkind)
    return std::unexpected(MeleeSettingError::FactoryKind);
  // The seven words have no fixed meaning; each case below lists the layout for its kind. Unused
  // trailing words are not looked at.
  const std::array<std::int32_t, 7>& v = melee.words;
  const auto lifetime_ok = [](std::int32_t ms) { return ms >= 0 && ms <= 65535; };
  // The byte words of each kind (damage, strength, angle, blast_power, jump_percent).
  std::array<bool, 7> byte_word{};
  switch (melee.kind) {
    case 0:  // damage, angle, strength, jump_percent
      byte_word = {true, true, true, true, false, false, false};
      break;
    case 1:  // initial_sound, contact_sound, resource, damage, strength, angle, active_ms
      // The active time may be 0 to 65535, so it is left out of the byte check; the default of 500
      // would fail there.
      if (!lifetime_ok(v[6])) return std::unexpected(MeleeSettingError::Lifetime);
      // build_melee_profile writes these three as constants, so this error can come up just for a
      // group put together in another way.
      if (v[0] != 66 || v[1] != 67 || v[2] != 503) return std::unexpected(MeleeSettingError::FixedDescriptor);
      byte_word = {false, false, false, true, true, true, false};
      break;
    case 2:  // dig_ms, blast_power, initial_sound, damage, strength, angle
      // For this kind the time comes first, at index 0, and not last as in the case above.
      if (!lifetime_ok(v[0])) return std::unexpected(MeleeSettingError::Lifetime);
      if (v[2] != 63) return std::unexpected(MeleeSettingError::FixedDescriptor);
      byte_word = {false, true, false, true, true, true, false};
      break;
    case 3:  // damage, strength, angle
      byte_word = {true, true, true, false, false, false, false};
      break;
    default:  // damage, strength
      byte_word = {true, true, false, false, false, false, false};
      break;
  }
  // Looks at marked positions alone. For Kamikaze a dig time of 500 passes because index 0 is
  // unmarked, while a blast power of 300 at index 1 gives ByteSetting.
  for (std::size_t i = 0; i < v.size(); ++i)
    if (byte_word[i] && !wp_is_byte(v[i])) return std::unexpected(MeleeSettingError::ByteSetting);
  return melee;
}

// Puts the slot's settings into the word order that check_melee_profile expects, then runs that
// check. The layouts must agree between the two functions, since nothing but position tells damage
// from angle.
std::expected<MeleeGroup, base::TextError> build_melee_profile(std::uint8_t slot,
                                                               const GameWordSource& words) {
  const std::optional<std::int32_t> kind = wp_melee_kind_of(slot);
  if (!kind) return std::unexpected(wp_error("The selected physical ID is not a melee weapon."));
  const auto s = [&](std::uint16_t code, std::int32_t fallback) {
    return words.setting_or(slot, code, fallback);
  };
  MeleeGroup m{.kind = *kind, .words = {}};
  // The same code feeds different words by weapon: 0x78 is the jump percentage for Fire Punch but
  // the damage for Zorudi Vado and Kamikaze. Strength and angle also trade places: Zorudi Vado
  // takes strength from 0x80 and angle from 0x7c, Kamikaze the other way round.
  switch (slot) {
    case wp_kFirePunch:
      m.words = {s(0x6c, 30), s(0x70, 30), s(0x74, 60), s(0x78, 100), 0, 0, 0};
      break;
    case wp_kZorudiVado:
      m.words = {66, 67, 503, s(0x78, 30), s(0x80, 60), s(0x7c, 60), s(0x84, 500)};
      break;
    case wp_kKamikaze:
      m.words = {s(0x6c, 500), s(0x70, 50), 63, s(0x78, 30), s(0x7c, 120), s(0x80, 30), 0};
      break;
    case wp_kProd:
      m.words = {s(0x6c, 0), s(0x70, 5), s(0x74, 22), 0, 0, 0, 0};
      break;
    // No other slot can get here, because wp_melee_kind_of has already refused everything outside
    // the five.
    default:  // Baseball Bat
      m.words = {s(0x6c, 30), s(0x70, 120), 0, 0, 0, 0, 0};
      break;
  }
  ZK_TRY(wp_require_delay(words, slot));
  const std::expected<MeleeGroup, MeleeSettingError> checked = check_melee_profile(m, words.descriptor(slot));
  if (!checked)
    return std::unexpected(
        wp_error(fmt::format("{} has an unsupported melee setting: {}. Previous setup retained.",
                             wp_name(slot), melee_setting_error_name(checked.error()))));
  return *checked;
}

// Wraps the checked melee words in a weapon profile. The retirement time goes into
// melee_retreat_ms, while the general retreat_ms and body_mode are both set to 0.
std::expected<ConfiguredWeapon, base::TextError> build_melee_weapon(std::uint8_t slot,
                                                                    const GameWordSource& words,
                                                                    const InitialInventory& inventory) {
  const MeleeGroup melee = ZK_TRY(build_melee_profile(slot, words));
  const std::int32_t retirement = ZK_TRY(require_retirement_setting(words, slot));
  ConfiguredWeapon w = blank_profile(slot, inventory);
  w.melee = melee;
  w.melee_actions = 1;
  w.melee_retreat_ms = retirement;
  w.body_mode = 0;
  w.retreat_ms = 0;
  return w;
}

std::string_view terrain_tool_setting_error_name(TerrainToolSettingError error) noexcept {
  switch (error) {
    case TerrainToolSettingError::FactoryKind:
      return "FactoryKind";
    case TerrainToolSettingError::ByteSetting:
      return "ByteSetting";
    case TerrainToolSettingError::Duration:
      return "Duration";
  }
  // As with the melee names, a value outside the enumerators still gets a name.
  return "FactoryKind";
}

// Covers the three neighbouring slots 25 to 27, which the table lookup and the id below both turn
// into 0 to 2. Another slot is a broken precondition and trips ZK_CHECK instead of returning an
// error.
std::expected<ConfiguredWeapon, base::TextError> build_terrain_tool(std::uint8_t slot,
                                                                    const GameWordSource& words,
                                                                    const InitialInventory& inventory) {
  ZK_CHECK(slot >= wp_kBlowTorch && slot <= wp_kGirder, "a terrain tool's slot is 25 ..= 27");
  const bool girder = slot == wp_kGirder;
  const auto s = [&](std::uint16_t code, std::int32_t fallback) {
    // Girder ignores its words for the four values below and gets 15, 30, 45 and 5000. Its delay,
    // descriptor, selection and retirement settings are still read.
    return girder ? fallback : words.setting_or(slot, code, fallback);
  };
  const std::int32_t damage = s(0x6c, 15);
  const std::int32_t strength = s(0x70, 30);
  const std::int32_t angle = s(0x74, 45);
  const std::int32_t duration = s(0x78, 5000);
  ZK_TRY(wp_require_delay(words, slot));

  const auto refuse = [&](TerrainToolSettingError reason) {
    return std::unexpected(wp_error(fmt::format("{} has an unsupported terrain-tool setting: {}.",
                                                wp_name(slot), terrain_tool_setting_error_name(reason))));
  };
  // Indexed by slot minus 25: Blow Torch needs subkind 11, slot 26 needs 7 and Girder needs 16.
  constexpr std::array<std::int32_t, 3> kSubkinds = {11, 7, 16};
  const GameWeaponDescriptor d = words.descriptor(slot);
  if (d.kind != 4 || d.subkind != kSubkinds[slot - wp_kBlowTorch])
    return refuse(TerrainToolSettingError::FactoryKind);
  if (!wp_is_byte(damage) || !wp_is_byte(strength) || !wp_is_byte(angle))
    return refuse(TerrainToolSettingError::ByteSetting);
  // The unsigned comparison refuses negative durations too; 0 to 65535 is accepted.
  if (static_cast<std::uint32_t>(duration) >= 65536u) return refuse(TerrainToolSettingError::Duration);

  // The value is narrowed to a byte when stored, so the range is checked first; 256 would
  // otherwise turn into 0. Without the setting Girder gets 0 and the other two get 1.
  const std::int32_t selection = words.setting_or(slot, kSelectionCode, girder ? 0 : 1);
  if (!wp_is_byte(selection))
    return std::unexpected(wp_error("The terrain-tool selection word is not an unsigned byte."));

  ConfiguredWeapon w = blank_profile(slot, inventory);
  // An absent retirement setting is stored as -1 and is not an error here.
  w.terrain_tool = {.id = slot - wp_kBlowTorch,
                    .damage = damage,
                    .strength = strength,
                    .angle = angle,
                    .duration_ms = duration,
                    .actions = 1,
                    .retreat = words.setting_or(slot, kRetirementCode, -1),
                    .fallback_selection_word = static_cast<std::uint8_t>(selection)};
  return w;
}

// The slot first selects a mode, a mode4 default table and a sprite; the settings then fill the
// weapon. Most values are written to the weapon itself and repeated in its animal group, so the
// ballistic and blast fields must be complete before that group is filled.
std::expected<ConfiguredWeapon, base::TextError> build_animal(std::uint8_t slot, const GameWordSource& words,
                                                              const InitialInventory& inventory) {
  std::uint8_t mode = 0;
  // Points at one of the constant tables above. Sheep, Super Sheep and Cloned Sheep keep this
  // starting choice.
  const std::array<std::int32_t, 9>* mode4_defaults = &wp_kMode4Sheep;
  std::int32_t sprite = 460;
  switch (slot) {
    case wp_kSheep:
      break;
    case wp_kSuperSheep:
      mode = 1;
      break;
    case wp_kSalvationArmy:
      mode = 2;
      mode4_defaults = &wp_kMode4SalvationArmy;
      sprite = 458;
      break;
    case wp_kMadCow:
      mode = 4;
      mode4_defaults = &wp_kMode4MadCow;
      sprite = 456;
      break;
    case wp_kOldWoman:
      mode = 5;
      mode4_defaults = &wp_kMode4OldWoman;
      sprite = 459;
      break;
    case wp_kClonedSheep:
      mode = 6;
      sprite = 461;
      break;
    default:
      ZK_CHECK(false, "an animal's slot is 19, 20, 35, 41, 42 or 43");
  }
  // Salvation Army and Cloned Sheep have no scheme row: their settings all come from defaults.
  const bool scheme_animal = slot != wp_kSalvationArmy && slot != wp_kClonedSheep;
  const auto s = [&](std::uint16_t code, std::int32_t fallback) {
    return words.setting_or(slot, code, fallback);
  };
  // For settings with no acceptable default. The error names the code but not the animal.
  const auto required = [&](std::uint16_t code) -> std::expected<std::int32_t, base::TextError> {
    if (const std::optional<std::int32_t> v = words.setting(slot, code)) return *v;
    return std::unexpected(
        wp_error(fmt::format("The selected animal is missing setting {}.", setting_code_text(code))));
  };

  const GameWeaponDescriptor d = words.descriptor(slot);
  // Mad Cow and Cloned Sheep need subkind 1, the other four animals subkind 0.
  const std::int32_t subkind = slot == wp_kMadCow || slot == wp_kClonedSheep ? 1 : 0;
  if (d.kind != 2 || d.mode != 2 || d.subkind != subkind)
    return std::unexpected(wp_error("The animal dispatch discriminators are unsupported."));

  ConfiguredWeapon w = blank_profile(slot, inventory);
  // Scheme animals must supply blast, impulse and vertical offset. Salvation Army and Cloned Sheep
  // fall back to 75, 100 and 0.
  if (scheme_animal) {
    w.blast = ZK_TRY(required(0x88));
    w.impulse = ZK_TRY(required(0x84));
    w.y_offset = ZK_TRY(required(0x80));
  } else {
    w.blast = s(0x88, 75);
    w.impulse = s(0x84, 100);
    w.y_offset = s(0x80, 0);
  }
  w.variation = s(0x8c, 0);
  w.fixed_power = s(0x74, 5);

  std::int32_t primary_fuse = 0;
  // This split is not the scheme one: Mad Cow is a scheme animal, yet its fuse may be absent and
  // is then 10000. Salvation Army also falls back to 10000 and Cloned Sheep to 20000.
  if (slot == wp_kSheep || slot == wp_kSuperSheep || slot == wp_kOldWoman)
    primary_fuse = ZK_TRY(required(0xc0));
  else
    primary_fuse = s(0xc0, slot == wp_kClonedSheep ? 20000 : 10000);

  const std::int32_t remote_default = slot == wp_kClonedSheep                        ? 2
                                      : (slot == wp_kMadCow || slot == wp_kOldWoman) ? 0
                                                                                     : 1;
  // Must be 0, 1 or 2. The unsigned comparison turns away negatives as well, so the later casts to
  // a byte lose nothing.
  const std::int32_t remote = s(0xd4, remote_default);
  if (static_cast<std::uint32_t>(remote) > 2u)
    return std::unexpected(wp_error("The animal remote selector is unsupported."));

  // The delay and retirement settings are demanded of scheme animals alone; the other two get a
  // retreat of 0.
  if (scheme_animal) {
    if (!words.has_initial_delay(slot))
      return std::unexpected(wp_error("The selected animal is missing its initial inventory delay setting."));
    const std::optional<std::int32_t> retirement = words.setting(slot, kRetirementCode);
    if (!retirement) return std::unexpected(wp_error("The animal retirement setting is missing."));
    w.retreat_ms = *retirement;
  } else {
    w.retreat_ms = 0;
  }

  // The trigger bits are merged into the collision mask, so whatever is in the impact mask is also
  // in the collision mask. With trigger 1 and contact 6, collision becomes 7 and impact stays 1.
  const std::int32_t trigger = s(0x7c, static_cast<std::int32_t>(kAnimalImpactMask));
  const std::int32_t contact = s(0xdc, static_cast<std::int32_t>(kProjectileCollisionMask));
  w.ballistic = {.velocity = s(0xac, 100),
                 .wind = s(0xb0, 0),
                 .random = s(0xb4, 0),
                 .gravity = s(0xb8, 100),
                 .bounce = 0,
                 .friction = 0,
                 .collision_mask = static_cast<std::uint32_t>(trigger) | static_cast<std::uint32_t>(contact),
                 .impact_mask = static_cast<std::uint32_t>(trigger),
                 .primary_fuse = primary_fuse,
                 .secondary_fuse = s(0xd0, 0),
                 .late_notice = 0};

  // A reference into w, so these writes land in the returned weapon. Blast, variation, impulse,
  // offset and launch power are copied from w as it stands now; a later change to w would not
  // reach them.
  AnimalGroup& a = w.animal;
  if (slot == wp_kSuperSheep) a.flight = wp_kSuperSheepFlight;
  a.dry_trail = s(0xa0, 0);
  a.wet_trail = s(0xa8, 50);
  a.blast = w.blast;
  a.variation = w.variation;
  a.impulse = w.impulse;
  a.y_offset = w.y_offset;
  for (std::size_t i = 0; i < a.mode4.size(); ++i) a.mode4[i] = s(wp_kMode4Codes[i], (*mode4_defaults)[i]);
  a.secondary_cue = s(0xcc, 0);
  a.unnamed_word = s(0xa4, 100);
  a.control_bc = s(0xbc, 5000);
  a.launch_power = w.fixed_power;
  a.footprint = 3;
  a.sprite = sprite;
  a.sprite_kind = 6;
  a.extra_sprite = 629;
  const BallisticGroup& b = w.ballistic;
  // Position alone gives these words their meaning. The last eleven repeat w.ballistic in field
  // order, with zeros for bounce, friction and late_notice, which are 0 there too. Several earlier
  // words equal the constants of the Salvation Army child group below, such as 35, 50, 0, 60 and 5
  // at the start, but they are separate literals.
  a.secondary = {35,
                 50,
                 0,
                 60,
                 5,
                 60,
                 0,
                 100,
                 0,
                 485,
                 557,
                 0,
                 50,
                 100,
                 0,
                 0,
                 100,
                 1,
                 0,
                 static_cast<std::int32_t>(kFixedChildCollisionMask),
                 static_cast<std::int32_t>(kChildImpactMask),
                 10000,
                 1800,
                 slot == wp_kSalvationArmy ? 0 : 2,
                 0,
                 b.velocity,
                 b.wind,
                 b.random,
                 b.gravity,
                 0,
                 0,
                 static_cast<std::int32_t>(b.collision_mask),
                 static_cast<std::int32_t>(b.impact_mask),
                 b.primary_fuse,
                 b.secondary_fuse,
                 0};
  a.mode = mode;
  a.remote_selector = static_cast<std::uint8_t>(remote);
  // The selector is stored twice, in the animal group and on the weapon, from the same checked
  // value.
  w.remote = static_cast<std::uint8_t>(remote);
  // Any nonzero setting is reduced to 1.
  a.secondary_requires_rest = s(0xc8, 0) != 0 ? 1 : 0;

  // Salvation Army alone gets a children group here, made wholly of constants. The other animals
  // keep the group from blank_profile, although their secondary words are nearly the same.
  if (slot == wp_kSalvationArmy) {
    ChildrenGroup& c = w.children;
    c.present_tag = 0;
    c.ballistic = {.velocity = 100,
                   .wind = 0,
                   .random = 0,
                   .gravity = 100,
                   .bounce = 1,
                   .friction = 0,
                   .collision_mask = kFixedChildCollisionMask,
                   .impact_mask = kChildImpactMask,
                   .primary_fuse = 10000,
                   .secondary_fuse = 1800,
                   .late_notice = 0};
    c.power = 35;
    c.power_variation = 50;
    c.angle = 0;
    c.spread = 60;
    c.count = 5;
    c.body_mode = 3;
    c.blast = 60;
    c.blast_variation = 0;
    c.impulse = 100;
    c.y_offset = 0;
    c.remote = 0;
  }
  w.body_mode = 4;
  return w;
}

// Copies a placed-explosive dispatch into both the placed group and the general fields, with
// placed.fixed going to placed.fixed and to fixed_power. It overwrites what was there and leaves
// children, remote and retreat_ms alone.
void apply_placed_explosive(ConfiguredWeapon& w, const PlacedExplosiveDispatch& placed) {
  w.placed = {.fixed_tag = placed.tag,
              .id = placed.id,
              .actions = placed.actions,
              .retirement = placed.retirement,
              .fixed = placed.fixed,
              .body_kind = placed.body_kind,
              .secondary_stop = placed.secondary_stop,
              .mine = placed.mine};
  w.ballistic = placed.ballistic;
  w.blast = placed.blast;
  w.variation = placed.variation;
  w.impulse = placed.impulse;
  w.y_offset = placed.y_offset;
  w.fixed_power = placed.fixed;
  w.body_mode = placed.body_mode;
}

// Combines the shared placed-explosive dispatch with a fragment group read from the child
// settings. All checks come before blank_profile, so nothing after that point can fail.
std::expected<ConfiguredWeapon, base::TextError> build_ming_vase(const GameWordSource& words,
                                                                 const InitialInventory& inventory) {
  const std::uint8_t slot = wp_kMingVase;
  ZK_TRY(wp_require_delay(words, slot));
  // The triple is kind 2, subkind 0, mode 2.
  if (words.descriptor(slot) != GameWeaponDescriptor{2, 0, 2})
    return std::unexpected(wp_error("Ming Vase requires its complete class2/mode2 dispatch."));
  const PlacedExplosiveDispatch placed = ZK_TRY(configure_placed_explosive(words, slot));
  if (placed.body_kind == 0)
    return std::unexpected(wp_error("Ming Vase requires the checked shared deployment body."));
  const std::optional<std::int32_t> selector = words.setting(slot, 0x114);
  const std::optional<std::int32_t> body = words.setting(slot, 0x18c);
  // The same rule as for Mortar's children: absent is fine, otherwise the selector must be 1 and
  // the body 3.
  if ((selector && *selector != 1) || (body && *body != 3))
    return std::unexpected(wp_error("Ming Vase has an unsupported secondary body selector."));
  const std::int32_t count = words.setting_or(slot, 0x11c, 3);
  // Accepts 0 to 255; a negative count turns into a large unsigned number and is refused.
  if (static_cast<std::uint32_t>(count) >= 256u)
    return std::unexpected(wp_error("Ming Vase has an unsupported fragment count."));
  if (placed.tag != 1) return std::unexpected(wp_error("Ming Vase deployment power is missing."));
  if (placed.actions != 1)
    return std::unexpected(
        wp_error("The selected special action count is outside the recovered one-action profile."));

  ConfiguredWeapon w = blank_profile(slot, inventory);
  apply_placed_explosive(w, placed);

  const auto s = [&](std::uint16_t code, std::int32_t fallback) {
    return words.setting_or(slot, code, fallback);
  };
  // Read before the group is filled because it is used twice: as the impact mask and merged into
  // the collision mask, so a fragment's impact bits are also collision bits.
  const auto impact = static_cast<std::uint32_t>(s(0x130, static_cast<std::int32_t>(kChildImpactMask)));
  ChildrenGroup& c = w.children;
  c.present_tag = 0;
  c.ballistic = {
      .velocity = s(0x160, 100),
      .wind = s(0x164, 0),
      .random = s(0x168, 0),
      .gravity = s(0x16c, 100),
      .bounce = s(0x194, 30),
      .friction = s(0x198, 0),
      .collision_mask =
          static_cast<std::uint32_t>(s(0x190, static_cast<std::int32_t>(kGrenadeCollisionMask))) | impact,
      .impact_mask = impact,
      .primary_fuse = s(0x174, 9000),
      .secondary_fuse = s(0x184, 0),
      .late_notice = 0};
  // Power, spread and count have fallbacks here, unlike in build_mortar_children, and
  // blast_variation is taken from its setting.
  c.power = s(0x120, 45);
  c.power_variation = s(0x124, 30);
  c.angle = s(0x128, 0);
  c.spread = s(0x12c, 30);
  c.count = count;
  c.body_mode = 3;
  c.blast = s(0x13c, 75);
  c.blast_variation = s(0x140, 0);
  c.impulse = s(0x138, 100);
  c.y_offset = s(0x134, 20);
  c.remote = 0;
  return w;
}

// Steers like the homing projectiles but has its own rules: no initial delay setting is demanded,
// and steering delay and duration have defaults. The descriptor and the four selector checks come
// before the profile is filled.
std::expected<ConfiguredWeapon, base::TextError> build_magic_bullet(const GameWordSource& words,
                                                                    const InitialInventory& inventory) {
  const std::uint8_t slot = wp_kMagicBullet;
  const auto s = [&](std::uint16_t code, std::int32_t fallback) {
    return words.setting_or(slot, code, fallback);
  };
  if (words.descriptor(slot) != GameWeaponDescriptor{1, 7, 2})
    return std::unexpected(wp_error("Magic Bullet requires its complete kind1/subkind7/mode2 descriptor."));
  // Without settings the steering is kind 2 with a delay of 100 and a duration of 9900. Negative
  // times are refused, zero is allowed.
  const std::int32_t kind = s(0xf8, 2);
  const std::int32_t delay = s(0xfc, 100);
  const std::int32_t duration = s(0x100, 9900);
  if ((kind != 1 && kind != 2) || delay < 0 || duration < 0)
    return std::unexpected(wp_error("Magic Bullet has an unsupported steering profile."));
  // An absent body mode passes and is read again below with a default of 2, so the stored
  // body_mode is 2 either way.
  if (const std::optional<std::int32_t> body = words.setting(slot, 0xd8); body && *body != 2)
    return std::unexpected(wp_error("Magic Bullet has an unsupported body mode."));
  const std::int32_t remote = s(0xd4, 0);
  if (static_cast<std::uint32_t>(remote) >= 3u)
    return std::unexpected(wp_error("Magic Bullet has an unsupported remote selector."));
  // An absent limit is accepted; a present one must be exactly 1.
  if (const std::optional<std::int32_t> actions = words.setting(slot, kActionLimitCode);
      actions && *actions != 1)
    return std::unexpected(
        wp_error("The selected special action count is outside the recovered one-action profile."));

  ConfiguredWeapon w = blank_profile(slot, inventory);
  w.homing = {.present = 1, .kind = kind, .delay = delay, .duration = duration};
  w.body_mode = s(0xd8, 2);
  w.remote = static_cast<std::uint8_t>(remote);
  // One setting supplies both masks, so collision and impact are identical for this weapon.
  const auto mask = static_cast<std::uint32_t>(s(0x7c, static_cast<std::int32_t>(kSteeredProjectileMask)));
  // Kept optional so that an absent setting and an explicit 0 both give a late_notice of 0, and
  // another value gives 1.
  const std::optional<std::int32_t> notice = words.setting(slot, 0x78);
  // Bounce and friction have no setting for the Magic Bullet; they are pinned to 0.
  w.ballistic = {.velocity = s(0xac, 100),
                 .wind = s(0xb0, 0),
                 .random = s(0xb4, 0),
                 .gravity = s(0xb8, 100),
                 .bounce = 0,
                 .friction = 0,
                 .collision_mask = mask,
                 .impact_mask = mask,
                 .primary_fuse = s(0xc0, 10000),
                 .secondary_fuse = s(0xd0, 0),
                 .late_notice = static_cast<std::uint8_t>(notice && *notice != 0 ? 1 : 0)};
  // Variation is carried over from its setting here, whereas build_generic_projectile refuses a
  // nonzero one. The retreat time may be absent and is then 0.
  w.blast = s(0x88, 100);
  w.variation = s(0x8c, 0);
  w.impulse = s(0x84, 100);
  w.y_offset = s(0x80, 0);
  w.fixed_power = s(0x74, 66);
  w.retreat_ms = s(0x58, 0);
  return w;
}

}  // namespace zk::weapons
