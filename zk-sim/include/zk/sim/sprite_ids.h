// The sprite numbers that the simulation and the engine queue or test by number. Sprites are movement
// resources: the slot's movement metadata table gives each its rate, loop flag and divisor, and a sprite of 0
// means that nothing plays.
#pragma once

#include <cstdint>

namespace zk::sim {

// The aiming pose: the weapon's base pose, whose phase follows the aim.
inline constexpr std::uint32_t kSpriteAimBase = 100;

// Return poses after which a tool's idle return queues nothing while the slot's second receipt
// word is set.
inline constexpr std::uint32_t kSpriteToolReturnFirst = 268;
inline constexpr std::uint32_t kSpriteToolReturnSecond = 271;

// The particle of a hard landing, and its variant for a tumbet whose health record asks for it.
inline constexpr std::uint32_t kSpriteFallParticle = 663;
inline constexpr std::uint32_t kSpriteFallParticleVariant = 664;
// The particle that the health effects of a tumbet give off.
inline constexpr std::uint32_t kSpriteHealthEffectParticle = 665;

// The poses that the movement entry starts when it enters a mode.
inline constexpr std::uint32_t kSpriteFlying = 18;
inline constexpr std::uint32_t kSpriteFastFall = 23;
inline constexpr std::uint32_t kSpriteJumpWindUp = 24;
inline constexpr std::uint32_t kSpriteJump = 27;
inline constexpr std::uint32_t kSpriteBackflip = 30;
// Past the top of a jump the flight turns with 29 and falls on with 28.
inline constexpr std::uint32_t kSpriteJumpApex = 29;
inline constexpr std::uint32_t kSpriteJumpDescent = 28;
inline constexpr std::uint32_t kSpriteJumpLanding = 31;
// The landing after a fall of at least 6 pixels per tick.
inline constexpr std::uint32_t kSpriteJumpLandingHard = 34;
inline constexpr std::uint32_t kSpriteWalking = 37;
inline constexpr std::uint32_t kSpriteFalling = 46;
inline constexpr std::uint32_t kSpriteParachuteLanding = 120;
// A landing while the held pose 330 plays continues it with 331.
inline constexpr std::uint32_t kSpriteHeldLandingFrom = 330;
inline constexpr std::uint32_t kSpriteHeldLanding = 331;
inline constexpr std::uint32_t kSpriteLanded = 429;
// Getting up from a slide, a fast slide (above 8 pixels per tick) and a voiced hard landing.
inline constexpr std::uint32_t kSpriteGetUp = 432;
inline constexpr std::uint32_t kSpriteGetUpFast = 435;
inline constexpr std::uint32_t kSpriteGetUpVoiced = 438;

// The sprite that the teleport's movement queues; the movement metadata table holds it, as it holds
// the parachute landing, once the tool is available.
inline constexpr std::uint32_t kSpriteTeleportMovement = 315;

// The rope animations of an actor on the ninja rope: the first plays only while it is idle on the
// rope, the second in every rope state.
inline constexpr std::uint32_t kSpriteRopeIdle = 363;
inline constexpr std::uint32_t kSpriteRopeMovement = 366;

}  // namespace zk::sim
