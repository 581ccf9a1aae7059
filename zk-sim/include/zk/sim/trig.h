// Angles, directions and trigonometry with bit-exact results on every machine: the binary angle,
// the fixed-point unit vector, the double-precision series used for aiming and launching, the
// 128-bit integer series used by the rope physics, the arctangent series, and a few geometric
// helpers. Every floating-point step is done in binary64 in a fixed order; no libm is called.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "zk/sim/errors.h"
#include "zk/sim/fixed_point.h"

namespace zk::sim {

// 65,536 units per turn; 0 points up, 16,384 right, 32,768 down, 49,152 left.
using BinaryAngle = std::uint16_t;

// A 16.16 pair such as a direction, a velocity or a (sin, cos) result.
struct FixedPair {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const FixedPair&, const FixedPair&) = default;
};

// A unit vector in 16.16 with the integer length of the vector it was made from.
struct FixedDirection {
  std::int32_t unit_x = 0;
  std::int32_t unit_y = 0;
  std::int32_t length = 0;
  friend bool operator==(const FixedDirection&, const FixedDirection&) = default;
};

inline constexpr std::int32_t kWorldWidth = 1920;
inline constexpr std::int32_t kWorldHeight = 696;
inline constexpr std::int32_t kVelocityLimit = (16.0_fx).raw();  // pixels per tick

// (sin a, -cos a) in 16.16 by the double-precision series: 0 gives (0, -65,536).
[[nodiscard]] FixedPair angle_direction(BinaryAngle angle) noexcept;

// atan2(x, y) in angle units, measured from +y towards +x, in -32,768..32,768; none for (0, 0).
[[nodiscard]] std::optional<std::int32_t> direction_angle(std::int32_t x, std::int32_t y) noexcept;

[[nodiscard]] std::optional<FixedDirection> fixed_direction(std::int32_t x, std::int32_t y) noexcept;

// (sin, cos) in 16.16 of an angle in angle units by the 128-bit integer series.
[[nodiscard]] FixedPair fixed_sine_series(std::int32_t angle) noexcept;

// The centre (16.16) of a w x h pixel rectangle moved so that the rectangle lies inside the world.
[[nodiscard]] FixedPair clamp_to_world_rect(std::int32_t x, std::int32_t y, std::int32_t w,
                                            std::int32_t h) noexcept;

// The velocity limited to +-16 pixels per tick on the larger component, keeping its direction.
[[nodiscard]] std::expected<FixedPair, FixedDivisionError> limit_velocity(std::int32_t x,
                                                                          std::int32_t y) noexcept;

// The direction_angle of (dx, 1.0).
[[nodiscard]] std::int32_t slope_angle(std::int32_t dx) noexcept;

// angle_direction with both components multiplied by 8.
[[nodiscard]] FixedPair scaled_direction(BinaryAngle angle) noexcept;

// A launch velocity from an angle in degrees, a power, a sign and a jitter word.
[[nodiscard]] FixedPair degrees_velocity(std::int32_t degrees, std::int32_t power, std::int32_t sign,
                                         std::uint32_t jitter) noexcept;

// (sin, cos) of an aim angle mirrored for facing and scattered by `spread` with a draw.
[[nodiscard]] FixedPair jittered_direction(std::int32_t angle, std::int32_t facing, std::int32_t spread,
                                           std::uint32_t draw) noexcept;

[[nodiscard]] FixedPair rotate_vector(std::int32_t x, std::int32_t y, BinaryAngle angle) noexcept;

// Each component as -1.0, 0 or 1.0 by its sign beyond +-0.5; both scaled by 0.6 when both are set.
[[nodiscard]] FixedPair velocity_sign_vector(std::int32_t x, std::int32_t y) noexcept;

// The source of a thrown child (a weapon thrown out of a crate or an actor).
struct ThrownChildSource {
  std::int32_t mode = 0;        // 2: no child
  std::int32_t percentage = 0;  // launch speed percent, unless the mode is 1
  std::int32_t vx = 0;          // decides the throw side
  std::int32_t kind = 0;        // 0 and 1 carry a countdown
  std::int32_t fuse_index = 0;  // 0..4
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t owner = 0;
};

struct ThrownChild {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t countdown = 0;  // ticks
  std::int32_t fuse = 0;       // milliseconds
  std::uint32_t owner = 0;
  friend bool operator==(const ThrownChild&, const ThrownChild&) = default;
};

[[nodiscard]] std::optional<ThrownChild> thrown_child_record(const ThrownChildSource& source) noexcept;

// The margin that keeps a point 24 pixels inside the world on every side.
inline constexpr std::int32_t kMarginLeft = (24.0_fx).raw();
inline constexpr std::int32_t kMarginRight = (1896.0_fx).raw();
inline constexpr std::int32_t kMarginTop = (24.0_fx).raw();
inline constexpr std::int32_t kMarginBottom = (672.0_fx).raw();

// With `clamp` the point is limited to 24.0..1,896.0 across and 24.0..672.0 down, so it always
// ends inside the margin; with `keep` its sub-pixel fractions are kept, otherwise they are cleared.
[[nodiscard]] FixedPair keep_inside_margin(FixedPair point, bool clamp, bool keep) noexcept;

// A record that moves along a path: its position, its speed word and two phase words.
struct MovingRecord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t speed = 0;
  std::int32_t phase = 0;
  std::int32_t second_phase = 0;
  friend bool operator==(const MovingRecord&, const MovingRecord&) = default;
};

// The record restarted at (x, y) with its speed scaled by a / 25 (the product kept in 32 bits,
// the division truncating) and both phases cleared.
[[nodiscard]] MovingRecord restart_moving_record(const MovingRecord& record, std::int32_t x, std::int32_t y,
                                                 std::int32_t a) noexcept;

// A point packed as two 16.16 words (x in the low half, y in the high half) snapped to its whole
// pixels, moved by `offset` shifted left by 4, with the low four bits of the new y cleared.
[[nodiscard]] std::uint64_t snap_packed_point(std::uint64_t packed, std::uint64_t offset) noexcept;

struct CountdownStep {
  bool first_expired = false;
  bool second_expired = false;
  friend bool operator==(const CountdownStep&, const CountdownStep&) = default;
};

// Steps two millisecond countdowns by one 20 ms tick (20 or less becomes 0): the first while it
// runs, otherwise the second unless it is held; reports which one reached 0 on this tick.
[[nodiscard]] CountdownStep timer_countdown_step(std::int32_t& first, std::int32_t& second,
                                                 bool second_held) noexcept;

}  // namespace zk::sim
