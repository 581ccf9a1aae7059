// Searches along the aim direction on the collision plane.
#include "zk/match_testkit/aim_search.h"

#include "zk/engine/match_engine.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/trig.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::match_testkit {
namespace {

// Aims run on a scale where 65536 is straight up, 32768 level and 0 straight down; they are halved
// before they become an angle.
constexpr std::int32_t kAsStraightUp = 65536;
constexpr std::int32_t kAsLevel = 32768;
constexpr std::int32_t kAsAimStep = 512;
constexpr std::int32_t kAsLandscapeReach = 500;
constexpr std::int32_t kAsOpenReach = 700;

// The direction of an aim on the side the tumbet faces.
[[nodiscard]] sim::FixedPair as_direction(const sim::MovementRecord& m, std::int32_t aim) {
  // An aim is mirrored about straight up when the facing is negative. Level, 32768, gives 16384
  // facing one way and (131072 - 32768) / 2 = 49152 the other, while 65536 gives 32768 on both
  // sides.
  const std::int64_t turned = m.facing >= 0 ? aim : 2 * kAsStraightUp - aim;
  return sim::angle_direction(static_cast<sim::BinaryAngle>(turned / 2));
}

// Tests the cell i steps along the line. Positions are 16.16 fixed point, so x = 100 << 16 with
// d.x = 65536 and i = 3 tests column 103. The vertical part is subtracted because rows grow
// downwards.
[[nodiscard]] bool as_blocked(const sim::BitPlane& plane, const sim::MovementRecord& m,
                              const sim::FixedPair& d, std::int32_t i) {
  return sim::plane_bit_at(plane, (m.x + d.x * i) >> 16, (m.y - d.y * i) >> 16);
}

// The first aim from `from` down to `to` whose line meets the landscape no nearer than `nearest`.
std::optional<std::int32_t> first_aim_at_landscape(const engine::MatchEngine& engine, std::uint64_t slot,
                                                   std::int32_t nearest, std::int32_t from, std::int32_t to) {
  const sim::BitPlane plane = terrain_source::terrain_layout_view(engine.terrain).plane;
  const sim::MovementRecord& m = engine.actors[slot].movement;
  for (std::int32_t aim = from; aim >= to; aim -= kAsAimStep) {
    const sim::FixedPair d = as_direction(m, aim);
    for (std::int32_t i = 0; i < kAsLandscapeReach; ++i) {
      if (as_blocked(plane, m, d, i)) {
        // Only the first hit on a line counts: when it is nearer than `nearest`, it hides whatever
        // lies behind it and the next aim is tried.
        if (i >= nearest) return aim;
        break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> aim_at_landscape(const engine::MatchEngine& engine, std::uint64_t slot,
                                             std::int32_t nearest) {
  return first_aim_at_landscape(engine, slot, nearest, kAsStraightUp, kAsLevel);
}

std::optional<std::int32_t> aim_down_at_landscape(const engine::MatchEngine& engine, std::uint64_t slot,
                                                  std::int32_t nearest) {
  return first_aim_at_landscape(engine, slot, nearest, kAsLevel, 0);
}

std::optional<std::int32_t> aim_into_open_air(const engine::MatchEngine& engine, std::uint64_t slot) {
  const sim::BitPlane plane = terrain_source::terrain_layout_view(engine.terrain).plane;
  const sim::MovementRecord& m = engine.actors[slot].movement;
  for (std::int32_t aim = kAsStraightUp; aim >= kAsLevel; aim -= kAsAimStep) {
    const sim::FixedPair d = as_direction(m, aim);
    bool open = true;
    // Steps 0 to 699 must all be clear, the tumbet's own cell at step 0 included.
    for (std::int32_t i = 0; i < kAsOpenReach && open; ++i) open = !as_blocked(plane, m, d, i);
    if (open) return aim;
  }
  return std::nullopt;
}

}  // namespace zk::match_testkit
