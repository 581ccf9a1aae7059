// The direction lines and ropes stamped pixel by pixel, the effect sprites with the end of a
// direction line following its line, and the girder preview with its cached texture.
#include "zk/presentation/rope_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/indexed_draw.h"
#include "zk/base/try.h"
#include "zk/presentation/effect_sprites.h"
#include "zk/presentation/presentation_utilities.h"
#include "zk/presentation/world_paint.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::presentation {

namespace {

// Coordinates are 16.16 fixed point: the upper bits count whole pixels and the low 16 bits hold
// the fraction.
constexpr std::int64_t kRlOne = 0x10000;
constexpr std::int64_t kRlHalf = 0x8000;
constexpr double kRlFixedOne = 65536.0;
// A direction line end that jumped this many pixels or more between ticks is not interpolated.
constexpr std::int64_t kRlLargestJumpPixels = 32768;
constexpr ui::Color32 kRlWhite{0xffffffff};
constexpr ui::Rect kRlWholeTexture{{0.0F, 0.0F}, {1.0F, 1.0F}};

constexpr std::string_view kRlGirderExtent = "Girder preview exceeds its checked image extent.";
constexpr std::string_view kRlGirderColour = "Girder preview has no registered colour.";

// Rounds down to a whole pixel, also below zero: a raw value of -1 becomes -0x10000, which is
// pixel -1 and not pixel 0.
[[nodiscard]] std::int64_t rl_whole(std::int64_t value) noexcept {
  return (value >> 16) << 16;
}

// Truncates toward zero, saturating at the ends of the i32 range; NaN gives 0.
[[nodiscard]] std::int32_t rl_saturating_int(double value) noexcept {
  if (std::isnan(value)) return 0;
  // Converting a double outside the integer's range is undefined, so both ends, infinities
  // included, are settled before the cast.
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

[[nodiscard]] sim::FixedPair rl_pair(WorldPoint point) noexcept {
  return sim::FixedPair{point.x, point.y};
}

// The point is projected first, then scaled by the zoom and moved by the screen origin. A
// projected x of 0x18000 is 1.5 pixels; with zoom 2 and origin 10 it lands at 13.
[[nodiscard]] std::expected<ui::Vec2, base::TextError> rl_screen_point(const EntityView& view,
                                                                       WorldPoint at) {
  const sim::FixedPair p = ZK_TRY(project_view_point(view.plane_flag, view.plane, rl_pair(at)));
  return ui::Vec2{view.screen_origin[0] + static_cast<float>(p.x / kRlFixedOne * view.zoom),
                  view.screen_origin[1] + static_cast<float>(p.y / kRlFixedOne * view.zoom)};
}

// The interpolation that makes the end sprite of a moving tumbet's direction line follow the line:
// from the last point of the line at the previous tick to the packet's point, which is where the
// line ends now. None when the point-list table does not hold that line.
[[nodiscard]] std::optional<MotionInterpolation> rl_line_end_motion(std::span<const PointListItem> table,
                                                                    std::uint64_t slot, WorldPoint point,
                                                                    double fraction) {
  // The slot is the key of the table, and only the first line of its entry is considered.
  const auto item = std::ranges::find(table, slot, &PointListItem::key);
  if (item == table.end() || item->current.empty() || item->previous.empty()) return std::nullopt;
  const PointList& current = item->current.front();
  const PointList& previous = item->previous.front();
  if (current.empty() || previous.empty()) return std::nullopt;
  // The stored line must end exactly at the sprite's point; otherwise the sprite does not belong
  // to this line's end and gets no motion.
  if (current.back().x != point.x || current.back().y != point.y) return std::nullopt;
  const std::int64_t px = rl_whole(point.x);
  const std::int64_t py = rl_whole(point.y);
  const std::int64_t qx = rl_whole(previous.back().x);
  const std::int64_t qy = rl_whole(previous.back().y);
  // A NaN fraction passes through the clamp unchanged; the test below replaces it, and any other
  // non-finite fraction, with 1, which places the sprite at the current point.
  double t = std::clamp(fraction, 0.0, 1.0);
  if (!std::isfinite(fraction) || std::abs(px - qx) >= kRlLargestJumpPixels * kRlOne ||
      std::abs(py - qy) >= kRlLargestJumpPixels * kRlOne) {
    t = 1.0;
  }
  const auto along = [t](std::int64_t q, std::int64_t p) {
    // At t = 0 this is the previous position and at t = 1 the current one, in pixels: from 10 to
    // 14 with t = 0.25 gives 11.
    return (static_cast<double>(q) + t * static_cast<double>(p - q)) / kRlFixedOne;
  };
  return MotionInterpolation{rl_pair(point), {along(qx, px), along(qy, py)}};
}

// The faded RGBA table of the girder's colours; every colour the image uses must be defined.
[[nodiscard]] std::expected<std::array<ui::Color32, 256>, base::TextError> rl_girder_table(
    std::span<const std::uint8_t> pixels, const GirderPalette& palette, std::int32_t fade) {
  // Index 0 stays transparent whatever the palette holds, since the loop over the colours starts
  // at 1. An undefined colour is an error only if some pixel uses it.
  std::array<ui::Color32, 256> table{};
  table.fill(ui::kTransparent);
  std::array<bool, 256> used{};
  for (const std::uint8_t v : pixels) used[v] = true;
  for (std::size_t v = 1; v < table.size(); ++v) {
    if (!used[v]) continue;
    const GirderColour& colour = palette[v];
    if (!colour.defined) return std::unexpected(base::TextError(kRlGirderColour));
    table[v] = ui::Color32::rgba(world_fade_channel(fade, colour.red), world_fade_channel(fade, colour.green),
                                 world_fade_channel(fade, colour.blue), 255);
  }
  return table;
}

// The preview's texture: the stored one while it was built from the same content and fade pair,
// else a new one stored in its place.
[[nodiscard]] ui::TextureId rl_girder_texture(const ui::UiContext& context, const GirderCell& cell,
                                              std::span<const std::uint8_t> pixels,
                                              const std::array<ui::Color32, 256>& table, FadePair fade) {
  // The table is hashed as plain bytes beside the pixels, so a change in a palette colour that the
  // image uses changes the hash even when the pixels stay the same.
  std::array<std::uint8_t, 256 * 4> table_bytes{};
  for (std::size_t v = 0; v < table.size(); ++v) {
    table_bytes[v * 4] = table[v].r();
    table_bytes[v * 4 + 1] = table[v].g();
    table_bytes[v * 4 + 2] = table[v].b();
    table_bytes[v * 4 + 3] = table[v].a();
  }
  // The size takes part in the hash too, so that two images of the same bytes in other shapes never
  // share a texture.
  const std::array<std::uint32_t, 2> size_words = {static_cast<std::uint32_t>(cell.width),
                                                   static_cast<std::uint32_t>(cell.height)};
  FrameContentChain chain;
  chain.slice = pixels;
  chain.first_run = table_bytes;
  chain.words = size_words;
  const std::uint64_t hash = frame_content_hash(chain);

  const ui::WidgetId id = ui::widget_id_from_key(kGirderPreviewKey);
  {
    // This guard ends with its block, before the texture is loaded and the second guard is taken,
    // so the two never overlap.
    ui::WidgetMemoryGuard guard(context);
    const std::optional<GirderPreviewTexture> stored = guard.memory().get<GirderPreviewTexture>(id);
    if (stored && stored->content_hash == hash && stored->fade == fade) return stored->texture.id();
  }
  std::vector<ui::Color32> rgba;
  rgba.reserve(pixels.size());
  for (const std::uint8_t v : pixels) rgba.push_back(table[v]);
  ui::TextureHandle handle = ui::load_ui_texture(
      context, std::string(kGirderPreviewTextureName),
      ui::color_image_new({static_cast<std::uint64_t>(cell.width), static_cast<std::uint64_t>(cell.height)},
                          std::move(rgba)),
      ui::TextureOptions{});
  // The id is read before the handle is moved into the widget memory below, which then owns it;
  // the new entry takes the place of the old one under the same id.
  const ui::TextureId texture = handle.id();
  ui::WidgetMemoryGuard guard(context);
  guard.memory().put(id, GirderPreviewTexture{std::move(handle), hash, fade});
  return texture;
}

}  // namespace

// Turns the screen clip into world pixels. The low sides round down and the high sides up, so a
// partly visible pixel is kept: a clip from 0 to 101 at origin 0 and zoom 2 gives 0 to 51. The
// zoom must be finite and above zero, which paint_point_list checks before it calls.
std::optional<LineBounds> line_bounds(const ui::Rect& clip, std::array<float, 2> origin,
                                      float zoom) noexcept {
  const double z = zoom;
  const LineBounds bounds{rl_saturating_int(std::floor((double{clip.min.x} - origin[0]) / z)),
                          rl_saturating_int(std::floor((double{clip.min.y} - origin[1]) / z)),
                          rl_saturating_int(std::ceil((double{clip.max.x} - origin[0]) / z)),
                          rl_saturating_int(std::ceil((double{clip.max.y} - origin[1]) / z))};
  // The bounds are the rectangle that the segment clipper cuts each segment to, so they obey its
  // limits.
  if (!base::indexed_clip(bounds.x0, bounds.y0, bounds.x1, bounds.y1)) return std::nullopt;
  return bounds;
}

// Walks the segment one pixel at a time along the major axis and places the whole stamp at each
// step. The start must not lie after the end on that axis. Pixels hit by several stamps are
// appended each time. False means only that the pixel limit was reached; a segment that stamps
// nothing still returns true.
bool stamp_line_segment(const LineBounds& bounds, WorldPoint start, WorldPoint end, LineAxis major,
                        std::span<const StampOffset> stamp, std::uint8_t flag,
                        std::vector<StampedPixel>& out) {
  // From here on m is the coordinate along the major axis and n the one across it, so one loop
  // serves both directions.
  const bool along_x = major == LineAxis::X;
  const std::int64_t m0 = along_x ? start.x : start.y;
  const std::int64_t m1 = along_x ? end.x : end.y;
  const std::int64_t n0 = along_x ? start.y : start.x;
  const std::int64_t n1 = along_x ? end.y : end.x;
  // A segment that starts and ends in the same major pixel has no step to walk; leaving here also
  // keeps the slope's divisor from being zero.
  if (m0 == m1 || (m0 >> 16) == (m1 >> 16)) return true;
  const std::int64_t w0 = rl_whole(m0);
  // The two pixels differ by now, so this holds only when the end lies before the start: a
  // reversed segment stamps nothing.
  if (m1 - w0 <= kRlOne - 1) return true;
  // The slope is the change across per major pixel, in 16.16: 2 pixels across over 4 along gives
  // 0x8000. The product needs 64 bits.
  const std::int64_t slope = (n1 - n0) * kRlOne / (m1 - m0);
  if (slope < std::numeric_limits<std::int32_t>::min() || slope > std::numeric_limits<std::int32_t>::max()) {
    return true;
  }
  // The line is sampled at the centre of each major pixel, not at its start point. A start at 2.75
  // has its pixel's centre at 2.5, so with slope 0.5 the first sample lies 0.125 below n0.
  std::int64_t minor = n0 + ((slope * (w0 - m0 + kRlHalf)) >> 16);
  std::int64_t pixel = w0 >> 16;
  // The pixel that holds the end is not counted: from pixel 2 to pixel 5 there are 3 steps, at 2,
  // 3 and 4.
  const std::int64_t steps = (m1 - w0) >> 16;

  // Only the steps whose stamp can reach the bounds on the major axis are walked; the others would
  // only stamp pixels that are dropped, so skipping them leaves the result the same.
  std::int64_t reach_low = 0;
  std::int64_t reach_high = 0;
  for (const StampOffset& o : stamp) {
    const std::int64_t along = along_x ? o.x : o.y;
    reach_low = std::min(reach_low, along);
    reach_high = std::max(reach_high, along);
  }
  const std::int64_t bound_low = along_x ? bounds.x0 : bounds.y0;
  const std::int64_t bound_high = along_x ? bounds.x1 : bounds.y1;
  // With a low bound of 100, a reach of 1 and a start at pixel 90, 9 steps are skipped and the
  // walk begins at 99, whose stamp just touches 100.
  const std::int64_t skipped = std::clamp<std::int64_t>(bound_low - reach_high - pixel, 0, steps);
  pixel += skipped;
  // One multiplication equals adding the slope once per skipped step, so the remaining pixels fall
  // where the full walk would put them.
  minor += slope * skipped;
  // The end is exclusive: with a high bound of 200 and a low reach of -1 the last pixel walked is
  // 200, which can still stamp 199.
  const std::int64_t last = std::min(pixel + (steps - skipped), bound_high - reach_low);

  for (; pixel < last; ++pixel, minor += slope) {
    const std::int64_t minor_pixel = minor >> 16;
    for (const StampOffset& o : stamp) {
      const std::int64_t x = (along_x ? pixel : minor_pixel) + o.x;
      const std::int64_t y = (along_x ? minor_pixel : pixel) + o.y;
      // The bounds are half open, so x1 and y1 are already outside.
      if (x < bounds.x0 || x >= bounds.x1 || y < bounds.y0 || y >= bounds.y1) continue;
      // The vector gathers the pixels of all segments of a list, so the limit holds for the whole
      // line and not for each call.
      if (out.size() >= kMaxLineStampPixels) return false;
      out.push_back(StampedPixel{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), flag});
    }
  }
  return true;
}

// Interpolates, projects, clips and stamps the list, then draws the stamped pixels as one mesh.
// Nothing is drawn until every segment has been stamped, so a line over the pixel limit disappears
// as a whole and is not shown in part.
std::expected<void, base::TextError> paint_point_list(const WorldPaintFrame& frame,
                                                      const WorldPacketSource& source,
                                                      const PointListPacket& points, const EntityView& view) {
  PointList list;
  list.reserve(points.points.size());
  for (const WorldPoint& p : points.points) list.push_back(rl_pair(p));
  // Interpolation comes before the projection, on the packet's own world points. Previews and
  // sources other than actors are drawn exactly as given.
  if (source.kind == WorldPacketSource::kActor && !frame.preview) {
    list = interpolate_point_list(frame.presentation.point_lists, source.index, list,
                                  frame.inputs.interpolation_fraction);
  }
  if (view.plane_flag == 1) {
    for (sim::FixedPair& p : list) p = ZK_TRY(project_view_point(view.plane_flag, view.plane, p));
  }
  // A zoom that is zero, negative or not finite must stop here, because line_bounds divides by it.
  if (list.size() < 2 || !std::isfinite(view.zoom) || view.zoom <= 0.0F) return {};
  const ui::Painter& painter = *frame.inputs.painter;
  const std::optional<LineBounds> bounds = line_bounds(painter.clip, view.screen_origin, view.zoom);
  if (!bounds) return {};

  const std::optional<base::IndexedClip> clip =
      base::indexed_clip(bounds->x0, bounds->y0, bounds->x1, bounds->y1);
  // line_bounds has already accepted these same four values through indexed_clip, so a miss here
  // would be a broken invariant and not bad input.
  ZK_CHECK(clip.has_value(), "line bounds are a segment clip");

  std::vector<StampedPixel> stamped;
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    WorldPoint a{list[i].x, list[i].y};
    WorldPoint b{list[i + 1].x, list[i + 1].y};
    const std::int64_t dx = std::abs(std::int64_t{b.x} - a.x);
    const std::int64_t dy = std::abs(std::int64_t{b.y} - a.y);
    // The longer side becomes the major axis, and a tie goes to X, so the line moves across by no
    // more than about one pixel per step and leaves no gaps.
    const LineAxis major = dx < dy ? LineAxis::Y : LineAxis::X;
    // A segment drawn right to left or bottom to top is turned round, since stamp_line_segment
    // ignores one whose end comes first.
    if (major == LineAxis::X ? b.x < a.x : b.y < a.y) std::swap(a, b);
    // Only the part of the segment inside the bounds is stamped; cutting keeps the segment's
    // direction, so the start stays first on the major axis.
    const std::optional<base::FixedSegment> inside = base::clip_segment_fixed(
        *clip, base::FixedSegment{base::Fixed::from_raw(a.x), base::Fixed::from_raw(a.y),
                                  base::Fixed::from_raw(b.x), base::Fixed::from_raw(b.y)});
    if (!inside) continue;
    a = WorldPoint{inside->x0.raw(), inside->y0.raw()};
    b = WorldPoint{inside->x1.raw(), inside->y1.raw()};
    // The outline goes in before the core, and the mesh keeps that order, so the core covers the
    // outline of its own segment. A later segment likewise paints over an earlier one where they
    // meet.
    if (!stamp_line_segment(*bounds, a, b, major, kOutlineStamp, kOutlineStampFlag, stamped) ||
        !stamp_line_segment(*bounds, a, b, major, kCoreStamp, kCoreStampFlag, stamped)) {
      return {};
    }
  }
  if (stamped.empty()) return {};

  const ui::Color32 outline =
      world_fade_colour(frame.fade, ui::Color32::rgba(kOutlineGrey, kOutlineGrey, kOutlineGrey, 255));
  const ui::Color32 core =
      world_fade_colour(frame.fade, ui::Color32::rgba(kCoreGrey, kCoreGrey, kCoreGrey, 255));
  auto mesh = std::make_shared<ui::Mesh>();
  // Each stamped pixel becomes one rectangle of two triangles: 4 vertices and 6 indices.
  mesh->vertices.reserve(stamped.size() * 4);
  mesh->indices.reserve(stamped.size() * 6);
  const float zoom = view.zoom;
  const auto [ox, oy] = view.screen_origin;
  for (const StampedPixel& s : stamped) {
    // A world pixel is a square with sides as long as the zoom: pixel (3, 5) at origin (10, 20)
    // and zoom 2 covers (16, 30) to (18, 32).
    const ui::Vec2 min{ox + static_cast<float>(s.x) * zoom, oy + static_cast<float>(s.y) * zoom};
    ui::mesh_add_rect_with_uv(*mesh, ui::Rect{min, {min.x + zoom, min.y + zoom}}, ui::Rect{},
                              s.flag == kCoreStampFlag ? core : outline);
  }
  (void)ui::painter_add(painter, ui::Shape{ui::MeshShape{std::move(mesh)}});
  return {};
}

// Only an actor's direction line end, outside a preview, has its view shifted by
// rl_line_end_motion. This keeps the sprite on the line that paint_point_list interpolates with
// the same table, slot and fraction. The mask leaves out the other bits of the sprite word for the
// comparison.
std::expected<void, base::TextError> paint_effect_sprite(const WorldPaintFrame& frame,
                                                         const WorldPacketSource& source,
                                                         const EffectSpritePacket& sprite,
                                                         const EntityView& view) {
  ZK_CHECK(frame.presentation.sprites != nullptr, "match sprite atlas of the world paint");
  EntityView anchored = view;
  if (source.kind == WorldPacketSource::kActor && !frame.preview &&
      (sprite.sprite & kSpriteWordNumberMask) == kDirectionLineEndSprite) {
    anchored = ZK_TRY(
        anchor_entity_view(view, rl_line_end_motion(frame.presentation.point_lists, source.index,
                                                    sprite.point, frame.inputs.interpolation_fraction)));
  }
  EffectSpriteRequest request;
  // Position and scale both come from the anchored view; using the plain one here would lose the
  // motion.
  request.position = ZK_TRY(rl_screen_point(anchored, sprite.point));
  request.scale = anchored.zoom;
  request.sprite_word = static_cast<std::int32_t>(sprite.sprite);
  request.phase = sprite.phase;
  return draw_effect_sprite(*frame.inputs.painter, *frame.presentation.sprites, request);
}

// A cell number past the bank, a missing cell or a missing palette draws nothing and is no error.
// A cell whose sizes disagree, or one that uses an undefined colour, fails.
std::expected<void, base::TextError> paint_girder_preview(const WorldPaintFrame& frame,
                                                          const GirderPreviewPacket& girder,
                                                          const EntityView& view,
                                                          const GirderPreviewSource& source) {
  if (girder.cell >= kGirderBankCells) return {};
  const std::optional<GirderCell> cell = source.girder_cell(girder.cell);
  const GirderPalette* palette = source.girder_palette();
  if (!cell || palette == nullptr) return {};
  // The stated count must be the image's size and the bytes must hold it; a negative side is no
  // image at all.
  const std::int64_t area = std::int64_t{cell->width} * cell->height;
  // The count is known not to be negative before it is cast to an unsigned size. The sides need
  // their own sign tests, as -4 by -4 would also give an area of 16.
  if (cell->pixel_count < 0 || cell->pixel_count > kMaxGirderPreviewPixels || cell->width < 0 ||
      cell->height < 0 || area != cell->pixel_count ||
      cell->pixels.size() < static_cast<std::size_t>(cell->pixel_count)) {
    return std::unexpected(base::TextError(kRlGirderExtent));
  }
  const std::span<const std::uint8_t> pixels =
      cell->pixels.first(static_cast<std::size_t>(cell->pixel_count));
  // The table is already faded with the frame's fade; the fade pair from the inputs serves only to
  // decide whether the stored texture still fits.
  const std::array<ui::Color32, 256> table = ZK_TRY(rl_girder_table(pixels, *palette, frame.fade));
  if (pixels.empty()) return {};
  const ui::TextureId texture =
      rl_girder_texture(frame.ui.context(), *cell, pixels, table, frame.inputs.fade);

  const sim::FixedPair p = ZK_TRY(project_view_point(view.plane_flag, view.plane, rl_pair(girder.point)));
  const float zoom = view.zoom;
  // The image is centred on the point after rounding that point down to a whole pixel, and the
  // half width is an integer division: a point at 100.7 and a width of 5 give a left edge of 98.
  const auto left = static_cast<float>((p.x >> 16) - cell->width / 2);
  const auto top = static_cast<float>((p.y >> 16) - cell->height / 2);
  const ui::Vec2 min{view.screen_origin[0] + left * zoom, view.screen_origin[1] + top * zoom};
  const ui::Rect rect{
      min, {min.x + static_cast<float>(cell->width) * zoom, min.y + static_cast<float>(cell->height) * zoom}};
  (void)ui::painter_image(*frame.inputs.painter, texture, rect, kRlWholeTexture, kRlWhite);
  return {};
}

}  // namespace zk::presentation
