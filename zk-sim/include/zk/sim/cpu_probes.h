// The computer player's cheap pixel probes on its own copy of the terrain: whether the small square
// ring around a point touches ground, how a tumbet-sized point follows the ground one column
// sideways, and how close a deadly drop lies in a walking direction. They read a borrowed plane,
// allocate nothing and keep no state.
#pragma once

#include <cstdint>

#include "zk/base/fixed.h"
#include "zk/terrain/bit_plane.h"

namespace zk::sim {

// The terrain as the probes see it: the plane and `height`, the bottom row of the world for these
// probes (rows at or below it are off the world).
struct AiTerrainPlane {
  terrain::BitPlane plane{};
  std::uint16_t height = 0;
};

// One sideways step of the ground probe. `status` 1: footing at (x, y); 0: a wall (x, y the start);
// -(1 + k): no footing within the allowed rows, k free rows below the start before ground or the
// bottom (x the new column, y the starting row).
struct GroundStep {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t status = 0;
  friend bool operator==(const GroundStep&, const GroundStep&) = default;
};

// The danger values of drop_danger.
inline constexpr base::Fixed kDropDangerNoGround = base::Fixed::from_raw(78643);  // 1.2
inline constexpr base::Fixed kDropDangerSafe = base::Fixed::from_raw(13107);      // 0.2
inline constexpr std::int32_t kDropDangerStep = 256;                              // 1/256 per step
inline constexpr std::int32_t kDropWalkSteps = 256;
inline constexpr std::int32_t kDropProbeRows = 5;

// True when any of the 16 pixels at Chebyshev distance 2 around (x, y) is set. Pixels outside the
// clip rectangle, at negative coordinates or beyond the valid bytes read as clear. A point at least
// two pixels inside the clip reads the plane's rows directly; a read beyond the plane's data there
// ends the program.
[[nodiscard]] bool ring_touches_terrain(const AiTerrainPlane& plane, std::int32_t x, std::int32_t y);

// Steps one column of `dx` sideways from (x, y): climbs up to `steps` rows out of ground, or descends
// up to `steps` rows onto it, or measures the drop below the start when no footing is in reach.
// Coordinates that would leave the 32-bit range saturate.
[[nodiscard]] GroundStep ai_ground_probe(const AiTerrainPlane& plane, std::int32_t x, std::int32_t y,
                                         std::int32_t dx, std::int32_t steps);

// How close a fatal drop lies from (x, y) walking in `direction` (+1 or -1): 1.2 with no ground
// under the point or at the brink of a drop off the world, 1/256 less for each pixel walked first,
// 0.2 after 256 safe steps, 0 behind a wall.
[[nodiscard]] base::Fixed drop_danger(const AiTerrainPlane& plane, std::int32_t x, std::int32_t y,
                                      std::int32_t direction);

}  // namespace zk::sim
