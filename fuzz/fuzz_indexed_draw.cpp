// Indexed views, stamps and segment clips built from the input: a view is accepted only when its
// bytes reach every row; a stamp writes nothing outside the target's clip (nor in the guard bytes
// around the target's slice), writes exactly the non-zero source pixels a pixel-by-pixel model puts
// inside the clip, and a refused or empty stamp writes nothing at all; a clipped segment lies in
// the closed rectangle, and one already inside comes back unchanged.
#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/indexed_draw.h"

namespace {

using namespace zk::base;
using zk::base::Fixed;

// Bytes around the target's slice that a stamp must never reach.
constexpr std::size_t kGuardBytes = 64;
// The longest slice the target allocates; longer views are refused from their sizes alone.
constexpr std::uint64_t kMaxFuzzSlice = 1U << 20;
// The slice of a view that would reach beyond that.
constexpr std::uint64_t kShortSlice = 256;
// A stride code with this value asks for one byte more than the stride limit.
constexpr std::uint8_t kStrideOverLimit = 0xFF;

// The input read as a sequence of fields; past the end every byte reads as 0.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::int8_t small() { return static_cast<std::int8_t>(byte()); }
  std::int16_t i16() {
    const auto lo = byte();
    return static_cast<std::int16_t>(lo | (byte() << 8));
  }
  std::int32_t i32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return static_cast<std::int32_t>(v);
  }
  [[nodiscard]] std::span<const std::uint8_t> rest() const {
    return at_ < size_ ? std::span(data_ + at_, size_ - at_) : std::span<const std::uint8_t>();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A side code: small sides mostly, and the sides around the 4,096 limit.
std::uint32_t side(std::uint8_t code, std::uint32_t small_limit) {
  if (code >= 248) return 4096 - 252 + code;  // 4,092 to 4,099
  return code % small_limit;
}

std::uint64_t stride_for(std::uint8_t code, std::uint32_t width) {
  if (code == kStrideOverLimit) return kMaxIndexedViewBytes + 1;
  if (code & 0x80) return code & 0x7F;  // may lie below the width
  return std::uint64_t{width} + (code & 0x0F);
}

// The slice length: the bytes the view reaches, moved by a signed delta. A view that would reach
// more than we allocate gets a short slice instead: it is refused from its sizes and length alone, and
// a large buffer would only slow every run down.
std::uint64_t slice_length(std::uint32_t width, std::uint32_t height, std::uint64_t stride,
                           std::int8_t delta) {
  const std::uint64_t rows = height == 0 ? 0 : height - 1;
  const std::uint64_t reach = stride > kMaxFuzzSlice ? kMaxFuzzSlice + 1 : stride * rows + width;
  const std::uint64_t needed = reach > kMaxFuzzSlice ? kShortSlice : reach;
  const std::int64_t length = static_cast<std::int64_t>(needed) + delta;
  return static_cast<std::uint64_t>(
      std::clamp<std::int64_t>(length, 0, static_cast<std::int64_t>(kMaxFuzzSlice)));
}

// Every accepted view keeps the promises its type makes.
void check_view(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                std::uint64_t stride) {
  require(width >= 1 && width <= kMaxIndexedViewSide && height >= 1 && height <= kMaxIndexedViewSide);
  require(stride >= width && stride <= kMaxIndexedViewBytes && pixels.size() <= kMaxIndexedViewBytes);
  require(pixels.size() >= stride * (height - 1) + width);
}

void check_refusal(const IndexedDrawError& error) {
  constexpr std::string_view prefix = "invalid or unsupported indexed drawing request: ";
  const std::string message = error.message();
  require(message.starts_with(prefix) && message.substr(prefix.size()) == error.debug_string());
}

// The stamp pixel by pixel, straight from its rule: target column X of the whole stamp shows source
// column source_x + (x + width − 1 − X) when mirrored, source_x + (X − x) otherwise, and only the
// pixels inside both the clip and the stamp are written. Returns whether any pixel lay inside both.
bool model_stamp(std::vector<std::uint8_t>& target, std::size_t origin, std::uint64_t target_stride,
                 const IndexedClip& clip, std::span<const std::uint8_t> source, std::uint32_t source_width,
                 std::uint32_t source_height, std::uint64_t source_stride, const IndexedStampRequest& r) {
  const std::int64_t left = std::max<std::int64_t>(clip.left, r.x);
  const std::int64_t right = std::min<std::int64_t>(clip.right, std::int64_t{r.x} + r.width);
  const std::int64_t top = std::max<std::int64_t>(clip.top, r.y);
  const std::int64_t bottom = std::min<std::int64_t>(clip.bottom, std::int64_t{r.y} + r.height);
  for (std::int64_t y = top; y < bottom; ++y) {
    for (std::int64_t x = left; x < right; ++x) {
      const std::int64_t sx =
          r.mirror ? r.source_x + (std::int64_t{r.x} + r.width - 1 - x) : r.source_x + (x - r.x);
      const std::int64_t sy = r.source_y + (y - r.y);
      // A stamp that succeeds reads only inside its source.
      require(sx >= 0 && sx < source_width && sy >= 0 && sy < source_height);
      const std::uint8_t value =
          source[static_cast<std::size_t>(sy) * source_stride + static_cast<std::size_t>(sx)];
      if (value != 0)
        target[origin + static_cast<std::size_t>(y) * target_stride + static_cast<std::size_t>(x)] = value;
    }
  }
  return left < right && top < bottom;
}

void fuzz_stamp(Reader& in) {
  const std::uint32_t target_width = side(in.byte(), 80);
  const std::uint32_t target_height = side(in.byte(), 40);
  const std::uint64_t target_stride = stride_for(in.byte(), target_width);
  const std::uint64_t target_length = slice_length(target_width, target_height, target_stride, in.small());
  IndexedClip clip{in.i16(), in.i16(), in.i16(), in.i16()};

  const std::uint32_t source_width = side(in.byte(), 48);
  // Sources stay short, so that a visible area stays small enough to model pixel by pixel.
  const std::uint32_t source_height = in.byte() % 40;
  const std::uint64_t source_stride = stride_for(in.byte(), source_width);
  const std::uint64_t source_length = slice_length(source_width, source_height, source_stride, in.small());

  // Each request field is a small signed byte unless its flag asks for a whole 32-bit word.
  const std::uint8_t flags = in.byte();
  const auto field = [&](int bit) { return (flags >> bit) & 1 ? in.i32() : std::int32_t{in.small()}; };
  IndexedStampRequest request;
  request.x = field(0);
  request.y = field(1);
  request.width = field(2);
  request.height = field(3);
  request.source_x = field(4);
  request.source_y = field(5);
  request.mirror = (flags & 0x80) != 0;

  // The source's pixels come from the rest of the input, repeated; the target starts as a pattern.
  const std::span<const std::uint8_t> rest = in.rest();
  std::vector<std::uint8_t> source_bytes(source_length);
  for (std::size_t i = 0; i < source_bytes.size(); ++i) {
    source_bytes[i] = rest.empty() ? static_cast<std::uint8_t>(i % 5) : rest[i % rest.size()];
  }
  std::vector<std::uint8_t> buffer(kGuardBytes + target_length + kGuardBytes);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const std::vector<std::uint8_t> before = buffer;
  const std::span<std::uint8_t> slice(buffer.data() + kGuardBytes, target_length);

  const auto source = indexed_source_view(source_bytes, source_width, source_height, source_stride);
  auto target = indexed_target_view(slice, target_width, target_height, target_stride, clip);
  require(buffer == before);  // building a view writes nothing
  if (!source) check_refusal(source.error());
  if (!target) check_refusal(target.error());
  if (!source || !target) return;
  check_view(source_bytes, source_width, source_height, source_stride);
  check_view(slice, target_width, target_height, target_stride);
  require(clip.left >= 0 && clip.left <= clip.right && clip.right <= static_cast<std::int64_t>(target_width));
  require(clip.top >= 0 && clip.top <= clip.bottom &&
          clip.bottom <= static_cast<std::int64_t>(target_height));

  const auto drawn = stamp_indexed(*target, *source, request);
  if (!drawn) {
    check_refusal(drawn.error());
    require(buffer == before);
    return;
  }
  std::vector<std::uint8_t> expected = before;
  if (request.width > 0 && request.height > 0) {
    const bool visible = model_stamp(expected, kGuardBytes, target_stride, clip, source_bytes, source_width,
                                     source_height, source_stride, request);
    require(*drawn == visible);
  } else {
    require(!*drawn);
  }
  // Equal to the model everywhere: the clip, the bytes beside and between its rows, and the guards.
  require(buffer == expected);
}

void fuzz_segment(Reader& in) {
  const std::uint8_t flags = in.byte();
  const auto coordinate = [&] { return flags & 1 ? in.i32() : std::int32_t{in.i16()}; };
  IndexedClip clip;
  clip.left = coordinate();
  clip.top = coordinate();
  clip.right = coordinate();
  clip.bottom = coordinate();
  const auto end = [&] { return Fixed::from_raw(flags & 2 ? in.i32() : std::int32_t{in.i16()} * 4096); };
  FixedSegment segment;
  segment.x0 = end();
  segment.y0 = end();
  segment.x1 = end();
  segment.y1 = end();

  if (const auto built = indexed_clip(clip.left, clip.top, clip.right, clip.bottom)) {
    require(*built == clip);
    for (const std::int32_t v : {clip.left, clip.top, clip.right, clip.bottom}) {
      require(v >= kMinSegmentClipCoordinate && v <= kMaxSegmentClipCoordinate);
    }
    require(clip.left <= clip.right && clip.top <= clip.bottom);
    require(std::int64_t{clip.right} - clip.left <= kMaxSegmentClipExtent &&
            std::int64_t{clip.bottom} - clip.top <= kMaxSegmentClipExtent);
  }
  const auto clipped = clip_segment_fixed(clip, segment);
  if (!clipped) return;
  const std::int64_t left = std::int64_t{clip.left} * Fixed::kRawOne;
  const std::int64_t top = std::int64_t{clip.top} * Fixed::kRawOne;
  const std::int64_t right = std::int64_t{clip.right} * Fixed::kRawOne;
  const std::int64_t bottom = std::int64_t{clip.bottom} * Fixed::kRawOne;
  const auto inside = [&](Fixed x, Fixed y) {
    return x.raw() >= left && x.raw() <= right && y.raw() >= top && y.raw() <= bottom;
  };
  require(inside(clipped->x0, clipped->y0) && inside(clipped->x1, clipped->y1));
  if (inside(segment.x0, segment.y0) && inside(segment.x1, segment.y1)) require(*clipped == segment);
}

// The input layout, written by the seeds below and read by the target.
struct StampCase {
  std::uint8_t target_width = 8, target_height = 6, target_stride = 0, target_delta = 0;
  std::int16_t clip[4] = {0, 0, 8, 6};
  std::uint8_t source_width = 4, source_height = 3, source_stride = 0, source_delta = 0;
  std::uint8_t flags = 0;
  std::int32_t request[6] = {0, 0, 4, 3, 0, 0};
  std::vector<std::uint8_t> pixels;
};

void put_i16(std::vector<std::uint8_t>& out, std::int16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
}

void put_i32(std::vector<std::uint8_t>& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

std::vector<std::uint8_t> write_stamp_case(const StampCase& c) {
  std::vector<std::uint8_t> out{0};  // the stamp half
  out.insert(out.end(), {c.target_width, c.target_height, c.target_stride, c.target_delta});
  for (const std::int16_t v : c.clip) put_i16(out, v);
  out.insert(out.end(), {c.source_width, c.source_height, c.source_stride, c.source_delta, c.flags});
  for (int i = 0; i < 6; ++i) {
    if ((c.flags >> i) & 1) {
      put_i32(out, c.request[i]);
    } else {
      out.push_back(static_cast<std::uint8_t>(c.request[i]));
    }
  }
  out.insert(out.end(), c.pixels.begin(), c.pixels.end());
  return out;
}

std::vector<std::uint8_t> write_segment_case(const std::int32_t (&clip)[4], const std::int32_t (&ends)[4]) {
  std::vector<std::uint8_t> out{1, 3};  // the segment half, every value a whole word
  for (const std::int32_t v : clip) put_i32(out, v);
  for (const std::int32_t v : ends) put_i32(out, v);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  if (in.byte() & 1) {
    fuzz_segment(in);
  } else {
    fuzz_stamp(in);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  StampCase plain;
  plain.request[0] = 2;
  plain.request[1] = 1;
  plain.pixels = {1, 2, 0, 4, 5, 6, 7, 8, 9, 0, 11, 12};
  seeds.push_back(write_stamp_case(plain));

  // Mirrored, hanging over the clip's left edge, then over its right edge.
  StampCase mirrored_left = plain;
  mirrored_left.flags = 0x80;
  mirrored_left.clip[0] = 1;
  mirrored_left.request[0] = -1;
  seeds.push_back(write_stamp_case(mirrored_left));
  StampCase mirrored_right = mirrored_left;
  mirrored_right.clip[2] = 6;
  mirrored_right.request[0] = 4;
  seeds.push_back(write_stamp_case(mirrored_right));

  // Padded rows in both views, with a source rectangle inside a larger source.
  StampCase padded = plain;
  padded.target_stride = 3;
  padded.source_width = 6;
  padded.source_height = 5;
  padded.source_stride = 2;
  padded.request[4] = 1;
  padded.request[5] = 2;
  seeds.push_back(write_stamp_case(padded));

  // Wholly outside the clip, with whole-word coordinates.
  StampCase outside = plain;
  outside.flags = 0x03;
  outside.request[0] = 2'147'483'000;
  outside.request[1] = -2'147'483'000;
  seeds.push_back(write_stamp_case(outside));

  // Refusals: a negative extent, a source rectangle beyond the source, a stride below the width, a
  // stride above the limit, a slice one byte short, a clip beyond the target, a view 4,097 wide.
  StampCase negative = plain;
  negative.request[2] = -1;
  seeds.push_back(write_stamp_case(negative));
  StampCase beyond = plain;
  beyond.request[4] = 1;
  seeds.push_back(write_stamp_case(beyond));
  StampCase narrow = plain;
  narrow.target_stride = 0x80 | 5;
  seeds.push_back(write_stamp_case(narrow));
  StampCase over_stride = plain;
  over_stride.source_stride = kStrideOverLimit;
  seeds.push_back(write_stamp_case(over_stride));
  StampCase short_slice = plain;
  short_slice.source_delta = 0xFF;  // -1
  seeds.push_back(write_stamp_case(short_slice));
  StampCase wide_clip = plain;
  wide_clip.clip[2] = 9;
  seeds.push_back(write_stamp_case(wide_clip));
  StampCase at_limit = plain;
  at_limit.target_width = 252;  // 4,096
  at_limit.clip[2] = 4096;
  at_limit.request[0] = 100;
  seeds.push_back(write_stamp_case(at_limit));
  StampCase over_limit = at_limit;
  over_limit.target_width = 253;  // 4,097
  seeds.push_back(write_stamp_case(over_limit));

  // Segments: crossing two edges, one end inside, wholly above, at the signed limits.
  constexpr std::int32_t kOne = Fixed::kRawOne;
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  seeds.push_back(write_segment_case({0, 0, 10, 10}, {-5 * kOne, 5 * kOne, 15 * kOne, 5 * kOne}));
  seeds.push_back(write_segment_case({0, 0, 10, 10}, {4 * kOne, 4 * kOne, -2 * kOne, -2 * kOne}));
  seeds.push_back(write_segment_case({0, 0, 10, 10}, {-5 * kOne, -3 * kOne, 15 * kOne, -1 * kOne}));
  seeds.push_back(write_segment_case({-100, -50, 100, 50}, {kMin, kMax, kMax, kMin}));
  seeds.push_back(write_segment_case({-32'768, -32'768, 32'767, 32'767}, {kMin, kMin, kMax, kMax}));
  return seeds;
}
