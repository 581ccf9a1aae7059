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

}  // namespace zk::sim
