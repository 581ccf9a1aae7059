// The uses of the selected weapon by a tumbet that hangs from the rope (mode 120) or from a Bungee or
// Parachute (modes 121 and 122), and which of them this match has a host for.
//
// The match's rope, mobility and command services refuse a use without a host with the sentence of
// its row, and that refusal stops the tick. The runtime's admission reads the same rows to refuse
// such a Fire before it is queued, so that an accepted command never stops the match. The day a host
// is built, its row turns `hosted` and the admission lets the Fire through with no other change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/sim/movement_mode.h"

namespace zk::weapons {
struct ConfiguredWeapon;
}

namespace zk::factory {

// What holds the hanging tumbet up: the rope (mode 120) or a Bungee or Parachute (modes 121, 122).
enum class HangingHold : std::uint8_t { kRope, kMobilityTool };

// What a Fire from the hang does with the selected weapon, in the order the command dispatch tries
// them: a placed explosive goes first, then the weapon's kind decides.
enum class HangingUse : std::uint8_t {
  kNone,              // the hang has no use of its own for the weapon (the rope again, a firearm)
  kPlacedExplosive,   // a weapon that places an explosive, held on the hang
  kThrow,             // a thrown or launched weapon (kind 1, mode 2)
  kDrop,              // a dropped explosive or animal (kind 2)
  kStrike,            // a strike (kind 3) whose carrier flies in and drops its payloads
  kUncarriedStrike,   // a strike whose payloads all fall at its launch, with no carrier
  kAttachedTool,      // the Pneumatic Drill (kind 4)
  kAttachedNuclear,   // the Nuclear Bomb (kind 4), which the attached tool host sets off
  kAttachedTeleport,  // the Teleport (kind 4), through the attached Teleport producer
  kAttachedGirder,    // the Girder (kind 4), placed by the attached tool host
};

inline constexpr std::string_view kRopePlacementUnavailable =
    "The placed explosives on the rope have no placement host in this match yet.";
inline constexpr std::string_view kRopeThrowUnavailable =
    "The throw from the rope has no weapon host in this match yet.";
inline constexpr std::string_view kRopeDropUnavailable =
    "The drop from the rope has no animal or placement host in this match yet.";
inline constexpr std::string_view kRopeStrikeUnavailable =
    "The strike from the rope has no launch host in this match yet.";
inline constexpr std::string_view kRopeToolUnavailable =
    "The tools fired from the rope have no attached tool host in this match yet.";
inline constexpr std::string_view kAttachedWeaponUnavailable =
    "Weapons fired while hanging from a mobility tool have no attached weapon host in this match yet.";

struct HangingUseRow {
  HangingUse use = HangingUse::kNone;
  HangingHold hold = HangingHold::kRope;
  bool hosted = false;
  std::string_view refusal;  // the services' sentence while the use has no host
};

// Every use from the hang that reaches a host of its own. A placed explosive is held the same way on
// the rope and on a tool, so both of its rows refuse with the rope's sentence.
inline constexpr std::array<HangingUseRow, 18> kHangingUseRows{{
    {HangingUse::kPlacedExplosive, HangingHold::kRope, true, kRopePlacementUnavailable},
    {HangingUse::kThrow, HangingHold::kRope, true, kRopeThrowUnavailable},
    {HangingUse::kDrop, HangingHold::kRope, true, kRopeDropUnavailable},
    {HangingUse::kStrike, HangingHold::kRope, true, kRopeStrikeUnavailable},
    {HangingUse::kUncarriedStrike, HangingHold::kRope, true, kRopeStrikeUnavailable},
    {HangingUse::kAttachedTool, HangingHold::kRope, true, kRopeToolUnavailable},
    {HangingUse::kAttachedNuclear, HangingHold::kRope, true, kRopeToolUnavailable},
    {HangingUse::kAttachedTeleport, HangingHold::kRope, true, kRopeToolUnavailable},
    {HangingUse::kAttachedGirder, HangingHold::kRope, true, kRopeToolUnavailable},
    {HangingUse::kPlacedExplosive, HangingHold::kMobilityTool, true, kRopePlacementUnavailable},
    {HangingUse::kThrow, HangingHold::kMobilityTool, true, kAttachedWeaponUnavailable},
    {HangingUse::kDrop, HangingHold::kMobilityTool, true, kAttachedWeaponUnavailable},
    {HangingUse::kStrike, HangingHold::kMobilityTool, true, kAttachedWeaponUnavailable},
    {HangingUse::kUncarriedStrike, HangingHold::kMobilityTool, true, kAttachedWeaponUnavailable},
    {HangingUse::kAttachedTool, HangingHold::kMobilityTool, true, kAttachedWeaponUnavailable},
    {HangingUse::kAttachedNuclear, HangingHold::kMobilityTool, true, kAttachedWeaponUnavailable},
    {HangingUse::kAttachedTeleport, HangingHold::kMobilityTool, true, kAttachedWeaponUnavailable},
    {HangingUse::kAttachedGirder, HangingHold::kMobilityTool, true, kAttachedWeaponUnavailable},
}};

// The row of `use` on `hold`; none for kNone.
[[nodiscard]] constexpr const HangingUseRow* hanging_use_row(HangingUse use, HangingHold hold) noexcept {
  for (const HangingUseRow& row : kHangingUseRows) {
    if (row.use == use && row.hold == hold) return &row;
  }
  return nullptr;
}

// The sentence the services refuse `use` on `hold` with while it has no host.
[[nodiscard]] constexpr std::string_view hanging_use_refusal(HangingUse use, HangingHold hold) noexcept {
  const HangingUseRow* row = hanging_use_row(use, hold);
  return row != nullptr ? row->refusal : std::string_view{};
}

// What holds a tumbet in `mode` up; none when it does not hang.
[[nodiscard]] constexpr std::optional<HangingHold> hanging_hold(sim::MovementMode mode) noexcept {
  if (mode == sim::MovementMode::kMobilityPose) return HangingHold::kRope;
  if (mode == sim::MovementMode::kMobilityPoseAlternate || mode == sim::MovementMode::kParachute)
    return HangingHold::kMobilityTool;
  return std::nullopt;
}

// What a Fire from the hang on `hold` does with `weapon`.
[[nodiscard]] HangingUse hanging_use(const weapons::ConfiguredWeapon& weapon, HangingHold hold) noexcept;

// Whether a Fire with `weapon` by a tumbet in `mode` reaches a use from the hang whose host the match
// does not have.
[[nodiscard]] bool hanging_fire_unhosted(const weapons::ConfiguredWeapon& weapon,
                                         sim::MovementMode mode) noexcept;

}  // namespace zk::factory
