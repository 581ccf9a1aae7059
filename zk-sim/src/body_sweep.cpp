/*
 * Sweeps a body through a pixel world in 16.16 coordinates and adjusts its velocity and rest
 * state, putting its contact questions to the caller's probe. sweep_body_pass walks a displacement
 * pixel by pixel and writes the position reached through its x and y references; its result tells
 * arrival, a stop at an edge and failure apart. apply_body_forces and settle_body_rest move
 * nothing: they probe neighbouring positions and return an updated copy of the state passed in. No
 * state is kept here between calls, and a failed probe ends the call with an error or nullopt.
 */
#include "zk/sim/body_sweep.h"

#include <cstdlib>
#include <limits>
#include <utility>

#include "zk/sim/fixed_point.h"

namespace zk::sim {

namespace {

constexpr std::int32_t kBsOne = kFixedOne.raw();

// A 16.16 product formed in 64 bits and floored back to 16.16.
std::int32_t bs_mul(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> 16);
}

std::int32_t bs_add(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::uint32_t bs_magnitude(std::int32_t v) noexcept {
  // Negating in unsigned arithmetic keeps the most negative value defined: -2^31 gives 0x80000000.
  return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

// Two 16.16 coordinates in the same whole pixel. Comparing the whole-pixel parts keeps a move across
// coordinate 0 (from pixel -1 into pixel 0) a pixel change, which a signed test of the XOR would miss.
bool bs_same_pixel(std::int32_t a, std::int32_t b) noexcept {
  return (a >> 16) == (b >> 16);
}

std::int32_t bs_pixel_floor(std::int32_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & 0xFFFF0000u);
}

}  // namespace

std::expected<std::optional<BodySweepStop>, BodySweepFailure> sweep_body_pass(
    BodyProbe& probe, std::int32_t& x, std::int32_t& y, std::int32_t vx, std::int32_t vy,
    std::uint32_t remaining) {
  // remaining is a 16.16 share of the velocity: 0x8000 with vy at 0x30000 gives a dy of 0x18000,
  // one and a half pixels.
  const std::int64_t dy64 = (static_cast<std::int64_t>(vy) * remaining) >> 16;
  const std::int64_t dx64 = (static_cast<std::int64_t>(vx) * remaining) >> 16;
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  if (dy64 == kMin || dx64 == kMin) return std::unexpected(BodySweepFailure::NoMagnitude);
  const std::int32_t dy = static_cast<std::int32_t>(dy64);
  const std::int32_t dx = static_cast<std::int32_t>(dx64);
  const std::int64_t tx64 = static_cast<std::int64_t>(x) + dx;
  const std::int64_t ty64 = static_cast<std::int64_t>(y) + dy;
  if (tx64 != static_cast<std::int32_t>(tx64) || ty64 != static_cast<std::int32_t>(ty64))
    return std::unexpected(BodySweepFailure::PositionOverflow);
  const std::int32_t tx = static_cast<std::int32_t>(tx64);
  const std::int32_t ty = static_cast<std::int32_t>(ty64);

  // x and y are written only here and at the two stops below, so a failure leaves the caller's
  // position as it was.
  const auto arrive = [&]() -> std::optional<BodySweepStop> {
    x = tx;
    y = ty;
    return std::nullopt;
  };
  if (bs_same_pixel(tx, x) && bs_same_pixel(ty, y)) return arrive();

  // The axis with the larger displacement is walked and the other is derived from it, so a steep
  // move is still probed at each row it crosses. A tie walks x.
  const bool major_y = bs_magnitude(dx) < bs_magnitude(dy);
  const std::int32_t start = major_y ? y : x;
  const std::int32_t target = major_y ? ty : tx;
  const std::int32_t m0 = major_y ? x : y;
  const std::int32_t dm = major_y ? dx : dy;
  const std::int32_t minor_target = major_y ? tx : ty;
  if (target == start) return arrive();
  const bool forward = target > start;
  const std::int64_t span = std::llabs(static_cast<std::int64_t>(target) - start);
  const auto at = [&](std::int32_t c, std::int32_t n) { return major_y ? std::pair{n, c} : std::pair{c, n}; };
  // Edges are numbered by the direction of travel: 1 for falling y, 2 for rising x, 3 for rising
  // y, 4 for falling x.
  const std::uint32_t major_edge = major_y ? (forward ? 3u : 1u) : (forward ? 2u : 4u);
  const bool minor_forward = minor_target >= m0;
  const std::uint32_t minor_edge = major_y ? (minor_forward ? 2u : 4u) : (minor_forward ? 3u : 1u);

  const auto blocked = [&](std::int32_t px, std::int32_t py) -> std::expected<bool, BodySweepFailure> {
    switch (probe.probe_at(px, py)) {
      case BodyProbeAnswer::Free:
        return false;
      case BodyProbeAnswer::Contact:
        return true;
      case BodyProbeAnswer::Failed:
        break;
    }
    return std::unexpected(BodySweepFailure::ContactQuery);
  };

  std::int32_t c = start;
  std::int32_t n = m0;
  std::uint32_t accepted = 0;
  while (c != target) {
    std::int32_t next = 0;
    // At least one whole pixel must remain before c is stepped by one, so the addition cannot
    // overflow. Going backward, the floor may land below target but inside its pixel: from 0x28000
    // towards 0x14000 it gives 0x10000, and the next turn goes to target itself. Distances are
    // therefore taken as absolute values.
    if (std::llabs(static_cast<std::int64_t>(target) - c) < kBsOne) {
      next = target;
    } else {
      next = bs_pixel_floor(forward ? c + kBsOne : c - kBsOne);
    }
    const auto [px, py] = at(next, n);
    const auto major_hit = blocked(px, py);
    if (!major_hit) return std::unexpected(major_hit.error());
    if (*major_hit) {
      // The body stays in the pixel it already holds, at the end facing the obstacle: from 0x28000
      // that is 0x2FFFF going forward and 0x20000 going backward.
      const std::int32_t stop = bs_pixel_floor(c) + (forward ? 0xFFFF : 0);
      const auto [sx, sy] = at(stop, n);
      x = sx;
      y = sy;
      return BodySweepStop{major_edge, accepted};
    }
    const std::int64_t left = std::llabs(static_cast<std::int64_t>(target) - next);
    // The minor coordinate is computed afresh from m0 each turn, so rounding does not build up.
    // With a span of 0x40000 and dm of 0x20000, the first pixel gives t = 0x4000 and an offset of
    // 0x8000. At target t is 65536, which yields exactly minor_target.
    const std::uint32_t t = static_cast<std::uint32_t>(((span - left) * 65536) / span);
    const std::int32_t n_next =
        bs_add(m0, static_cast<std::int32_t>((static_cast<std::int64_t>(t) * dm) >> 16));
    if (!bs_same_pixel(n_next, n)) {
      const auto [qx, qy] = at(next, n_next);
      const auto minor_hit = blocked(qx, qy);
      if (!minor_hit) return std::unexpected(minor_hit.error());
      if (*minor_hit) {
        const std::int32_t stop = bs_pixel_floor(n) + (minor_forward ? 0xFFFF : 0);
        const auto [sx, sy] = at(next, stop);
        x = sx;
        y = sy;
        return BodySweepStop{minor_edge, t};
      }
    }
    c = next;
    n = n_next;
    accepted = t;
  }
  return arrive();
}

std::optional<BodyVelocity> apply_body_forces(BodyProbe& probe, std::int32_t x, std::int32_t y,
                                              BodyVelocity velocity, const BodyForces& forces) {
  const std::int32_t f = bs_mul(forces.force_y, forces.gravity_factor);
  // Without a vertical force the horizontal one is ignored too, and nothing is probed. Because
  // bs_mul floors, a tiny negative product becomes -1 and does not count as zero.
  if (f == 0) return velocity;
  if (velocity.vx == 0 && velocity.vy == 0) {
    const BodyProbeAnswer support = probe.probe_at(x, bs_add(y, f > 0 ? kBsOne : -kBsOne));
    if (support == BodyProbeAnswer::Failed) return std::nullopt;
    if (support == BodyProbeAnswer::Contact) return velocity;
  }
  const std::int32_t h = bs_mul(forces.force_x, forces.percent_scale);
  // When h is 0 the left side is probed; the answer cannot change vx then, but a failed probe
  // still gives nullopt.
  const BodyProbeAnswer side = probe.probe_at(bs_add(x, h > 0 ? kBsOne : -kBsOne), y);
  if (side == BodyProbeAnswer::Failed) return std::nullopt;
  const bool side_free = side == BodyProbeAnswer::Free;
  const std::int32_t scale = forces.speed_scale;
  velocity.vx = side_free ? bs_mul(scale, bs_add(velocity.vx, h)) : bs_mul(scale, velocity.vx);
  velocity.vy = bs_mul(scale, bs_add(velocity.vy, f));
  velocity.forced = 1;
  return velocity;
}

std::optional<BodyRest> settle_body_rest(BodyProbe& probe, std::int32_t x, std::int32_t y, BodyRest rest) {
  if (rest.vx != 0 || rest.vy != 0) return rest;
  const BodyProbeAnswer below = probe.probe_at(x, bs_add(y, kBsOne));
  if (below == BodyProbeAnswer::Failed) return std::nullopt;
  // With rest words 0, 0, 5, contact clears the third word and sets wake, while free space below
  // leaves everything unchanged. wake is never cleared here.
  if (below == BodyProbeAnswer::Contact) {
    rest.rest_words[2] = 0;
    if (rest.rest_words[0] == 0 && rest.rest_words[1] == 0) rest.wake = 1;
  } else if (rest.rest_words[0] == 0 && rest.rest_words[1] == 0 && rest.rest_words[2] == 0) {
    rest.wake = 1;
  }
  return rest;
}

}  // namespace zk::sim
