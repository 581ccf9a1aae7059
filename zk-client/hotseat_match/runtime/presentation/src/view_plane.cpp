// The view plane projection and motion interpolation. The projection keeps to 32- and 64-bit
// integer steps whose widths are part of the result (a product formed in 64 bits, its low 32 bits
// kept), so that the same world gives the same pixels everywhere; interpolation works in doubles
// on whole-pixel positions.
#include "zk/presentation/view_plane.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "zk/base/try.h"
#include "zk/sim/errors.h"

namespace zk::presentation {

namespace {

constexpr std::uint32_t kVpWholePixelMask = 0xFFFF0000u;
constexpr std::int64_t kVpOne = 0x10000;
// A tick-to-tick jump larger than 32,767 pixels is not interpolated.
constexpr std::int64_t kVpLargestJump = std::int64_t{32767} * kVpOne;

[[nodiscard]] std::int32_t vp_whole(std::int32_t value) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) & kVpWholePixelMask);
}

[[nodiscard]] sim::FixedPair vp_whole(sim::FixedPair point) noexcept {
  return {vp_whole(point.x), vp_whole(point.y)};
}

// The origin rounded to the nearest whole pixel, halves up, in wrapping 32-bit arithmetic.
[[nodiscard]] std::int32_t vp_rounded_origin(std::int32_t origin) noexcept {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(origin) + 0x8000u) & kVpWholePixelMask);
}

[[nodiscard]] std::int32_t vp_scaled(std::int32_t value, std::int32_t origin, std::int64_t scale) noexcept {
  const auto offset =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(origin));
  return static_cast<std::int32_t>((std::int64_t{offset} * scale) >> 16);
}

[[nodiscard]] base::TextError vp_division_error(sim::FixedDivisionError::Cause cause) {
  return base::TextError(sim::FixedDivisionError{cause}.message());
}

// A 16.16 word from world pixels: rounded, halves away from zero, and saturated; NaN gives 0.
[[nodiscard]] std::int32_t vp_fixed_from_pixels(double pixels) noexcept {
  const double scaled = std::round(pixels * static_cast<double>(kVpOne));
  if (std::isnan(scaled)) return 0;
  if (scaled <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(scaled);
}

[[nodiscard]] float vp_screen_delta(std::int32_t to, std::int32_t from, float zoom) noexcept {
  const auto difference = static_cast<float>(std::int64_t{to} - std::int64_t{from});
  return difference * 0x1p-16F * zoom;
}

}  // namespace

bool operator==(const MotionKey& a, const MotionKey& b) noexcept {
  if (a.tag != b.tag) return false;
  if (a.tag == MotionTag::Actor) return a.actor_slot == b.actor_slot;
  return a.index == b.index && a.identity == b.identity;
}

std::expected<sim::FixedPair, base::TextError> project_view_plane(const ViewPlane& plane,
                                                                  sim::FixedPair point) {
  const std::int64_t d = plane.distance;
  const std::int64_t span = d - std::int64_t{plane.depth};
  if (span <= 0) return std::unexpected(base::TextError(kViewPlaneIneligible));
  const std::int64_t scale = (d * kVpOne) / span;
  // The scale is checked before the distance: a plane whose distance is 0 has the scale 0, which
  // fits, and still cannot be used.
  if (scale > std::numeric_limits<std::int32_t>::max() || scale < std::numeric_limits<std::int32_t>::min()) {
    return std::unexpected(vp_division_error(sim::FixedDivisionError::Cause::QuotientOverflow));
  }
  if (d == 0) return std::unexpected(vp_division_error(sim::FixedDivisionError::Cause::DenominatorZero));
  return sim::FixedPair{vp_scaled(point.x, vp_rounded_origin(plane.origin_x), scale),
                        vp_scaled(point.y, vp_rounded_origin(plane.origin_y), scale)};
}

std::expected<sim::FixedPair, base::TextError> project_view_point(std::uint8_t plane_flag,
                                                                  const ViewPlane& plane,
                                                                  sim::FixedPair point) {
  if (plane_flag != 1) return point;
  return project_view_plane(plane, vp_whole(point));
}

std::optional<MotionInterpolation> interpolate_motion(std::span<const MotionRecord> records,
                                                      const MotionKey& key, double fraction) {
  const MotionRecord* found = nullptr;
  for (const MotionRecord& record : records) {
    if (record.key == key) {
      found = &record;
      break;
    }
  }
  if (found == nullptr) return std::nullopt;

  const std::int64_t jump_x = std::int64_t{found->current.x} - found->previous.x;
  const std::int64_t jump_y = std::int64_t{found->current.y} - found->previous.y;
  double t = fraction < 0.0 ? 0.0 : fraction;
  if (!std::isfinite(fraction) || t > 1.0 || std::abs(jump_x) > kVpLargestJump ||
      std::abs(jump_y) > kVpLargestJump) {
    t = 1.0;
  }

  const sim::FixedPair p = vp_whole(found->previous);
  const sim::FixedPair c = vp_whole(found->current);
  const auto along = [t](std::int32_t from, std::int32_t to) {
    const double start = from;
    return (start + t * (static_cast<double>(to) - start)) / static_cast<double>(kVpOne);
  };
  return MotionInterpolation{found->reference, {along(p.x, c.x), along(p.y, c.y)}};
}

std::expected<EntityView, base::TextError> anchor_entity_view(
    const EntityView& view, const std::optional<MotionInterpolation>& motion) {
  if (!motion) return view;
  sim::FixedPair from = vp_whole(motion->reference);
  sim::FixedPair to{vp_fixed_from_pixels(motion->position[0]), vp_fixed_from_pixels(motion->position[1])};
  if (view.plane_flag == 1) {
    from = ZK_TRY(project_view_plane(view.plane, from));
    to = ZK_TRY(project_view_plane(view.plane, to));
  }
  const float dx = vp_screen_delta(to.x, from.x, view.zoom);
  const float dy = vp_screen_delta(to.y, from.y, view.zoom);
  EntityView shifted = view;
  shifted.screen_origin[0] += dx;
  shifted.screen_origin[1] += dy;
  shifted.anchor_shift[0] += dx;
  shifted.anchor_shift[1] += dy;
  return shifted;
}

}  // namespace zk::presentation
