// One-bit-per-pixel planes and the collision primitives built on them: the pixel read, the
// mask-against-plane overlap, the word-aligned holder comparison and the three probes that test a moving
// tumbet against terrain and bodies. Every operation reads borrowed planes and allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "zk/sim/errors.h"
#include "zk/terrain/bit_plane.h"

namespace zk::sim {

using terrain::BitPlane;
using terrain::copy_plane_rows;
using terrain::FootprintView;
using terrain::kMaxPlaneStorageBytes;
using terrain::monochrome_plane_layout;
using terrain::MonochromeStorageError;
using terrain::PlaneLayout;

// A footprint placed by its hotspot: placed at (x, y), mask pixel (c, r) covers plane pixel
// (x - hotspot_x + c, y - hotspot_y + r).
struct BodyMask {
  FootprintView footprint{};
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t hotspot_x = 0;
  std::int32_t hotspot_y = 0;

  [[nodiscard]] static BodyMask of(const FootprintView& f) noexcept {
    return BodyMask{f, f.width, f.height, 0, 0};
  }
};

inline constexpr std::uint64_t kMaxFootprintPixels = 1048576;
inline constexpr std::int64_t kHolderWorkLimit = 1048576;
inline constexpr std::int32_t kWalkStepLimit = 64;

// Whether pixel (x, y) is set; pixels outside the clip or the valid bytes read as clear. Defined here
// so that callers reading many single pixels (the rope tests every segment end) inline it.
[[nodiscard]] inline bool plane_bit_at(const BitPlane& plane, std::int32_t x, std::int32_t y) noexcept {
  if (x < 0 || y < 0) return false;
  if (x < plane.clip_x0 || x >= plane.clip_x1 || y < plane.clip_y0 || y >= plane.clip_y1) return false;
  std::uint64_t offset = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(y), plane.stride, &offset)) return false;
  if (__builtin_add_overflow(offset, static_cast<std::uint64_t>(x) / 8, &offset)) return false;
  if (offset >= plane.valid_len || offset >= plane.data_len) return false;
  return ((plane.data[offset] >> (x % 8)) & 1u) != 0;
}

// True when a set pixel of the mask, placed at (x, y), covers a set pixel of the plane.
[[nodiscard]] bool mask_overlaps_plane(const BitPlane& plane, const BodyMask& mask, std::int32_t x,
                                       std::int32_t y) noexcept;

struct HolderOverlapError {
  enum class Cause : std::uint8_t { UnalignedColumn, PartialClip, UnalignedStride, WorkLimit };
  enum class Plane : std::uint8_t { Target, ShiftedSource };
  Cause cause = Cause::UnalignedColumn;
  std::int32_t x = 0;  // UnalignedColumn
  Plane plane = Plane::Target;
  std::int32_t clip_x0 = 0;
  std::int32_t clip_y0 = 0;
  std::int32_t clip_x1 = 0;
  std::int32_t clip_y1 = 0;
  std::uint64_t stride = 0;
  std::int64_t words = 0;  // WorkLimit
  std::int64_t limit = 0;

  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const HolderOverlapError&, const HolderOverlapError&) = default;
};

// Compares a holder with a mask whose origin stands at holder pixel (x, y), 32 pixels per step;
// x must be a multiple of 32 and both strides multiples of 4 bytes.
[[nodiscard]] std::expected<bool, HolderOverlapError> holder_overlap(const FootprintView& holder,
                                                                     const FootprintView& mask,
                                                                     std::int32_t x, std::int32_t y);

// A body as the movement probes see it.
struct MoverBody {
  std::uint8_t kind = 0;  // 0: the body of an actor slot
  std::uint32_t slot = 0;
  FootprintView footprint{};
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  bool active = false;
  std::uint8_t category = 0;
};

// What the movement probes test a moving tumbet against. A mover without a footprint holds the
// error code byte in its place.
struct MoverCollisionView {
  BitPlane terrain{};
  std::expected<FootprintView, std::uint8_t> footprint{};
  std::span<const MoverBody> bodies{};
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  std::uint32_t category_mask = 0;
};

// A filter on body indices for first_new_body_contact; a null function accepts every index.
struct BodyFilter {
  const void* context = nullptr;
  bool (*accept)(const void* context, std::size_t index) = nullptr;
  [[nodiscard]] bool operator()(std::size_t index) const {
    return accept == nullptr || accept(context, index);
  }
};

// Blocked by terrain or a newly touched body at (x, y) in 16.16, or the footprint's error code
// (1 for a footprint above 1,048,576 pixels).
[[nodiscard]] std::expected<bool, std::uint8_t> mover_blocked_at(const MoverCollisionView& view,
                                                                 std::int32_t x, std::int32_t y);

// The first body, in list order, that the mask touches at (x, y) but not at the view's position.
[[nodiscard]] std::optional<std::size_t> first_new_body_contact(const MoverCollisionView& view,
                                                                const BodyMask& mask, std::int32_t x,
                                                                std::int32_t y,
                                                                std::optional<std::uint8_t> category = {},
                                                                BodyFilter filter = {});

struct WalkStepError {
  enum class Cause : std::uint8_t { FootprintUnavailable, TooManySteps };
  Cause cause = Cause::FootprintUnavailable;
  std::uint8_t code = 0;
  std::int32_t steps = 0;
  std::int32_t limit = 0;
  friend bool operator==(const WalkStepError&, const WalkStepError&) = default;
};

struct WalkStep {
  std::int32_t status = 0;  // 1 stands, 0 stays at the start, -1 no ground within reach
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const WalkStep&, const WalkStep&) = default;
};

// Moves the mover one step of dx sideways and finds the ground within `steps` pixels.
[[nodiscard]] std::expected<WalkStep, WalkStepError> settle_walk_step(const MoverCollisionView& view,
                                                                      std::int32_t x, std::int32_t y,
                                                                      std::int32_t dx, std::int32_t steps);

}  // namespace zk::sim
