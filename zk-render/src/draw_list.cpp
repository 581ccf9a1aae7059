// Tessellation of the paint list into plain triangles: fans for fills, one quad per stroke segment,
// meshes copied triangle by triangle and text as textured quads of 512-pixel tiles.
#include "zk/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "zk/ui/bitmap_font.h"
#include "zk/ui/text.h"

namespace zk::render {
namespace {

// Squared segment lengths at or below this are skipped: their normal is not defined.
constexpr float kMinSegmentLengthSquared = 1.1920929e-7F;
// A circle gets 0.75 points per unit of radius, kept within these bounds: radius 10 asks for 8 and
// gets 16, radius 40 gets 30, radius 200 asks for 150 and gets 96.
constexpr std::uint32_t kMinCircleSegments = 16;
constexpr std::uint32_t kMaxCircleSegments = 96;
// Seven points give six steps of 15 degrees over a quarter turn, so the 6.0F in rounded_rect_path
// has to stay one less than this. Four rounded corners make 28 points, well below kMaxEarPoints.
constexpr int kCornerPoints = 7;
// Below 256, so that a point's place in the polygon fits a byte.
constexpr std::size_t kMaxEarPoints = 128;

// Converting a float outside the integer's range is undefined, so both bounds are tested before
// the cast. With the largest 32-bit limit the comparison value rounds up to 2^32, and whatever is
// below that still converts.
std::uint32_t clamp_to_u32(float v, std::uint32_t limit) {
  if (!(v > 0.0F)) return 0;  // NaN and negatives
  if (v >= static_cast<float>(limit)) return limit;
  return static_cast<std::uint32_t>(v);
}

std::uint32_t vertex_count(const DrawList& list) {
  return static_cast<std::uint32_t>(list.vertices.size());
}

bool same_texture_and_scissor(const DrawCommand& command, const DrawTexture& texture,
                              const Scissor& scissor) {
  return command.texture == texture && command.scissor == scissor;
}

// Replaces the contents of points with the outline. The first point is not repeated at the end,
// because stroke_polyline closes the ring itself.
void circle_points(const ui::CircleShape& circle, std::vector<ui::Vec2>& points) {
  points.clear();
  const float wanted = std::ceil(std::fabs(circle.radius) * 0.75F);
  // An infinite radius ends at the limit here and a NaN one at zero, so the count is a usable
  // number before it is clamped.
  std::uint32_t n = clamp_to_u32(wanted, std::numeric_limits<std::uint32_t>::max());
  n = std::clamp(n, kMinCircleSegments, kMaxCircleSegments);
  points.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const float theta = static_cast<float>(i) * 2.0F * std::numbers::pi_v<float> / static_cast<float>(n);
    points.push_back({circle.center.x + circle.radius * std::cos(theta),
                      circle.center.y + circle.radius * std::sin(theta)});
  }
}

// The fill goes into the list before the stroke, so the stroke is painted over the edge of the
// fill. Both outlines are built in target.scratch, which can be reused because the fill has
// already copied its points into vertices.
void tessellate_rect(const ui::RectShape& shape, const Scissor& scissor, TessellationTarget& target) {
  const auto& r = shape.rect;
  const bool square = shape.corner_radius == std::array<std::uint8_t, 4>{};
  if (square) {
    // A transparent fill or a rectangle without positive width and height adds no vertices, but
    // the stroke below is still considered.
    if (shape.fill.a() != 0 && r.max.x > r.min.x && r.max.y > r.min.y) {
      textured_quad(r, {{0.0F, 0.0F}, {1.0F, 1.0F}}, shape.fill, WhiteTexture{}, scissor, target.list);
    }
  } else {
    rounded_rect_path(r, shape.corner_radius, target.scratch);
    append_convex_fill_by_ears(target.scratch, shape.fill, scissor, target.list);
  }
  if (!(shape.stroke.width > 0.0F) || shape.stroke.color.a() == 0) return;
  // A stroke extends half its width to each side of its path, so the path is moved to put the band
  // where the kind asks. With width 4 and the left edge at 10, the default offset of -2 puts the
  // path at 12 and the band on 10 to 14, Outside puts it at 8 and the band on 6 to 10, and Middle
  // covers 8 to 12.
  float offset = -shape.stroke.width / 2.0F;
  if (shape.stroke_kind == ui::StrokeKind::Outside) offset = shape.stroke.width / 2.0F;
  if (shape.stroke_kind == ui::StrokeKind::Middle) offset = 0.0F;
  const ui::Rect path{{r.min.x - offset, r.min.y - offset}, {r.max.x + offset, r.max.y + offset}};
  rounded_rect_path(path, shape.corner_radius, target.scratch);
  stroke_polyline(target.scratch, true, shape.stroke, scissor, target.list);
}

// Expands the indexed mesh into plain vertices. One or two indices left over after the last full
// triple are ignored: seven indices give two triangles.
void tessellate_mesh(const ui::Mesh& mesh, const Scissor& scissor, DrawList& list) {
  const std::size_t before = list.vertices.size();
  const std::size_t triples = mesh.indices.size() / 3;
  const std::size_t count = mesh.vertices.size();
  for (std::size_t t = 0; t < triples; ++t) {
    const std::uint32_t a = mesh.indices[3 * t];
    const std::uint32_t b = mesh.indices[3 * t + 1];
    const std::uint32_t c = mesh.indices[3 * t + 2];
    // A triple that names a vertex beyond the mesh is dropped whole, which keeps the reads below
    // in bounds and the list a multiple of three vertices.
    if (a >= count || b >= count || c >= count) continue;
    list.vertices.push_back(mesh.vertices[a]);
    list.vertices.push_back(mesh.vertices[b]);
    list.vertices.push_back(mesh.vertices[c]);
  }
  record_run(list, draw_texture_of(mesh.texture), scissor, before);
}

// Draws a galley as the tiles the scissor can see. The plan works in pixels counted from the
// text's own origin, and each tile is turned back into points here. Without a text rasteriser, a
// galley, any text or a usable scale nothing is drawn.
void tessellate_text(const ui::TextShape& shape, const Scissor& scissor, TessellationTarget& target) {
  if (target.text == nullptr || !shape.galley) return;
  const float p = target.pixels_per_point;
  if (!(p > 0.0F) || !std::isfinite(p)) return;
  if (!shape.galley->job || shape.galley->job->text.empty()) return;
  // The same snapped position goes into the plan and comes back as plan->position, so the choice
  // of visible tiles and the placing of the quads agree.
  const ui::Vec2 position = snapped_text_position(*shape.galley, shape.pos, p);
  auto plan = plan_text_tiles(galley_text_extent(*shape.galley), position, p, scissor);
  if (!plan) return;
  for (const auto& request : plan->requests) {
    // A tile that yields no key leaves a gap of its own size; the remaining tiles are still drawn.
    const auto key = target.text->raster_text_tile(shape, request, p);
    if (!key) continue;
    // Recorded for each tile that gets a quad, so the caller can tell which tiles this list refers
    // to.
    if (target.used_tiles != nullptr) target.used_tiles->push_back(*key);
    const auto& t = request.tile;
    const auto& w = request.window;
    const auto fx = [](std::int64_t v) { return static_cast<float>(v); };
    // From text pixels to points: at 2 pixels per point, a tile edge at pixel -1 of text placed at
    // 10 lands on 9.5.
    const ui::Rect rect{{fx(t.x0) / p + plan->position.x, fx(t.y0) / p + plan->position.y},
                        {fx(t.x1) / p + plan->position.x, fx(t.y1) / p + plan->position.y}};
    const float ww = fx(w.x1 - w.x0);
    const float wh = fx(w.y1 - w.y0);
    // The texture holds the window, which can be a pixel larger than the tile on each side, so the
    // quad shows only the tile's part of it. For a tile from 511 to 601 with a window from 510 to
    // 601, u runs from 1/91 to 1.
    const ui::Rect uv{{fx(t.x0 - w.x0) / ww, fx(t.y0 - w.y0) / wh},
                      {fx(t.x1 - w.x0) / ww, fx(t.y1 - w.y0) / wh}};
    textured_quad(rect, uv, ui::Color32::rgba(255, 255, 255, 255), *key, scissor, target.list);
  }
}

// Division rounding toward negative infinity, where the built-in one rounds toward zero: -1 by 512
// gives quotient 0 with a remainder, and the correction makes it -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Whether a value can become a 64-bit pixel coordinate.
bool fits_i64(double v) {
  // The bound is 2^63, which is itself one too large for the type, hence the strict comparison.
  return std::isfinite(v) && std::fabs(v) < 9.2233720368547758e18;
}

}  // namespace

// The union of the layout rectangle and the inked one, since glyphs may reach outside their
// layout. If one of two edges is NaN, fmin and fmax take the other.
ui::Rect galley_text_extent(const ui::Galley& galley) {
  const ui::Rect& r = galley.rect;
  const ui::Rect& i = galley.ink_rect;
  return {{std::fmin(r.min.x, i.min.x), std::fmin(r.min.y, i.min.y)},
          {std::fmax(r.max.x, i.max.x), std::fmax(r.max.y, i.max.y)}};
}

// Moves text down to a whole pixel only when every section resolves to a bitmap font. A single
// section that does not leaves the whole galley where it was.
ui::Vec2 snapped_text_position(const ui::Galley& galley, ui::Vec2 position, float pixels_per_point) {
  const float p = pixels_per_point;
  if (!(p > 0.0F) || !std::isfinite(p) || !galley.job) return position;
  for (const ui::LayoutSection& section : galley.job->sections) {
    if (!ui::resolve_bitmap_run(section.format.font_id, section.format.italics)) return position;
  }
  // The small addition stops rounding noise from costing a pixel: 9.9995 becomes 10, not 9. At 1.5
  // pixels per point, 3.4 is pixel 5.1, which snaps to 5 and returns as 3.333.
  return {std::floor(position.x * p + 0.001F) / p, std::floor(position.y * p + 0.001F) / p};
}

DrawTexture draw_texture_of(ui::TextureId id) {
  // A default id means untextured, so such meshes can share a command with fills and strokes.
  if (id == ui::TextureId{}) return WhiteTexture{};
  return id;
}

// Rounds outward so that partly covered pixels stay inside: at 1.5 pixels per point, a clip from
// 10.5 to 20.5 covers 15.75 to 30.75 and becomes x 15, width 16. A clip that is empty or wholly
// off the screen gives no scissor.
std::optional<Scissor> clip_to_scissor(const ui::Rect& clip, std::uint32_t screen_width,
                                       std::uint32_t screen_height, float pixels_per_point) {
  const float p = pixels_per_point;
  const std::uint32_t x0 = clamp_to_u32(std::floor(clip.min.x * p), screen_width);
  const std::uint32_t y0 = clamp_to_u32(std::floor(clip.min.y * p), screen_height);
  const std::uint32_t x1 = clamp_to_u32(std::ceil(clip.max.x * p), screen_width);
  const std::uint32_t y1 = clamp_to_u32(std::ceil(clip.max.y * p), screen_height);
  if (x0 < x1 && y0 < y1) return Scissor{x0, y0, x1 - x0, y1 - y0};
  return std::nullopt;
}

// Call this after appending, with the vertex count from before the append. If texture and scissor
// match the last command, that command is lengthened: two white quads become one run from 0 to 12.
// Only the last command is compared, because joining an earlier one would change the paint order.
// Lengthening is right only while every append is recorded, so that runs stay contiguous.
void record_run(DrawList& list, const DrawTexture& texture, const Scissor& scissor, std::size_t before) {
  const std::uint32_t end = vertex_count(list);
  if (end == before) return;
  if (!list.commands.empty() && same_texture_and_scissor(list.commands.back(), texture, scissor)) {
    list.commands.back().end = end;
    return;
  }
  list.commands.push_back({texture, static_cast<std::uint32_t>(before), end, scissor});
}

// All triangles share the first point, so they cover the outline exactly when it is convex. Five
// points give (0,1,2), (0,2,3) and (0,3,4).
void fill_convex_fan(std::span<const ui::Vec2> points, ui::Color32 color, const Scissor& scissor,
                     DrawList& list) {
  if (points.size() < 3 || color.a() == 0) return;
  const std::size_t before = list.vertices.size();
  list.vertices.reserve(before + 3 * (points.size() - 2));
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    list.vertices.push_back({points[0], {}, color});
    list.vertices.push_back({points[i], {}, color});
    list.vertices.push_back({points[i + 1], {}, color});
  }
  record_run(list, WhiteTexture{}, scissor, before);
}

// Cuts off every second point in each round, which gives wider triangles than a fan, whose
// triangles all meet in one point. Six points give (0,1,2) and (2,3,4), leaving 0, 2, 4, 5; then
// (0,2,4), leaving 0, 4, 5; then (0,4,5).
void append_convex_fill_by_ears(std::span<const ui::Vec2> points, ui::Color32 color, const Scissor& scissor,
                                DrawList& list) {
  if (points.size() > kMaxEarPoints) {
    fill_convex_fan(points, color, scissor, list);
    return;
  }
  if (points.size() < 3 || color.a() == 0) return;
  const std::size_t before = list.vertices.size();
  list.vertices.reserve(before + 3 * (points.size() - 2));
  // The points of the polygon still to be cut, in their order; every triangle keeps it.
  std::array<std::uint8_t, kMaxEarPoints> kept{};
  std::size_t count = points.size();
  for (std::size_t i = 0; i < count; ++i) kept[i] = static_cast<std::uint8_t>(i);
  // Each triangle removes exactly one point and each round cuts at least one, so the loop ends
  // with two points left and n - 2 triangles, as reserved above.
  while (count >= 3) {
    std::size_t next = 0;
    std::size_t i = 0;
    for (; i + 2 < count; i += 2) {
      list.vertices.push_back({points[kept[i]], {}, color});
      list.vertices.push_back({points[kept[i + 1]], {}, color});
      list.vertices.push_back({points[kept[i + 2]], {}, color});
      // Compacting in place is possible because next advances by one while i advances by two, so
      // no unread entry is overwritten.
      kept[next++] = kept[i];
    }
    // Carries over the one or two points at the end that started no triangle. Without them the
    // next round would lose the closing part of the outline.
    for (; i < count; ++i) kept[next++] = kept[i];
    count = next;
  }
  record_run(list, WhiteTexture{}, scissor, before);
}

void stroke_polyline(std::span<const ui::Vec2> points, bool closed, const ui::Stroke& stroke,
                     const Scissor& scissor, DrawList& list) {
  if (!(stroke.width > 0.0F) || stroke.color.a() == 0 || points.size() < 2) return;
  const std::size_t segments = closed ? points.size() : points.size() - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const ui::Vec2 q = points[i];
    // The remainder matters only for a closed line, where the last segment returns to the first
    // point.
    const ui::Vec2 r = points[(i + 1) % points.size()];
    const float dx = r.x - q.x;
    const float dy = r.y - q.y;
    const float length_squared = dx * dx + dy * dy;
    // Written as a negation so that a NaN length is skipped too.
    if (!(length_squared > kMinSegmentLengthSquared)) continue;
    // Scales the segment's perpendicular to half the stroke width. From (0,0) to (10,0) with width
    // 4, the scale is 0.2 and n is (0,2), so the quad spans y from -2 to 2.
    const float scale = stroke.width / 2.0F / std::sqrt(length_squared);
    const ui::Vec2 n{-dy * scale, dx * scale};
    const std::array<ui::Vec2, 4> quad{q + n, r + n, r - n, q - n};
    fill_convex_fan(quad, stroke.color, scissor, list);
  }
}

// Replaces the contents of points with the outline, without repeating the first point. A corner
// without a radius adds one point, a rounded one kCornerPoints.
void rounded_rect_path(const ui::Rect& rect, std::array<std::uint8_t, 4> radii,
                       std::vector<ui::Vec2>& points) {
  points.clear();
  const float x0 = rect.min.x;
  const float y0 = rect.min.y;
  const float x1 = rect.max.x;
  const float y1 = rect.max.y;
  if (radii == std::array<std::uint8_t, 4>{}) {
    points.insert(points.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    return;
  }
  // No radius may exceed half the shorter side, or neighbouring arcs would cross: in a 10 by 30
  // rectangle a radius of 8 becomes 5. An inverted rectangle gives 0 and so plain corners.
  const float half = std::max(std::min(x1 - x0, y1 - y0) / 2.0F, 0.0F);
  const float pi = std::numbers::pi_v<float>;
  struct Corner {
    std::uint8_t radius;
    float x, y, sx, sy, start;  // corner point, direction of the centre from it, first angle
  };
  // Clockwise on screen (y grows downward); radii are stored north-west, north-east, south-west,
  // south-east.
  const std::array<Corner, 4> corners{{{radii[0], x0, y0, 1.0F, 1.0F, pi},
                                       {radii[1], x1, y0, -1.0F, 1.0F, 1.5F * pi},
                                       {radii[3], x1, y1, -1.0F, -1.0F, 0.0F},
                                       {radii[2], x0, y1, 1.0F, -1.0F, 0.5F * pi}}};
  for (const auto& c : corners) {
    const float r = std::min(static_cast<float>(c.radius), half);
    if (!(r > 0.0F)) {
      points.push_back({c.x, c.y});
      continue;
    }
    const float cx = c.x + c.sx * r;
    const float cy = c.y + c.sy * r;
    for (int k = 0; k < kCornerPoints; ++k) {
      // The north-west arc starts at pi on the left edge and ends at 1.5 pi on the top edge, where
      // the next corner takes over. The start angles in the table depend on this direction.
      const float theta = c.start + static_cast<float>(k) * (pi / 2.0F) / 6.0F;
      points.push_back({cx + r * std::cos(theta), cy + r * std::sin(theta)});
    }
  }
}

// The list has no indices, so the two triangles repeat the corners of their shared diagonal, six
// vertices in all.
void textured_quad(const ui::Rect& rect, const ui::Rect& uv, ui::Color32 color, const DrawTexture& texture,
                   const Scissor& scissor, DrawList& list) {
  const std::size_t before = list.vertices.size();
  const ui::Vertex top_left{rect.min, uv.min, color};
  const ui::Vertex top_right{{rect.max.x, rect.min.y}, {uv.max.x, uv.min.y}, color};
  const ui::Vertex bottom_right{rect.max, uv.max, color};
  const ui::Vertex bottom_left{{rect.min.x, rect.max.y}, {uv.min.x, uv.max.y}, color};
  list.vertices.insert(list.vertices.end(),
                       {top_left, top_right, bottom_right, top_left, bottom_right, bottom_left});
  record_run(list, texture, scissor, before);
}

// Chooses the tiles of a galley that the scissor touches. Everything is measured in pixels from
// the text's origin, in double precision until the values are known to fit. No plan is returned
// when nothing would be visible.
std::optional<TextTilePlan> plan_text_tiles(const ui::Rect& galley_rect, ui::Vec2 position,
                                            float pixels_per_point, const Scissor& scissor) {
  const double p = pixels_per_point;
  if (!(p > 0.0) || !std::isfinite(p)) return std::nullopt;
  const double bx0 = std::floor(galley_rect.min.x * p) - 1.0;
  const double by0 = std::floor(galley_rect.min.y * p) - 1.0;
  const double bx1 = std::ceil(galley_rect.max.x * p) + 1.0;
  const double by1 = std::ceil(galley_rect.max.y * p) + 1.0;
  // Has to come before the casts below; it also rejects a NaN edge.
  if (!fits_i64(bx0) || !fits_i64(by0) || !fits_i64(bx1) || !fits_i64(by1)) return std::nullopt;
  TextTilePlan plan;
  plan.position = position;
  plan.box = {static_cast<std::int64_t>(bx0), static_cast<std::int64_t>(by0), static_cast<std::int64_t>(bx1),
              static_cast<std::int64_t>(by1)};
  const auto& box = plan.box;
  if (box.x1 <= box.x0 || box.y1 <= box.y0 || !std::isfinite(position.x) || !std::isfinite(position.y) ||
      scissor.width == 0 || scissor.height == 0) {
    return std::nullopt;
  }
  const double px = position.x * p;
  const double py = position.y * p;
  // Brings the scissor into text pixels: text at pixel 60 and a scissor from 100 to 300 give 40 to
  // 240. Rounding outward keeps partly covered pixels.
  const double left = std::floor(static_cast<double>(scissor.x) - px);
  const double top = std::floor(static_cast<double>(scissor.y) - py);
  const double right = std::ceil(static_cast<double>(scissor.x) + scissor.width - px);
  const double bottom = std::ceil(static_cast<double>(scissor.y) + scissor.height - py);
  // Clamps while still in floating point, so a far-off text position cannot overflow the cast. The
  // box was checked to be non-empty, as std::clamp needs ordered bounds.
  const auto clamp_box = [](double v, std::int64_t lo, std::int64_t hi) {
    return static_cast<std::int64_t>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
  };
  const std::int64_t l = clamp_box(left, box.x0, box.x1);
  const std::int64_t t = clamp_box(top, box.y0, box.y1);
  const std::int64_t r = clamp_box(right, box.x0, box.x1);
  const std::int64_t b = clamp_box(bottom, box.y0, box.y1);
  if (r <= l || b <= t) return std::nullopt;
  // The grid starts at the corner of the box, so moving the scissor changes which tiles are
  // requested but not where they lie.
  const std::int64_t row_first = floor_div(t - box.y0, kTextTileSide);
  // The bottom edge is exclusive, hence the last pixel is b - 1: a visible height of exactly 512
  // from the top of the box needs row 0 alone.
  const std::int64_t row_last = floor_div(b - 1 - box.y0, kTextTileSide);
  const std::int64_t col_first = floor_div(l - box.x0, kTextTileSide);
  const std::int64_t col_last = floor_div(r - 1 - box.x0, kTextTileSide);
  for (std::int64_t row = row_first; row <= row_last; ++row) {
    for (std::int64_t col = col_first; col <= col_last; ++col) {
      PixelBox tile{box.x0 + kTextTileSide * col, box.y0 + kTextTileSide * row,
                    std::min(box.x0 + kTextTileSide * (col + 1), box.x1),
                    std::min(box.y0 + kTextTileSide * (row + 1), box.y1)};
      // One pixel of surroundings lets a sample at a tile's edge read its neighbour's pixels; at
      // the border of the box there is nothing more to include.
      PixelBox window{std::max(tile.x0 - 1, box.x0), std::max(tile.y0 - 1, box.y0),
                      std::min(tile.x1 + 1, box.x1), std::min(tile.y1 + 1, box.y1)};
      plan.requests.push_back({tile, window});
    }
  }
  return plan;
}

// Appends a shape to the list, with the members of a list in their order, so later ones are
// painted on top. All shapes share target.scratch, whose contents last only until the next outline
// is built. A kind not handled below adds nothing.
void tessellate_shape(const ui::Shape& shape, const Scissor& scissor, TessellationTarget& target) {
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, ui::ListShape>) {
          for (const auto& inner : s.shapes) tessellate_shape(inner, scissor, target);
        } else if constexpr (std::is_same_v<T, ui::RectShape>) {
          tessellate_rect(s, scissor, target);
        } else if constexpr (std::is_same_v<T, ui::CircleShape>) {
          // One outline serves both calls below, so the stroke is centred on the edge of the fill.
          circle_points(s, target.scratch);
          append_convex_fill_by_ears(target.scratch, s.fill, scissor, target.list);
          stroke_polyline(target.scratch, true, s.stroke, scissor, target.list);
        } else if constexpr (std::is_same_v<T, ui::LineSegmentShape>) {
          stroke_polyline(s.points, false, s.stroke, scissor, target.list);
        } else if constexpr (std::is_same_v<T, ui::PathShape>) {
          // An open path is stroked but not filled.
          if (s.closed) fill_convex_fan(s.points, s.fill, scissor, target.list);
          stroke_polyline(s.points, s.closed, s.stroke, scissor, target.list);
        } else if constexpr (std::is_same_v<T, ui::MeshShape>) {
          if (s.mesh) tessellate_mesh(*s.mesh, scissor, target.list);
        } else if constexpr (std::is_same_v<T, ui::TextShape>) {
          tessellate_text(s, scissor, target);
        }
      },
      shape.value);
}

}  // namespace zk::render
