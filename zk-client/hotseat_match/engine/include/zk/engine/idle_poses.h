// The sprites of a tumbet at rest. An idle tumbet (movement mode 101) shows one of three base idle
// sprites, picked by its team's surrender and its health; a tumbet that has just aimed, used a tool
// or struck a pose winds that pose down through its put-away sprite before it returns to the base.
// This file holds the pose table, the base idle resource, the put-away pose that follows a pose,
// the per-tick return to idle, the check whether an idle tumbet should put its weapon away, and the
// set of sprites whose frame follows the aim.
//
// Sprites are numbers into the match sprite table; an aim sprite's frame value is a 16.16 fraction
// whose centre 0.5 is the level aim. The frame lock of a sprite is its provider rate: a sprite that
// plays at rate 0 has its frame driven by the engine (the aim while aiming, the centre at rest).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/sprite_ids.h"

namespace zk::sim {
class MatchSpriteTable;
}  // namespace zk::sim

namespace zk::engine {

struct EngineInventory;
struct IdlePose;

inline constexpr std::string_view kIdleTeamIdentityLabel = "idle team identity";
inline constexpr std::string_view kIdleBaseResourceLabel = "idle base resource";

// The base idle sprites are sim::kSpriteIdle (40) and sim::kSpriteIdleWeak (43, below
// sim::kWeakHealth), and the pose of a surrendered team, a two-sprite resource that plays 268 and
// then 271.
inline constexpr std::uint32_t kSpriteSurrenderFirst = sim::kSpriteToolReturnFirst;
inline constexpr std::uint32_t kSpriteSurrender = sim::kSpriteToolReturnSecond;

// An aim sprite's frame value at rest, the distance from it within which it snaps there, and the
// approach toward it: value × 0.7 + 0.15.
inline constexpr std::int32_t kAimFrameCentre = 32768;
inline constexpr std::int32_t kAimFrameSnap = 1819;
inline constexpr std::int32_t kAimFrameFactor = 45875;  // 0.7
inline constexpr std::int32_t kAimFrameOffset = 9830;   // 0.15
// A put-away sprite has finished at this frame value.
inline constexpr std::int32_t kPutAwayFinished = 65536;

// One row of the pose table: a pose, the sprite that puts it away, and whether the pose is an aim
// sprite.
struct PoseRow {
  std::uint32_t sprite = 0;
  std::uint32_t put_away = 0;
  bool aim = false;
  friend bool operator==(const PoseRow&, const PoseRow&) = default;
};

// The row of a pose sprite, if it has one.
[[nodiscard]] std::optional<PoseRow> pose_row(std::uint32_t sprite) noexcept;

// Whether the sprite's frame follows the aim.
[[nodiscard]] bool is_aim_sprite(std::uint32_t sprite) noexcept;

// Whether the sprite is one of the put-away sprites (the second column of the pose table).
[[nodiscard]] bool is_put_away_sprite(std::uint32_t sprite) noexcept;

// The team's surrender flags, entry t - 1 for team t.
using SurrenderFlags = std::array<std::uint8_t, 6>;

// The base idle sprite of the slot's tumbet: 271 for a surrendered team, else 43 when health-bound
// with less than 30 health, else 40.
[[nodiscard]] std::uint32_t idle_base_sprite(const sim::MatchActorSlot& slot, bool surrendered) noexcept;

// The sprite records of a base sprite: 268 and 271 for 271, else its one record.
[[nodiscard]] std::expected<std::vector<sim::ProviderEntry>, MovementSessionError> idle_base_resource(
    sim::MatchSpriteTable& sprites, std::uint32_t sprite);

// The records of the pose that follows the slot's current sprite: none for a sprite without a
// put-away row, else the put-away sprite's record, or the team's base idle resource when the table
// lacks the put-away sprite.
[[nodiscard]] std::expected<std::vector<sim::ProviderEntry>, MovementSessionError> actor_idle_pose(
    const sim::MatchActorSlot& slot, const SurrenderFlags& surrendered, sim::MatchSpriteTable& sprites);

// actor_idle_pose in the form the mode switch takes it (its failure as display text; the items
// are queued behind what plays, without a queue reset).
[[nodiscard]] std::expected<IdlePose, base::TextError> idle_pose_for_mode_switch(
    const sim::MatchActorSlot& slot, const SurrenderFlags& surrendered, sim::MatchSpriteTable& sprites);

// The per-tick return of an idle tumbet to its base sprite, on the slot (written only on success).
// Does nothing outside movement mode 101.
[[nodiscard]] std::expected<void, MovementSessionError> return_to_idle(std::uint64_t slot_number,
                                                                       sim::MatchActorSlot& slot,
                                                                       const EngineInventory& inventory,
                                                                       sim::MatchSpriteTable& sprites);

// What the idle-weapon check reads of a configured weapon's profile.
struct IdleWeaponProfile {
  std::uint32_t kind = 0;
  std::uint32_t type = 0;
  friend bool operator==(const IdleWeaponProfile&, const IdleWeaponProfile&) = default;
};

// What the idle-weapon check reads of the slot's control state.
struct IdleWeaponSlot {
  bool selection_present = false;
  std::uint64_t selected_weapon = 0;  // index into the configured weapons
  std::uint32_t idle_counter = 0;     // ticks counted as idle
  std::array<std::uint32_t, 2> idle_words{};
  friend bool operator==(const IdleWeaponSlot&, const IdleWeaponSlot&) = default;
};

inline constexpr std::uint32_t kIdleWeaponTicks = 24;  // the counter must be above this

struct IdleWeaponCheck {
  bool put_away = false;
  std::uint64_t weapon = 0;  // the selected weapon when it lies within the configuration
  friend bool operator==(const IdleWeaponCheck&, const IdleWeaponCheck&) = default;
};

[[nodiscard]] IdleWeaponCheck idle_weapon_check(const IdleWeaponSlot& slot,
                                                std::span<const IdleWeaponProfile> weapons,
                                                sim::MovementMode mode, bool idle_this_tick) noexcept;

}  // namespace zk::engine
