// Launch descriptors of the cluster family (Cluster Bomb, Banana Bomb, Homing Cluster Bomb, Dudiv
// Adered Bomb) and of the four firearms (Shotgun, Handgun, Uzi, Minigun), built from the GAME weapon
// words of a match. Both builders are pure: they read the words of one slot, keep nothing and refuse
// unsupported settings with a sentence. The weapon configuration copies the results into the slot's
// `ConfiguredWeapon`: a cluster descriptor fills the direct blast fields, `ballistic` and `children`;
// a firearm descriptor is the `firearm` group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::weapons {

class GameWordSource;

// GAME slots of the cluster family and the firearms.
inline constexpr std::uint8_t kClusterBombSlot = 6;
inline constexpr std::uint8_t kBananaBombSlot = 7;
inline constexpr std::uint8_t kHomingClusterSlot = 8;
inline constexpr std::uint8_t kDudivAderedSlot = 33;
inline constexpr std::uint8_t kShotgunSlot = 9;
inline constexpr std::uint8_t kMinigunSlot = 12;

enum class ClusterFamily : std::uint8_t {
  ClusterBomb = 0,
  BananaBomb = 1,
  HomingCluster = 2,
  DudivAdered = 3
};

struct ClusterDispatch {
  BallisticGroup ballistic{};
  std::int32_t body_mode = 0;  // 3
  std::int32_t blast = 0;
  std::int32_t variation = 0;
  std::int32_t impulse = 0;
  std::int32_t y_offset = 0;
  std::uint8_t remote = 0;  // 1 for the Dudiv Adered Bomb's remote children
  // present_tag 1 for the steered children of the Homing Cluster Bomb, 0 for the others; the
  // steering words of unsteered children are 0.
  ChildrenGroup children{};
  std::uint8_t family = 0;  // ClusterFamily
  friend bool operator==(const ClusterDispatch&, const ClusterDispatch&) = default;
};

// The `firearm` group: id, actions, retreat_ms, shots, repeat_delay, trigger_spread, rays, ray_spread,
// collision_mask, impulse, damage, damage_variation, effect, range.
using FirearmDispatch = FirearmGroup;

// The reason a firearm setting is refused.
enum class FirearmSettingError : std::uint8_t {
  Discriminators,
  ActionCount,
  ShotCount,
  RayCount,
  RepeatDelay,
  Retreat,
  Spread,
  Damage,
  Impulse,
  Range,
  Effect
};

// The reason's name exactly as the refusal prints it ("Discriminators", "ActionCount", ...).
[[nodiscard]] std::string_view firearm_setting_error_name(FirearmSettingError error) noexcept;

// A required setting of a cluster weapon: the word, or "{} is missing setting {}." with the weapon's
// short name and the code as 0x and lower-case hexadecimal. `cluster_index` 0 ..= 3 stands for the
// slots 6, 7, 8, 33; anything else is a broken invariant. The form over `GameWords`
// (weapon_configuration.h) is this reader over `MatchGameWords`.
[[nodiscard]] std::expected<std::int32_t, base::TextError> require_cluster_setting(
    const GameWordSource& words, std::size_t cluster_index, std::uint16_t code);

// Slot 6, 7, 8 or 33; any other slot is refused with a sentence.
[[nodiscard]] std::expected<ClusterDispatch, base::TextError> configure_projectile_dispatch(
    const GameWords& words, std::uint8_t slot);
[[nodiscard]] std::expected<ClusterDispatch, base::TextError> configure_projectile_dispatch(
    const GameWordSource& words, std::uint8_t slot);

// Slot 9 ..= 12; any other slot is refused with a sentence.
[[nodiscard]] std::expected<FirearmDispatch, base::TextError> configure_firearm_dispatch(
    const GameWords& words, std::uint8_t slot);
[[nodiscard]] std::expected<FirearmDispatch, base::TextError> configure_firearm_dispatch(
    const GameWordSource& words, std::uint8_t slot);

}  // namespace zk::weapons
