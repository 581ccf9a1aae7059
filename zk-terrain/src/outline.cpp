// The outline geometry: template polygons, the self-avoiding midpoint subdivision, the B-spline
// smoothing and the column parity fill. Lines are drawn with the library's line walk and edge
// toggling; segment lengths come from the 53-bit software double emulation, never from hardware
// floating point, so every computer draws the same outline.
#include "zk/terrain/outline.h"

#include <algorithm>
#include <array>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/terrain/landscape_writer.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/terrain/terrain_random.h"

namespace zk::terrain {
namespace {

// The outline fills the whole landscape.
static_assert(kOutlineWidth == kLandscapeWidth && kOutlineHeight == kLandscapeHeight);

constexpr std::array<CurvePoint, 4> kBroadHill = {{{120, 695}, {240, 261}, {1680, 261}, {1800, 695}}};
constexpr std::array<CurvePoint, 8> kTwoHills = {
    {{120, 695}, {240, 261}, {600, 261}, {720, 696}, {1200, 696}, {1320, 261}, {1680, 261}, {1800, 695}}};
constexpr std::array<CurvePoint, 4> kLowPlateau = {{{120, 695}, {240, 522}, {1680, 522}, {1800, 695}}};
constexpr std::array<CurvePoint, 12> kZigzag = {{{120, 43},
                                                 {1800, 43},
                                                 {1800, 174},
                                                 {960, 174},
                                                 {960, 304},
                                                 {1800, 304},
                                                 {1800, 652},
                                                 {120, 652},
                                                 {120, 565},
                                                 {960, 565},
                                                 {960, 435},
                                                 {120, 435}}};
constexpr std::array<CurvePoint, 4> kWideCave = {{{120, 43}, {1800, 43}, {1800, 565}, {120, 565}}};
constexpr std::array<CurvePoint, 4> kFunnelCave = {{{120, 43}, {1800, 43}, {1440, 696}, {360, 696}}};
constexpr std::array<CurvePoint, 4> kWiderCave = {{{-120, 43}, {2040, 43}, {2040, 652}, {-120, 652}}};

// Shapes below 6 are open surface lines; from 8 on the fill starts solid at the top edge.
constexpr std::uint32_t kFirstClosedShape = 6;
constexpr std::uint32_t kFirstInvertedShape = 8;
constexpr std::uint32_t kShapeCount = 16;

// The bounds a displaced midpoint must stay inside, in whole pixels.
constexpr std::int32_t kDisplaceMin = 16;
constexpr std::int32_t kDisplaceMaxX = 1904;
constexpr std::int32_t kDisplaceMaxY = 680;

// The spline is sampled six times per window; the cancellation flag is polled before each sample.
constexpr std::array<std::int32_t, 6> kSplineSamples = {0, 0x3333, 0x6666, 0x9999, 0xCCCC, 0xFFFF};

// The second half of a split segment draws its seed from a step of its own.
constexpr std::uint32_t kSecondHalfMultiplier = 0x0011C4ED;
constexpr std::uint32_t kSecondHalfIncrement = 0xB3A4875F;

constexpr CurvePoint to_raster(CurvePoint point) noexcept {
  return {point.x >> 8, point.y >> 8};
}

constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr bool inside_displacement_range(CurvePoint point) noexcept {
  return point.x >= kDisplaceMin * 65536 && point.x < kDisplaceMaxX * 65536 &&
         point.y >= kDisplaceMin * 65536 && point.y < kDisplaceMaxY * 65536;
}

// The midpoint moved along the segment's perpendicular by an amount drawn from the seed, scaled by
// the roughness that fits the segment's length.
CurvePoint displaced_midpoint(const SubdivisionContext& context, CurvePoint m,
                              const FixedDirection& direction, std::uint32_t seed) noexcept {
  const std::int64_t length = direction.length;
  const std::int64_t fraction = std::min<std::int64_t>(length / kOutlineWidth, 0x10000);
  const auto roughness = static_cast<std::int32_t>(
      context.short_roughness +
      ((fraction * (static_cast<std::int64_t>(context.long_roughness) - context.short_roughness)) >> 16));
  const std::int64_t offset = static_cast<std::int64_t>(seed & 0xFFFFu) - 0x8000;
  const auto scaled = static_cast<std::int32_t>((static_cast<std::int64_t>(roughness) * length) >> 16);
  const std::int64_t amplitude = (static_cast<std::int64_t>(scaled) * offset) >> 16;
  const std::int64_t shift_x = (((direction.unit_y * amplitude) >> 16) * context.x_scale) >> 16;
  const std::int64_t shift_y = (((direction.unit_x * amplitude) >> 16) * context.y_scale) >> 16;
  return {static_cast<std::int32_t>(static_cast<std::int64_t>(m.x) - shift_x),
          static_cast<std::int32_t>(static_cast<std::int64_t>(m.y) + shift_y)};
}

}  // namespace

std::span<const CurvePoint> outline_template(std::uint32_t shape) noexcept {
  switch (shape / 2) {
    case 0:
      return kBroadHill;
    case 1:
      return kTwoHills;
    case 2:
      return kLowPlateau;
    case 3:
    case 5:
      return kZigzag;
    case 4:
      return kWideCave;
    case 6:
      return kFunnelCave;
    case 7:
      return kWiderCave;
    default:
      return {};
  }
}

std::expected<void, TerrainGenError> subdivide_segment(SubdivisionContext& context, CurvePoint a,
                                                       CurvePoint b, std::uint32_t seed,
                                                       std::uint32_t depth) {
  IndexedImage& plane = *context.plane;
  while (true) {
    if (poll_cancellation(context.token)) return std::unexpected(TerrainGenError::Cancelled);
    ++depth;
    if (depth >= kMaxSubdivisionDepth) return std::unexpected(TerrainGenError::CurveComplexity);

    const FixedDirection direction =
        ZK_TRY(terrain_unit_vector(wrapping_sub(b.x, a.x), wrapping_sub(b.y, a.y), kTerrainPrecisionBits));
    if (direction.length < kMinSplitLength) return push_curve_point(*context.control_points, a);

    // The straight segment is replaced by two halves; erase it so the halves do not see it.
    walk_line(plane, to_raster(a), to_raster(b), true, 0);
    CurvePoint m{wrapping_add(a.x, b.x) / 2, wrapping_add(a.y, b.y) / 2};
    if (inside_displacement_range(m)) {
      const CurvePoint candidate = displaced_midpoint(context, m, direction, seed);
      // The outline may not touch itself: both new halves must cross only air.
      if (inside_displacement_range(candidate) &&
          walk_line(plane, to_raster(a), to_raster(candidate), false, 0) == 0 &&
          walk_line(plane, to_raster(candidate), to_raster(b), false, 0) == 0) {
        m = candidate;
      }
    }
    walk_line(plane, to_raster(a), to_raster(m), true, 1);
    walk_line(plane, to_raster(m), to_raster(b), true, 1);

    ZK_TRY(subdivide_segment(context, a, m, TerrainRandom::step(seed), depth));
    seed = seed * kSecondHalfMultiplier + kSecondHalfIncrement;
    a = m;
  }
}

std::expected<OutlineResult, TerrainGenError> generate_outline(IndexedImage& plane,
                                                               const ShapeParameters& parameters,
                                                               std::uint32_t kind,
                                                               TerrainCancelToken* token) {
  const std::size_t width = kOutlineWidth;
  const std::size_t height = kOutlineHeight;
  if (plane.width != width || plane.height != height || plane.pixels.size() != width * height ||
      std::any_of(plane.pixels.begin(), plane.pixels.end(), [](std::uint8_t v) { return v != 0; })) {
    return std::unexpected(TerrainGenError::InvalidImage);
  }
  ZK_CHECK(parameters.variant >= 0 && static_cast<std::uint32_t>(parameters.variant) < kShapeCount,
           "outline shape lies in the template table");
  const auto shape = static_cast<std::uint32_t>(parameters.variant);
  const std::span<const CurvePoint> outline = outline_template(shape);
  const bool open = shape < kFirstClosedShape;

  std::array<CurvePoint, 12> points{};
  const std::size_t count = outline.size();
  for (std::size_t i = 0; i < count; ++i) points[i] = {outline[i].x * 65536, outline[i].y * 65536};

  // An open outline runs from its first to its last point; a closed one starts with its closing edge.
  struct Edge {
    CurvePoint from;
    CurvePoint to;
  };
  std::array<Edge, 12> edges{};
  const std::size_t edge_count = open ? count - 1 : count;
  for (std::size_t j = 0; j < edge_count; ++j) {
    edges[j] = open ? Edge{points[j], points[j + 1]} : Edge{points[(count - 1 + j) % count], points[j]};
  }

  OutlineResult result;
  result.inverted = shape >= kFirstInvertedShape;
  result.control_points.reserve(kMaxCurvePoints);
  auto& list = result.control_points;
  if (open) {
    for (int i = 0; i < 3; ++i) {
      ZK_TRY(push_curve_point(list, points[0]));
    }
  }

  // The whole template is drawn first, so that subdividing one edge already avoids the others.
  for (std::size_t j = 0; j < edge_count; ++j)
    walk_line(plane, to_raster(edges[j].from), to_raster(edges[j].to), true, 1);

  SubdivisionContext context{&plane,
                             &list,
                             token,
                             parameters.first_scale,
                             parameters.second_scale,
                             parameters.third_scale,
                             parameters.fourth_scale};
  std::uint32_t seed = parameters.seed_hash;
  for (std::size_t j = 0; j < edge_count; ++j) {
    seed = TerrainRandom::step(seed);
    ZK_TRY(subdivide_segment(context, edges[j].from, edges[j].to, seed, 0));
  }

  // Open outlines end on four copies of their last point; closed ones wrap around their first four.
  if (open) {
    for (int i = 0; i < 4; ++i) {
      ZK_TRY(push_curve_point(list, points[count - 1]));
    }
  } else {
    for (std::size_t i = 0; i < 4; ++i) {
      ZK_TRY(push_curve_point(list, list[i]));
    }
  }

  std::fill(plane.pixels.begin(), plane.pixels.end(), std::uint8_t{0});

  // Each window of four control points gives one spline piece; its edges toggle column crossings.
  if (list.size() >= 5) {
    CurvePoint previous{};
    CurvePoint first{};
    const std::size_t windows = list.size() - 4;
    for (std::size_t i = 0; i < windows; ++i) {
      const std::span<const CurvePoint> window(list.data() + i, 4);
      for (std::size_t sample = 0; sample < kSplineSamples.size(); ++sample) {
        if (poll_cancellation(token)) return std::unexpected(TerrainGenError::Cancelled);
        const CurvePoint point = to_raster(bspline_point(window, 4, kSplineSamples[sample]));
        if (i == 0 && sample == 0) {
          first = point;
        } else {
          toggle_edge_pixels(plane, previous, point);
        }
        previous = point;
      }
    }
    if (!open) toggle_edge_pixels(plane, previous, first);
  }

  // Column parity fill: every toggled pixel switches between air and land going down.
  const std::size_t step = kind == kThumbnailBuildKind ? kThumbnailStep : 1;
  std::uint8_t* pixels = plane.pixels.data();
  for (std::size_t x = 0; x < width; x += step) {
    if (poll_cancellation(token)) return std::unexpected(TerrainGenError::Cancelled);
    std::uint8_t state = result.inverted ? 1 : 0;
    for (std::size_t y = 0; y < height; ++y) {
      state = static_cast<std::uint8_t>(state ^ pixels[y * width + x]);
      pixels[y * width + x] = state;
    }
  }

  // The thumbnail samples every twelfth pixel into the top-left corner; every target lies before
  // every later source, so the copy works in place.
  if (kind == kThumbnailBuildKind) {
    for (std::size_t r = 0; r < kThumbnailHeight; ++r) {
      for (std::size_t c = 0; c < kThumbnailWidth; ++c) {
        pixels[r * width + c] = pixels[kThumbnailStep * r * width + kThumbnailStep * c];
      }
    }
  }

  result.seed = seed;
  return result;
}

}  // namespace zk::terrain
