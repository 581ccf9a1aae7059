// The terrain library's small building blocks: its error code with the user texts, checked indexed
// images and one-bit planes, shape parameters from a seed, the integer emulation of the
// double-precision unit vector, the cubic B-spline point, the bounded curve point list, the line walk
// and edge toggling that draw and fill outlines, palette compaction and the round stamps. All of it is
// integer arithmetic, so two computers given the same request make the same pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::terrain {

// Why a generation step failed, one byte. Success is the value of the step's result, so no code
// stands for it.
enum class TerrainGenError : std::uint8_t {
  Cancelled = 0,
  PercentRange = 1,
  InvalidImage = 2,
  UnsupportedTheme = 3,
  InvalidObjectSettings = 4,
  DrawingRequired = 5,
  CoordinateRange = 6,
  CurveComplexity = 7,
  StartingPositions = 8,
};

// The user text of a code; empty for a byte that is no code.
[[nodiscard]] std::string_view terrain_gen_error_text(TerrainGenError error) noexcept;
// An owned copy of the text.
[[nodiscard]] std::string terrain_gen_error_message(TerrainGenError error);

// Images and planes hold at most this many bytes.
inline constexpr std::size_t kMaxTerrainImageBytes = 4194304;
inline constexpr std::size_t kMaxCurvePoints = 2048;

// One palette index per byte, row-major.
struct IndexedImage {
  std::vector<std::uint8_t> pixels;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const IndexedImage&, const IndexedImage&) = default;
};

// Rows of (width + 7) / 8 bytes; pixel (x, y) is bit x mod 8 of byte y × row + x / 8, least
// significant bit leftmost.
struct OneBitPlane {
  std::vector<std::uint8_t> bytes;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const OneBitPlane&, const OneBitPlane&) = default;
};

[[nodiscard]] constexpr std::size_t plane_row_bytes(std::uint16_t width) noexcept {
  return (static_cast<std::size_t>(width) + 7) / 8;
}

// A drawing is 1920 × 696 pixels in rows of 240 bytes.
inline constexpr std::size_t kDrawingBytes = 167040;

// Both take ownership of `bytes`; a refusal (code 2) releases them.
[[nodiscard]] std::expected<IndexedImage, TerrainGenError> checked_indexed_image(
    std::uint16_t width, std::uint16_t height, std::vector<std::uint8_t> bytes);
[[nodiscard]] std::expected<OneBitPlane, TerrainGenError> checked_plane(std::uint16_t width,
                                                                        std::uint16_t height,
                                                                        std::vector<std::uint8_t> bytes);

// The plane of the image's non-zero pixels.
[[nodiscard]] OneBitPlane indexed_to_plane(const IndexedImage& image);

// Coordinates outside the plane change nothing.
void set_plane_bit(OneBitPlane& plane, std::int64_t x, std::int64_t y, bool on) noexcept;

struct ShapeParameters {
  std::uint32_t seed_hash = 0;
  std::int32_t first_scale = 0;   // 16.16, 0.5 ..= 2.5
  std::int32_t second_scale = 0;  // 16.16, 0.5 ..= 2.5
  std::int32_t third_scale = 0;   // 16.16, 1.0 ..< 2.0
  std::int32_t fourth_scale = 0;  // 16.16, 1.0 ..< 1.5
  std::int32_t variant = 0;       // 0 ..= 15
  friend bool operator==(const ShapeParameters&, const ShapeParameters&) = default;
};

[[nodiscard]] ShapeParameters shape_parameters(std::uint32_t seed, std::uint16_t first_percent,
                                               std::uint16_t second_percent) noexcept;

// A unit vector in 16.16 with the integer length it was made from.
struct FixedDirection {
  std::int32_t unit_x = 0;
  std::int32_t unit_y = 0;
  std::int32_t length = 0;
  friend bool operator==(const FixedDirection&, const FixedDirection&) = default;
};

// The generator passes 53, which reproduces IEEE double precision exactly.
inline constexpr std::uint32_t kTerrainPrecisionBits = 53;

// The length and direction of (x, y) in software floating point of `precision` significant bits
// (1 ..= 64); code 6 when a result leaves the signed 32-bit range.
[[nodiscard]] std::expected<FixedDirection, TerrainGenError> terrain_unit_vector(
    std::int32_t x, std::int32_t y, std::uint32_t precision) noexcept;

struct CurvePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

// The uniform cubic B-spline point of up to four 16.16 control points at t (0 ..= 65536).
[[nodiscard]] CurvePoint bspline_point(std::span<const CurvePoint> points, std::size_t count,
                                       std::int32_t t) noexcept;

// Appends, or code 7 when the list already holds 2048 points.
[[nodiscard]] std::expected<void, TerrainGenError> push_curve_point(std::vector<CurvePoint>& points,
                                                                    CurvePoint point);

// Visits the pixels of the line from `from` to `to` (24.8 fixed point). Drawing writes `value` into
// every visited pixel inside the image and gives 0; otherwise the sum of the visited pixels (and of
// the neighbour where the minor index steps) is returned.
std::uint64_t walk_line(IndexedImage& image, CurvePoint from, CurvePoint to, bool draw,
                        std::uint8_t value) noexcept;

// Flips one pixel per column along the edge from `from` to `to` (24.8); rows above the image flip
// row 0 so that a column parity fill still sees the edge.
void toggle_edge_pixels(IndexedImage& image, CurvePoint from, CurvePoint to) noexcept;

inline constexpr std::size_t kThemePaletteBytes = 768;

// Renumbers the used non-zero indices to 1, 2, ... in increasing order and gives their RGB triples.
[[nodiscard]] std::vector<std::uint8_t> compact_palette(
    std::span<std::uint8_t> pixels, std::span<const std::uint8_t, kThemePaletteBytes> palette);

inline constexpr std::uint16_t kRoundStampSide = 111;
inline constexpr std::int32_t kRoundStampCentre = 55;

// Sets or clears the disc of radius `radius` centred on (55, 55).
void stamp_disc(OneBitPlane& plane, std::uint32_t radius, bool set) noexcept;

struct RoundStamps {
  OneBitPlane disc;  // radius 50
  OneBitPlane ring;  // radius 55 with the radius-50 disc cleared
};

[[nodiscard]] RoundStamps build_round_stamps();

[[nodiscard]] std::uint32_t integer_sqrt(std::uint32_t value) noexcept;

}  // namespace zk::terrain
