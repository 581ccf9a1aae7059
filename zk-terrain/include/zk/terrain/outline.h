// The outline geometry of a generated landscape: one of eight template polygons, each edge roughened
// by recursive midpoint displacement that never lets the outline cross itself, the point chain
// smoothed by a uniform cubic B-spline and the closed outline filled column by column into a
// 1920 × 696 byte plane (1 land, 0 air). The same routine samples the 160 × 58 thumbnail. All of it
// is 16.16 and 24.8 fixed point; segment lengths go through the 53-bit software double emulation.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "zk/terrain/terrain_math.h"

namespace zk::terrain {

struct TerrainCancelToken;

inline constexpr std::uint16_t kOutlineWidth = 1920;
inline constexpr std::uint16_t kOutlineHeight = 696;
// The build kind that asks for the thumbnail, and its sampling step and size.
inline constexpr std::uint32_t kThumbnailBuildKind = 4;
inline constexpr std::uint32_t kThumbnailStep = 12;
inline constexpr std::uint16_t kThumbnailWidth = 160;
inline constexpr std::uint16_t kThumbnailHeight = 58;
// Subdivision stops with the curve complexity code when it reaches this depth.
inline constexpr std::uint32_t kMaxSubdivisionDepth = 34;
// Segments shorter than 64 pixels (16.16) are not split any further.
inline constexpr std::int32_t kMinSplitLength = 0x400000;

struct OutlineResult {
  bool inverted = false;   // shapes 8 ..= 15: solid along the top, the polygon a hole (roof flag)
  std::uint32_t seed = 0;  // the shape parameters' seed after one step per template edge
  std::vector<CurvePoint> control_points;  // 16.16, at most 2048
};

// The template polygon (whole pixels) of a shape 0 ..= 15; shapes 2k and 2k + 1 share one.
[[nodiscard]] std::span<const CurvePoint> outline_template(std::uint32_t shape) noexcept;

// What one subdivision works on; the plane is the outline drawn so far.
struct SubdivisionContext {
  IndexedImage* plane = nullptr;
  std::vector<CurvePoint>* control_points = nullptr;
  TerrainCancelToken* token = nullptr;
  std::int32_t short_roughness = 0;  // 16.16
  std::int32_t long_roughness = 0;   // 16.16
  std::int32_t x_scale = 0;          // 16.16
  std::int32_t y_scale = 0;          // 16.16
};

// Splits the segment from `a` to `b` (16.16) until every piece is shorter than 64 pixels, pushing
// the start point of each final piece; codes 0 (cancelled), 6 and 7.
[[nodiscard]] std::expected<void, TerrainGenError> subdivide_segment(SubdivisionContext& context,
                                                                     CurvePoint a, CurvePoint b,
                                                                     std::uint32_t seed, std::uint32_t depth);

// Draws and fills the outline of `parameters` into `plane`, which must be 1920 × 696 and all zero
// (else code 2). Kind 4 fills every twelfth column and leaves the 160 × 58 thumbnail in the
// top-left corner. Codes 0 (cancelled, message in the token), 2, 6 and 7.
[[nodiscard]] std::expected<OutlineResult, TerrainGenError> generate_outline(
    IndexedImage& plane, const ShapeParameters& parameters, std::uint32_t kind, TerrainCancelToken* token);

}  // namespace zk::terrain
