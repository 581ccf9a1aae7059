// Drawing on 8-bit indexed images in buffers the caller owns: checked views of a source and of a
// target with its clip rectangle, the stamping of a source rectangle into the target (index 0 is
// transparent, optionally mirrored left to right), and the clipping of a 16.16 line segment to a
// rectangle. Nothing here allocates or keeps state; a refused request writes nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "zk/base/fixed.h"

namespace zk::base {

// A view is at most this many pixels wide and tall.
inline constexpr std::uint32_t kMaxIndexedViewSide = 4096;
// The largest row stride and the longest pixel slice a view may have (16 MiB).
inline constexpr std::uint64_t kMaxIndexedViewBytes = 16'777'216;
// One stamp writes at most this many visible pixels (2048 × 2048).
inline constexpr std::uint64_t kMaxStampPixels = 4'194'304;
// The range of every coordinate of a clip built for the segment clipper; its edges then fit 16.16.
inline constexpr std::int32_t kMinSegmentClipCoordinate = -32'768;
inline constexpr std::int32_t kMaxSegmentClipCoordinate = 32'767;
// The widest and tallest clip built for the segment clipper.
inline constexpr std::int32_t kMaxSegmentClipExtent = 16'384;

// A rectangle in whole pixels. For a target view's clip, right and bottom are exclusive.
struct IndexedClip {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  friend bool operator==(const IndexedClip&, const IndexedClip&) = default;
};

// Where a rectangle of the source lands in the target.
struct IndexedStampRequest {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t source_x = 0;
  std::int32_t source_y = 0;
  // Flips the rectangle left to right as it is written.
  bool mirror = false;
};

// Every refusal of a view or a stamp. Each cause fills only the fields named beside them.
struct IndexedDrawError {
  enum class Kind : std::uint8_t {
    InvalidDimensions,
    DimensionLimitExceeded,
    InvalidStride,
    StrideLimitExceeded,
    StorageLimitExceeded,
    StorageTooShort,
    InvalidClip,
    NegativeRequestExtents,
    SourceOutOfBounds,
    WorkLimitExceeded,
    SizeOverflow,
  };

  Kind kind = Kind::SizeOverflow;
  std::uint32_t width = 0;         // InvalidDimensions, DimensionLimitExceeded, InvalidStride
  std::uint32_t height = 0;        // InvalidDimensions, DimensionLimitExceeded
  std::uint64_t stride = 0;        // InvalidStride, StrideLimitExceeded
  std::uint64_t length = 0;        // StorageLimitExceeded: the slice length
  std::uint64_t needed = 0;        // StorageTooShort
  std::uint64_t actual = 0;        // StorageTooShort
  IndexedClip clip;                // InvalidClip
  std::int32_t source_x = 0;       // SourceOutOfBounds
  std::int32_t source_y = 0;       // SourceOutOfBounds
  std::int32_t extent_width = 0;   // NegativeRequestExtents, SourceOutOfBounds
  std::int32_t extent_height = 0;  // NegativeRequestExtents, SourceOutOfBounds
  std::uint64_t pixel_count = 0;   // WorkLimitExceeded

  [[nodiscard]] static IndexedDrawError invalid_dimensions(std::uint32_t width,
                                                           std::uint32_t height) noexcept;
  [[nodiscard]] static IndexedDrawError dimension_limit_exceeded(std::uint32_t width,
                                                                 std::uint32_t height) noexcept;
  [[nodiscard]] static IndexedDrawError invalid_stride(std::uint32_t width, std::uint64_t stride) noexcept;
  [[nodiscard]] static IndexedDrawError stride_limit_exceeded(std::uint64_t stride) noexcept;
  [[nodiscard]] static IndexedDrawError storage_limit_exceeded(std::uint64_t length) noexcept;
  [[nodiscard]] static IndexedDrawError storage_too_short(std::uint64_t needed,
                                                          std::uint64_t actual) noexcept;
  [[nodiscard]] static IndexedDrawError invalid_clip(IndexedClip clip) noexcept;
  [[nodiscard]] static IndexedDrawError negative_request_extents(std::int32_t width,
                                                                 std::int32_t height) noexcept;
  [[nodiscard]] static IndexedDrawError source_out_of_bounds(std::int32_t source_x, std::int32_t source_y,
                                                             std::int32_t width,
                                                             std::int32_t height) noexcept;
  [[nodiscard]] static IndexedDrawError work_limit_exceeded(std::uint64_t pixel_count) noexcept;
  [[nodiscard]] static IndexedDrawError size_overflow() noexcept;

  // "invalid or unsupported indexed drawing request: " followed by the debugging form.
  [[nodiscard]] std::string message() const;
  // The cause and its fields, for instance "StorageTooShort { needed: 12, actual: 11 }".
  [[nodiscard]] std::string debug_string() const;

  friend bool operator==(const IndexedDrawError&, const IndexedDrawError&) = default;
};

// A drawing request (a sprite frame or an image preview) that indexed drawing refused. Its sentence
// is the drawing error's own, which callers put behind their own prefixes.
struct IndexedDrawRequestError {
  IndexedDrawError error;

  // "invalid or unsupported indexed drawing request: " followed by the drawing error's debugging form.
  [[nodiscard]] std::string message() const;

  friend bool operator==(const IndexedDrawRequestError&, const IndexedDrawRequestError&) = default;
};

class IndexedSourceView;
class IndexedTargetView;

// A read-only view of a source image. Only `indexed_source_view` makes one, so every view in hand
// satisfies its checks: pixel (x, y) is the byte at y × stride + x, and the slice reaches the last one.
[[nodiscard]] std::expected<IndexedSourceView, IndexedDrawError> indexed_source_view(
    std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
    std::uint64_t stride) noexcept;

// A writable view of a target image with the clip rectangle that stamping writes inside; made only by
// `indexed_target_view`, so the clip always lies within the image.
[[nodiscard]] std::expected<IndexedTargetView, IndexedDrawError> indexed_target_view(
    std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, std::uint64_t stride,
    IndexedClip clip) noexcept;

class IndexedSourceView {
 public:
  [[nodiscard]] std::span<const std::uint8_t> pixels() const noexcept { return pixels_; }
  [[nodiscard]] std::uint64_t stride() const noexcept { return stride_; }
  [[nodiscard]] std::uint32_t width() const noexcept { return width_; }
  [[nodiscard]] std::uint32_t height() const noexcept { return height_; }

 private:
  friend std::expected<IndexedSourceView, IndexedDrawError> indexed_source_view(std::span<const std::uint8_t>,
                                                                                std::uint32_t, std::uint32_t,
                                                                                std::uint64_t) noexcept;
  IndexedSourceView(std::span<const std::uint8_t> pixels, std::uint64_t stride, std::uint32_t width,
                    std::uint32_t height) noexcept
      : pixels_(pixels), stride_(stride), width_(width), height_(height) {}

  std::span<const std::uint8_t> pixels_;
  std::uint64_t stride_;
  std::uint32_t width_;
  std::uint32_t height_;
};

class IndexedTargetView {
 public:
  [[nodiscard]] std::span<std::uint8_t> pixels() noexcept { return pixels_; }
  [[nodiscard]] std::span<const std::uint8_t> pixels() const noexcept { return pixels_; }
  [[nodiscard]] std::uint64_t stride() const noexcept { return stride_; }
  [[nodiscard]] const IndexedClip& clip() const noexcept { return clip_; }
  [[nodiscard]] std::uint32_t width() const noexcept { return width_; }
  [[nodiscard]] std::uint32_t height() const noexcept { return height_; }

 private:
  friend std::expected<IndexedTargetView, IndexedDrawError> indexed_target_view(std::span<std::uint8_t>,
                                                                                std::uint32_t, std::uint32_t,
                                                                                std::uint64_t,
                                                                                IndexedClip) noexcept;
  IndexedTargetView(std::span<std::uint8_t> pixels, std::uint64_t stride, IndexedClip clip,
                    std::uint32_t width, std::uint32_t height) noexcept
      : pixels_(pixels), stride_(stride), clip_(clip), width_(width), height_(height) {}

  std::span<std::uint8_t> pixels_;
  std::uint64_t stride_;
  IndexedClip clip_;
  std::uint32_t width_;
  std::uint32_t height_;
};

// Copies the non-zero bytes of the request's source rectangle into the target, inside its clip.
// True when some of the stamp was visible and was copied, false when nothing lay inside the clip
// (or the request was empty). A refusal leaves the target as it was.
[[nodiscard]] std::expected<bool, IndexedDrawError> stamp_indexed(
    IndexedTargetView& target, const IndexedSourceView& source, const IndexedStampRequest& request) noexcept;

// A line segment from (x0, y0) to (x1, y1) in 16.16 fixed point.
struct FixedSegment {
  Fixed x0;
  Fixed y0;
  Fixed x1;
  Fixed y1;

  friend bool operator==(const FixedSegment&, const FixedSegment&) = default;
};

// A clip for the segment clipper: none unless every value lies within -32,768 to 32,767, the
// rectangle is not inverted and neither side is longer than 16,384.
[[nodiscard]] std::optional<IndexedClip> indexed_clip(std::int32_t left, std::int32_t top, std::int32_t right,
                                                      std::int32_t bottom) noexcept;

// The part of the segment inside the closed rectangle (points on an edge are inside), or none when no
// part is. A rectangle whose edges do not fit 16.16 or that is inverted also gives none.
[[nodiscard]] std::optional<FixedSegment> clip_segment_fixed(const IndexedClip& clip,
                                                             const FixedSegment& segment) noexcept;

}  // namespace zk::base
