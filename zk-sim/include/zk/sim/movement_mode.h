// The movement modes of a tumbet. Every actor is in exactly one mode at a time; the mode decides
// which steps move it, which contacts see it and which requests its switches journal. The codes are
// the 32-bit words that the journal, the snapshots and the digests carry, so the enumeration keeps
// them as its values; a code outside 101 to 131 can still be held (a switch refuses it).
#pragma once

#include <cstdint>
#include <utility>

namespace zk::sim {

enum class MovementMode : std::uint32_t {
  // Standing still with the idle pose; the only mode that draws a weapon or starts a death.
  kIdle = 101,
  kWalking = 102,
  // Aiming: the weapon's base pose plays at the phase of the aim.
  kAiming = 103,
  // The tool modes, 104 to 113 and 115, mark the actor as holding something.
  kToolHolding = 104,
  kToolFirstStage = 105,
  kToolSecondStage = 106,
  kToolLastStage = 107,
  // Clears flag bit 0x200 on entry and sets it again when left.
  kToolFlagCleared = 108,
  // Holds the body still: its flags become 0x400000 on entry and 0xE46200 again when left.
  kToolBodyHeld = 109,
  kToolInUse = 110,
  // An installed tool, detached when the actor returns to idle; entering it clears the velocity.
  kToolInstalled = 111,
  kToolRopeReentry = 112,
  // The one tool mode whose exit the engine checks; from it only the fall modes can be entered.
  kToolExit = 113,
  // A held pose whose phase follows the spin angle.
  kHeldPose = 114,
  kToolPose = 115,
  kGettingUp = 116,
  kJumpWindUp = 117,
  kJumpInAir = 118,
  kJumpLanding = 119,
  // Bound to a mobility tool; entering either sets the rope coefficient.
  kMobilityPose = 120,
  kMobilityPoseAlternate = 121,
  // Descent under a parachute, at 0.8 speed and pushed by the context's horizontal percentage.
  kParachute = 122,
  kFalling = 123,
  kLandedSliding = 124,
  kFastFall = 125,
  // Flying after an impact: the facing follows the horizontal velocity.
  kFlyingAfterImpact = 126,
  // Two codes without behaviour in the simulation.
  kReserved127 = 127,
  kReserved128 = 128,
  kDeath = 129,
  kDrowning = 130,
  kDrowningPose = 131,
};

// The code as the journal and the snapshots carry it.
[[nodiscard]] constexpr std::uint32_t mode_code(MovementMode mode) noexcept {
  return std::to_underlying(mode);
}

// The tool modes mark the actor as holding (journal kind 8 reports 1).
[[nodiscard]] constexpr bool is_tool_mode(MovementMode mode) noexcept {
  return (mode >= MovementMode::kToolHolding && mode <= MovementMode::kToolExit) ||
         mode == MovementMode::kToolPose;
}

// The modes of a tumbet that has been thrown off its feet: landed and sliding, the fast fall and the
// flight after an impact.
[[nodiscard]] constexpr bool is_thrown_mode(MovementMode mode) noexcept {
  return mode >= MovementMode::kLandedSliding && mode <= MovementMode::kFlyingAfterImpact;
}

}  // namespace zk::sim
