// The family builders of the plain projectiles (Bazooka, Homing Missile, Mortar, Homing Pigeon,
// Grenade), the contact checks of the cluster projectiles, the melee weapons, the terrain tools, the
// animals, Ming Vase and Magic Bullet. Each reads its slot's GAME settings, fills its groups of the
// `ConfiguredWeapon` and refuses the settings that the engine does not support with one sentence.
// `build_configured_weapon` calls them by slot.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::weapons {

class GameWordSource;
struct PlacedExplosiveDispatch;

// Collision and impact masks used as defaults (contact-category bit sets).
inline constexpr std::uint32_t kProjectileCollisionMask = 0xE45E00;  // also the animals' default
inline constexpr std::uint32_t kSteeredProjectileMask = 0xA45E00;    // Homing Missile, Magic Bullet
inline constexpr std::uint32_t kGrenadeCollisionMask = 0xE44E00;     // also Ming Vase fragments' base
inline constexpr std::uint32_t kFixedChildCollisionMask = 0xC45E00;  // Mortar, Salvation Army children
inline constexpr std::uint32_t kChildImpactMask = 0x845E00;
inline constexpr std::uint32_t kAnimalImpactMask = 0x200000;

// Slots 1 ..= 5; any other slot that reaches the projectile family is refused with
// "{} uses an unsupported projectile profile.".
[[nodiscard]] std::expected<ConfiguredWeapon, base::TextError> build_generic_projectile(
    std::uint8_t slot, const GameWordSource& words, const InitialInventory& inventory);

// The mode3 contact settings of the primary profile (0xec, 0xf0, 0xfc, 0x104) or, with `child`, of the
// child profile (0x1a0, 0x1a4, 0x1b0, 0x1b8): each that is present must be 8 (the first) or 0.
[[nodiscard]] std::expected<void, base::TextError> reject_mode3_contact_settings(const GameWordSource& words,
                                                                                 std::uint8_t slot,
                                                                                 bool child);

// The children group of the Mortar.
[[nodiscard]] std::expected<ChildrenGroup, base::TextError> build_mortar_children(
    const GameWordSource& words);

// Cluster Bomb, Banana Bomb, Homing Cluster and Dudiv Adered: the contact checks, then the cluster
// dispatch, which builds the whole profile.
[[nodiscard]] std::expected<ConfiguredWeapon, base::TextError> build_cluster_projectile(
    std::uint8_t slot, const GameWordSource& words, const InitialInventory& inventory);

// Why a melee profile is refused.
enum class MeleeSettingError : std::uint8_t { FactoryKind, ByteSetting, Lifetime, FixedDescriptor };
[[nodiscard]] std::string_view melee_setting_error_name(MeleeSettingError error) noexcept;

// The melee check: the kind and subkind of `descriptor` must be those of the melee kind's slot, the
// lifetimes (active_ms, dig_ms) must lie in 0 ..= 65535, the fixed words of Zorudi Vado and Kamikaze
// must hold their values and every other used word must lie in 0 ..= 255, checked in this order.
[[nodiscard]] std::expected<MeleeGroup, MeleeSettingError> check_melee_profile(
    const MeleeGroup& melee, GameWeaponDescriptor descriptor);

// The melee group of Fire Punch (13), Zorudi Vado (14), Kamikaze (15), Prod (16) or Baseball Bat (28),
// checked; another slot is refused with "The selected physical ID is not a melee weapon.".
[[nodiscard]] std::expected<MeleeGroup, base::TextError> build_melee_profile(std::uint8_t slot,
                                                                             const GameWordSource& words);
// The whole melee profile: the melee group, then the retirement setting.
[[nodiscard]] std::expected<ConfiguredWeapon, base::TextError> build_melee_weapon(
    std::uint8_t slot, const GameWordSource& words, const InitialInventory& inventory);

// Why a terrain-tool profile is refused.
enum class TerrainToolSettingError : std::uint8_t { FactoryKind, ByteSetting, Duration };
[[nodiscard]] std::string_view terrain_tool_setting_error_name(TerrainToolSettingError error) noexcept;

// Blow Torch (25), Pneumatic Drill (26) and Girder (27).
[[nodiscard]] std::expected<ConfiguredWeapon, base::TextError> build_terrain_tool(
    std::uint8_t slot, const GameWordSource& words, const InitialInventory& inventory);

// Sheep (19), Super Sheep (20), Salvation Army (35), Mad Cow (41), Old Woman (42), Cloned Sheep (43).
[[nodiscard]] std::expected<ConfiguredWeapon, base::TextError> build_animal(
    std::uint8_t slot, const GameWordSource& words, const InitialInventory& inventory);

// Spreads a placed-explosive result over a profile: the placed group, the ballistic group, the direct
// blast fields, the fixed power and the body mode.
void apply_placed_explosive(ConfiguredWeapon& weapon, const PlacedExplosiveDispatch& placed);

// Ming Vase (38): the placed explosive with its fragments.
[[nodiscard]] std::expected<ConfiguredWeapon, base::TextError> build_ming_vase(
    const GameWordSource& words, const InitialInventory& inventory);

// Magic Bullet (48).
[[nodiscard]] std::expected<ConfiguredWeapon, base::TextError> build_magic_bullet(
    const GameWordSource& words, const InitialInventory& inventory);

}  // namespace zk::weapons
