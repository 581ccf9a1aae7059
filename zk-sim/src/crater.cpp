// Craters, the disc fill and the blast impulse. A stamp is drawn into a small local bit image and
// then applied to the world one run of set stamp pixels at a time: within a run every plane's
// clip and storage bounds are worked out once per row, so the pixel rules stay those of a single
// pixel while the work per pixel stays small.
#include "zk/sim/crater.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "zk/base/crash.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/trig.h"

namespace zk::sim {
namespace {

// The columns [lo, hi) of one row of a plane that may be touched, with the byte of column 0.
// An empty range (lo >= hi) means the row lies outside the plane.
struct RowSpan {
  std::uint8_t* row = nullptr;
  std::int64_t lo = 0;
  std::int64_t hi = 0;

  // The default span has lo equal to hi, so this is false for every column and the null `row` is
  // never indexed through it.
  [[nodiscard]] bool contains(std::int64_t x) const noexcept { return x >= lo && x < hi; }
};

// Rows and columns outside the clip or negative are excluded; so is every byte at or beyond
// `limit` from the start of the storage, which is what bounds the last row.
RowSpan row_span(std::uint8_t* data, std::uint64_t limit, std::int32_t clip_x0, std::int32_t clip_y0,
                 std::int32_t clip_x1, std::int32_t clip_y1, std::uint64_t stride, std::int64_t y,
                 std::int64_t columns_per_byte) noexcept {
  // This empty span is what each early return hands back, so callers need no separate test for a
  // missing or clipped row.
  RowSpan span;
  if (data == nullptr || y < 0 || y < clip_y0 || y >= clip_y1) return span;
  std::uint64_t offset = 0;
  // The product is checked because a huge stride could wrap round to a small offset that passes
  // the limit test.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(y), stride, &offset) || offset >= limit) return span;
  const std::uint64_t bytes_left = limit - offset;
  // Beyond 2^40 bytes the limit no longer matters for 32-bit columns.
  const std::int64_t storage_columns = bytes_left > (std::uint64_t{1} << 40)
                                           ? std::numeric_limits<std::int64_t>::max() / 16
                                           : static_cast<std::int64_t>(bytes_left) * columns_per_byte;
  span.row = data + offset;
  span.lo = std::max<std::int64_t>(clip_x0, 0);
  // With 100 usable bytes, a stride of 32 and y = 3, four bytes remain, so a bit plane gets at
  // most 32 columns here and a colour plane 4, however wide the clip is.
  span.hi = std::min<std::int64_t>(clip_x1, storage_columns);
  return span;
}

// Both the storage length and the layout's valid length bound the row, so the smaller one decides.
RowSpan bit_row(const WritableBitPlane& p, std::int64_t y) noexcept {
  return row_span(p.data, std::min(p.data_len, p.valid_len), p.clip_x0, p.clip_y0, p.clip_x1, p.clip_y1,
                  p.stride, y, 8);
}

RowSpan colour_row(const ColourPlane& p, std::int64_t y) noexcept {
  return row_span(p.data, p.data_len, p.clip_x0, p.clip_y0, p.clip_x1, p.clip_y1, p.stride, y, 1);
}

// Bit 0 of a byte is its leftmost pixel. A column outside the span reads as clear rather than as
// an error.
bool bit_at(const RowSpan& r, std::int64_t x) noexcept {
  return r.contains(x) && ((r.row[x >> 3] >> (x & 7)) & 1u) != 0;
}

// Sets or clears the bits [a, b) of a row, kept within the row's span.
void write_bits(const RowSpan& r, std::int64_t a, std::int64_t b, bool set) noexcept {
  a = std::max(a, r.lo);
  b = std::min(b, r.hi);
  if (a >= b) return;
  const std::int64_t first = a >> 3;
  const std::int64_t last = (b - 1) >> 3;
  // For [3, 13) the head mask is 0xF8 (columns 3 to 7) and the tail mask is 0x1F (columns 8 to
  // 12). Using b - 1 keeps a run that ends on a byte boundary from touching the next byte.
  const auto head = static_cast<std::uint8_t>(0xFFu << (a & 7));
  const auto tail = static_cast<std::uint8_t>(0xFFu >> (7 - ((b - 1) & 7)));
  const auto apply = [&](std::int64_t index, std::uint8_t mask) {
    std::uint8_t& byte = r.row[index];
    byte = set ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
  };
  // A run inside one byte needs both masks at once: [2, 5) gives 0xFC & 0x1F = 0x1C. Applying them
  // one after the other would also change the neighbours.
  if (first == last) {
    apply(first, static_cast<std::uint8_t>(head & tail));
    return;
  }
  apply(first, head);
  if (last - first > 1)
    std::memset(r.row + first + 1, set ? 0xFF : 0x00, static_cast<std::size_t>(last - first - 1));
  apply(last, tail);
}

// Colour goes to 0 over the whole run whatever the bits say, and the terrain bits stay as they
// are. Each plane is cut to its own span, so a narrower colour plane does not stop the backdrop
// bits from being cleared.
void erase_backdrop_span(BlastPlanes& planes, std::int64_t y, std::int64_t a, std::int64_t b) noexcept {
  const RowSpan colour = colour_row(planes.colour, y);
  const std::int64_t ca = std::max(a, colour.lo), cb = std::min(b, colour.hi);
  if (ca < cb) std::memset(colour.row + ca, 0, static_cast<std::size_t>(cb - ca));
  write_bits(bit_row(planes.backdrop, y), a, b, false);
}

// A pixel with a backdrop bit shows the backdrop texture, one with only a terrain bit becomes 0,
// and one with neither keeps its colour. The backdrop bits themselves are not changed.
void cut_span(BlastPlanes& planes, std::int64_t y, std::int64_t a, std::int64_t b) noexcept {
  const RowSpan terrain = bit_row(planes.terrain, y);
  const RowSpan backdrop = bit_row(planes.backdrop, y);
  const RowSpan colour = colour_row(planes.colour, y);
  // The texture is 256 by 256 bytes and repeats over the world, so row 300 reads texture row 44.
  const std::uint8_t* texture = planes.backdrop_texture.data() + (static_cast<std::size_t>(y) & 255) * 256;
  const auto one = [&](std::int64_t x) {
    if (bit_at(backdrop, x)) {
      colour.row[x] = texture[x & 255];
    } else if (bit_at(terrain, x)) {
      colour.row[x] = 0;
    }
  };
  const std::int64_t ca = std::max(a, colour.lo), cb = std::min(b, colour.hi);
  // Where all three planes may be read, whole bytes of 8 pixels are taken at once; the texture
  // row holds them contiguously because 256 is a multiple of 8.
  const std::int64_t fa = std::max({ca, terrain.lo, backdrop.lo});
  const std::int64_t fb = std::min({cb, terrain.hi, backdrop.hi});
  // More than 8 shared columns guarantee that `first` does not pass `last`. For a run [1, 5),
  // `first` would be 8 and the leading loop would write columns 5 to 7, beyond the run.
  if (fa + 8 >= fb) {
    for (std::int64_t x = ca; x < cb; ++x) one(x);
  } else {
    const std::int64_t first = (fa + 7) & ~std::int64_t{7};
    const std::int64_t last = fb & ~std::int64_t{7};
    // The edge loops start at ca and end at cb, not at fa and fb, because colour may reach columns
    // where one of the bit planes has none; there bit_at reads clear.
    for (std::int64_t x = ca; x < first; ++x) one(x);
    for (std::int64_t x = first; x < last; x += 8) {
      const std::uint8_t t = terrain.row[x >> 3];
      const std::uint8_t d = backdrop.row[x >> 3];
      std::uint8_t* out = colour.row + x;
      if (d == 0xFF) {
        std::memcpy(out, texture + (x & 255), 8);
      } else if (d == 0 && t == 0xFF) {
        std::memset(out, 0, 8);
      } else if ((d | t) != 0) {
        // Only bytes with mixed bits come here. The backdrop is tested first, as in `one`, so both
        // paths give the same pixels.
        for (int k = 0; k < 8; ++k) {
          if ((d >> k) & 1u) {
            out[k] = texture[(x + k) & 255];
          } else if ((t >> k) & 1u) {
            out[k] = 0;
          }
        }
      }
    }
    for (std::int64_t x = last; x < cb; ++x) one(x);
  }
  // The terrain bits are cleared last because the loops above still read them. Cleared earlier,
  // terrain without backdrop behind it would keep its old colour.
  write_bits(terrain, a, b, false);
}

// Only the colour of pixels that are still terrain changes, so a rim does not appear in open air
// or over pixels already cut.
void paint_rim_span(BlastPlanes& planes, std::int64_t y, std::int64_t a, std::int64_t b) noexcept {
  const RowSpan terrain = bit_row(planes.terrain, y);
  const RowSpan colour = colour_row(planes.colour, y);
  const std::int64_t ca = std::max({a, colour.lo, terrain.lo}), cb = std::min({b, colour.hi, terrain.hi});
  for (std::int64_t x = ca; x < cb; ++x) {
    if (bit_at(terrain, x)) colour.row[x] = planes.rim_colour;
  }
}

void apply_span(BlastPlanes& planes, CraterPixelAction action, std::int64_t y, std::int64_t a,
                std::int64_t b) noexcept {
  switch (action) {
    case CraterPixelAction::erase_backdrop_pixel:
      erase_backdrop_span(planes, y, a, b);
      return;
    case CraterPixelAction::cut_pixel:
      cut_span(planes, y, a, b);
      return;
    case CraterPixelAction::paint_rim_pixel:
      paint_rim_span(planes, y, a, b);
      return;
  }
}

// The first column at or after `from` whose stamp bit equals `set`, or `end`.
std::int32_t next_column(const std::uint8_t* row, std::int32_t from, std::int32_t end, bool set) noexcept {
  // Columns are tested 32 at a time, which needs rows padded to whole 4-byte words, as
  // stamp_stride provides. With `from` equal to `end` nothing is read.
  while (from < end) {
    std::uint32_t word = 0;
    const std::int32_t base = from & ~31;
    std::memcpy(&word, row + base / 8, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    if (!set) word = ~word;
    // Columns before `from` are masked off: from = 37 gives base 32 and drops the lowest five
    // bits. Padding bits beyond the row may still match when a clear bit is sought, hence the cap
    // at `end` below.
    word &= ~0u << (from - base);
    if (word != 0) return std::min(end, base + std::countr_zero(word));
    from = base + 32;
  }
  return end;
}

constexpr std::int32_t stamp_stride(std::int32_t side) noexcept {
  // Rounds up to whole bytes and then to whole 4-byte words: a side of 211 needs 27 bytes and gets
  // 28.
  return 4 * (((side + 7) / 8 + 3) / 4);
}

constexpr std::int32_t crater_radius_width(std::int32_t level) noexcept {
  // The division truncates, so level 7 gives 658 / 15 = 43 and level 15 gives exactly 94.
  return 94 * level / 15;
}

constexpr CraterRing ring_of_level(std::int32_t level) noexcept {
  const std::int32_t w = crater_radius_width(level);
  // The side is twice the centre plus one, so the stamp has a true middle pixel. At level 15 the
  // radius is 100, the side 211 and the centre 105; the disc reaches 99 pixels from the centre,
  // which leaves six on each side for the rim.
  return CraterRing{w + 6, 2 * w + 23, w + 11, static_cast<std::uint8_t>(level)};
}

static_assert(ring_of_level(15).size == kMaxCraterStampSide);
static_assert(static_cast<std::size_t>(kMaxCraterStampSide) * stamp_stride(kMaxCraterStampSide) ==
              kCraterStampBytes);

}  // namespace

// The result only points into `storage`, which must outlive it. The storage size and the layout's
// valid length are kept apart, and bit_row applies the smaller.
WritableBitPlane WritableBitPlane::over(const PlaneLayout& layout, std::span<std::uint8_t> storage) noexcept {
  return WritableBitPlane{storage.data(), storage.size(), layout.clip_x0,   layout.clip_y0, layout.clip_x1,
                          layout.clip_y1, layout.stride,  layout.valid_len, layout.width,   layout.height};
}

std::string CraterError::message() const {
  switch (cause) {
    case Cause::DiscRadiusTooLarge:
      return fmt::format("disc radius {} exceeds the supported maximum {}", value, kMaxDiscRadius);
    case Cause::StampSide:
      return fmt::format("crater stamp side {} is outside the supported 1..{} pixels", value,
                         kMaxCraterStampSide);
    case Cause::RadiusIndexTooLarge:
      return fmt::format("blast radius index {} exceeds the supported maximum {}", value,
                         kMaxBlastRadiusIndex);
    case Cause::SmallCraterPower:
      return fmt::format("small crater power {} must be below {}", value, kBackdropHolePower);
  }
  return {};
}

CraterShape crater_shape(std::int32_t power) noexcept {
  CraterShape shape;
  // Power 50 gives level 7 and so radius 49. Powers outside 0 to 100 act like the nearer end.
  shape.main = ring_of_level(15 * std::clamp(power, 0, 100) / 100);
  if (power >= kBackdropHolePower) {
    shape.has_hole = 1;
    // Dividing by 130 instead of 100 keeps the hole no larger than the main disc: at power 100 it
    // has level 11 and radius 74 against 100.
    shape.hole = ring_of_level(15 * std::min(power, 100) / 130);
  }
  return shape;
}

CraterShape procedural_crater(BlastPlanes& planes, std::int32_t x, std::int32_t y, std::int32_t power) {
  const CraterShape shape = crater_shape(power);
  ZK_CHECK(shape.main.radius <= 100, "procedural radius is at most100");
  const auto draw = [&](const CraterRing& ring, bool as_ring, CraterPixelAction action) {
    // The stamp is drawn inside the check's argument, so the drawing itself depends on that
    // argument being evaluated.
    ZK_CHECK(draw_crater_stamp(planes, x, y, ring, as_ring, action).has_value(),
             "bounded procedural crater bank");
  };
  if (shape.has_hole != 0) draw(shape.hole, false, CraterPixelAction::erase_backdrop_pixel);
  draw(shape.main, false, CraterPixelAction::cut_pixel);
  draw(shape.main, true, CraterPixelAction::paint_rim_pixel);
  return shape;
}

void erase_backdrop_pixel(BlastPlanes& planes, std::int32_t px, std::int32_t py) noexcept {
  // The end column is formed in 64 bits, since px + 1 would overflow for the largest 32-bit
  // column.
  erase_backdrop_span(planes, py, px, std::int64_t{px} + 1);
}

void cut_pixel(BlastPlanes& planes, std::int32_t px, std::int32_t py) noexcept {
  cut_span(planes, py, px, std::int64_t{px} + 1);
}

void paint_rim_pixel(BlastPlanes& planes, std::int32_t px, std::int32_t py) noexcept {
  paint_rim_span(planes, py, px, std::int64_t{px} + 1);
}

std::expected<void, CraterError> draw_crater_stamp(BlastPlanes& planes, std::int32_t x, std::int32_t y,
                                                   const CraterRing& ring, bool as_ring,
                                                   CraterPixelAction action) {
  const std::int32_t n = ring.size;
  // This bound keeps the n rows inside the fixed stamp buffer and lets n fit the 16-bit width and
  // height below.
  if (n < 1 || n > kMaxCraterStampSide) return std::unexpected(CraterError{CraterError::Cause::StampSide, n});
  // The sum is widened first, so a radius near the 32-bit maximum is refused instead of wrapping
  // to a negative value.
  const std::int64_t outer = as_ring ? std::int64_t{ring.radius} + kCraterRimWidth : ring.radius;
  if (outer > kMaxDiscRadius)
    return std::unexpected(CraterError{CraterError::Cause::DiscRadiusTooLarge, outer});

  std::array<std::uint8_t, kCraterStampBytes> stamp_bytes{};
  const std::int32_t stride = stamp_stride(n);
  const auto stamp_len = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(stride);
  // The clip is exactly n by n, so a disc larger than its stamp is trimmed at the edges and leaves
  // the padding bits clear.
  const WritableBitPlane stamp{stamp_bytes.data(),
                               stamp_len,
                               0,
                               0,
                               n,
                               n,
                               static_cast<std::uint64_t>(stride),
                               stamp_len,
                               static_cast<std::uint16_t>(n),
                               static_cast<std::uint16_t>(n)};
  // A ring is the outer disc with the inner one cleared out of it, so it shares no pixel with the
  // plain disc of the same radius.
  const std::int32_t c = ring.centre;
  // Both radii were checked above, so the fills cannot fail.
  if (as_ring) {
    (void)fill_disc(stamp, c, c, static_cast<std::int32_t>(outer), true);
    (void)fill_disc(stamp, c, c, ring.radius, false);
  } else {
    (void)fill_disc(stamp, c, c, ring.radius, true);
  }

  // The position is 16.16 fixed point and the shift rounds down, so 5.5 lands on pixel 5 and -0.5
  // on pixel -1. Subtracting c puts the stamp's centre there.
  const std::int64_t origin_x = std::int64_t{x >> 16} - c;
  const std::int64_t origin_y = std::int64_t{y >> 16} - c;
  const WritableBitPlane& terrain = planes.terrain;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int64_t py = origin_y + i;
    // The terrain clip bounds every action, including those that change only the backdrop or the
    // colour.
    if (py < terrain.clip_y0 || py >= terrain.clip_y1) continue;
    const std::uint8_t* row =
        stamp_bytes.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(stride);
    // Each pass takes one run of set pixels [j, run_end) and then seeks the next. A disc row has
    // one run, while a ring row that crosses the hollow has two.
    std::int32_t j = next_column(row, 0, n, true);
    while (j < n) {
      const std::int32_t run_end = next_column(row, j, n, false);
      const std::int64_t a = std::max<std::int64_t>(origin_x + j, terrain.clip_x0);
      const std::int64_t b = std::min<std::int64_t>(origin_x + run_end, terrain.clip_x1);
      if (a < b) apply_span(planes, action, py, a, b);
      j = next_column(row, run_end, n, true);
    }
  }
  return {};
}

std::expected<void, CraterError> fill_disc(const WritableBitPlane& plane, std::int32_t cx, std::int32_t cy,
                                           std::int32_t r, bool set) {
  // Only too large a radius is an error; zero or a negative one draws nothing and still succeeds.
  if (r > kMaxDiscRadius) return std::unexpected(CraterError{CraterError::Cause::DiscRadiusTooLarge, r});
  // Row i spans 2j - 1 pixels with j = floor(sqrt(r(r + 1) - i(i + 1))). The root falls from row
  // to row, so it is walked down from r (the root of row 0) rather than searched for anew; this
  // gives the same j as a bisection over [0, 65,536) for every radius allowed.
  const std::int64_t rr = std::int64_t{r} * (std::int64_t{r} + 1);
  // For r = 3, r(r + 1) is 12. Rows 0, 1 and 2 compare j * j with 12, 10 and 6, so j is 3, 3 and 2
  // and the rows are 5, 5 and 3 pixels wide.
  std::int64_t j = r;
  for (std::int64_t i = 0; i < r; ++i) {
    const std::int64_t b_row = rr - i * (i + 1);
    while (j * j > b_row) --j;
    const std::int64_t a = std::int64_t{cx} - (j - 1);
    const std::int64_t b = std::int64_t{cx} + j;
    write_bits(bit_row(plane, std::int64_t{cy} - i), a, b, set);
    // Row 0 is its own mirror image and is written once.
    if (i != 0) write_bits(bit_row(plane, std::int64_t{cy} + i), a, b, set);
  }
  return {};
}

std::expected<BlastImpulse, CraterError> blast_impulse(std::int32_t body_x, std::int32_t body_y,
                                                       std::int32_t centre_x, std::int32_t centre_y,
                                                       std::uint32_t radius_index, std::int32_t power) {
  if (radius_index > kMaxBlastRadiusIndex) {
    return std::unexpected(CraterError{CraterError::Cause::RadiusIndexTooLarge, radius_index});
  }
  const std::int64_t index = radius_index;
  // The reach is two pixels per index step plus four, so it is never zero and can be divided by
  // below.
  const std::int64_t reach = index * (2.0_fx).raw() + (4.0_fx).raw();
  const std::int64_t dx = std::int64_t{body_x} - centre_x;
  const std::int64_t dy = std::int64_t{body_y} - centre_y;
  // Distance is the sum of both differences, not the straight line, less ten pixels. It is
  // negative for a body close to the centre, and the later max with 0 gives such a body the full
  // factor of one.
  const std::int64_t m = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) - (10.0_fx).raw();
  if (m > reach) return BlastImpulse{};
  const std::int64_t f = ((reach - std::max<std::int64_t>(m, 0)) * Fixed::kRawOne) / reach;
  // With index 10 the reach is 24 pixels. A body 6 across and 12 down has m = 8, so f is about
  // 0.667 and k is 6; at power 50 the push is 6 / 5 * 50 / 100 = 0.6 of the unit direction.
  const auto k = static_cast<std::int32_t>((index * f) >> 16);
  if (k == 0) return BlastImpulse{};
  // Within the reach both differences are below 530 pixels, so they fit a signed word.
  const std::optional<FixedDirection> d =
      fixed_direction(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy));
  // Without a direction there is no push, but k is still reported, unlike for a body out of reach.
  if (!d) return BlastImpulse{0, 0, k};
  // The push is at most 65,536 * 255 / 5 per unit of power; forming it in 64 bits keeps a power
  // far beyond 100 from wrapping its sign, and the result saturates at the word's range.
  const auto scaled = [&](std::int32_t unit) {
    // Division truncates towards zero, so opposite directions get pushes of equal size.
    const std::int64_t push = (std::int64_t{unit} * k / 5) * power / 100;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(push, INT32_MIN, INT32_MAX));
  };
  return BlastImpulse{scaled(d->unit_x), scaled(d->unit_y), k};
}

BorderExtent mark_plane_borders(const WritableBitPlane& plane, BorderFlags flags) noexcept {
  const std::int32_t w = plane.width;
  const std::int32_t h = plane.height;
  const auto band = [&](std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1) {
    // Bands may start below 0 on a plane thinner than the border; rows are raised to 0 here and
    // columns by write_bits.
    for (std::int64_t y = std::max<std::int64_t>(y0, 0); y < y1; ++y)
      write_bits(bit_row(plane, y), x0, x1, true);
  };
  if (flags.left) band(0, kBorderThickness, 0, h);
  if (flags.right) band(w - kBorderThickness, w, 0, h);
  if (flags.top) band(0, w, 0, kBorderThickness);
  if (flags.bottom) band(0, w, h - kBorderThickness, h);
  // The extent comes from the plane's size and the flags alone, even where the clip kept some
  // border bits from being set.
  return BorderExtent{flags.left ? kBorderThickness : 0, flags.top ? kBorderThickness : 0,
                      flags.right ? w - kBorderThickness : w, flags.bottom ? h - kBorderThickness : h};
}

std::expected<void, CraterError> small_crater(const WritableBitPlane& plane, std::int32_t x, std::int32_t y,
                                              std::int32_t power) {
  if (power >= kBackdropHolePower) {
    return std::unexpected(CraterError{CraterError::Cause::SmallCraterPower, power});
  }
  // This is the main disc radius that crater_shape gives for the same power. A negative power
  // counts as 0 and gives radius 6.
  const std::int32_t radius = crater_radius_width(15 * std::max(power, 0) / 100) + 6;
  // Only bits of the given plane are cleared; no colour is changed and no rim is drawn.
  return fill_disc(plane, x >> 16, y >> 16, radius, false);
}

}  // namespace zk::sim
