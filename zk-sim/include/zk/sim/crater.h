// Craters and blast planes: the round crater that a blast cuts into the terrain, the rim it paints
// and the backdrop hole that strong blasts blow; the disc fill behind every crater; the impulse a
// blast gives to a body near it; and the solid borders a terrain can have along its edges. Every
// operation writes only into planes it is handed and keeps no state of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "zk/sim/bit_plane.h"

namespace zk::sim {

// A one-bit plane over bytes that may be written, laid out as a BitPlane (pixel (x, y) is bit
// x mod 8 of byte y * stride + x / 8), with the plane's size in pixels.
struct WritableBitPlane {
  std::uint8_t* data = nullptr;
  std::uint64_t data_len = 0;
  std::int32_t clip_x0 = 0;
  std::int32_t clip_y0 = 0;
  std::int32_t clip_x1 = 0;  // exclusive
  std::int32_t clip_y1 = 0;  // exclusive
  std::uint64_t stride = 0;
  std::uint64_t valid_len = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  // The plane of `layout` over `storage`; bytes beyond the storage are never read or written.
  [[nodiscard]] static WritableBitPlane over(const PlaneLayout& layout,
                                             std::span<std::uint8_t> storage) noexcept;
  [[nodiscard]] BitPlane view() const noexcept {
    return BitPlane{data, data_len, clip_x0, clip_y0, clip_x1, clip_y1, stride, valid_len};
  }
};

// A plane of one palette index per pixel: pixel (x, y) is byte y * stride + x.
struct ColourPlane {
  std::uint8_t* data = nullptr;
  std::uint64_t data_len = 0;
  std::int32_t clip_x0 = 0;
  std::int32_t clip_y0 = 0;
  std::int32_t clip_x1 = 0;  // exclusive
  std::int32_t clip_y1 = 0;  // exclusive
  std::uint64_t stride = 0;
};

inline constexpr std::size_t kBackdropTextureSide = 256;
inline constexpr std::size_t kBackdropTextureBytes = kBackdropTextureSide * kBackdropTextureSide;

// The planes that a crater changes, all in the world's pixel coordinates. A pixel outside a
// plane's clip, with a negative coordinate or beyond the plane's storage is not touched in that
// plane (and reads as clear or unchanged).
struct BlastPlanes {
  WritableBitPlane terrain{};   // set where there is solid terrain
  WritableBitPlane backdrop{};  // set where a hole in the terrain shows the backdrop texture
  ColourPlane colour{};
  // Indexed by (y AND 255) * 256 + (x AND 255).
  std::span<const std::uint8_t, kBackdropTextureBytes> backdrop_texture;
  std::uint8_t rim_colour = 0;
};

// One drawing of a crater: a disc of `radius` pixels, or the ring 5 pixels wide around it, drawn
// into a square stamp of side `size` centred at pixel `centre` of the stamp.
struct CraterRing {
  std::int32_t radius = 0;
  std::int32_t size = 0;
  std::int32_t centre = 0;
  std::uint8_t level = 0;
  friend bool operator==(const CraterRing&, const CraterRing&) = default;
};

struct CraterShape {
  std::uint32_t has_hole = 0;
  CraterRing hole{};  // meaningful only when has_hole is set
  CraterRing main{};
  friend bool operator==(const CraterShape&, const CraterShape&) = default;
};

inline constexpr std::int32_t kCraterRimWidth = 5;
inline constexpr std::int32_t kMaxCraterStampSide = 211;
inline constexpr std::size_t kCraterStampBytes = 5908;  // 211 rows of 28 bytes
inline constexpr std::int32_t kMaxDiscRadius = 1024;
inline constexpr std::uint32_t kMaxBlastRadiusIndex = 255;
inline constexpr std::int32_t kBackdropHolePower = 75;

struct CraterError {
  enum class Cause : std::uint8_t { DiscRadiusTooLarge, StampSide, RadiusIndexTooLarge, SmallCraterPower };
  Cause cause = Cause::DiscRadiusTooLarge;
  std::int64_t value = 0;  // the radius, the stamp side, the radius index or the power

  [[nodiscard]] std::string message() const;
  friend bool operator==(const CraterError&, const CraterError&) = default;
};

// The shape of the crater of a blast of `power` (clamped to 0..100).
[[nodiscard]] CraterShape crater_shape(std::int32_t power) noexcept;

// Cuts the crater of a blast of `power` centred at (x, y) (16.16) and returns its shape: the
// backdrop hole first (when the power is 75 or more), then the disc, then the rim.
CraterShape procedural_crater(BlastPlanes& planes, std::int32_t x, std::int32_t y, std::int32_t power);

// The pixel actions a stamp applies to each world pixel it covers.
enum class CraterPixelAction : std::uint8_t { erase_backdrop_pixel, cut_pixel, paint_rim_pixel };

// Colour 0 and a clear backdrop bit.
void erase_backdrop_pixel(BlastPlanes& planes, std::int32_t px, std::int32_t py) noexcept;
// Shows the backdrop texture where the backdrop bit is set, else colour 0 where there was
// terrain; the terrain bit is cleared either way.
void cut_pixel(BlastPlanes& planes, std::int32_t px, std::int32_t py) noexcept;
// The rim colour where there is terrain.
void paint_rim_pixel(BlastPlanes& planes, std::int32_t px, std::int32_t py) noexcept;

// Draws the ring's disc (or, as a ring, the band from its radius to 5 pixels beyond) into a local
// stamp placed with its centre at (x, y) (16.16) and applies the action to every covered world
// pixel inside the terrain plane's clip. A stamp side outside 1..211 or a disc radius above 1,024
// is refused before anything is drawn.
[[nodiscard]] std::expected<void, CraterError> draw_crater_stamp(BlastPlanes& planes, std::int32_t x,
                                                                 std::int32_t y, const CraterRing& ring,
                                                                 bool as_ring, CraterPixelAction action);

// Sets or clears the disc of radius r whole pixels around (cx, cy): 2r - 1 pixels across. A radius
// of 0 or less does nothing; above 1,024 is refused with the plane unchanged.
[[nodiscard]] std::expected<void, CraterError> fill_disc(const WritableBitPlane& plane, std::int32_t cx,
                                                         std::int32_t cy, std::int32_t r, bool set);

struct BlastImpulse {
  std::int32_t ix = 0;  // 16.16
  std::int32_t iy = 0;  // 16.16
  std::int32_t strength = 0;
  friend bool operator==(const BlastImpulse&, const BlastImpulse&) = default;
};

// The push that a blast of `power` at the centre gives to a body (positions 16.16). The blast
// reaches (2 * radius_index + 4) pixels beyond the first 10 (Manhattan distance); the strength
// falls linearly from radius_index to 0 across that reach. A radius index above 255 is refused.
[[nodiscard]] std::expected<BlastImpulse, CraterError> blast_impulse(std::int32_t body_x, std::int32_t body_y,
                                                                     std::int32_t centre_x,
                                                                     std::int32_t centre_y,
                                                                     std::uint32_t radius_index,
                                                                     std::int32_t power);

struct BorderFlags {
  bool left = false;
  bool right = false;
  bool top = false;
  bool bottom = false;
  friend bool operator==(const BorderFlags&, const BorderFlags&) = default;
};

// The part of a plane inside its marked borders.
struct BorderExtent {
  std::int32_t left_start = 0;  // 0 or 8
  std::int32_t top_start = 0;   // 0 or 8
  std::int32_t right_end = 0;   // width or width - 8
  std::int32_t bottom_end = 0;  // height or height - 8
  friend bool operator==(const BorderExtent&, const BorderExtent&) = default;
};

inline constexpr std::int32_t kBorderThickness = 8;

// Sets the 8-pixel border bands named by the flags, each only inside the plane's clip.
BorderExtent mark_plane_borders(const WritableBitPlane& plane, BorderFlags flags) noexcept;

// Clears the disc of a blast of power below 75 from a single plane, at (x, y) (16.16). Stronger
// blasts blow a backdrop hole that one plane cannot show, so they are refused.
[[nodiscard]] std::expected<void, CraterError> small_crater(const WritableBitPlane& plane, std::int32_t x,
                                                            std::int32_t y, std::int32_t power);

}  // namespace zk::sim
