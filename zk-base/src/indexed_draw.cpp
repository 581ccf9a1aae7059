// The indexed views, the stamp and the segment clipper. Every check of a stamp, including the bounds
// of both byte spans it reads and writes, comes before its first write, so the copy loop cannot leave
// either slice and a refused stamp leaves no trace.
#include "zk/base/indexed_draw.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "zk/base/checked.h"

namespace zk::base {
namespace {

using Kind = IndexedDrawError::Kind;

// Steps shared by both views: dimensions, stride, slice length, then the bytes the rows reach.
std::optional<IndexedDrawError> view_refusal(std::uint64_t length, std::uint32_t width, std::uint32_t height,
                                             std::uint64_t stride) noexcept {
  // Zero sides must be refused first: the height - 1 further down would wrap around for a height
  // of zero.
  if (width == 0 || height == 0) return IndexedDrawError::invalid_dimensions(width, height);
  if (width > kMaxIndexedViewSide || height > kMaxIndexedViewSide) {
    return IndexedDrawError::dimension_limit_exceeded(width, height);
  }
  // A stride above the width is allowed and leaves padding between rows; one below it would make
  // neighbouring rows share bytes.
  if (stride < width) return IndexedDrawError::invalid_stride(width, stride);
  if (stride > kMaxIndexedViewBytes) return IndexedDrawError::stride_limit_exceeded(stride);
  if (length > kMaxIndexedViewBytes) return IndexedDrawError::storage_limit_exceeded(length);
  // At most 2^24 × 4095 + 4096: the bounds above keep this far from overflowing.
  const std::uint64_t needed = stride * (std::uint64_t{height} - 1) + width;
  // The last row needs only its width, not a whole stride. A view 10 wide and 3 high with stride
  // 16 needs 2 × 16 + 10 = 42 bytes, not 48.
  if (length < needed) return IndexedDrawError::storage_too_short(needed, length);
  return std::nullopt;
}

// Whether a rectangle of the given origin and size lies inside an image of the given size; the sums
// are formed in 64 bits, so one that would overflow 32 bits counts as outside.
bool inside_source(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                   const IndexedSourceView& source) noexcept {
  // The far edges are exclusive, so a rectangle that ends exactly at the width or height is still
  // inside.
  return x >= 0 && y >= 0 && x + width <= std::int64_t{source.width()} &&
         y + height <= std::int64_t{source.height()};
}

// The first and one-past-last byte of a block of rows, checked against the slice length.
std::expected<std::uint64_t, IndexedDrawError> span_start(std::uint64_t row, std::uint64_t column,
                                                          std::uint64_t rows, std::uint64_t columns,
                                                          std::uint64_t stride,
                                                          std::uint64_t length) noexcept {
  // Each step runs only if the one before it did not overflow, so one empty result carries through
  // to `end`. For row 2, column 3, 4 rows of 5 columns and stride 16, the start is 35 and the end
  // 35 + 48 + 5 = 88. `rows` must be at least 1, or rows - 1 wraps around; stamp_indexed has
  // turned empty rectangles away by then.
  const auto row_offset = checked_mul(row, stride);
  const auto start = row_offset ? checked_add(*row_offset, column) : std::nullopt;
  const auto last_row = checked_mul(rows - 1, stride);
  const auto reach = start && last_row ? checked_add(*start, *last_row) : std::nullopt;
  const auto end = reach ? checked_add(*reach, columns) : std::nullopt;
  if (!end) return std::unexpected(IndexedDrawError::size_overflow());
  // The end is one past the last byte, so an end equal to the length still fits.
  if (*end > length) return std::unexpected(IndexedDrawError::storage_too_short(*end, length));
  return *start;
}

// Equal opposite edges pass: a clip without width or height is still one that segments can be
// tested against, because the segment clipper counts its edges as inside.
bool clip_edges_fit(const IndexedClip& clip) noexcept {
  const auto fits = [](std::int32_t v) {
    return v >= kMinSegmentClipCoordinate && v <= kMaxSegmentClipCoordinate;
  };
  return fits(clip.left) && fits(clip.top) && fits(clip.right) && fits(clip.bottom) &&
         clip.right >= clip.left && clip.bottom >= clip.top;
}

bool fits_i32(std::int64_t v) noexcept {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Moves the endpoint (a, b) along the segment towards (other_a, other_b) until a reaches the edge. The
// fraction t is a 16.16 quotient truncated toward zero; a zero divisor or a quotient outside 32 bits
// refuses the segment. With the outcodes checked first the moved point lies between the endpoints, so
// the sum always fits; it is checked all the same.
bool move_to_edge(std::int32_t edge, std::int32_t& a, std::int32_t other_a, std::int32_t& b,
                  std::int32_t other_b) noexcept {
  // The difference of two 32-bit values can need 33 bits, hence the widening before the
  // subtraction. In raw units, moving a from 0 to the edge 10 with the other end at 40 gives t =
  // 10 × 65536 / 40 = 16384, a quarter; with b going from 0 to 80, b becomes 20.
  const std::int64_t divisor = std::int64_t{other_a} - a;
  if (divisor == 0) return false;
  const std::int64_t t = ((std::int64_t{edge} - a) * Fixed::kRawOne) / divisor;
  // Holding t to 32 bits also keeps the product on the next line within 64 bits, whatever the two
  // b values are.
  if (!fits_i32(t)) return false;
  // The shift rounds down, not toward zero as the division does: a quarter of -3 is -0.75 and
  // moves b by -1. Replacing it with a division would change the results for falling segments.
  const std::int64_t moved = std::int64_t{b} + ((t * (std::int64_t{other_b} - b)) >> 16);
  if (!fits_i32(moved)) return false;
  // Both coordinates are written only after the last check, so a refused move leaves the endpoint
  // as it was. The edge is assigned rather than computed, which puts the point on it exactly, free
  // of rounding.
  b = static_cast<std::int32_t>(moved);
  a = edge;
  return true;
}

}  // namespace

// This and the factories below fill just the fields that debug_string prints for their kind. A new
// field in one place therefore needs its counterpart in the other.
IndexedDrawError IndexedDrawError::invalid_dimensions(std::uint32_t width, std::uint32_t height) noexcept {
  IndexedDrawError error{.kind = Kind::InvalidDimensions};
  error.width = width;
  error.height = height;
  return error;
}

IndexedDrawError IndexedDrawError::dimension_limit_exceeded(std::uint32_t width,
                                                            std::uint32_t height) noexcept {
  IndexedDrawError error{.kind = Kind::DimensionLimitExceeded};
  error.width = width;
  error.height = height;
  return error;
}

IndexedDrawError IndexedDrawError::invalid_stride(std::uint32_t width, std::uint64_t stride) noexcept {
  IndexedDrawError error{.kind = Kind::InvalidStride};
  error.width = width;
  error.stride = stride;
  return error;
}

IndexedDrawError IndexedDrawError::stride_limit_exceeded(std::uint64_t stride) noexcept {
  IndexedDrawError error{.kind = Kind::StrideLimitExceeded};
  error.stride = stride;
  return error;
}

IndexedDrawError IndexedDrawError::storage_limit_exceeded(std::uint64_t length) noexcept {
  IndexedDrawError error{.kind = Kind::StorageLimitExceeded};
  error.length = length;
  return error;
}

IndexedDrawError IndexedDrawError::storage_too_short(std::uint64_t needed, std::uint64_t actual) noexcept {
  IndexedDrawError error{.kind = Kind::StorageTooShort};
  error.needed = needed;
  error.actual = actual;
  return error;
}

IndexedDrawError IndexedDrawError::invalid_clip(IndexedClip clip) noexcept {
  IndexedDrawError error{.kind = Kind::InvalidClip};
  error.clip = clip;
  return error;
}

// The request's signed extents have their own pair of fields, apart from the sizes of a view;
// source_out_of_bounds uses the same pair.
IndexedDrawError IndexedDrawError::negative_request_extents(std::int32_t width,
                                                            std::int32_t height) noexcept {
  IndexedDrawError error{.kind = Kind::NegativeRequestExtents};
  error.extent_width = width;
  error.extent_height = height;
  return error;
}

IndexedDrawError IndexedDrawError::source_out_of_bounds(std::int32_t source_x, std::int32_t source_y,
                                                        std::int32_t width, std::int32_t height) noexcept {
  IndexedDrawError error{.kind = Kind::SourceOutOfBounds};
  error.source_x = source_x;
  error.source_y = source_y;
  error.extent_width = width;
  error.extent_height = height;
  return error;
}

// The count is that of the pixels left after clipping, not the width times height of the request.
IndexedDrawError IndexedDrawError::work_limit_exceeded(std::uint64_t pixel_count) noexcept {
  IndexedDrawError error{.kind = Kind::WorkLimitExceeded};
  error.pixel_count = pixel_count;
  return error;
}

IndexedDrawError IndexedDrawError::size_overflow() noexcept {
  return IndexedDrawError{.kind = Kind::SizeOverflow};
}

std::string IndexedDrawError::message() const {
  return "invalid or unsupported indexed drawing request: " + debug_string();
}

std::string IndexedDrawRequestError::message() const {
  return error.message();
}

// Doubled braces in the format strings print as single ones, so a short slice reads
// StorageTooShort { needed: 42, actual: 40 }. message() puts its sentence in front of this text,
// so a change here shows up there as well.
std::string IndexedDrawError::debug_string() const {
  switch (kind) {
    case Kind::InvalidDimensions:
      return fmt::format("InvalidDimensions {{ width: {}, height: {} }}", width, height);
    case Kind::DimensionLimitExceeded:
      return fmt::format("DimensionLimitExceeded {{ width: {}, height: {} }}", width, height);
    case Kind::InvalidStride:
      return fmt::format("InvalidStride {{ width: {}, stride: {} }}", width, stride);
    case Kind::StrideLimitExceeded:
      return fmt::format("StrideLimitExceeded({})", stride);
    case Kind::StorageLimitExceeded:
      return fmt::format("StorageLimitExceeded({})", length);
    case Kind::StorageTooShort:
      return fmt::format("StorageTooShort {{ needed: {}, actual: {} }}", needed, actual);
    case Kind::InvalidClip:
      return fmt::format("InvalidClip(IndexedClip {{ left: {}, top: {}, right: {}, bottom: {} }})", clip.left,
                         clip.top, clip.right, clip.bottom);
    case Kind::NegativeRequestExtents:
      return fmt::format("NegativeRequestExtents {{ width: {}, height: {} }}", extent_width, extent_height);
    case Kind::SourceOutOfBounds:
      return fmt::format("SourceOutOfBounds {{ source_x: {}, source_y: {}, width: {}, height: {} }}",
                         source_x, source_y, extent_width, extent_height);
    case Kind::WorkLimitExceeded:
      return fmt::format("WorkLimitExceeded({})", pixel_count);
    case Kind::SizeOverflow:
      return "SizeOverflow";
  }
  // Reached only by a kind that matches no case above; the function still has to return something
  // then.
  return "SizeOverflow";
}

std::expected<IndexedSourceView, IndexedDrawError> indexed_source_view(std::span<const std::uint8_t> pixels,
                                                                       std::uint32_t width,
                                                                       std::uint32_t height,
                                                                       std::uint64_t stride) noexcept {
  // The view is built only once its sizes, stride and slice have passed, so stamp_indexed can take
  // these bounds as given.
  if (auto refusal = view_refusal(pixels.size(), width, height, stride)) return std::unexpected(*refusal);
  return IndexedSourceView(pixels, stride, width, height);
}

std::expected<IndexedTargetView, IndexedDrawError> indexed_target_view(std::span<std::uint8_t> pixels,
                                                                       std::uint32_t width,
                                                                       std::uint32_t height,
                                                                       std::uint64_t stride,
                                                                       IndexedClip clip) noexcept {
  // The shape of the view is settled before the clip, so a request wrong in both reports the
  // shape.
  if (auto refusal = view_refusal(pixels.size(), width, height, stride)) return std::unexpected(*refusal);
  // The clip must lie within the view, with right and bottom exclusive. An empty one, such as left
  // equal to right, is accepted, and stamps through it draw nothing. Sizes are unsigned and clip
  // edges signed, so both are widened to signed 64 bits before they are compared.
  const bool clip_inside = clip.left >= 0 && clip.top >= 0 && clip.right >= clip.left &&
                           std::int64_t{clip.bottom} <= std::int64_t{height} &&
                           std::int64_t{clip.right} <= std::int64_t{width} && clip.bottom >= clip.top;
  if (!clip_inside) return std::unexpected(IndexedDrawError::invalid_clip(clip));
  return IndexedTargetView(pixels, stride, clip, width, height);
}

std::expected<bool, IndexedDrawError> stamp_indexed(IndexedTargetView& target,
                                                    const IndexedSourceView& source,
                                                    const IndexedStampRequest& request) noexcept {
  const IndexedStampRequest& r = request;
  // Negative extents are an error, while a zero extent is merely nothing to draw. The zero test
  // comes before the source test, so an empty stamp returns false even if its source origin lies
  // outside the image.
  if (r.width < 0 || r.height < 0) {
    return std::unexpected(IndexedDrawError::negative_request_extents(r.width, r.height));
  }
  if (r.width == 0 || r.height == 0) return false;
  // The whole requested rectangle must lie in the source, even where the clip would have hidden
  // the part that sticks out.
  if (!inside_source(r.source_x, r.source_y, r.width, r.height, source)) {
    return std::unexpected(IndexedDrawError::source_out_of_bounds(r.source_x, r.source_y, r.width, r.height));
  }

  // The visible rectangle, in 64 bits so that a stamp far beyond the target cannot overflow.
  const IndexedClip& clip = target.clip();
  const std::int64_t stamp_right = std::int64_t{r.x} + r.width;
  const std::int64_t stamp_bottom = std::int64_t{r.y} + r.height;
  // The visible part is the overlap of stamp and clip. A stamp 8 wide at x = -2 under a clip from
  // 0 to 5 has stamp_right 6, left 0 and right 5, so 5 columns show. A plain stamp then starts 2
  // columns into its source rectangle (left - x), a mirrored one 1 column in (stamp_right -
  // right).
  const std::int64_t left = std::max<std::int64_t>(clip.left, r.x);
  const std::int64_t right = std::min<std::int64_t>(stamp_right, clip.right);
  const std::int64_t top = std::max<std::int64_t>(clip.top, r.y);
  const std::int64_t bottom = std::min<std::int64_t>(stamp_bottom, clip.bottom);
  // A stamp wholly outside the clip, or just touching it, is no error.
  if (right <= left || bottom <= top) return false;

  const auto visible_width = static_cast<std::uint64_t>(right - left);
  const auto visible_height = static_cast<std::uint64_t>(bottom - top);
  const auto count = checked_mul(visible_width, visible_height);
  if (!count) return std::unexpected(IndexedDrawError::size_overflow());
  // The limit applies after clipping, so a huge stamp that is mostly hidden can still be drawn.
  if (*count > kMaxStampPixels) return std::unexpected(IndexedDrawError::work_limit_exceeded(*count));

  // A mirrored stamp reads from the far end of its source rectangle: the columns cut off on the
  // right of the target are the first columns of the source.
  const std::int64_t column = r.mirror ? r.source_x + (stamp_right - right) : r.source_x + (left - r.x);
  // Mirroring affects columns only; rows cut off at the top of the target are skipped at the top
  // of the source in both modes.
  const std::int64_t row = r.source_y + (top - r.y);
  const auto w = static_cast<std::int64_t>(visible_width);
  const auto h = static_cast<std::int64_t>(visible_height);
  if (!inside_source(column, row, w, h, source)) {
    return std::unexpected(IndexedDrawError::source_out_of_bounds(
        static_cast<std::int32_t>(column), static_cast<std::int32_t>(row), static_cast<std::int32_t>(w),
        static_cast<std::int32_t>(h)));
  }

  // The casts to unsigned rely on the check just made, which has shown row and column not to be
  // negative. For the target below, top and left are at least the clip's own edges, which
  // indexed_target_view holds to zero or more.
  const auto source_start =
      span_start(static_cast<std::uint64_t>(row), static_cast<std::uint64_t>(column), visible_height,
                 visible_width, source.stride(), source.pixels().size());
  if (!source_start) return std::unexpected(source_start.error());
  const auto target_start =
      span_start(static_cast<std::uint64_t>(top), static_cast<std::uint64_t>(left), visible_height,
                 visible_width, target.stride(), target.pixels().size());
  if (!target_start) return std::unexpected(target_start.error());

  const std::span<const std::uint8_t> from = source.pixels();
  const std::span<std::uint8_t> to = target.pixels();
  // These are offsets, not pointers: after the last row they may step beyond the slice, which does
  // no harm because nothing is read or written there.
  std::uint64_t read = *source_start;
  std::uint64_t write = *target_start;
  for (std::uint64_t y = 0; y < visible_height; ++y) {
    for (std::uint64_t i = 0; i < visible_width; ++i) {
      const std::uint8_t value = from[read + i];
      // Index 0 is transparent: the target keeps the byte it had.
      if (value == 0) continue;
      // The source is read forwards in both modes and only the place of writing is reversed. With
      // 4 visible columns, source bytes 0, 1, 2, 3 land in columns 3, 2, 1, 0.
      to[write + (r.mirror ? visible_width - 1 - i : i)] = value;
    }
    read += source.stride();
    write += target.stride();
  }
  // True means that a visible rectangle was processed, not that a byte changed; a stamp of nothing
  // but zeros also returns true.
  return true;
}

// Makes a clip for segments. Unlike the clip of a target view it is tied to no image, so its edges
// may be negative.
std::optional<IndexedClip> indexed_clip(std::int32_t left, std::int32_t top, std::int32_t right,
                                        std::int32_t bottom) noexcept {
  const IndexedClip clip{left, top, right, bottom};
  if (!clip_edges_fit(clip)) return std::nullopt;
  // The edges must be checked before this line: within their range the 32-bit subtractions cannot
  // overflow.
  if (right - left > kMaxSegmentClipExtent || bottom - top > kMaxSegmentClipExtent) return std::nullopt;
  return clip;
}

// Returns the part of the segment inside the clip, or nothing if it misses the clip, the clip is
// unusable or a move is refused. All four edges count as inside here, whereas the right and bottom
// of a stamp's clip are exclusive.
std::optional<FixedSegment> clip_segment_fixed(const IndexedClip& clip,
                                               const FixedSegment& segment) noexcept {
  // An edge outside ±32,768 has no 16.16 form, and an inverted rectangle holds no point; neither can
  // be clipped to, and the interpolation below relies on left ≤ right and top ≤ bottom.
  if (!clip_edges_fit(clip)) return std::nullopt;
  // The edges are brought to the same raw 16.16 scale as the endpoints, so the two can be compared
  // and subtracted directly.
  const std::int32_t left = Fixed::from_int(clip.left).raw();
  const std::int32_t top = Fixed::from_int(clip.top).raw();
  const std::int32_t right = Fixed::from_int(clip.right).raw();
  const std::int32_t bottom = Fixed::from_int(clip.bottom).raw();

  std::int32_t x0 = segment.x0.raw();
  std::int32_t y0 = segment.y0.raw();
  std::int32_t x1 = segment.x1.raw();
  std::int32_t y1 = segment.y1.raw();

  constexpr unsigned kLeft = 1;
  constexpr unsigned kRight = 2;
  constexpr unsigned kAbove = 4;
  constexpr unsigned kBelow = 8;
  const auto outcode = [&](std::int32_t x, std::int32_t y) {
    return (x < left ? kLeft : 0U) | (x > right ? kRight : 0U) | (y < top ? kAbove : 0U) |
           (y > bottom ? kBelow : 0U);
  };
  // A shared bit means that both ends lie beyond the same edge, so no point between them can be
  // inside. With that excluded, an end left of the clip has its partner at or right of the left
  // edge, which keeps the divisor in move_to_edge from being zero.
  if ((outcode(x0, y0) & outcode(x1, y1)) != 0) return std::nullopt;

  // Both endpoints onto the vertical edges' span, then onto the horizontal edges' span.
  const auto onto_vertical = [&](std::int32_t& x, std::int32_t& y, std::int32_t other_x,
                                 std::int32_t other_y) {
    if (x < left) return move_to_edge(left, x, other_x, y, other_y);
    if (x > right) return move_to_edge(right, x, other_x, y, other_y);
    return true;
  };
  // The second move works from the first endpoint as already moved. With a clip from 0 to 15
  // across, (-10, 0) to (30, 40) first becomes (0, 10) to (30, 40), then (0, 10) to (15, 25).
  // Since each move rounds, changing the order of the two calls may change the last bits of the
  // result.
  if (!onto_vertical(x0, y0, x1, y1) || !onto_vertical(x1, y1, x0, y0)) return std::nullopt;
  // The first moves changed the y values, so the test for a shared side has to be repeated. With
  // left and top at 0, (-4, 2) to (4, -6) shares no outcode bit, yet moving its first end to the
  // left edge gives (0, -2), and the segment proves to pass above the corner. The test also keeps
  // the divisors of the horizontal moves from being zero.
  if ((y0 < top && y1 < top) || (y0 > bottom && y1 > bottom)) return std::nullopt;

  const auto onto_horizontal = [&](std::int32_t& x, std::int32_t& y, std::int32_t other_x,
                                   std::int32_t other_y) {
    // The roles of the axes are swapped: y is set to the edge and x is interpolated.
    if (y < top) return move_to_edge(top, y, other_y, x, other_x);
    if (y > bottom) return move_to_edge(bottom, y, other_y, x, other_x);
    return true;
  };
  if (!onto_horizontal(x0, y0, x1, y1) || !onto_horizontal(x1, y1, x0, y0)) return std::nullopt;
  if ((x0 < left && x1 < left) || (x0 > right && x1 > right)) return std::nullopt;

  // The ends keep their order, so the first still belongs to the segment's first end, and an end
  // that was inside from the start comes back with its raw value unchanged.
  return FixedSegment{Fixed::from_raw(x0), Fixed::from_raw(y0), Fixed::from_raw(x1), Fixed::from_raw(y1)};
}

}  // namespace zk::base
