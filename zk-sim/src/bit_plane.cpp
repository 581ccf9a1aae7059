// Collision primitives over one-bit planes. The byte-wise paths index plane bytes directly; a read
// beyond a plane's valid bytes means a caller broke the plane invariant and goes to the crash path.
#include "zk/sim/bit_plane.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/try.h"

namespace zk::sim {

namespace {

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t saturate(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(std::clamp(v, kI32Min, kI32Max));
}

std::int32_t wrap_add(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrap_sub(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

bool mask_pixel_set(const BodyMask& mask, std::int32_t c, std::int32_t r) noexcept {
  const BitPlane& m = mask.footprint.plane;
  if (c < m.clip_x0 || c >= m.clip_x1 || r < m.clip_y0 || r >= m.clip_y1) return false;
  const std::uint64_t offset = static_cast<std::uint64_t>(r) * m.stride + static_cast<std::uint64_t>(c) / 8;
  if (offset >= m.valid_len || offset >= m.data_len) return false;
  return ((m.data[offset] >> (c % 8)) & 1u) != 0;
}

std::uint32_t load_word(const BitPlane& p, std::uint64_t offset) noexcept {
  ZK_CHECK(offset + 4 <= p.data_len, "holder comparison words lie inside their plane");
  return static_cast<std::uint32_t>(p.data[offset]) | (static_cast<std::uint32_t>(p.data[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(p.data[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(p.data[offset + 3]) << 24);
}

}  // namespace

bool plane_bit_at(const BitPlane& plane, std::int32_t x, std::int32_t y) noexcept {
  if (x < 0 || y < 0) return false;
  if (x < plane.clip_x0 || x >= plane.clip_x1 || y < plane.clip_y0 || y >= plane.clip_y1) return false;
  std::uint64_t offset = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(y), plane.stride, &offset)) return false;
  if (__builtin_add_overflow(offset, static_cast<std::uint64_t>(x) / 8, &offset)) return false;
  if (offset >= plane.valid_len || offset >= plane.data_len) return false;
  return ((plane.data[offset] >> (x % 8)) & 1u) != 0;
}

bool mask_overlaps_plane(const BitPlane& plane, const BodyMask& mask, std::int32_t x,
                         std::int32_t y) noexcept {
  if (mask.width <= 0 || mask.height <= 0) return false;
  const std::int32_t ox = wrap_sub(x, mask.hotspot_x);
  const std::int32_t oy = wrap_sub(y, mask.hotspot_y);
  const BitPlane& m = mask.footprint.plane;

  if (static_cast<std::int64_t>(ox) + mask.width > kI32Max ||
      static_cast<std::int64_t>(oy) + mask.height > kI32Max) {
    // The far edge does not fit a word: compare pixel by pixel with wrapping coordinates.
    for (std::int32_t r = 0; r < mask.height; ++r) {
      for (std::int32_t c = 0; c < mask.width; ++c) {
        if (mask_pixel_set(mask, c, r) && plane_bit_at(plane, wrap_add(ox, c), wrap_add(oy, r))) return true;
      }
    }
    return false;
  }

  // The overlap window in mask coordinates. Negative plane or mask coordinates hold no pixels
  // (plane_bit_at reads them as clear), so the window starts at zero on both sides.
  const std::int32_t c0 = std::max({m.clip_x0, saturate(static_cast<std::int64_t>(plane.clip_x0) - ox),
                                    saturate(-static_cast<std::int64_t>(ox)), 0});
  const std::int32_t c1 =
      std::min({mask.width, saturate(static_cast<std::int64_t>(plane.clip_x1) - ox), m.clip_x1});
  const std::int32_t r0 = std::max({m.clip_y0, saturate(static_cast<std::int64_t>(plane.clip_y0) - oy),
                                    saturate(-static_cast<std::int64_t>(oy)), 0});
  const std::int32_t r1 =
      std::min({mask.height, saturate(static_cast<std::int64_t>(plane.clip_y1) - oy), m.clip_y1});
  if (c0 >= c1 || r0 >= r1) return false;

  const std::uint64_t mask_limit = std::min(m.valid_len, m.data_len);
  const std::uint64_t plane_limit = std::min(plane.valid_len, plane.data_len);
  const auto last_plane_col = static_cast<std::uint64_t>(static_cast<std::int64_t>(ox) + c1 - 1);
  for (std::int32_t r = r0; r < r1; ++r) {
    const std::uint64_t mask_row = static_cast<std::uint64_t>(r) * m.stride;
    const std::uint64_t plane_row =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(oy) + r) * plane.stride;
    // Every byte this row reads lies between its first and last column.
    ZK_CHECK(mask_row + static_cast<std::uint64_t>(c1 - 1) / 8 < mask_limit,
             "collision plane byte lies inside its valid bytes");
    ZK_CHECK(plane_row + last_plane_col / 8 < plane_limit,
             "collision plane byte lies inside its valid bytes");
    const std::uint8_t* mrow = m.data + mask_row;
    const std::uint8_t* prow = plane.data + plane_row;
    for (std::int32_t c = c0; c < c1;) {
      const auto n = static_cast<unsigned>(std::min(8, c1 - c));
      const std::uint32_t keep = (1u << n) - 1u;
      const auto mc = static_cast<std::uint32_t>(c);
      std::uint32_t mv = mrow[mc >> 3];
      if ((mc & 7u) + n > 8) mv |= static_cast<std::uint32_t>(mrow[(mc >> 3) + 1]) << 8;
      const std::uint32_t mbits = (mv >> (mc & 7u)) & keep;
      if (mbits != 0) {
        const auto pc = static_cast<std::uint64_t>(static_cast<std::int64_t>(ox) + c);
        std::uint32_t pv = prow[pc >> 3];
        if ((pc & 7u) + n > 8) pv |= static_cast<std::uint32_t>(prow[(pc >> 3) + 1]) << 8;
        if (((pv >> (pc & 7u)) & mbits) != 0) return true;
      }
      c += static_cast<std::int32_t>(n);
    }
  }
  return false;
}

std::string HolderOverlapError::message() const {
  const char* side = plane == Plane::Target ? "Target" : "ShiftedSource";
  switch (cause) {
    case Cause::UnalignedColumn:
      return fmt::format("Holder offset {} is not aligned to 32 bits", x);
    case Cause::PartialClip:
      return fmt::format("{} holder overlap requires a full image clip", side);
    case Cause::UnalignedStride:
      return fmt::format("{} row stride {} does not contain complete dwords", side, stride);
    case Cause::WorkLimit:
      return fmt::format("Holder overlap needs {} word comparisons; maximum is {}", words, limit);
  }
  return {};
}

std::string HolderOverlapError::debug_string() const {
  const char* side = plane == Plane::Target ? "Target" : "ShiftedSource";
  switch (cause) {
    case Cause::UnalignedColumn:
      return fmt::format("UnalignedColumn {{ x: {} }}", x);
    case Cause::PartialClip:
      return fmt::format("PartialClip {{ plane: {}, clip_x0: {}, clip_y0: {}, clip_x1: {}, clip_y1: {} }}",
                         side, clip_x0, clip_y0, clip_x1, clip_y1);
    case Cause::UnalignedStride:
      return fmt::format("UnalignedStride {{ plane: {}, stride: {} }}", side, stride);
    case Cause::WorkLimit:
      return fmt::format("WorkLimit {{ words: {}, limit: {} }}", words, limit);
  }
  return {};
}

namespace {
std::optional<HolderOverlapError> check_holder_side(const FootprintView& f, HolderOverlapError::Plane side) {
  const BitPlane& p = f.plane;
  if (p.clip_x0 != 0 || p.clip_y0 != 0 || p.clip_x1 != f.width || p.clip_y1 != f.height) {
    HolderOverlapError e;
    e.cause = HolderOverlapError::Cause::PartialClip;
    e.plane = side;
    e.clip_x0 = p.clip_x0;
    e.clip_y0 = p.clip_y0;
    e.clip_x1 = p.clip_x1;
    e.clip_y1 = p.clip_y1;
    return e;
  }
  if (p.stride % 4 != 0) {
    HolderOverlapError e;
    e.cause = HolderOverlapError::Cause::UnalignedStride;
    e.plane = side;
    e.stride = p.stride;
    return e;
  }
  return std::nullopt;
}
}  // namespace

std::expected<bool, HolderOverlapError> holder_overlap(const FootprintView& holder, const FootprintView& mask,
                                                       std::int32_t x, std::int32_t y) {
  if (x % 32 != 0) {
    HolderOverlapError e;
    e.cause = HolderOverlapError::Cause::UnalignedColumn;
    e.x = x;
    return std::unexpected(e);
  }
  if (auto e = check_holder_side(holder, HolderOverlapError::Plane::Target)) return std::unexpected(*e);
  if (auto e = check_holder_side(mask, HolderOverlapError::Plane::ShiftedSource)) return std::unexpected(*e);

  const std::int64_t aw = holder.width, ah = holder.height, bw = mask.width, bh = mask.height;
  const std::int64_t x64 = x, y64 = y;
  if (y64 + bh <= 0 || y64 >= ah || x64 >= aw || x64 + bw <= 0) return false;
  const std::int64_t xs = std::max<std::int64_t>(x64, 0), ys = std::max<std::int64_t>(y64, 0);
  const std::int64_t xe = std::min(aw, x64 + bw), ye = std::min(ah, y64 + bh);
  const std::int64_t words = (xe - xs + 31) >> 5;
  if (words * (ye - ys) > kHolderWorkLimit) {
    HolderOverlapError e;
    e.cause = HolderOverlapError::Cause::WorkLimit;
    e.words = words * (ye - ys);
    e.limit = kHolderWorkLimit;
    return std::unexpected(e);
  }
  if (xe <= xs || ye <= ys) return false;

  for (std::int64_t yy = ye - 1; yy >= ys; --yy) {
    const std::uint64_t a_row =
        static_cast<std::uint64_t>(yy) * holder.plane.stride + static_cast<std::uint64_t>(xs / 8);
    const std::uint64_t b_row =
        static_cast<std::uint64_t>(yy - y64) * mask.plane.stride + static_cast<std::uint64_t>((xs - x64) / 8);
    for (std::int64_t k = 0; k < words; ++k) {
      const std::uint64_t step = static_cast<std::uint64_t>(4 * k);
      if ((load_word(holder.plane, a_row + step) & load_word(mask.plane, b_row + step)) != 0) return true;
    }
  }
  return false;
}

namespace {

// The footprint checks shared by the two probes: the mover's mask, or its error code.
std::expected<BodyMask, std::uint8_t> mover_mask(const MoverCollisionView& view) {
  if (!view.footprint) return std::unexpected(view.footprint.error());
  const FootprintView& f = *view.footprint;
  if (f.width != 0 && f.height != 0 && static_cast<std::uint64_t>(f.width) * f.height > kMaxFootprintPixels) {
    return std::unexpected(std::uint8_t{1});
  }
  return BodyMask::of(f);
}

bool touches_body(const BodyMask& mask, const MoverBody& body, std::int32_t dx, std::int32_t dy) {
  const std::int32_t mw = mask.footprint.width, mh = mask.footprint.height;
  const std::int32_t bw = body.footprint.width, bh = body.footprint.height;
  if (dx < 1 - mw || dx >= bw || dy < 1 - mh || dy >= bh) return false;
  return mask_overlaps_plane(body.footprint.plane, mask, dx, dy);
}

bool blocked_with(const MoverCollisionView& view, const BodyMask& mask, std::int32_t px, std::int32_t py) {
  if (mask_overlaps_plane(view.terrain, mask, wrap_add(px >> 16, view.offset_x),
                          wrap_add(py >> 16, view.offset_y))) {
    return true;
  }
  return first_new_body_contact(view, mask, px, py).has_value();
}

}  // namespace

std::expected<bool, std::uint8_t> mover_blocked_at(const MoverCollisionView& view, std::int32_t x,
                                                   std::int32_t y) {
  const auto mask = ZK_TRY(mover_mask(view));
  return blocked_with(view, mask, x, y);
}

std::optional<std::size_t> first_new_body_contact(const MoverCollisionView& view, const BodyMask& mask,
                                                  std::int32_t x, std::int32_t y,
                                                  std::optional<std::uint8_t> category, BodyFilter filter) {
  for (std::size_t i = 0; i < view.bodies.size(); ++i) {
    const MoverBody& body = view.bodies[i];
    if (!filter(i) || !body.active) continue;
    if (category && *category != body.category) continue;
    if (body.category > 31 || ((view.category_mask >> body.category) & 1u) == 0) continue;
    const std::int64_t bx = static_cast<std::int64_t>(body.x >> 16) + body.offset_x;
    const std::int64_t by = static_cast<std::int64_t>(body.y >> 16) + body.offset_y;
    const auto rel = [&](std::int32_t px, std::int32_t py, std::int32_t& dx, std::int32_t& dy) {
      dx = saturate(static_cast<std::int64_t>(px >> 16) + view.offset_x - bx);
      dy = saturate(static_cast<std::int64_t>(py >> 16) + view.offset_y - by);
    };
    std::int32_t dx = 0, dy = 0;
    rel(view.x, view.y, dx, dy);
    if (touches_body(mask, body, dx, dy)) continue;  // already touching: not a new contact
    rel(x, y, dx, dy);
    if (touches_body(mask, body, dx, dy)) return i;
  }
  return std::nullopt;
}

std::expected<WalkStep, WalkStepError> settle_walk_step(const MoverCollisionView& view, std::int32_t x,
                                                        std::int32_t y, std::int32_t dx, std::int32_t steps) {
  auto mask = mover_mask(view);
  if (!mask)
    return std::unexpected(WalkStepError{WalkStepError::Cause::FootprintUnavailable, mask.error(), 0, 0});
  if (steps > kWalkStepLimit) {
    return std::unexpected(WalkStepError{WalkStepError::Cause::TooManySteps, 0, steps, kWalkStepLimit});
  }
  const std::int32_t nx = wrap_add(x, dx);
  const auto at_height = [&](std::int32_t k) {
    return wrap_add(y, static_cast<std::int32_t>(static_cast<std::uint32_t>(k) << 16));
  };
  if (blocked_with(view, *mask, nx, y)) {
    for (std::int32_t k = 1; k <= steps; ++k) {
      const std::int32_t py = at_height(-k);
      if (!blocked_with(view, *mask, nx, py)) return WalkStep{1, nx, py};
    }
    return WalkStep{0, x, y};
  }
  for (std::int32_t k = 1; k <= steps; ++k) {
    if (blocked_with(view, *mask, nx, at_height(k))) return WalkStep{1, nx, at_height(k - 1)};
  }
  return WalkStep{-1, nx, y};
}

}  // namespace zk::sim
