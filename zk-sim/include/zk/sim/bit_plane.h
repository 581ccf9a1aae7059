// One-bit-per-pixel planes and the collision primitives built on them: the pixel read, the
// mask-against-plane overlap, the word-aligned holder comparison, the copy of packed rows into
// strided storage and the three probes that test a moving tumbet against terrain and bodies. Every
// operation reads borrowed planes and allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "zk/sim/errors.h"

namespace zk::sim {

// Pixel (x, y) is bit (x mod 8) of byte y * stride + x / 8; bit 0 is the leftmost pixel.
struct BitPlane {
  const std::uint8_t* data = nullptr;
  std::uint64_t data_len = 0;
  std::int32_t clip_x0 = 0;
  std::int32_t clip_y0 = 0;
  std::int32_t clip_x1 = 0;  // exclusive
  std::int32_t clip_y1 = 0;  // exclusive
  std::uint64_t stride = 0;
  std::uint64_t valid_len = 0;
};

// A plane together with the footprint's size in pixels and a reserved word that is carried along.
struct FootprintView {
  BitPlane plane{};
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint32_t reserved = 0;
};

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

// The geometry of plane storage without its bytes.
struct PlaneLayout {
  std::int32_t clip_x0 = 0;
  std::int32_t clip_y0 = 0;
  std::int32_t clip_x1 = 0;
  std::int32_t clip_y1 = 0;
  std::uint64_t stride = 0;
  std::uint64_t valid_len = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint32_t reserved = 0;
  friend bool operator==(const PlaneLayout&, const PlaneLayout&) = default;
};

inline constexpr std::uint64_t kMaxPlaneStorageBytes = 0x4000000;  // 64 MiB
inline constexpr std::uint64_t kMaxFootprintPixels = 1048576;
inline constexpr std::int64_t kHolderWorkLimit = 1048576;
inline constexpr std::int32_t kWalkStepLimit = 64;

// The layout of a collision plane of the given size: stride (width + 7) / 8 rounded up to 4 bytes,
// full clip, valid length stride * height.
[[nodiscard]] std::expected<PlaneLayout, MonochromeStorageError> monochrome_plane_layout(
    std::uint16_t width, std::uint16_t height);

[[nodiscard]] bool plane_bit_at(const BitPlane& plane, std::int32_t x, std::int32_t y) noexcept;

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

// Copies packed rows ((width + 7) / 8 bytes each) into strided storage and views it. On failure the
// storage is untouched.
[[nodiscard]] std::expected<FootprintView, MonochromeStorageError> copy_plane_rows(
    const PlaneLayout& layout, std::span<const std::uint8_t> packed, std::span<std::uint8_t> storage);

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
