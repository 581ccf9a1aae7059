// Checked buffers, shape parameters, the software floating-point unit vector, B-spline points, line
// walks, edge toggling, palette compaction and round stamps. No floating point is used anywhere: the
// unit vector emulates binary floating point of a given width with 128-bit integers.
#include "zk/terrain/terrain_math.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "zk/base/try.h"

namespace zk::terrain {
namespace {

// 128-bit products and quotients; the extension keyword keeps pedantic builds quiet.
__extension__ typedef unsigned __int128 u128;

// The position of the highest set bit, counted from 1: 5 gives 3, 2^64 gives 65, and 0 gives 0.
int bit_length(u128 v) noexcept {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// A positive binary floating-point value: significand × 2^exponent.
struct SoftFloat {
  u128 significand = 0;
  int exponent = 0;
};

// Rounds `value` (with `sticky` saying that non-zero bits lie below it) to `precision` significant
// bits, to nearest with ties to even. A result that rounds up to the next power of two moves to the
// next exponent.
SoftFloat round_to_precision(u128 value, bool sticky, int exponent, int precision) noexcept {
  const int length = bit_length(value);
  // A value that already fits is returned as it is and `sticky` is not consulted, so a caller with
  // an inexact value must bring more than `precision` bits. Past this point shift is at least 1,
  // which the half below needs.
  if (length <= precision) return {value, exponent};
  const int shift = length - precision;
  u128 kept = value >> shift;
  const u128 rest = value & ((u128{1} << shift) - 1);
  const u128 half = u128{1} << (shift - 1);
  // With precision 3, 11 (binary 1011) keeps 5 and leaves 1, exactly half; 5 is odd, so it becomes
  // 6 with exponent 1, which is 12. A tie with `sticky` set lies above half and rounds up whatever
  // the parity.
  if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) ++kept;
  int new_exponent = exponent + shift;
  // With precision 3, 15 keeps 7 and rounds up to 8, which needs four bits; it is stored as 4 with
  // exponent 2, still 16.
  if (kept == (u128{1} << precision)) {
    kept >>= 1;
    ++new_exponent;
  }
  return {kept, new_exponent};
}

// An exact integer rounded to `precision` bits, as an integer again.
u128 round_integer(u128 value, int precision) noexcept {
  // Starting from exponent 0, the rounded exponent is never negative, so the shift back to an
  // integer is valid.
  const SoftFloat rounded = round_to_precision(value, false, 0, precision);
  return rounded.significand << rounded.exponent;
}

// Returns the root rounded down. For 10 the start is 4, the next value 3, and then 3 again, which
// ends the loop.
u128 isqrt128(u128 value) noexcept {
  // Without this exit the iteration would go from 1 to 0 and then divide by zero.
  if (value == 0) return 0;
  // Newton's iteration from a power of two above the root.
  u128 x = u128{1} << ((bit_length(value) + 1) / 2);
  while (true) {
    const u128 y = (x + value / x) / 2;
    // Coming from above, the values fall until they reach the rounded-down root; the first one
    // that does not fall ends the search.
    if (y >= x) return x;
    x = y;
  }
}

// floor(value) of a soft float, or nothing when it does not fit below 2^63.
std::optional<std::uint64_t> floor_of(const SoftFloat& value) noexcept {
  if (value.exponent >= 0) {
    // The size is tested before the shift, so no high bits can be lost by it.
    if (bit_length(value.significand) + value.exponent > 63) return std::nullopt;
    return static_cast<std::uint64_t>(value.significand << value.exponent);
  }
  // Such a value is below 1, and shifting a 128-bit integer by 128 or more is undefined.
  if (-value.exponent >= 128) return 0;
  const u128 whole = value.significand >> (-value.exponent);
  if (bit_length(whole) > 63) return std::nullopt;
  return static_cast<std::uint64_t>(whole);
}

// round_p(|v| × 65536 / root), truncated, with the sign of v.
std::expected<std::int32_t, TerrainGenError> unit_component(std::int32_t v, const SoftFloat& root,
                                                            int precision) noexcept {
  if (v == 0) return 0;
  // The sign is removed in 64 bits because the smallest 32-bit value has no positive 32-bit
  // counterpart.
  const u128 numerator = static_cast<u128>(v < 0 ? -static_cast<std::int64_t>(v) : v) << 16;
  // Scale the numerator by 2^shift so that the integer quotient has precision + 2 bits at least.
  const int wanted = precision + 2 + bit_length(root.significand) + root.exponent - bit_length(numerator) + 1;
  const int shift = std::max(0, wanted);
  // The root's own exponent is folded into the scaling shift. When the total is negative, the
  // divisor is shifted up instead, so no bits of the numerator are dropped.
  const int total = shift - root.exponent;
  u128 n = numerator;
  u128 d = root.significand;
  if (total >= 0) {
    if (bit_length(numerator) + total > 127) return std::unexpected(TerrainGenError::CoordinateRange);
    n = numerator << total;
  } else {
    if (bit_length(d) - total > 127) return std::unexpected(TerrainGenError::CoordinateRange);
    d = d << (-total);
  }
  const u128 quotient = n / d;
  // A remainder means that the true quotient lies a little above the integer one, which decides
  // ties in the rounding.
  const bool sticky = (n % d) != 0;
  // Exponent -shift takes the scaling out again. For v = 3 and a root of 5 at 24 bits the value is
  // near 39321.6, and floor_of makes it 39321.
  const SoftFloat rounded = round_to_precision(quotient, sticky, -shift, precision);
  const auto whole = floor_of(rounded);
  if (!whole || *whole > 2147483647u) return std::unexpected(TerrainGenError::CoordinateRange);
  const auto magnitude = static_cast<std::int32_t>(*whole);
  // The sign returns only after truncation, so components are cut towards zero: -3 gives -39321
  // where 3 gives 39321.
  return v < 0 ? -magnitude : magnitude;
}

// Coordinates are signed 64-bit, so negative ones are refused here instead of wrapping into large
// indexes.
bool inside(const IndexedImage& image, std::int64_t x, std::int64_t y) noexcept {
  return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

// Has no bounds check; callers test inside() first with the same coordinates.
std::size_t index_of(const IndexedImage& image, std::int64_t x, std::int64_t y) noexcept {
  return static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x);
}

// Bit k of the result is set when byte k of the eight at `bytes` is non-zero. Per byte, adding 0x7F
// to the low seven bits carries into the top bit exactly when one of them is set, and the top bit
// itself is or-ed in; the multiplication then gathers the eight top bits into the highest byte.
std::uint8_t nonzero_byte_mask(const std::uint8_t* bytes) noexcept {
  constexpr std::uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kTopBits = 0x8080808080808080ull;
  constexpr std::uint64_t kGather = 0x0102040810204080ull;
  std::uint64_t word = 0;
  // Built with shifts, so byte k lands at bits 8k on a machine of either byte order.
  for (std::size_t k = 0; k < 8; ++k) word |= std::uint64_t{bytes[k]} << (8 * k);
  // 0x7F + 0x7F is 0xFE, so no sum carries into the next byte. If only byte 1 is 5, its sum is
  // 0x84, top becomes 0x8000, and the multiplication below yields 2, which is bit 1.
  const std::uint64_t top = (((word & kLowSeven) + kLowSeven) | word) & kTopBits;
  return static_cast<std::uint8_t>(((top >> 7) * kGather) >> 56);
}

}  // namespace

std::string_view terrain_gen_error_text(TerrainGenError error) noexcept {
  switch (error) {
    case TerrainGenError::Cancelled:
      return "Terrain generation cancelled.";
    case TerrainGenError::PercentRange:
      return "Terrain amount and roughness must be between 0 and 100.";
    case TerrainGenError::InvalidImage:
      return "Terrain image dimensions or pixels are invalid.";
    case TerrainGenError::UnsupportedTheme:
      return "Choose a supported terrain theme.";
    case TerrainGenError::InvalidObjectSettings:
      return "Terrain theme object settings are invalid.";
    case TerrainGenError::DrawingRequired:
      return "Grafitti requires a 1920 × 696 monochrome drawing.";
    case TerrainGenError::CoordinateRange:
      return "Terrain geometry exceeds the supported coordinate range.";
    case TerrainGenError::CurveComplexity:
      return "Terrain shape exceeds the supported curve complexity. Choose another seed or roughness.";
    case TerrainGenError::StartingPositions:
      return "Could not create enough starting positions. Choose another seed or drawing.";
  }
  return {};
}

std::string terrain_gen_error_message(TerrainGenError error) {
  return std::string(terrain_gen_error_text(error));
}

// Accepts a buffer only if it holds exactly one byte per pixel. The area is computed in size_t, so
// two 16-bit sides cannot overflow it.
std::expected<IndexedImage, TerrainGenError> checked_indexed_image(std::uint16_t width, std::uint16_t height,
                                                                   std::vector<std::uint8_t> bytes) {
  const std::size_t area = static_cast<std::size_t>(width) * height;
  if (width == 0 || height == 0 || area > kMaxTerrainImageBytes || bytes.size() != area) {
    return std::unexpected(TerrainGenError::InvalidImage);
  }
  return IndexedImage{std::move(bytes), width, height};
}

std::expected<OneBitPlane, TerrainGenError> checked_plane(std::uint16_t width, std::uint16_t height,
                                                          std::vector<std::uint8_t> bytes) {
  const std::size_t size = plane_row_bytes(width) * height;
  if (width == 0 || height == 0 || size > kMaxTerrainImageBytes || bytes.size() != size) {
    return std::unexpected(TerrainGenError::InvalidImage);
  }
  return OneBitPlane{std::move(bytes), width, height};
}

// Each non-zero index becomes a set bit, with the leftmost pixel in the lowest bit.
OneBitPlane indexed_to_plane(const IndexedImage& image) {
  const std::size_t width = image.width;
  const std::size_t row = plane_row_bytes(image.width);
  OneBitPlane plane{std::vector<std::uint8_t>(row * image.height, 0), image.width, image.height};
  const std::size_t whole = width / 8;
  for (std::size_t y = 0; y < image.height; ++y) {
    const std::uint8_t* source = image.pixels.data() + y * width;
    std::uint8_t* target = plane.bytes.data() + y * row;
    // Eight pixels make one byte of the plane; packing them together keeps the landscape's million
    // pixels from costing a read-modify-write each.
    for (std::size_t b = 0; b < whole; ++b) target[b] = nonzero_byte_mask(source + b * 8);
    // Takes the pixels after the last whole group of eight: in a row 10 wide, pixels 8 and 9 go to
    // bits 0 and 1 of byte 1.
    for (std::size_t x = whole * 8; x < width; ++x) {
      if (source[x] != 0) target[x / 8] = static_cast<std::uint8_t>(target[x / 8] | (1u << (x & 7)));
    }
  }
  return plane;
}

// Coordinates outside the plane are ignored without an error, which stamp_disc relies on at the
// edges.
void set_plane_bit(OneBitPlane& plane, std::int64_t x, std::int64_t y, bool on) noexcept {
  if (x < 0 || y < 0 || x >= plane.width || y >= plane.height) return;
  const std::size_t index =
      static_cast<std::size_t>(y) * plane_row_bytes(plane.width) + static_cast<std::size_t>(x) / 8;
  // Covers a plane whose byte buffer is shorter than its width and height call for.
  if (index >= plane.bytes.size()) return;
  const auto mask = static_cast<std::uint8_t>(1u << (x & 7));
  plane.bytes[index] = on ? static_cast<std::uint8_t>(plane.bytes[index] | mask)
                          : static_cast<std::uint8_t>(plane.bytes[index] & ~mask);
}

// Everything derives from the seed by three multiply-and-add steps that wrap modulo 2^32, so equal
// inputs give equal shapes. The percentages are not range-checked here.
ShapeParameters shape_parameters(std::uint32_t seed, std::uint16_t first_percent,
                                 std::uint16_t second_percent) noexcept {
  const std::uint32_t s1 = seed * 1664525u + 1013904223u;
  const std::uint32_t s2 = s1 * 1664525u + 1013904223u;
  const std::uint32_t s3 = s2 * 1664525u + 1013904223u;
  ShapeParameters parameters;
  parameters.seed_hash = s3;
  // With 65536 as one, 0 percent gives 0.5 (32768), 50 gives 1.5 (98304) and 100 gives 2.5
  // (163840).
  parameters.first_scale =
      static_cast<std::int32_t>(32768u + static_cast<std::uint32_t>(first_percent) * 65536u / 50u);
  parameters.second_scale =
      static_cast<std::int32_t>(32768u + static_cast<std::uint32_t>(second_percent) * 65536u / 50u);
  // Lies from 65536 to 131071. For seed 0, s1 is 1013904223, whose low 16 bits are 62303, so the
  // result is 127839. The fourth scale lies from 65536 to 98303.
  parameters.third_scale = static_cast<std::int32_t>(65536u + (s1 % 65536u));
  parameters.fourth_scale = static_cast<std::int32_t>(65536u + ((s2 / 2u) % 32768u));
  // Three bits of the last hash choose 0 to 7, and an odd seed adds 8, so the variant runs from 0
  // to 15.
  parameters.variant = static_cast<std::int32_t>(((s3 / 65536u) % 8u) + 8u * (seed % 2u));
  return parameters;
}

// Returns both components scaled by 65536 and the length rounded down. At 24 bits, (3, 4) gives
// 39321, 52428 and length 5.
std::expected<FixedDirection, TerrainGenError> terrain_unit_vector(std::int32_t x, std::int32_t y,
                                                                   std::uint32_t precision) noexcept {
  const int p = static_cast<int>(std::clamp<std::uint32_t>(precision, 1, 64));
  const auto square = [](std::int32_t v) {
    const auto w = static_cast<std::int64_t>(v);
    return static_cast<u128>(static_cast<std::uint64_t>(w * w));
  };
  // Each square and then their sum is rounded on its own, as separate floating-point operations
  // would be. Rounding just once at the end could give other low bits.
  const u128 sum = round_integer(round_integer(square(x), p) + round_integer(square(y), p), p);
  // A zero vector has no direction, and its root would be a zero divisor in unit_component.
  if (sum == 0) return FixedDirection{0, 0, 0};

  // Scale the radicand by 4^k so that its integer root carries precision + 2 bits or more.
  const int k = std::max(0, p + 3 - bit_length(sum) / 2);
  if (bit_length(sum) + 2 * k > 127) return std::unexpected(TerrainGenError::CoordinateRange);
  const u128 scaled = sum << (2 * k);
  const u128 root_bits = isqrt128(scaled);
  // The root of a value scaled by 4^k is 2^k too large, hence exponent -k. The comparison sets
  // `sticky` when the integer root is not exact.
  const SoftFloat root = round_to_precision(root_bits, root_bits * root_bits != scaled, -k, p);

  const auto length = floor_of(root);
  if (!length || *length >= 2147483648u) return std::unexpected(TerrainGenError::CoordinateRange);
  // The components divide by the unfloored root, not by the length: (1, 1) at 24 bits gives 46340
  // for each although its length is 1.
  const std::int32_t unit_x = ZK_TRY(unit_component(x, root, p));
  const std::int32_t unit_y = ZK_TRY(unit_component(y, root, p));
  return FixedDirection{unit_x, unit_y, static_cast<std::int32_t>(*length)};
}

// Evaluates one cubic B-spline segment at t, where 65536 is one. No more than four points are
// used; with fewer, the missing ones add nothing while the divisor stays 6.
CurvePoint bspline_point(std::span<const CurvePoint> points, std::size_t count, std::int32_t t) noexcept {
  count = std::min({count, points.size(), std::size_t{4}});
  if (count == 0) return {0, 0};
  const std::int64_t t1 = t;
  const std::int64_t t2 = (t1 * t1) >> 16;
  const std::int64_t t3 = (t1 * t2) >> 16;
  // The four weights add up to 6 × 65536 for every t, which the division by 6 at the end undoes.
  // At t = 0 they are 1, 4, 1 and 0 in units of 65536, so x values of 0, 600 and 1200 give 600.
  const std::array<std::int64_t, 4> weights = {3 * t2 - 3 * t1 - t3 + 65536, 3 * (t3 - 2 * t2) + 262144,
                                               3 * (t1 + t2 - t3) + 65536, t3};
  std::int64_t sum_x = 0;
  std::int64_t sum_y = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Each product is shifted down by itself and rounds towards minus infinity; shifting the total
    // once would give slightly different points.
    sum_x += (static_cast<std::int64_t>(points[i].x) * weights[i]) >> 16;
    sum_y += (static_cast<std::int64_t>(points[i].y) * weights[i]) >> 16;
  }
  return {static_cast<std::int32_t>(sum_x / 6), static_cast<std::int32_t>(sum_y / 6)};
}

// At the limit the list is left unchanged and the caller gets an error, which bounds the size of a
// curve.
std::expected<void, TerrainGenError> push_curve_point(std::vector<CurvePoint>& points, CurvePoint point) {
  if (points.size() >= kMaxCurvePoints) return std::unexpected(TerrainGenError::CurveComplexity);
  points.push_back(point);
  return {};
}

// Walks one pixel per step along the longer axis, with 256 units to a pixel. Drawing writes
// `value` and returns 0; otherwise the image is left alone and the sum of the pixels passed is
// returned.
std::uint64_t walk_line(IndexedImage& image, CurvePoint from, CurvePoint to, bool draw,
                        std::uint8_t value) noexcept {
  const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
  const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
  const bool major_y = (dy < 0 ? -dy : dy) > (dx < 0 ? -dx : dx);
  const std::int64_t a = major_y ? from.y : from.x;
  const std::int64_t b = major_y ? to.y : to.x;
  const std::int64_t ua = major_y ? from.x : from.y;
  const std::int64_t ub = major_y ? to.x : to.y;
  // Gives the first pixel whose centre, at 256p + 128, is not before the coordinate: 128 gives 0
  // and 129 gives 1. The walk includes pa and stops before pb.
  const std::int64_t pa = (a + 127) >> 8;
  const std::int64_t pb = (b + 127) >> 8;
  // No steps remain in this case, and the divisions below would have a zero divisor.
  if (pa == pb || a == b) return 0;

  const std::int64_t k = ((ub - ua) * 256) / (b - a);
  // The minor coordinate at the centre of pixel pa, now with 65536 to a pixel; k is the slope
  // times 256.
  std::int64_t m = ua * 256 + (pa * 256 - a + 128) * k;
  const std::int64_t n = pb > pa ? pb - pa : pa - pb;
  // The step comes from the values at both end centres, so the rounding of k does not build up
  // along the line. The half pixel must be added to m only afterwards, or it would enter this
  // difference.
  const std::int64_t s = (ub * 256 + k * (pb * 256 - b + 128) - m) / n;
  m += 32768;
  const std::int64_t direction = pb > pa ? 1 : -1;

  const auto pixel = [&](std::int64_t major, std::int64_t minor) -> std::uint8_t* {
    const std::int64_t px = major_y ? minor : major;
    const std::int64_t py = major_y ? major : minor;
    return inside(image, px, py) ? &image.pixels[index_of(image, px, py)] : nullptr;
  };
  std::uint64_t sum = 0;
  std::int64_t major = pa;
  for (std::int64_t i = 0; i < n; ++i, major += direction) {
    // From (0, 0) to (1024, 512), m starts at 49152 and s is 32768, so the four pixels are (0, 0),
    // (1, 1), (2, 1) and (3, 2).
    const std::int64_t minor = m >> 16;
    if (draw) {
      if (std::uint8_t* target = pixel(major, minor)) *target = value;
    } else {
      if (const std::uint8_t* source = pixel(major, minor)) sum += *source;
      const std::int64_t next_minor = (m + s) >> 16;
      // When the next step changes the minor coordinate, the corner pixel is summed too, so the
      // summed path has no purely diagonal step.
      if (next_minor != minor) {
        if (const std::uint8_t* source = pixel(major, next_minor)) sum += *source;
      }
    }
    m += s;
  }
  return draw ? 0 : sum;
}

// Flips the low bit of one pixel in each column from c0 up to but not including c1, so edges that
// meet at a column do not both flip it. Toggling the same edge twice restores the image.
void toggle_edge_pixels(IndexedImage& image, CurvePoint from, CurvePoint to) noexcept {
  if (from.x > to.x) std::swap(from, to);
  const std::int64_t x0 = from.x;
  const std::int64_t x1 = to.x;
  const std::int64_t y0 = from.y;
  const std::int64_t y1 = to.y;
  const std::int64_t c0 = (x0 + 127) >> 8;
  const std::int64_t c1 = (x1 + 127) >> 8;
  // Edges that cross no column centre, vertical ones among them, flip nothing and would divide by
  // zero below.
  if (c0 == c1 || x0 == x1) return;
  const std::int64_t k = ((y1 - y0) * 256) / (x1 - x0);
  std::int64_t m = y0 * 256 + (c0 * 256 - x0 + 128) * k + 32768;
  const std::int64_t s = (y1 * 256 + k * (c1 * 256 - x1 + 128) - m) / (c1 - c0);
  std::int64_t column = c0;
  if (column < 0) {
    // Columns left of the image flip nothing; jump over them in one step.
    const std::int64_t skipped = std::min<std::int64_t>(-column, c1 - c0);
    // The jump is capped at c1, so an edge wholly left of the image leaves the loop nothing to do.
    m += s * skipped;
    column += skipped;
  }
  for (; column < c1 && column < image.width; ++column) {
    // Rows above the image are moved to row 0, so the column still gets its flip; rows below the
    // bottom are dropped by inside().
    const std::int64_t row = m < 65536 ? 0 : m >> 16;
    if (inside(image, column, row)) image.pixels[index_of(image, column, row)] ^= 1u;
    m += s;
  }
}

// Rewrites the pixels in place and returns three palette bytes for each used index from 1 up, in
// rising order. If 0, 3 and 7 occur, 3 becomes 1, 7 becomes 2, and six bytes are returned.
std::vector<std::uint8_t> compact_palette(std::span<std::uint8_t> pixels,
                                          std::span<const std::uint8_t, kThemePaletteBytes> palette) {
  // Air (index 0) keeps its number and covers much of a landscape, so runs of eight air pixels are
  // skipped in both passes; the renumbering pass is skipped too when no index moves.
  std::array<bool, 256> used{};
  const std::size_t whole = pixels.size() / 8 * 8;
  const auto air_run = [&](std::size_t at) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < 8; ++k) word |= pixels[at + k];
    return word == 0;
  };
  for (std::size_t at = 0; at < whole; at += 8) {
    if (air_run(at)) continue;
    for (std::size_t k = 0; k < 8; ++k) used[pixels[at + k]] = true;
  }
  for (std::size_t at = whole; at < pixels.size(); ++at) used[pixels[at]] = true;
  std::array<std::uint8_t, 256> renumbered{};
  std::vector<std::uint8_t> compacted;
  // If all 255 indices are used, the last increment wraps this to 0, but it is not read again for
  // numbering.
  std::uint8_t next = 1;
  bool moved = false;
  for (std::size_t index = 1; index < 256; ++index) {
    if (!used[index]) continue;
    moved = moved || next != index;
    renumbered[index] = next++;
    compacted.insert(compacted.end(), palette.begin() + static_cast<std::ptrdiff_t>(3 * index),
                     palette.begin() + static_cast<std::ptrdiff_t>(3 * index + 3));
  }
  if (!moved) return compacted;
  for (std::size_t at = 0; at < whole; at += 8) {
    if (air_run(at)) continue;
    // Entry 0 of the table stays 0, so air pixels in a mixed run keep their number.
    for (std::size_t k = 0; k < 8; ++k) pixels[at + k] = renumbered[pixels[at + k]];
  }
  for (std::size_t at = whole; at < pixels.size(); ++at) pixels[at] = renumbered[pixels[at]];
  return compacted;
}

// Sets or clears a disc row by row, mirrored above and below the centre. A radius of 0 touches
// nothing.
void stamp_disc(OneBitPlane& plane, std::uint32_t radius, bool set) noexcept {
  // Rows beyond the plane hold nothing to stamp, so the walk stops there whatever the radius.
  const std::uint64_t r = radius;
  const std::uint64_t rows =
      std::min<std::uint64_t>(r, static_cast<std::uint64_t>(kRoundStampCentre) + plane.height);
  for (std::uint64_t j = 0; j < rows; ++j) {
    // For radius 50, row 0 takes the root of 2550, which is 50, and covers offsets -49 to 49; row
    // 49 takes the root of 100 and covers -9 to 9.
    const auto q = static_cast<std::uint64_t>(isqrt128(static_cast<u128>(r * (r + 1) - j * (j + 1))));
    if (q == 0) continue;
    const std::int64_t half = static_cast<std::int64_t>(q) - 1;
    // Clipping both ends keeps the loop short for a large radius; set_plane_bit still drops
    // whatever falls outside.
    const std::int64_t first = std::max<std::int64_t>(-half, -kRoundStampCentre);
    const std::int64_t last =
        std::min<std::int64_t>(half, static_cast<std::int64_t>(plane.width) - kRoundStampCentre);
    const auto row = static_cast<std::int64_t>(j);
    for (std::int64_t dx = first; dx <= last; ++dx) {
      set_plane_bit(plane, kRoundStampCentre + dx, kRoundStampCentre - row, set);
      set_plane_bit(plane, kRoundStampCentre + dx, kRoundStampCentre + row, set);
    }
  }
}

RoundStamps build_round_stamps() {
  const std::size_t bytes = plane_row_bytes(kRoundStampSide) * kRoundStampSide;
  RoundStamps stamps{OneBitPlane{std::vector<std::uint8_t>(bytes, 0), kRoundStampSide, kRoundStampSide},
                     OneBitPlane{std::vector<std::uint8_t>(bytes, 0), kRoundStampSide, kRoundStampSide}};
  stamp_disc(stamps.disc, 50, true);
  // The ring is the larger disc with the smaller one cleared from it, so the order matters. In the
  // centre row this leaves offsets 50 to 54 on either side, as far as the plane reaches.
  stamp_disc(stamps.ring, 55, true);
  stamp_disc(stamps.ring, 50, false);
  return stamps;
}

// The root rounded down, found one binary digit at a time without division. For 10, bit 4 leaves
// rest 6 and root 4, then bit 1 leaves rest 1 and root 3. Zero skips the main loop and returns 0.
std::uint32_t integer_sqrt(std::uint32_t value) noexcept {
  std::uint32_t root = 0;
  std::uint32_t bit = 1u << 30;
  std::uint32_t rest = value;
  while (bit > rest) bit >>= 2;
  while (bit != 0) {
    if (rest >= root + bit) {
      rest -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

}  // namespace zk::terrain
