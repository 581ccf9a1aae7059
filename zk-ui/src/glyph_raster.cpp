/*
 * Turns a glyph outline of lines and Bézier curves into an 8-bit coverage bitmap with antialiased
 * edges. A scale derived from the face metrics is applied to the outline, whose box then sizes the
 * bitmap. Curves are cut into short lines, and an accumulator stores for each line only how
 * coverage changes from one cell to the next. Its running sum yields the pixels, so it is read
 * once all contours are drawn and closed. Input without a usable box gives an empty bitmap.
 */
#include "zk/ui/glyph_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zk::ui {

namespace {

constexpr int kMaxCurveSegments = 64;
constexpr float kQuadFlatness = 4.0F;
constexpr float kCubicFlatness = 6.0F;

struct RasterPoint {
  float x = 0.0F;
  float y = 0.0F;
};

// Cells hold signed differences in row-major order. A line at x == width writes up to index start
// + width + 1, which in the last row is width * height + 1, hence the two spare cells.
class Accumulator {
 public:
  Accumulator(std::size_t width, std::size_t height)
      : width_(width), height_(height), cells_(width * height + 2, 0.0F) {}

  void line(RasterPoint p0, RasterPoint p1) {
    p0 = clamp(p0);
    p1 = clamp(p1);
    // A horizontal line changes no coverage, and dropping it here keeps the slope below from
    // dividing by zero.
    if (p0.y == p1.y) return;
    float dir = 1.0F;
    if (p0.y > p1.y) {
      std::swap(p0, p1);
      // The sign keeps the winding: edges going down add and edges going up subtract, so the two
      // sides of a contour cancel.
      dir = -1.0F;
    }
    const float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    float x = p0.x;
    const auto y_begin = static_cast<std::size_t>(std::max(0.0F, std::floor(p0.y)));
    const auto y_end = std::min(height_, static_cast<std::size_t>(std::ceil(p1.y)));
    for (std::size_t y = y_begin; y < y_end; ++y) {
      const std::size_t start = y * width_;
      const float fy = static_cast<float>(y);
      // The part of this row the line spans: from y 0.25 to 1.5 it is 0.75 in row 0 and 0.5 in row
      // 1.
      const float dy = std::min(fy + 1.0F, p1.y) - std::max(fy, p0.y);
      // The end points lie on the canvas, so the line does too; rounding may still step a hair
      // past its edge, which would index the cell before the row.
      const float x_next = std::clamp(x + dxdy * dy, 0.0F, static_cast<float>(width_));
      const float d = dy * dir;
      const float x0 = std::min(x, x_next);
      const float x1 = std::max(x, x_next);
      const float x0_floor = std::floor(x0);
      const auto x0i = static_cast<std::size_t>(x0_floor);
      const float x1_ceil = std::ceil(x1);
      const auto x1i = static_cast<std::size_t>(x1_ceil);
      // Within one column the mean x splits d over two cells: a full-height vertical edge at x 0.5
      // adds 0.5 and 0.5, which sum to coverage 0.5, then 1. Vertical lines end up here, so s
      // below never divides by zero.
      if (x1i <= x0i + 1) {
        const float xmf = 0.5F * (x + x_next) - x0_floor;
        add(start + x0i, d - d * xmf);
        add(start + x0i + 1, d * xmf);
      } else {
        const float s = 1.0F / (x1 - x0);
        const float x0f = x0 - x0_floor;
        const float a0 = 0.5F * s * (1.0F - x0f) * (1.0F - x0f);
        const float x1f = x1 - x1_ceil + 1.0F;
        const float am = 0.5F * s * x1f * x1f;
        add(start + x0i, d * a0);
        // Handled apart because x1i - x0i - 3 is unsigned and would wrap around for a span of two
        // columns.
        if (x1i == x0i + 2) {
          add(start + x0i + 1, d * (1.0F - a0 - am));
        } else {
          // The shares of a row add up to d. For x from 0.5 to 2.5 with d = 1, s is 0.5, a0 and am
          // are 0.0625 and a1 is 0.5, so the cells get 0.0625, 0.4375, 0.4375 and 0.0625.
          const float a1 = s * (1.5F - x0f);
          add(start + x0i + 1, d * (a1 - a0));
          for (std::size_t xi = x0i + 2; xi + 1 < x1i; ++xi) add(start + xi, d * s);
          const float a2 = a1 + static_cast<float>(x1i - x0i - 3) * s;
          add(start + x1i - 1, d * (1.0F - a2 - am));
        }
        add(start + x1i, d * am);
      }
      x = x_next;
    }
  }

  [[nodiscard]] std::vector<std::uint8_t> coverage() const {
    std::vector<std::uint8_t> out(width_ * height_);
    float sum = 0.0F;
    for (std::size_t i = 0; i < out.size(); ++i) {
      // The sum runs on across row ends on purpose: an edge at x == width lands in the next row's
      // first cell and cancels there what the row left over.
      sum += cells_[i];
      // The absolute value makes either contour direction fill, and the cap holds overlaps of the
      // same direction at full coverage.
      const float c = std::min(1.0F, std::abs(sum));
      out[i] = static_cast<std::uint8_t>(std::lround(c * 255.0F));
    }
    return out;
  }

 private:
  RasterPoint clamp(RasterPoint p) const {
    return {std::clamp(p.x, 0.0F, static_cast<float>(width_)),
            std::clamp(p.y, 0.0F, static_cast<float>(height_))};
  }
  void add(std::size_t index, float value) {
    if (index < cells_.size()) cells_[index] += value;
  }

  std::size_t width_;
  std::size_t height_;
  std::vector<float> cells_;
};

float point_distance(RasterPoint a, RasterPoint b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

int curve_segments(float deviation, float flatness) {
  const float n = 1.0F + std::floor(std::sqrt(std::max(0.0F, deviation) * flatness));
  // Tested before the cast, since converting a non-finite float to int is undefined. A deviation
  // of 9 with flatness 4 gives 1 + floor(sqrt(36)) = 7 segments.
  if (!std::isfinite(n)) return kMaxCurveSegments;
  return std::clamp(static_cast<int>(n), 1, kMaxCurveSegments);
}

}  // namespace

CoverageBitmap rasterize_outline(std::span<const OutlineCommand> outline, float scale) {
  CoverageBitmap out;
  // Written as a negation so that a NaN scale is refused too.
  if (outline.empty() || !(scale > 0.0F) || !std::isfinite(scale)) return out;
  float x_min = std::numeric_limits<float>::infinity();
  float y_min = x_min;
  float x_max = -x_min;
  float y_max = -x_min;
  // Control points count as well: a Bézier curve stays within their hull, so the box holds the
  // curve but may be larger than it. The y axis is flipped because bitmap rows run downwards.
  const auto extend = [&](OutlinePoint p) {
    x_min = std::min(x_min, p.x * scale);
    x_max = std::max(x_max, p.x * scale);
    y_min = std::min(y_min, -p.y * scale);
    y_max = std::max(y_max, -p.y * scale);
  };
  for (const OutlineCommand& c : outline) {
    extend(c.p1);
    if (c.verb == OutlineVerb::Quad || c.verb == OutlineVerb::Cubic) extend(c.p2);
    if (c.verb == OutlineVerb::Cubic) extend(c.p3);
  }
  if (!std::isfinite(x_min) || !std::isfinite(x_max) || !std::isfinite(y_min) || !std::isfinite(y_max))
    return out;
  const float left = std::floor(x_min);
  const float top = std::floor(y_min);
  const float width = std::ceil(x_max) - left;
  const float height = std::ceil(y_max) - top;
  const auto max_side = static_cast<float>(kMaxGlyphRasterSide);
  // Must come before the casts and the cell allocation, as it bounds both sides.
  if (!(width > 0.0F) || !(height > 0.0F) || width > max_side || height > max_side) return out;
  out.width = static_cast<std::size_t>(width);
  out.height = static_cast<std::size_t>(height);
  out.left = static_cast<int>(left);
  out.top = static_cast<int>(top);
  Accumulator acc(out.width, out.height);
  const auto map = [&](OutlinePoint p) { return RasterPoint{p.x * scale - left, -p.y * scale - top}; };
  RasterPoint start{};
  RasterPoint pen{};
  bool open = false;
  for (const OutlineCommand& c : outline) {
    switch (c.verb) {
      case OutlineVerb::Move:
        // Closes the previous contour; one left open would leak its coverage into the following
        // cells.
        if (open) acc.line(pen, start);
        start = pen = map(c.p1);
        open = true;
        break;
      case OutlineVerb::Line: {
        const RasterPoint to = map(c.p1);
        acc.line(pen, to);
        pen = to;
        break;
      }
      case OutlineVerb::Quad: {
        const RasterPoint p1 = map(c.p1);
        const RasterPoint p2 = map(c.p2);
        // The second difference is zero when the control point lies midway between the ends, and
        // then one segment is enough.
        const RasterPoint mid{pen.x - 2.0F * p1.x + p2.x, pen.y - 2.0F * p1.y + p2.y};
        const int n = curve_segments(point_distance(mid, {}), kQuadFlatness);
        RasterPoint previous = pen;
        for (int i = 1; i <= n; ++i) {
          const float t = static_cast<float>(i) / static_cast<float>(n);
          const float u = 1.0F - t;
          const RasterPoint q{u * u * pen.x + 2.0F * u * t * p1.x + t * t * p2.x,
                              u * u * pen.y + 2.0F * u * t * p1.y + t * t * p2.y};
          acc.line(previous, q);
          previous = q;
        }
        // At i == n, t is exactly 1, so the last segment ended on p2 and the next command joins
        // without a gap.
        pen = p2;
        break;
      }
      case OutlineVerb::Cubic: {
        const RasterPoint p1 = map(c.p1);
        const RasterPoint p2 = map(c.p2);
        const RasterPoint p3 = map(c.p3);
        const float d1 = point_distance({pen.x - 2.0F * p1.x + p2.x, pen.y - 2.0F * p1.y + p2.y}, {});
        const float d2 = point_distance({p1.x - 2.0F * p2.x + p3.x, p1.y - 2.0F * p2.y + p3.y}, {});
        const int n = curve_segments(std::max(d1, d2), kCubicFlatness);
        RasterPoint previous = pen;
        for (int i = 1; i <= n; ++i) {
          const float t = static_cast<float>(i) / static_cast<float>(n);
          const float u = 1.0F - t;
          const float a = u * u * u;
          const float b = 3.0F * u * u * t;
          const float cc = 3.0F * u * t * t;
          const float d = t * t * t;
          const RasterPoint q{a * pen.x + b * p1.x + cc * p2.x + d * p3.x,
                              a * pen.y + b * p1.y + cc * p2.y + d * p3.y};
          acc.line(previous, q);
          previous = q;
        }
        pen = p3;
        break;
      }
    }
  }
  if (open) acc.line(pen, start);
  out.coverage = acc.coverage();
  return out;
}

CoverageBitmap rasterize_glyph(const OutlineFace& face, std::uint32_t glyph, float pixel_size) {
  const FaceMetrics& m = face.metrics();
  const std::vector<OutlineCommand> outline = face.glyph_outline(glyph);
  // pixel_size spans ascent to descent: ascent 1600, descent -400 and size 20 give a scale of
  // 0.01.
  return rasterize_outline(outline, pixel_size / (m.ascent - m.descent));
}

}  // namespace zk::ui
