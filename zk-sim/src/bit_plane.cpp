// Collision primitives over one-bit planes. The byte-wise paths index plane bytes directly; a read
// beyond a plane's valid bytes means a caller broke the plane invariant and goes to the crash path.
#include "zk/sim/bit_plane.h"

#include <algorithm>
#include <bit>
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

// W plane bytes as one little-endian word.
template <std::size_t W>
std::uint64_t load_le(const std::uint8_t* bytes) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, W);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

std::uint64_t load_le64(const std::uint8_t* bytes) noexcept {
  return load_le<8>(bytes);
}

// The rows of an overlap window one run wide, all of whose reads are known to lie inside their planes.
struct RowScan {
  const std::uint8_t* mask_row;
  std::uint64_t mask_stride;
  unsigned mask_shift;
  std::uint64_t keep;
  const std::uint8_t* plane_row;
  std::uint64_t plane_stride;
  unsigned plane_shift;
  std::int32_t rows;
};

// Reads W bytes of every mask row and eight of every plane row. The rows go from the bottom up: a
// tumbet meets the ground with its feet, so a blocked position is usually found in the first rows.
template <std::size_t W>
bool scan_rows(const RowScan& s) noexcept {
  const auto last = static_cast<std::uint64_t>(s.rows - 1);
  const std::uint8_t* mrow = s.mask_row + last * s.mask_stride;
  const std::uint8_t* prow = s.plane_row + last * s.plane_stride;
  for (std::int32_t r = 0; r < s.rows; ++r, mrow -= s.mask_stride, prow -= s.plane_stride) {
    const std::uint64_t mbits = (load_le<W>(mrow) >> s.mask_shift) & s.keep;
    if (((load_le64(prow) >> s.plane_shift) & mbits) != 0) return true;
  }
  return false;
}

// The widest run of pixels that one unaligned 64-bit read holds wherever the run starts in a byte.
constexpr std::int32_t kRunPixels = 56;

// The n (at most kRunPixels) pixels starting at bit `bit` of a plane, pixel k in bit k. Planes keep
// their pixels least significant bit first, so the bytes read as one little-endian word are a run of
// consecutive pixels. The caller has checked that every byte holding the run lies below `limit`; a
// run near the end of the plane is read byte by byte so that no read passes that limit.
std::uint64_t load_run(const std::uint8_t* data, std::uint64_t limit, std::uint64_t bit,
                       unsigned n) noexcept {
  const std::uint64_t first = bit >> 3;
  const unsigned shift = static_cast<unsigned>(bit & 7u);
  std::uint64_t word = 0;
  if (limit >= 8 && first <= limit - 8) {
    word = load_le64(data + first);
  } else {
    const std::uint64_t last = (bit + n - 1) >> 3;
    for (std::uint64_t b = first; b <= last; ++b)
      word |= static_cast<std::uint64_t>(data[b]) << (8 * (b - first));
  }
  return (word >> shift) & ((std::uint64_t{1} << n) - 1u);
}

std::uint32_t load_word(const BitPlane& p, std::uint64_t offset) noexcept {
  ZK_CHECK(offset + 4 <= p.data_len, "holder comparison words lie inside their plane");
  return static_cast<std::uint32_t>(p.data[offset]) | (static_cast<std::uint32_t>(p.data[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(p.data[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(p.data[offset + 3]) << 24);
}

}  // namespace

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
  // The bounds are taken in 64 bits, where no difference overflows; the window left after the
  // early return lies inside the mask, so it fits 32 bits again.
  const std::int64_t ox64 = ox;
  const std::int64_t oy64 = oy;
  const std::int64_t wc0 =
      std::max(std::max<std::int64_t>(m.clip_x0, plane.clip_x0 - ox64), std::max<std::int64_t>(-ox64, 0));
  const std::int64_t wc1 =
      std::min(std::min<std::int64_t>(mask.width, plane.clip_x1 - ox64), std::int64_t{m.clip_x1});
  const std::int64_t wr0 =
      std::max(std::max<std::int64_t>(m.clip_y0, plane.clip_y0 - oy64), std::max<std::int64_t>(-oy64, 0));
  const std::int64_t wr1 =
      std::min(std::min<std::int64_t>(mask.height, plane.clip_y1 - oy64), std::int64_t{m.clip_y1});
  if (wc0 >= wc1 || wr0 >= wr1) return false;
  const auto c0 = static_cast<std::int32_t>(wc0);
  const auto c1 = static_cast<std::int32_t>(wc1);
  const auto r0 = static_cast<std::int32_t>(wr0);
  const auto r1 = static_cast<std::int32_t>(wr1);

  const std::uint64_t mask_limit = std::min(m.valid_len, m.data_len);
  const std::uint64_t plane_limit = std::min(plane.valid_len, plane.data_len);
  const auto last_plane_col = static_cast<std::uint64_t>(static_cast<std::int64_t>(ox) + c1 - 1);
  const auto first_plane_col = static_cast<std::uint64_t>(static_cast<std::int64_t>(ox) + c0);
  const auto first_mask_col = static_cast<std::uint64_t>(c0);
  // A window no wider than one run whose last row can be read as whole words (and so every row before
  // it): one read of the mask and one of the plane per row, with nothing left to check on the way.
  if (c1 - c0 <= kRunPixels) {
    const std::uint64_t mask_first = first_mask_col / 8;
    const std::uint64_t plane_first = first_plane_col / 8;
    const auto mask_shift = static_cast<unsigned>(first_mask_col & 7u);
    const auto plane_shift = static_cast<unsigned>(first_plane_col & 7u);
    const auto width = static_cast<unsigned>(c1 - c0);
    // Short masks are often stored in rows of a few bytes, so their rows are read no wider than needed.
    const unsigned mask_bytes = (mask_shift + width + 7) / 8;
    const unsigned mask_read = mask_bytes <= 1 ? 1 : mask_bytes <= 2 ? 2 : mask_bytes <= 4 ? 4 : 8;
    std::uint64_t mask_last = 0;
    std::uint64_t plane_last = 0;
    const bool fits =
        !__builtin_mul_overflow(static_cast<std::uint64_t>(r1 - 1), m.stride, &mask_last) &&
        !__builtin_add_overflow(mask_last, mask_first, &mask_last) && mask_limit >= mask_read &&
        mask_last <= mask_limit - mask_read &&
        !__builtin_mul_overflow(static_cast<std::uint64_t>(static_cast<std::int64_t>(oy) + r1 - 1),
                                plane.stride, &plane_last) &&
        !__builtin_add_overflow(plane_last, plane_first, &plane_last) && plane_limit >= 8 &&
        plane_last <= plane_limit - 8;
    if (fits) {
      const RowScan scan{
          m.data + static_cast<std::uint64_t>(r0) * m.stride + mask_first,
          m.stride,
          mask_shift,
          (std::uint64_t{1} << width) - 1u,
          plane.data + static_cast<std::uint64_t>(static_cast<std::int64_t>(oy) + r0) * plane.stride +
              plane_first,
          plane.stride,
          plane_shift,
          r1 - r0,
      };
      switch (mask_read) {
        case 1:
          return scan_rows<1>(scan);
        case 2:
          return scan_rows<2>(scan);
        case 4:
          return scan_rows<4>(scan);
        default:
          return scan_rows<8>(scan);
      }
    }
  }

  for (std::int32_t r = r0; r < r1; ++r) {
    const std::uint64_t mask_row = static_cast<std::uint64_t>(r) * m.stride;
    const std::uint64_t plane_row =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(oy) + r) * plane.stride;
    // Every byte this row reads lies between its first and last column.
    ZK_CHECK(mask_row + static_cast<std::uint64_t>(c1 - 1) / 8 < mask_limit,
             "collision plane byte lies inside its valid bytes");
    ZK_CHECK(plane_row + last_plane_col / 8 < plane_limit,
             "collision plane byte lies inside its valid bytes");
    const std::uint64_t mrow = mask_row * 8;
    const std::uint64_t prow = plane_row * 8;
    // Up to 56 pixels of the mask row at a time, against the plane pixels under them.
    for (std::int32_t c = c0; c < c1;) {
      const auto n = static_cast<unsigned>(std::min(kRunPixels, c1 - c));
      const auto done = static_cast<std::uint64_t>(c - c0);
      const std::uint64_t mbits = load_run(m.data, mask_limit, mrow + first_mask_col + done, n);
      if (mbits != 0 && (load_run(plane.data, plane_limit, prow + first_plane_col + done, n) & mbits) != 0) {
        return true;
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
