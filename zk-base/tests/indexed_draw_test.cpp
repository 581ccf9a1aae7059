// The indexed views and their limits, stamping with clipping and mirroring, and the 16.16 segment
// clipper with the clips built for it.
#include "zk/base/indexed_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <ostream>
#include <vector>

namespace zk::base {

// Failures show segments as their four raw words.
void PrintTo(const FixedSegment& s, std::ostream* out) {
  *out << "(" << s.x0.raw() << ", " << s.y0.raw() << ") - (" << s.x1.raw() << ", " << s.y1.raw() << ")";
}

namespace {

using DrawKind = IndexedDrawError::Kind;

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
// One whole pixel as a raw 16.16 word, so that a case can sit a single raw unit past an edge, as
// in 10 * kOne + 1.
constexpr std::int32_t kOne = Fixed::kRawOne;

// A target of the given size, stride equal to the width, filled with one value so that untouched
// pixels are easy to see, and clipped to `clip` (the whole image when absent).
struct Target {
  // The view points into this buffer, so a test may refill the vector in place but must not resize
  // or reassign it while the view is still in use.
  std::vector<std::uint8_t> pixels;
  IndexedTargetView view;
};

// Builds a target with no padding, so pixel (x, y) is at y * width + x in the vector. Without a
// clip, the exclusive right and bottom edges are the width and height themselves.
Target make_target(std::uint32_t width, std::uint32_t height, std::uint8_t fill,
                   std::optional<IndexedClip> clip = std::nullopt) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height, fill);
  const IndexedClip whole{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  auto view = indexed_target_view(pixels, width, height, width, clip.value_or(whole));
  EXPECT_TRUE(view.has_value());
  // The view borrows the vector's buffer, which moving the vector keeps.
  return Target{std::move(pixels), *view};
}

// Wraps a source that the test expects to be valid. The callers pass a named vector that stays
// alive and unchanged for as long as they use the view.
IndexedSourceView source_of(const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                            std::uint32_t height, std::uint64_t stride) {
  auto view = indexed_source_view(pixels, width, height, stride);
  EXPECT_TRUE(view.has_value());
  return *view;
}

// Takes the four words as they are, for endpoints that fall between pixels or at the limits of 32
// bits.
FixedSegment raw_segment(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  return FixedSegment{Fixed::from_raw(x0), Fixed::from_raw(y0), Fixed::from_raw(x1), Fixed::from_raw(y1)};
}

// Takes whole pixels, so 10 becomes the raw word 655,360. Coordinates must stay within -32,768 to
// 32,767, because Fixed::from_int wraps beyond that.
FixedSegment whole_segment(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  return FixedSegment{Fixed::from_int(x0), Fixed::from_int(y0), Fixed::from_int(x1), Fixed::from_int(y1)};
}

// --- Views -----------------------------------------------------------------------------------

TEST(IndexedView, TheLargestViewIsAcceptedAndOneMoreByteIsRefused) {
  // The limit equals 4,096 × 4,096 = 16,777,216 bytes, so the largest allowed width and height
  // fill it exactly when the stride equals the width.
  std::vector<std::uint8_t> bytes(kMaxIndexedViewBytes + 1, 0);
  const std::span<std::uint8_t> all(bytes);
  const auto source = indexed_source_view(all.first(kMaxIndexedViewBytes), 4096, 4096, 4096);
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(source->pixels().size(), kMaxIndexedViewBytes);
  EXPECT_EQ(source->stride(), 4096U);
  EXPECT_TRUE(indexed_target_view(all.first(kMaxIndexedViewBytes), 4096, 4096, 4096, {0, 0, 4096, 4096}));

  // The limit applies to the length of the span, not to the bytes the image reaches: 4,096 rows of
  // 4,096 would still fit, yet the one spare byte at the end causes the refusal.
  const auto longer = indexed_source_view(all, 4096, 4096, 4096);
  ASSERT_FALSE(longer.has_value());
  EXPECT_EQ(longer.error(), IndexedDrawError::storage_limit_exceeded(16'777'217));
  EXPECT_EQ(longer.error().message(),
            "invalid or unsupported indexed drawing request: StorageLimitExceeded(16777217)");
  EXPECT_EQ(indexed_target_view(all, 4096, 4096, 4096, {0, 0, 1, 1}).error(),
            IndexedDrawError::storage_limit_exceeded(16'777'217));
}

TEST(IndexedView, EachRefusalIsTheFirstFailingCheckWithItsText) {
  const std::vector<std::uint8_t> bytes(64, 1);
  struct Case {
    std::size_t length;
    std::uint32_t width;
    std::uint32_t height;
    std::uint64_t stride;
    const char* debug;
  };
  // Several rows break more than one rule, and the expected text fixes which check comes first. A
  // width of 4,097 would also need 4,097 bytes where only 64 are given, but the dimension limit is
  // what gets reported; likewise a stride of 16,777,217 is refused before the missing storage is
  // noticed.
  const Case cases[] = {
      {64, 0, 3, 0, "InvalidDimensions { width: 0, height: 3 }"},
      {64, 3, 0, 2, "InvalidDimensions { width: 3, height: 0 }"},  // before the stride below the width
      {64, 4097, 1, 4097, "DimensionLimitExceeded { width: 4097, height: 1 }"},
      {64, 1, 4097, 1, "DimensionLimitExceeded { width: 1, height: 4097 }"},
      {64, 5, 2, 4, "InvalidStride { width: 5, stride: 4 }"},  // a stride below the width
      {64, 4096, 1, 16'777'217, "StrideLimitExceeded(16777217)"},
      // stride × (height − 1) + width: 8 × 7 + 5 = 61 bytes are reached.
      {60, 5, 8, 8, "StorageTooShort { needed: 61, actual: 60 }"},
      {0, 1, 1, 1, "StorageTooShort { needed: 1, actual: 0 }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    // Each case sees a prefix of the same 64 bytes, so the length can be varied down to an empty
    // span without a new buffer.
    const std::span<const std::uint8_t> slice(bytes.data(), c.length);
    const auto refused = indexed_source_view(slice, c.width, c.height, c.stride);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().debug_string(), c.debug);
    EXPECT_EQ(refused.error().message(),
              std::string("invalid or unsupported indexed drawing request: ") + c.debug);
  }
  // The last row needs only its width, not a whole stride.
  EXPECT_TRUE(indexed_source_view(std::span(bytes).first(61), 5, 8, 8).has_value());
  // The stride limit itself is allowed.
  const std::vector<std::uint8_t> one_row(4096, 0);
  // With a single row the stride is multiplied by height - 1 = 0, so 4,096 bytes are enough even
  // for a stride of 16,777,216.
  EXPECT_TRUE(indexed_source_view(one_row, 4096, 1, kMaxIndexedViewBytes).has_value());
}

TEST(IndexedView, TheTargetChecksItsClipAfterTheViewChecks) {
  std::vector<std::uint8_t> bytes(20, 0);
  struct Case {
    IndexedClip clip;
    bool accepted;
  };
  // For this 5 × 4 target the right edge may be 5 and the bottom edge 4, but no more, since both
  // are exclusive. An empty clip such as {2, 1, 2, 1} is accepted, while edges in the wrong order
  // or below zero are refused.
  const Case cases[] = {
      {{0, 0, 5, 4}, true},   {{2, 1, 2, 1}, true},  {{-1, 0, 5, 4}, false},
      {{0, -1, 5, 4}, false}, {{0, 0, 6, 4}, false}, {{0, 0, 5, 5}, false},
      {{3, 0, 2, 4}, false},  {{0, 3, 5, 2}, false}, {{0, 0, kMax32, 4}, false},
  };
  for (const Case& c : cases) {
    const auto view = indexed_target_view(bytes, 5, 4, 5, c.clip);
    EXPECT_EQ(view.has_value(), c.accepted) << c.clip.left << " " << c.clip.top << " " << c.clip.right;
    if (!c.accepted) {
      EXPECT_EQ(view.error(), IndexedDrawError::invalid_clip(c.clip));
    }
  }
  EXPECT_EQ(
      indexed_target_view(bytes, 5, 4, 5, {-1, 0, 4, 4}).error().message(),
      "invalid or unsupported indexed drawing request: InvalidClip(IndexedClip { left: -1, top: 0, right: 4, "
      "bottom: 4 })");
  // A bad view is reported before a bad clip.
  EXPECT_EQ(indexed_target_view(bytes, 5, 4, 4, {-1, 0, 4, 4}).error(),
            IndexedDrawError::invalid_stride(5, 4));
}

// --- Stamping --------------------------------------------------------------------------------

TEST(IndexedStamp, CopiesTheNonZeroBytesOfTheSourceRectangle) {
  // A 4 × 3 source in rows of 6 bytes (the last two of each row are padding that must not be read).
  const std::vector<std::uint8_t> source_bytes{1, 2, 0,  4, 99, 99,  //
                                               5, 6, 7,  8, 99, 99,  //
                                               9, 0, 11, 12};
  // The last row stops after its four pixels, so the buffer holds 6 × 2 + 4 = 16 bytes, the least
  // that this stride and size allow.
  const IndexedSourceView source = source_of(source_bytes, 4, 3, 6);
  // A 6 × 4 target in rows of 8 bytes, filled with 50.
  std::vector<std::uint8_t> target_bytes(8 * 3 + 6, 50);
  auto target = indexed_target_view(target_bytes, 6, 4, 8, {0, 0, 6, 4});
  ASSERT_TRUE(target.has_value());

  // Copies source columns 1 to 3 of rows 1 and 2, that is 6, 7, 8 and 0, 11, 12, to the target
  // with the top left corner at (2, 1).
  const auto drawn =
      stamp_indexed(*target, source, {.x = 2, .y = 1, .width = 3, .height = 2, .source_x = 1, .source_y = 1});
  ASSERT_TRUE(drawn.has_value());
  EXPECT_TRUE(*drawn);
  // Target rows start at multiples of 8, so row 1 begins at index 8 and row 2 at 16. Comparing the
  // whole buffer also shows that the padding after each row kept its 50.
  std::vector<std::uint8_t> expected(target_bytes.size(), 50);
  expected[8 + 2] = 6;
  expected[8 + 3] = 7;
  expected[8 + 4] = 8;
  expected[16 + 2] = 50;  // the source's 0 is transparent
  expected[16 + 3] = 11;
  expected[16 + 4] = 12;
  EXPECT_EQ(target_bytes, expected);
}

TEST(IndexedStamp, EmptyRequestsAndRequestsOutsideTheClipDrawNothing) {
  const std::vector<std::uint8_t> source_bytes(16, 7);
  const IndexedSourceView source = source_of(source_bytes, 4, 4, 4);
  // The clip covers columns and rows 2 to 5. Column 6 and row 6 are already outside, which is why
  // the stamps that merely touch those edges draw nothing.
  Target target = make_target(8, 8, 3, IndexedClip{2, 2, 6, 6});
  const std::vector<std::uint8_t> before = target.pixels;
  struct Case {
    const char* name;
    IndexedStampRequest request;
  };
  // In the case far beyond the target, x + width is 2,147,483,651, which does not fit in 32 bits.
  // A wrapped sum would be negative, so the end of the stamp has to be worked out without
  // wrapping.
  const Case cases[] = {
      // An empty request is not checked against the source.
      {"zero width", {.x = 2, .y = 2, .width = 0, .height = 4, .source_x = -9, .source_y = 90}},
      {"zero height", {.x = 2, .y = 2, .width = 4, .height = 0, .source_x = 400, .source_y = 0}},
      {"left of the clip", {.x = -2, .y = 2, .width = 4, .height = 4}},
      {"touches the right edge", {.x = 6, .y = 2, .width = 4, .height = 4}},
      {"touches the bottom edge", {.x = 2, .y = 6, .width = 4, .height = 4}},
      {"above the clip", {.x = 2, .y = -4, .width = 4, .height = 4}},
      {"far beyond the target", {.x = kMax32, .y = kMax32, .width = 4, .height = 4}},
      {"far before the target", {.x = kMin32, .y = kMin32, .width = 4, .height = 4, .mirror = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto drawn = stamp_indexed(target.view, source, c.request);
    ASSERT_TRUE(drawn.has_value());
    // A request with nothing to show is a success holding false, which callers can tell apart both
    // from a refusal and from a stamp that reached the clip.
    EXPECT_FALSE(*drawn);
    EXPECT_EQ(target.pixels, before);
  }
}

TEST(IndexedStamp, RefusedRequestsLeaveTheTargetUnchanged) {
  const std::vector<std::uint8_t> source_bytes(16, 7);
  const IndexedSourceView source = source_of(source_bytes, 4, 4, 4);
  Target target = make_target(8, 8, 3);
  const std::vector<std::uint8_t> before = target.pixels;
  struct Case {
    IndexedStampRequest request;
    IndexedDrawError error;
  };
  // Fields left out of a request are zero, as the expected errors show for source_x and source_y.
  // The source is 4 × 4, so starting at column 3 with width 2 would end at column 5 and is
  // refused.
  const Case cases[] = {
      // A negative extent is refused even when the other one is zero.
      {{.width = -1, .height = 0}, IndexedDrawError::negative_request_extents(-1, 0)},
      {{.width = 2, .height = -3}, IndexedDrawError::negative_request_extents(2, -3)},
      {{.width = 5, .height = 1}, IndexedDrawError::source_out_of_bounds(0, 0, 5, 1)},
      {{.width = 2, .height = 2, .source_x = 3, .source_y = 0},
       IndexedDrawError::source_out_of_bounds(3, 0, 2, 2)},
      {{.width = 1, .height = 1, .source_x = -1}, IndexedDrawError::source_out_of_bounds(-1, 0, 1, 1)},
      {{.width = 1, .height = 1, .source_y = -1}, IndexedDrawError::source_out_of_bounds(0, -1, 1, 1)},
      // A sum that overflows 32 bits counts as beyond the source.
      {{.width = kMax32, .height = 1, .source_x = 2},
       IndexedDrawError::source_out_of_bounds(2, 0, kMax32, 1)},
      // The source is checked even when the stamp would land wholly outside the clip.
      {{.x = 100, .y = 100, .width = 4, .height = 5}, IndexedDrawError::source_out_of_bounds(0, 0, 4, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.debug_string());
    const auto drawn = stamp_indexed(target.view, source, c.request);
    ASSERT_FALSE(drawn.has_value());
    EXPECT_EQ(drawn.error(), c.error);
    // Every check must come before the first write, since a refusal halfway through a stamp would
    // leave some of the target's 3s replaced by 7s.
    EXPECT_EQ(target.pixels, before);
  }
  EXPECT_EQ(IndexedDrawError::source_out_of_bounds(3, 0, 2, 2).message(),
            "invalid or unsupported indexed drawing request: SourceOutOfBounds { source_x: 3, source_y: 0, "
            "width: 2, "
            "height: 2 }");
  EXPECT_EQ(
      IndexedDrawError::negative_request_extents(-1, 0).message(),
      "invalid or unsupported indexed drawing request: NegativeRequestExtents { width: -1, height: 0 }");
}

// The wrapper gives the same text as the message() of the error it holds, with the prefix
// appearing once.
TEST(IndexedDrawRequestError, MessageWrapsTheDebuggingForm) {
  EXPECT_EQ((IndexedDrawRequestError{IndexedDrawError::storage_too_short(61, 60)}).message(),
            "invalid or unsupported indexed drawing request: StorageTooShort { needed: 61, actual: 60 }");
}

TEST(IndexedStamp, TheWorkLimitCountsOnlyTheVisiblePixels) {
  // Both images take 2,048 × 2,049 = 4,196,352 bytes, well under the limit on views, so only the
  // limit on work can refuse a stamp here.
  const std::vector<std::uint8_t> source_bytes(2048ULL * 2049, 9);
  const IndexedSourceView source = source_of(source_bytes, 2048, 2049, 2048);
  Target target = make_target(2048, 2049, 0);

  // Exactly 2,048 × 2,048 = 4,194,304 visible pixels are still allowed; the later request adds one
  // row of 2,048 and is refused with the full count.
  const auto limit = stamp_indexed(target.view, source, {.width = 2048, .height = 2048});
  ASSERT_TRUE(limit.has_value());
  EXPECT_TRUE(*limit);
  EXPECT_EQ(std::count(target.pixels.begin(), target.pixels.end(), 9), 2048 * 2048);

  // Clearing the same buffer keeps the view usable and removes the 9s of the first stamp, so the
  // count of zeros at the end proves that the refused request wrote nothing.
  std::fill(target.pixels.begin(), target.pixels.end(), 0);
  const auto over = stamp_indexed(target.view, source, {.width = 2048, .height = 2049});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), IndexedDrawError::work_limit_exceeded(4'196'352));
  EXPECT_EQ(over.error().message(),
            "invalid or unsupported indexed drawing request: WorkLimitExceeded(4196352)");
  EXPECT_EQ(std::count(target.pixels.begin(), target.pixels.end(), 0), 2048 * 2049);

  // The same request with a row cut off by the clip is within the limit.
  Target clipped = make_target(2048, 2049, 0, IndexedClip{0, 1, 2048, 2049});
  // The clip starts at row 1 and leaves 2,048 of the 2,049 rows, which brings the visible area
  // back to exactly the limit. Comparing the result with true requires both a value and that the
  // value is true.
  EXPECT_EQ(stamp_indexed(clipped.view, source, {.width = 2048, .height = 2049}), true);
}

TEST(IndexedStamp, AnAllClearSourceDrawsButChangesNothing) {
  const std::vector<std::uint8_t> source_bytes(6, 0);
  const IndexedSourceView source = source_of(source_bytes, 3, 2, 3);
  Target target = make_target(4, 4, 8);
  const auto drawn = stamp_indexed(target.view, source, {.x = 1, .y = 1, .width = 3, .height = 2});
  // The result says that part of the stamp lay inside the clip, not that a byte changed: all six
  // source pixels are transparent and the target keeps its 8s.
  EXPECT_EQ(drawn, true);
  EXPECT_EQ(target.pixels, std::vector<std::uint8_t>(16, 8));
}

// Mirroring reverses the whole requested rectangle before the clip cuts it. Cutting off the first
// target column therefore drops the last source column: with the clip starting at 2, the 3
// disappears and 2, 1 remain. Clipping first and reversing what is left would show the wrong
// columns.
TEST(IndexedStamp, AMirroredStampShowsTheColumnsTheWholeStampShowsThere) {
  const std::vector<std::uint8_t> source_bytes{1, 2, 3};
  const IndexedSourceView source = source_of(source_bytes, 3, 1, 3);
  struct Case {
    const char* name;
    IndexedClip clip;
    std::vector<std::uint8_t> row;
  };
  // The stamp lands at x = 1 of a 5-pixel row filled with 0xEE.
  const Case cases[] = {
      {"whole", {0, 0, 5, 1}, {0xEE, 3, 2, 1, 0xEE}},
      {"first column cut off", {2, 0, 5, 1}, {0xEE, 0xEE, 2, 1, 0xEE}},
      {"last column cut off", {0, 0, 3, 1}, {0xEE, 3, 2, 0xEE, 0xEE}},
      {"only the middle column", {2, 0, 3, 1}, {0xEE, 0xEE, 2, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Target target = make_target(5, 1, 0xEE, c.clip);
    EXPECT_EQ(stamp_indexed(target.view, source, {.x = 1, .y = 0, .width = 3, .height = 1, .mirror = true}),
              true);
    EXPECT_EQ(target.pixels, c.row);
  }

  // The same stamp hanging over either side of the target.
  Target left = make_target(2, 1, 0xEE);
  // Target column X shows source column x + width - 1 - X. With x = -1, column 0 shows source
  // column 1 and column 1 shows source column 0, giving 2, 1.
  EXPECT_EQ(stamp_indexed(left.view, source, {.x = -1, .y = 0, .width = 3, .height = 1, .mirror = true}),
            true);
  EXPECT_EQ(left.pixels, (std::vector<std::uint8_t>{2, 1}));
  Target right = make_target(2, 1, 0xEE);
  // With x = 1 only target column 1 is covered, and it shows source column 1 + 3 - 1 - 1 = 2, the
  // value 3.
  EXPECT_EQ(stamp_indexed(right.view, source, {.x = 1, .y = 0, .width = 3, .height = 1, .mirror = true}),
            true);
  EXPECT_EQ(right.pixels, (std::vector<std::uint8_t>{0xEE, 3}));
}

TEST(IndexedStamp, AMirroredClippedStampOfARectangleMatchesTheWholeStamp) {
  // A 5 × 3 rectangle at (1, 1) of a 7 × 5 source, mirrored into a 9 × 6 target at (-1, 2), once
  // unclipped and once with every clip that cuts it; each clipped picture is the unclipped one inside
  // the clip and the fill outside.
  std::vector<std::uint8_t> source_bytes(35);
  // The source holds 1 to 35, so each pixel identifies its own position and none can be mistaken
  // for the fill value 0xEE, which is 238.
  std::iota(source_bytes.begin(), source_bytes.end(), std::uint8_t{1});
  // Puts one transparent pixel at column 3 of row 2, inside the stamped rectangle. Mirrored, it
  // falls on target pixel (1, 3), which must keep the fill.
  source_bytes[2 * 7 + 3] = 0;
  const IndexedSourceView source = source_of(source_bytes, 7, 5, 7);
  const IndexedStampRequest request{
      .x = -1, .y = 2, .width = 5, .height = 3, .source_x = 1, .source_y = 1, .mirror = true};
  Target whole = make_target(9, 6, 0xEE);
  ASSERT_EQ(stamp_indexed(whole.view, source, request), true);
  // Target column X shows source column source_x + (x + width − 1 − X).
  for (std::int32_t y = 0; y < 3; ++y) {
    for (std::int32_t x = 0; x < 3; ++x) {
      // For x = 0 and y = 0 the source column is 1 + 3 = 4 in row 1, so index 11 with the value 12
      // must appear at target pixel (0, 2).
      const std::uint8_t value = source_bytes[static_cast<std::size_t>((1 + y) * 7 + 1 + (-1 + 5 - 1 - x))];
      EXPECT_EQ(whole.pixels[static_cast<std::size_t>((2 + y) * 9 + x)], value == 0 ? 0xEE : value);
    }
  }
  // The stamp covers target columns 0 to 3 and rows 2 to 4 once its left column is cut off. The
  // loops include empty clips, where left equals right, and tops of 1, 3 and 5, which cut no row,
  // one row and all three rows.
  for (std::int32_t left = 0; left <= 3; ++left) {
    for (std::int32_t right = left; right <= 4; ++right) {
      for (std::int32_t top = 1; top <= 5; top += 2) {
        const IndexedClip clip{left, top, right, 6};
        Target clipped = make_target(9, 6, 0xEE, clip);
        (void)stamp_indexed(clipped.view, source, request);
        for (std::int32_t y = 0; y < 6; ++y) {
          for (std::int32_t x = 0; x < 9; ++x) {
            // The bottom edge needs no test, because every clip ends at 6, the height of the
            // target.
            const bool inside = x >= left && x < right && y >= top;
            const std::size_t at = static_cast<std::size_t>(y * 9 + x);
            EXPECT_EQ(clipped.pixels[at], inside ? whole.pixels[at] : 0xEE) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(IndexedStamp, PaddingBetweenTargetRowsIsNeverWritten) {
  const std::vector<std::uint8_t> source_bytes(9, 4);
  const IndexedSourceView source = source_of(source_bytes, 3, 3, 3);
  // Rows start at indexes 0, 5 and 10. The two bytes after each of the first two rows are padding,
  // and the last row has none.
  std::vector<std::uint8_t> bytes(5 * 2 + 3, 0);
  auto target = indexed_target_view(bytes, 3, 3, 5, {0, 0, 3, 3});
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(stamp_indexed(*target, source, {.x = -1, .y = -1, .width = 3, .height = 3, .mirror = true}),
            true);
  // Shifted by -1 both ways, the stamp covers columns 0 and 1 of rows 0 and 1. A loop that ran on
  // past the width would put a 4 at index 3, 4, 8 or 9.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{4, 4, 0, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0}));
}

// --- Clips and segments ----------------------------------------------------------------------

TEST(IndexedClipConstruction, BuildsOnlyRectanglesWithinTheSegmentRange) {
  // A side may be at most 16,384 pixels long, counted from edge to edge, so -100 to 16,284 just
  // passes and the 16,385 of the next two cases does not.
  EXPECT_EQ(indexed_clip(-100, -50, 16'284, 50), (IndexedClip{-100, -50, 16'284, 50}));  // 16,384 wide
  EXPECT_EQ(indexed_clip(0, 0, 16'385, 10), std::nullopt);
  EXPECT_EQ(indexed_clip(0, 0, 10, 16'385), std::nullopt);
  EXPECT_TRUE(indexed_clip(0, 16'383, 0, 32'767).has_value());
  EXPECT_TRUE(indexed_clip(-32'768, -32'768, -16'384, -16'384).has_value());
  // An empty rectangle is fine in itself, but each edge must also lie within -32,768 to 32,767,
  // the whole numbers that a 16.16 word can hold.
  EXPECT_EQ(indexed_clip(32'768, 0, 32'768, 0), std::nullopt);
  EXPECT_EQ(indexed_clip(0, -32'769, 0, 0), std::nullopt);
  EXPECT_EQ(indexed_clip(5, 0, 4, 0), std::nullopt);
  EXPECT_EQ(indexed_clip(0, 5, 0, 4), std::nullopt);
  EXPECT_TRUE(indexed_clip(3, 3, 3, 3).has_value());
}

TEST(SegmentClip, SegmentsOutsideTheRectangleGiveNone) {
  // For segments the right and bottom edges belong to the rectangle, unlike in stamping, so x = 10
  // is inside and the raw word 655,361 is the first one outside.
  const IndexedClip clip{0, 0, 10, 10};
  struct Case {
    const char* name;
    FixedSegment segment;
  };
  // The segment outside a corner runs along x + y = -1 and misses (0, 0). One end is left of the
  // rectangle and the other above it, so no single edge rules out both ends, and the miss shows
  // only once the crossing is worked out.
  const Case cases[] = {
      {"wholly above", whole_segment(-5, -3, 15, -1)},
      {"vertical, left of the left edge", whole_segment(-1, -5, -1, 15)},
      {"wholly below", whole_segment(2, 11, 8, 20)},
      {"just past the right edge", raw_segment(10 * kOne + 1, 0, 10 * kOne + 1, 10 * kOne)},
      {"passing outside a corner", whole_segment(-2, 1, 1, -2)},
      {"at the signed limits, above", raw_segment(kMin32, kMin32, kMax32, -1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clip_segment_fixed(clip, c.segment), std::nullopt);
  }
}

TEST(SegmentClip, ClipsToTheClosedRectangle) {
  const IndexedClip clip{0, 0, 10, 10};
  struct Case {
    const char* name;
    FixedSegment segment;
    FixedSegment clipped;
  };
  // The ends keep their order, so a segment running from inside to outside still starts at its
  // inside end. Touching the rectangle at one point gives a segment of zero length, not none.
  const Case cases[] = {
      {"inside", whole_segment(1, 2, 3, 4), whole_segment(1, 2, 3, 4)},
      {"on the left edge", whole_segment(0, -4, 0, 14), whole_segment(0, 0, 0, 10)},
      {"along the bottom edge", whole_segment(3, 10, 7, 10), whole_segment(3, 10, 7, 10)},
      {"on a corner", whole_segment(10, 10, 12, 12), whole_segment(10, 10, 10, 10)},
      {"one end inside, crossing the left edge", whole_segment(-10, 5, 4, 5), whole_segment(0, 5, 4, 5)},
      {"one end inside, crossing the bottom edge", whole_segment(5, 2, 5, 30), whole_segment(5, 2, 5, 10)},
      {"one end inside, diagonal", whole_segment(4, 4, -2, -2), whole_segment(4, 4, 0, 0)},
      {"crossing two edges", whole_segment(-5, 5, 15, 5), whole_segment(0, 5, 10, 5)},
      // Across the left edge at (0, 2), then the top edge: t = 43,690 (2/3 truncated), so the
      // second end lands at x = 6 − 262,140 / 65,536 raw rather than exactly at 2.
      {"crossing the left and the top edge", whole_segment(-2, 4, 6, -4),
       raw_segment(0, 2 * kOne, 131'076, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clip_segment_fixed(clip, c.segment), c.clipped);
  }
}

TEST(SegmentClip, EndpointsAtTheSignedLimitsAreClippedExactly) {
  // The expected words follow the clipper's 64-bit arithmetic step by step: each move keeps a 16-bit
  // fraction, so a segment of 65,536 pixels lands within a few hundredths of a pixel of the corner.
  struct Case {
    const char* name;
    IndexedClip clip;
    FixedSegment segment;
    FixedSegment clipped;
  };
  // From the lowest to the highest word is a distance of 4,294,967,295, which overflows 32 bits,
  // so differences need the wider type. At the widest edges, -32,768 is the lowest word itself and
  // that end stays, while 32,767 pixels is 2,147,418,112, which is 65,535 raw units below the
  // highest word, so the other end moves.
  const Case cases[] = {
      {"diagonal",
       {0, 0, 10, 10},
       raw_segment(kMin32, kMin32, kMax32, kMax32),
       raw_segment(0, 0, 624'160, 655'360)},
      {"anti-diagonal",
       {-100, -50, 100, 50},
       raw_segment(kMin32, kMax32, kMax32, kMin32),
       raw_segment(-3'278'600, 3'276'800, 3'271'449, -3'276'800)},
      {"horizontal through the widest edges",
       {-32'768, -32'768, 32'767, 32'767},
       raw_segment(kMin32, 0, kMax32, 0),
       raw_segment(kMin32, 0, 32'767 * kOne, 0)},
      {"diagonal through the widest edges",
       {-32'768, -32'768, 32'767, 32'767},
       raw_segment(kMin32, kMin32, kMax32, kMax32),
       raw_segment(kMin32, kMin32, 32'767 * kOne, 32'767 * kOne)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clip_segment_fixed(c.clip, c.segment), c.clipped);
  }
}

TEST(SegmentClip, RectanglesWithoutA16Dot16FormGiveNone) {
  // This segment lies within the first two rectangles below, so it is the rectangle that gives
  // none there: 32,768 × 65,536 is 2^31, one more than the highest 32-bit word.
  const FixedSegment inside = whole_segment(1, 1, 2, 2);
  EXPECT_EQ(clip_segment_fixed({0, 0, 32'768, 10}, inside), std::nullopt);
  EXPECT_EQ(clip_segment_fixed({-32'769, 0, 10, 10}, inside), std::nullopt);
  EXPECT_EQ(clip_segment_fixed({10, 0, 0, 10}, inside), std::nullopt);  // inverted
  EXPECT_EQ(clip_segment_fixed({0, 10, 10, 0}, inside), std::nullopt);
  // Wider than a built clip may be, but every edge has its 16.16 form.
  EXPECT_EQ(clip_segment_fixed({-20'000, 0, 20'000, 10}, inside), inside);
}

}  // namespace
}  // namespace zk::base
