// The parts of a body's motion that do not depend on what the body is swept through: one pass of
// the pixel-by-pixel swept move, the gravity-and-wind step and the rest check. Each asks a probe
// whether the body placed at a position meets something; the tumbets' body motion and the
// projectile bodies of the match engine bring their own probes.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>

namespace zk::sim {

enum class BodyProbeAnswer : std::uint8_t { Free, Contact, Failed };

// Whether the body placed at (x, y) in 16.16 is free or meets something. A probe that fails keeps
// its own error (and a contact its own details) for its owner to read.
class BodyProbe {
 public:
  [[nodiscard]] virtual BodyProbeAnswer probe_at(std::int32_t x, std::int32_t y) = 0;

 protected:
  ~BodyProbe() = default;
};

// Where a pass stopped at a contact: the side (1 up, 2 right, 3 down, 4 left) and the 16.16 share
// of the pass travelled before it.
struct BodySweepStop {
  std::uint32_t edge = 0;
  std::uint32_t used = 0;
  friend bool operator==(const BodySweepStop&, const BodySweepStop&) = default;
};

enum class BodySweepFailure : std::uint8_t { NoMagnitude, PositionOverflow, ContactQuery };

// One pass of the swept move by (vx, vy) scaled by `remaining` (16.16): the position moves to the
// target, or stops at the far edge of the last free pixel at the first contact. The walk runs along
// the axis with the larger displacement (x when they are equal), probing every pixel boundary it
// crosses and the minor axis where that changes pixel. A move inside one pixel probes nothing.
[[nodiscard]] std::expected<std::optional<BodySweepStop>, BodySweepFailure> sweep_body_pass(
    BodyProbe& probe, std::int32_t& x, std::int32_t& y, std::int32_t vx, std::int32_t vy,
    std::uint32_t remaining);

struct BodyForces {
  std::int32_t force_y = 0;
  std::int32_t force_x = 0;
  std::int32_t gravity_factor = 0;
  std::int32_t percent_scale = 0;
  std::int32_t speed_scale = 0;
};

struct BodyVelocity {
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t forced = 0;  // the third rest word
  friend bool operator==(const BodyVelocity&, const BodyVelocity&) = default;
};

// The force step: no gravity, no change at all; a still body supported toward gravity stays still;
// otherwise gravity, the wind unless the column toward it is blocked, and the damping. None when
// the probe failed.
[[nodiscard]] std::optional<BodyVelocity> apply_body_forces(BodyProbe& probe, std::int32_t x, std::int32_t y,
                                                            BodyVelocity velocity, const BodyForces& forces);

struct BodyRest {
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::array<std::int32_t, 3> rest_words{};
  std::int32_t wake = 0;
  friend bool operator==(const BodyRest&, const BodyRest&) = default;
};

// The rest step after the motion: a body without velocity that rests on ground goes to sleep.
// None when the probe failed.
[[nodiscard]] std::optional<BodyRest> settle_body_rest(BodyProbe& probe, std::int32_t x, std::int32_t y,
                                                       BodyRest rest);

}  // namespace zk::sim
