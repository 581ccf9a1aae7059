// The menu's shape primitives over the UI library's painter.
#include "zk/menu/menu_paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "zk/ui/paint.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

// The anti-aliasing fringe straddles the outline by half a point on each side.
constexpr float kFringeHalf = 0.5F;
// Reached once a corner's radius exceeds 22 points; larger corners get longer segments.
constexpr int kMaxCornerSegments = 12;
constexpr float kCornerSegmentLength = 2.0F;
constexpr float kRoughStepPerAmplitude = 1.6F;
constexpr float kRoughMinStep = 3.0F;
constexpr std::uint32_t kCellHash = 0x27D4EB2DU;
constexpr std::uint32_t kSeedHash = 0x165667B1U;
constexpr std::uint32_t kSecondSeedMask = 0x9E37U;
constexpr std::uint32_t kMixHash = 0x85EBCA6BU;
// The number of noise cells around the whole outline, whatever its length: 40 for the broad waves
// and 140 for the fine ones.
constexpr float kCoarseCells = 40.0F;
constexpr float kFineCells = 140.0F;
constexpr float kCoarseWeight = 0.7F;
constexpr float kFineWeight = 0.3F;
// Half of the largest 16-bit value, so that a hash of 0 to 65535 maps onto -1 to 1.
constexpr float kLatticeHalfRange = 32767.5F;
// In degrees, like the angle it is compared with.
constexpr float kStraightAngle = 0.01F;
// The paper card's proportions, in layout units.
constexpr float kCardRoughness = 0.32F;
constexpr float kCardShadowDrop = 1.2F;
constexpr float kCardShadowWidth = 1.4F;
constexpr float kCardLipDrop = 0.35F;
// Used without the unit, so this outline is 3 points wide at every menu scale.
constexpr float kContrastOutline = 3.0F;
constexpr Color32 kCardShadow = Color32::rgba(0, 0, 0, 90);
constexpr Color32 kCardLip = Color32::rgba(58, 26, 8, 140);
constexpr Color32 kWhite = Color32::rgba(255, 255, 255, 255);

Vec2 scaled(Vec2 v, float s) {
  return {v.x * s, v.y * s};
}

// The unit vector from `from` to `to`, (0, 0) when they coincide.
Vec2 direction(Vec2 from, Vec2 to) {
  const Vec2 d = to - from;
  const float length = std::hypot(d.x, d.y);
  // Written as a negation so that a NaN length also gives the zero vector instead of spreading
  // into the mesh.
  if (!(length > 0.0F)) return {};
  return scaled(d, 1.0F / length);
}

// Rounds to the nearest step, with halves going away from zero: from 10 to 20 at t = 0.25 gives
// 12.5, stored as 13.
std::uint8_t blend_channel(std::uint8_t a, std::uint8_t b, float t) {
  const float v = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t;
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

Color32 blend(Color32 a, Color32 b, float t) {
  return Color32::rgba(blend_channel(a.r(), b.r(), t), blend_channel(a.g(), b.g(), t),
                       blend_channel(a.b(), b.b(), t), blend_channel(a.a(), b.a(), t));
}

// Keeping the colour channels means that only the alpha falls across a fringe, without a shift
// towards black.
Color32 without_alpha(Color32 c) {
  return Color32::rgba(c.r(), c.g(), c.b(), 0);
}

// Needs at least one point, as does centroid_of, which divides by the count; callers return early
// on short outlines.
Rect bounds_of(std::span<const Vec2> points) {
  Rect r{points.front(), points.front()};
  for (const Vec2 p : points) {
    r.min = {std::min(r.min.x, p.x), std::min(r.min.y, p.y)};
    r.max = {std::max(r.max.x, p.x), std::max(r.max.y, p.y)};
  }
  return r;
}

Vec2 centroid_of(std::span<const Vec2> points) {
  Vec2 sum{};
  for (const Vec2 p : points) sum = sum + p;
  return scaled(sum, 1.0F / static_cast<float>(points.size()));
}

// A fan from vertex 0 over the inner ring 1..n, and quads between the inner ring and the outer ring
// n+1..2n.
// The indices are written through one pointer into storage sized once: every card, button and shadow
// of the menus is such a ring, many of them each frame.
void add_ring_triangles(ui::Mesh& mesh, std::uint32_t n) {
  // Nine indices per outline point: three for the fan triangle and six for the quad's two
  // triangles. The values count from vertex 0 of the mesh, so the mesh must hold just this ring's
  // 2n + 1 vertices. With n = 3, the last step wraps j to 1 and writes 0 3 1, 3 6 4 and 3 4 1.
  const std::size_t first = mesh.indices.size();
  mesh.indices.resize(first + static_cast<std::size_t>(n) * 9);
  std::uint32_t* out = mesh.indices.data() + first;
  for (std::uint32_t i = 1; i <= n; ++i, out += 9) {
    const std::uint32_t j = i == n ? 1 : i + 1;
    out[0] = 0;
    out[1] = i;
    out[2] = j;
    out[3] = i;
    out[4] = n + i;
    out[5] = n + j;
    out[6] = i;
    out[7] = n + j;
    out[8] = j;
  }
}

ui::TextureId fill_texture(const MenuFill& fill) {
  if (const auto* texture = std::get_if<TextureFill>(&fill)) return texture->texture;
  return ui::TextureId{};
}

// All arithmetic is unsigned, so overflow wraps and a negative cell is well defined. The same cell
// and seed always give the same 16-bit value.
std::uint32_t lattice_hash(std::int32_t cell, std::uint32_t seed) {
  const std::uint32_t y = (static_cast<std::uint32_t>(cell) * kCellHash) ^ seed;
  const std::uint32_t h = (y ^ (y >> 15U)) * kMixHash;
  return (h ^ (h >> 13U)) & 0xFFFFU;
}

float lattice_value(std::int32_t cell, std::uint32_t seed) {
  return static_cast<float>(lattice_hash(cell, seed)) / kLatticeHalfRange - 1.0F;
}

// Blends the values of the two neighbouring cells with a smoothstep weight, so the slope is zero
// at each cell boundary and no kink shows. At x = 2.25 the weight of cell 3 is 0.0625 * 2.5, about
// 0.16; at 2.5 both cells count equally.
float value_noise(float x, std::uint32_t seed) {
  const float c = std::floor(x);
  const float f = x - c;
  const float s = f * f * (3.0F - 2.0F * f);
  const auto cell = static_cast<std::int32_t>(c);
  return lattice_value(cell, seed) * (1.0F - s) + lattice_value(cell + 1, seed) * s;
}

}  // namespace

// The bounds steer the gradients only; a texture is mapped through its own rectangle. With bounds
// from y = 100 to 200, a point at 125 takes a quarter of the bottom colour. Clamping matters
// because fringe vertices lie slightly outside the bounds, and the minimum extent of 1 avoids
// dividing by zero on a flat shape.
FillSample menu_fill_at(const MenuFill& fill, Vec2 point, const Rect& bounds) {
  if (const auto* solid = std::get_if<SolidFill>(&fill)) return {solid->color, {}};
  if (const auto* vertical = std::get_if<VerticalGradientFill>(&fill)) {
    const float t = (point.y - bounds.min.y) / std::max(bounds.max.y - bounds.min.y, 1.0F);
    return {blend(vertical->top, vertical->bottom, std::clamp(t, 0.0F, 1.0F)), {}};
  }
  if (const auto* horizontal = std::get_if<HorizontalGradientFill>(&fill)) {
    const float t = (point.x - bounds.min.x) / std::max(bounds.max.x - bounds.min.x, 1.0F);
    return {blend(horizontal->left, horizontal->right, std::clamp(t, 0.0F, 1.0F)), {}};
  }
  // The texture is the one alternative left here. A new kind of fill needs its own branch above,
  // or std::get throws.
  const auto& texture = std::get<TextureFill>(fill);
  const Vec2 size{std::max(texture.rect.width(), 1.0F), std::max(texture.rect.height(), 1.0F)};
  const Vec2 span = texture.uv.max - texture.uv.min;
  const Vec2 offset = point - texture.rect.min;
  return {texture.tint,
          {texture.uv.min.x + span.x * offset.x / size.x, texture.uv.min.y + span.y * offset.y / size.y}};
}

// Vertex 0 is the centroid, 1 to n the outline pulled half a point inwards in full colour, and n +
// 1 to 2n the outline pushed half a point outwards with no alpha, as add_ring_triangles expects.
// The fan relies on every outline point being in direct view of the centroid; a deep notch would
// be painted over. Fewer than three points draw nothing.
void fill_convex_polygon(const ui::Painter& painter, std::span<const Vec2> points, const MenuFill& fill) {
  if (points.size() < 3) return;
  const Rect bounds = bounds_of(points);
  const Vec2 c = centroid_of(points);
  auto mesh = std::make_shared<ui::Mesh>();
  mesh->texture = fill_texture(fill);
  const std::size_t n = points.size();
  mesh->vertices.resize(n * 2 + 1);
  ui::Vertex* out = mesh->vertices.data();
  const auto vertex = [&](std::size_t at_index, Vec2 at, bool fringe) {
    // Colours are computed at the vertices only and interpolated in between.
    const FillSample sample = menu_fill_at(fill, at, bounds);
    out[at_index] = {at, sample.uv, fringe ? without_alpha(sample.color) : sample.color};
  };
  vertex(0, c, false);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 outward = scaled(direction(c, points[i]), kFringeHalf);
    vertex(1 + i, points[i] - outward, false);
    vertex(1 + n + i, points[i] + outward, true);
  }
  add_ring_triangles(*mesh, static_cast<std::uint32_t>(n));
  ui::painter_add(painter, ui::Shape{ui::MeshShape{std::move(mesh)}});
}

// Uses the same ring layout as fill_convex_polygon, but the soft band is wide and lopsided: full
// colour reaches to half the width inside the outline and fades out one whole width beyond it. A
// width of 8 gives a fade 12 points long. A positive drop moves the shadow down the screen.
void paint_soft_shadow(const ui::Painter& painter, std::span<const Vec2> points, float drop, float width,
                       Color32 color) {
  if (points.size() < 3) return;
  std::vector<Vec2> shifted(points.begin(), points.end());
  for (Vec2& p : shifted) p.y += drop;
  const Vec2 c = centroid_of(shifted);
  auto mesh = std::make_shared<ui::Mesh>();
  const std::size_t n = shifted.size();
  mesh->vertices.resize(n * 2 + 1);
  ui::Vertex* out = mesh->vertices.data();
  out[0] = {c, {}, color};
  const Color32 fringe = without_alpha(color);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 towards = direction(c, shifted[i]);
    out[1 + i] = {shifted[i] - scaled(towards, 0.5F * width), {}, color};
    out[1 + n + i] = {shifted[i] + scaled(towards, width), {}, fringe};
  }
  add_ring_triangles(*mesh, static_cast<std::uint32_t>(n));
  ui::painter_add(painter, ui::Shape{ui::MeshShape{std::move(mesh)}});
}

// The first point is repeated at the end to close the path. A width that is zero, negative or NaN
// draws nothing.
void stroke_closed_path(const ui::Painter& painter, std::span<const Vec2> points, float width,
                        Color32 color) {
  if (points.size() < 2 || !(width > 0.0F)) return;
  ui::PathShape path;
  path.points.assign(points.begin(), points.end());
  path.points.push_back(points.front());
  path.stroke = {width, color};
  path.fill = ui::kTransparent;
  ui::painter_add(painter, ui::Shape{std::move(path)});
}

// Returns 4 * (k + 1) points, clockwise on screen from the left end of the top-left corner. The
// radius is held between 0 and half the shorter side. A radius of 10 gives k = 5 and 24 points; a
// radius of 0 still gives 8, two at each corner.
std::vector<Vec2> rounded_rect_points(const Rect& rect, float radius) {
  const float r = std::max(std::min({radius, rect.width() / 2.0F, rect.height() / 2.0F}), 0.0F);
  const int k = std::clamp(static_cast<int>(std::ceil(r / kCornerSegmentLength)), 1, kMaxCornerSegments);
  const std::array<Vec2, 4> centres{
      Vec2{rect.min.x + r, rect.min.y + r}, Vec2{rect.max.x - r, rect.min.y + r},
      Vec2{rect.max.x - r, rect.max.y - r}, Vec2{rect.min.x + r, rect.max.y - r}};
  // Paired by index with the centres above. As y grows downwards, 180 to 270 degrees sweeps the
  // top-left corner from its left side to its top.
  constexpr std::array<float, 4> kStartDegrees{180.0F, 270.0F, 0.0F, 90.0F};
  // Sized once and written through one pointer: every card, button and cell of the menus is such an
  // outline, many of them each frame.
  std::vector<Vec2> points(static_cast<std::size_t>(4 * (k + 1)));
  Vec2* out = points.data();
  for (std::size_t corner = 0; corner < centres.size(); ++corner) {
    for (int i = 0; i <= k; ++i, ++out) {
      const float degrees = kStartDegrees[corner] + 90.0F * static_cast<float>(i) / static_cast<float>(k);
      const float theta = degrees * std::numbers::pi_v<float> / 180.0F;
      *out = {centres[corner].x + r * std::cos(theta), centres[corner].y + r * std::sin(theta)};
    }
  }
  return points;
}

// Splits the smooth outline into short pieces, then shifts each point along its line from the
// centre by smooth noise. Equal arguments give an equal outline, so a card that stays put does not
// shimmer from frame to frame.
std::vector<Vec2> rough_outline_points(const Rect& rect, float radius, float amplitude, std::uint32_t seed) {
  const std::vector<Vec2> base = rounded_rect_points(rect, radius);
  if (base.empty()) return {};
  const float step = std::max(kRoughStepPerAmplitude * amplitude, kRoughMinStep);
  std::vector<Vec2> points;
  for (std::size_t i = 0; i < base.size(); ++i) {
    const Vec2 p = base[i];
    const Vec2 q = base[(i + 1) % base.size()];
    const Vec2 d = q - p;
    // With an amplitude of 4 the step is 6.4 points, so an edge of 20 becomes 4 pieces of 5. The
    // minimum of 1 keeps coinciding points and avoids dividing by zero.
    const int m = std::max(static_cast<int>(std::ceil(std::hypot(d.x, d.y) / step)), 1);
    // The far end is left out because it is the first point of the next edge.
    for (int j = 0; j < m; ++j)
      points.push_back(p + scaled(d, static_cast<float>(j) / static_cast<float>(m)));
  }
  const std::uint32_t s1 = seed * kSeedHash;
  const std::uint32_t s2 = (seed ^ kSecondSeedMask) * kSeedHash;
  const Vec2 centre = rect.center();
  const auto n = static_cast<float>(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    const float t = static_cast<float>(k) / n;
    // The weights add up to 1 and the noise stays within -1 to 1, so no point moves further than
    // the amplitude, inwards or outwards.
    const float d = amplitude * (kCoarseWeight * value_noise(kCoarseCells * t, s1) +
                                 kFineWeight * value_noise(kFineCells * t, s2));
    points[k] = points[k] + scaled(direction(centre, points[k]), d);
  }
  return points;
}

// The angle is in degrees and turns the image clockwise on screen about the rectangle's centre.
void paint_rotated_image(const ui::Painter& painter, ui::TextureId texture, const Rect& rect, const Rect& uv,
                         float angle, Color32 tint) {
  if (std::fabs(angle) < kStraightAngle) {
    ui::painter_image(painter, texture, rect, uv, tint);
    return;
  }
  const float a = angle * std::numbers::pi_v<float> / 180.0F;
  const float cos_a = std::cos(a);
  const float sin_a = std::sin(a);
  const Vec2 c = rect.center();
  const auto turned = [&](Vec2 corner) {
    const Vec2 d = corner - c;
    return Vec2{c.x + d.x * cos_a - d.y * sin_a, c.y + d.x * sin_a + d.y * cos_a};
  };
  auto mesh = std::make_shared<ui::Mesh>();
  mesh->texture = texture;
  // Corners run clockwise from the top left, each with the matching corner of uv; the two
  // triangles below share the diagonal from vertex 0 to vertex 2.
  mesh->vertices = {{turned(rect.min), uv.min, tint},
                    {turned({rect.max.x, rect.min.y}), {uv.max.x, uv.min.y}, tint},
                    {turned(rect.max), uv.max, tint},
                    {turned({rect.min.x, rect.max.y}), {uv.min.x, uv.max.y}, tint}};
  mesh->indices = {0, 1, 2, 0, 2, 3};
  ui::painter_add(painter, ui::Shape{ui::MeshShape{std::move(mesh)}});
}

// Layers are added from back to front: shadow, lip, face. In high contrast a smooth outline with a
// plain face and an ink border replaces them all, and the seed and unit are not used.
void paint_paper_card(const ui::Painter& painter, const Rect& rect, float radius, std::uint32_t seed,
                      const PaperCardLook& look) {
  if (look.high_contrast) {
    const std::vector<Vec2> points = rounded_rect_points(rect, radius);
    fill_convex_polygon(painter, points, SolidFill{kPaperFace});
    stroke_closed_path(painter, points, kContrastOutline, kPaperInk);
    return;
  }
  const float u = look.unit;
  // The shadow, lip and face share these points, so their bumps line up.
  const std::vector<Vec2> points = rough_outline_points(rect, radius, kCardRoughness * u, seed);
  paint_soft_shadow(painter, points, kCardShadowDrop * u, kCardShadowWidth * u, kCardShadow);
  std::vector<Vec2> lip = points;
  for (Vec2& p : lip) p.y += kCardLipDrop * u;
  fill_convex_polygon(painter, lip, SolidFill{kCardLip});
  if (!look.paper) {
    fill_convex_polygon(painter, points, SolidFill{kPaperFace});
    return;
  }
  // The paper covers the whole card, cropped rather than squeezed.
  Rect face = rect;
  // The larger of the two ratios makes the paper cover both sides: a 100 by 100 paper on a 300 by
  // 200 card is scaled by 3 to 300 by 300 and loses 50 points at the top and bottom. A paper
  // without a size is stretched over the card's rectangle instead.
  if (look.paper->size.x > 0.0F && look.paper->size.y > 0.0F) {
    const float scale = std::max(rect.width() / look.paper->size.x, rect.height() / look.paper->size.y);
    const Vec2 size = scaled(look.paper->size, scale);
    const Vec2 c = rect.center();
    face = {{c.x - size.x / 2.0F, c.y - size.y / 2.0F}, {c.x + size.x / 2.0F, c.y + size.y / 2.0F}};
  }
  fill_convex_polygon(painter, points,
                      TextureFill{look.paper->texture, face, {{0.0F, 0.0F}, {1.0F, 1.0F}}, kWhite});
}

}  // namespace zk::menu
