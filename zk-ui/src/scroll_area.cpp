// One pass of a scroll area: its ids and stored state, the viewport it takes from its parent, the
// scroll-into-view request and the wheel that move it, the content region with its scroll chain
// entry, the measured content, and the bars drawn over the viewport; and the scroll bar widget in its
// thin and classic styles.
#include "zk/ui/scroll_area.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "context_state.h"

#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/widgets.h"

namespace zk::ui {

namespace {

// Offset change for one click on an arrow box of a classic bar, in the same units as the offset.
constexpr float kScrollArrowStep = 16.0F;
// The shortest handle, so that very long content still leaves something to grab; a track shorter
// than this caps it again.
constexpr float kScrollMinHandle = 16.0F;
constexpr Color32 kScrollClassicTrack = Color32::rgba(238, 238, 238, 255);
constexpr Color32 kScrollClassicFace = Color32::rgba(245, 245, 245, 255);
constexpr Color32 kScrollArrowColor = Color32::rgba(0, 0, 0, 255);

// max(v, 0) with NaN counting as 0.
float scroll_non_negative(float v) {
  return v > 0.0F ? v : 0.0F;
}

// The smaller of a limit and a value; an absent or NaN limit leaves the value.
float scroll_limit(std::optional<float> limit, float v) {
  if (!limit || std::isnan(*limit)) return v;
  return std::min(*limit, v);
}

// NaN becomes `lo`, and `lo` also wins if `hi` lies below it, a case `std::clamp` leaves
// undefined.
float scroll_clamp(float v, float lo, float hi) {
  if (std::isnan(v)) return lo;
  return std::max(lo, std::min(v, hi));
}

// How far the offset must move so that `[lo, hi]` (screen coordinates under this frame's offset)
// comes into `[view_lo, view_hi]`; nothing when it is already wholly inside.
float scroll_request_delta(float lo, float hi, float view_lo, float view_hi, std::uint8_t align) {
  // With a view of 100..300 and a target of 320..360, centring gives (680 - 400) / 2 = 140, while
  // the end alignment and the fallback both give 360 - 300 = 60. The fallback lines up the start
  // when the target begins before the view, else the end. The result is added to the offset, so a
  // positive value moves the content towards the start.
  if (lo >= view_lo && hi <= view_hi) return 0.0F;
  if (align == static_cast<std::uint8_t>(Align::Center)) return (lo + hi - view_lo - view_hi) * 0.5F;
  if (align == static_cast<std::uint8_t>(Align::Max)) return hi - view_hi;
  return lo < view_lo ? lo - view_lo : hi - view_hi;
}

float scroll_along(Vec2 v, bool vertical) {
  return vertical ? v.y : v.x;
}

// A rectangle from positions along and across the bar's axis.
Rect scroll_bar_part(bool vertical, float along_min, float along_max, float across_min, float across_max) {
  if (vertical) return Rect{{across_min, along_min}, {across_max, along_max}};
  return Rect{{along_min, across_min}, {along_max, across_max}};
}

void scroll_fill(const Painter& painter, const Rect& rect, Color32 fill) {
  RectShape shape;
  shape.rect = rect;
  shape.fill = fill;
  (void)painter_add(painter, Shape{shape});
}

// An arrow box: its face, its bevel (sunken while pressed) and its black triangle pointing `up`
// (towards the bar's start) or down, moved by one pixel while pressed.
void scroll_arrow_box(const Painter& painter, const Rect& box, bool vertical, bool towards_start,
                      bool pressed) {
  scroll_fill(painter, box, kScrollClassicFace);
  paint_bevel_rings(painter, box, pressed);
  Vec2 c = box.center();
  if (pressed) c = c + Vec2{1.0F, 1.0F};
  PathShape path;
  path.closed = true;
  path.fill = kScrollArrowColor;
  // The triangle is centred on `c`, four units deep along the axis and eight wide across it, so
  // its tip lies two units from the centre.
  if (vertical && towards_start) {
    path.points = {{c.x, c.y - 2.0F}, {c.x - 4.0F, c.y + 2.0F}, {c.x + 4.0F, c.y + 2.0F}};
  } else if (vertical) {
    path.points = {{c.x, c.y + 2.0F}, {c.x - 4.0F, c.y - 2.0F}, {c.x + 4.0F, c.y - 2.0F}};
  } else if (towards_start) {
    path.points = {{c.x - 2.0F, c.y}, {c.x + 2.0F, c.y - 4.0F}, {c.x + 2.0F, c.y + 4.0F}};
  } else {
    path.points = {{c.x + 2.0F, c.y}, {c.x - 2.0F, c.y - 4.0F}, {c.x - 2.0F, c.y + 4.0F}};
  }
  (void)painter_add(painter, Shape{std::move(path)});
}

// Available width of the parent: a wrapping flow offers its whole width, anything else what is left
// right of the cursor.
float scroll_available_width(const Ui& ui) {
  if (!ui.vertical() && ui.wraps()) return scroll_non_negative(ui.max_rect().width());
  return scroll_non_negative(ui.max_rect().max.x - ui.cursor().x);
}

// Available height: inside a vertically scrolling area the enclosing viewport's height (an area's
// content region is unbounded below), cut to the parent's own bound when it has one.
float scroll_available_height(const Ui& ui) {
  // Inside a vertically scrolling region this distance shifts with the outer offset, because that
  // region's `max_rect` is moved by it. The viewport height used below stays the same while the
  // outer area scrolls. With a viewport of 400 and a bounded parent that has 150 left, the result
  // is 150.
  const float distance = scroll_non_negative(ui.max_rect().max.y - ui.cursor().y);
  const ScrollChain& chain = ui.scroll_chain();
  if (!chain.empty() && chain.back().scrolls_vertically) {
    const float viewport = scroll_non_negative(chain.back().viewport.height());
    return ui.bounded() ? std::min(viewport, distance) : viewport;
  }
  return distance;
}

}  // namespace

// The other ids all derive from `area`, so a different base gives separate state, requests and
// bars. Changing a key string makes offsets stored under the old one unreachable.
ScrollAreaIds scroll_area_ids(WidgetId base) {
  ScrollAreaIds ids;
  ids.area = widget_id_with_key(base, "scroll");
  ids.state = widget_id_with_key(ids.area, "offset");
  ids.request = widget_id_with_key(ids.area, "scroll-request");
  ids.vertical_bar = widget_id_with_key(ids.area, "v-bar");
  ids.horizontal_bar = widget_id_with_key(ids.area, "h-bar");
  return ids;
}

ScrollAreaOutput<std::monostate> scroll_area_show_with(Ui& ui, const ScrollArea& area,
                                                       void (*content)(Ui&, void*), void* user) {
  const UiContext& context = ui.context();
  // With a salt the id depends only on the parent's id and the salt, so two areas with the same
  // salt in one parent would share their offset and bars.
  const WidgetId base = area.id_salt ? widget_id_with_index(ui.id(), *area.id_salt) : ui_take_auto_id(ui);
  const ScrollAreaIds ids = scroll_area_ids(base);

  ScrollState state;
  std::optional<ScrollRequest> request;
  {
    // The guard closes before the content runs, since the content may open guards of its own, as a
    // nested area does here.
    WidgetMemoryGuard guard(context);
    state = scroll_state_get(guard.memory(), ids.state).value_or(ScrollState{});
    request = scroll_request_get(guard.memory(), ids.area);
  }

  const float width = std::max(scroll_limit(area.max_width, scroll_available_width(ui)), 1.0F);
  const float available_height = std::max(scroll_available_height(ui), 1.0F);
  // The minimum wins over `max_height` but not over the available height. With a minimum of 64 and
  // a maximum of 50, 300 available gives 64, and 40 available gives 40. The floor of 1 keeps the
  // viewport from being empty, and a NaN minimum counts as none.
  const float min_height = std::max(
      std::isnan(area.min_scrolled_height) ? 0.0F : std::min(area.min_scrolled_height, available_height),
      1.0F);
  const float height = std::max(scroll_limit(area.max_height, available_height), min_height);
  const Vec2 origin = ui.cursor();
  const Rect viewport{origin, {origin.x + width, origin.y + height}};

  if (request) {
    const std::uint64_t now = frame_number(context);
    // A request stamped with frame 7 is honoured through frame 8. The largest frame number is kept
    // as it is, because adding one would wrap to 0 and expire the request at once.
    const std::uint64_t until =
        request->frame == std::numeric_limits<std::uint64_t>::max() ? request->frame : request->frame + 1;
    if (until >= now) {
      if (area.scroll_x) {
        // The target is stored relative to the content's origin, so it is first moved to the
        // screen position it has under the current offset. With a viewport of 100..300 and an
        // offset of 40, a target of 300..340 lies at 360..400. Bringing its end into view adds
        // 100, and under the new offset of 140 it lies at 260..300. The clamp to the content's
        // extent comes later, together with the wheel's.
        const float base_x = viewport.min.x - state.offset.x;
        state.offset.x += scroll_request_delta(request->target.min.x + base_x, request->target.max.x + base_x,
                                               viewport.min.x, viewport.max.x, request->align);
      }
      if (area.scroll_y) {
        const float base_y = viewport.min.y - state.offset.y;
        state.offset.y += scroll_request_delta(request->target.min.y + base_y, request->target.max.y + base_y,
                                               viewport.min.y, viewport.max.y, request->align);
      }
    }
  }

  // Both the wheel test and the region's clip use this rectangle, so a partly hidden nested area
  // reacts only where it can be seen. Rectangles that do not overlap intersect to an inverted one,
  // which is corrected here.
  const Rect visible = rect_never_inverted(viewport.intersect(ui.clip_rect()));

  // The wheel moves the area only where the pointer reaches its layer: over a window or popup above
  // it, or while a modal layer holds the pointer, the wheel is not the page's.
  const auto [pointer, raw_scroll] = with_input(context, [&](InputState& input) {
    return std::pair{input.pointer, input.raw_scroll};
  });
  const bool wheel_here = pointer && visible.contains(*pointer) &&
                          (raw_scroll.x != 0.0F || raw_scroll.y != 0.0F) &&
                          pointer_reaches_layer(context.state(), ui.layer(), *pointer);
  const Vec2 wheel = wheel_here ? raw_scroll : Vec2{};
  if (area.scroll_y) {
    // A positive wheel value moves the content towards its end coordinates, which means a smaller
    // offset.
    state.offset.y -= wheel.y;
    if (area.scroll_x) state.offset.x -= wheel.x;
  } else if (area.scroll_x) {
    // A horizontal-only area follows the ordinary vertical wheel too.
    state.offset.x -= wheel.x + wheel.y;
  }

  // The limit rests on the content size of the last pass, because this pass has not laid its
  // content out yet. Content 1000 high in a height of 300 can scroll by 700. Content that grows
  // during this pass extends the range only after it has been measured below.
  Vec2 max_offset{scroll_non_negative(state.content_size.x - width),
                  scroll_non_negative(state.content_size.y - height)};
  state.offset.x = scroll_clamp(state.offset.x, 0.0F, max_offset.x);
  state.offset.y = scroll_clamp(state.offset.y, 0.0F, max_offset.y);

  // The offset must be final by here: the region, its chain entry and the later measurement all
  // use this origin.
  const Vec2 content_origin = viewport.min - state.offset;
  UiBuilder builder;
  builder.id = ids.area;
  // The region keeps the viewport's size and is only shifted by the offset, so scrolling does not
  // change the room offered to the content.
  builder.max_rect = Rect{content_origin, viewport.max - state.offset};
  Ui region = ui_new_child(ui, builder);
  ScrollChainEntry entry{viewport, ids.area, content_origin, area.scroll_x, area.scroll_y};
  // The bars the content of the last pass calls for; they are drawn over the viewport below.
  if (area.bar_visibility != ScrollBarVisibility::Hidden) {
    const float thickness = scroll_non_negative(area.bar_thickness);
    // This uses the old limit, since the entry must be ready before the content runs. The drawing
    // step decides again with the new limit, so the two can differ for one pass when content
    // starts or stops overflowing.
    if (area.scroll_y && (max_offset.y > 0.0F || area.bar_visibility == ScrollBarVisibility::Always))
      entry.vertical_bar = Rect{{viewport.max.x - thickness, viewport.min.y}, viewport.max};
    if (area.scroll_x && max_offset.x > 0.0F)
      entry.horizontal_bar = Rect{{viewport.min.x, viewport.max.y - thickness}, viewport.max};
  }
  region.push_scroll_chain_entry(entry);
  ui_set_clip_rect(region, visible);
  // A nested area reads this flag through `scroll_available_height`: an unbounded parent gives it
  // the whole viewport height.
  if (area.scroll_y) region.set_bounded(false);

  content(region, user);

  // Measuring from the shifted origin makes the size independent of the offset. With the viewport
  // at 100 and an offset of 40 the origin is 60, so content ending at 1060 is 1000 high.
  state.content_size = {scroll_non_negative(region.used_rect().max.x - content_origin.x),
                        scroll_non_negative(region.used_rect().max.y - content_origin.y)};
  max_offset = {scroll_non_negative(state.content_size.x - width),
                scroll_non_negative(state.content_size.y - height)};
  // Content that shrank may leave the offset beyond the new end: 700 becomes 200 when the height
  // drops from 1000 to 500 in a viewport of 300. This pass's content is already placed, so the new
  // offset takes effect in the next one.
  state.offset.x = scroll_clamp(state.offset.x, 0.0F, max_offset.x);
  state.offset.y = scroll_clamp(state.offset.y, 0.0F, max_offset.y);

  if (area.bar_visibility != ScrollBarVisibility::Hidden) {
    const float thickness = scroll_non_negative(area.bar_thickness);
    const Sense bar_sense{Sense::kClick | Sense::kDrag};
    if (area.scroll_y && (max_offset.y > 0.0F || area.bar_visibility == ScrollBarVisibility::Always)) {
      // The bar belongs to `ui` and not to `region`, so it stays fixed to the viewport, and coming
      // after the content it is painted over it.
      const Rect bar{{viewport.max.x - thickness, viewport.min.y}, viewport.max};
      const Response response = ui_interact(ui, bar, ids.vertical_bar, bar_sense);
      // The returned offset replaces the stored one but moves the content only in the next pass,
      // for which `scroll_bar` asks by a repaint.
      state.offset.y = scroll_bar(ui, response, bar, true, thickness, height, state.content_size.y,
                                  max_offset.y, state.offset.y);
    }
    if (area.scroll_x && max_offset.x > 0.0F) {
      const Rect bar{{viewport.min.x, viewport.max.y - thickness}, viewport.max};
      const Response response = ui_interact(ui, bar, ids.horizontal_bar, bar_sense);
      state.offset.x = scroll_bar(ui, response, bar, false, thickness, width, state.content_size.x,
                                  max_offset.x, state.offset.x);
    }
  }

  {
    // The offset and the measured size are saved together, since the next pass needs both to
    // clamp. This must follow the bars, or their changes would be lost.
    WidgetMemoryGuard guard(context);
    scroll_state_put(guard.memory(), ids.state, state);
  }

  // Shrinking takes the smaller of content and viewport: content 120 high in a viewport of 300
  // takes 120, and content 1000 high takes 300. Without it the area takes the full viewport even
  // when nearly empty.
  const Vec2 size{area.auto_shrink_x ? std::min(state.content_size.x, width) : width,
                  area.auto_shrink_y ? std::min(state.content_size.y, height) : height};
  (void)ui_allocate_space(ui, size.x, size.y);
  return ScrollAreaOutput<std::monostate>{{}, ids.area, state, Rect{viewport.min, viewport.min + size}};
}

// For a thin bar with a track of 300 and content of 1000, the handle is 300 * 300 / 1000 = 90
// long. At offset 350 of 700 it starts half of the remaining 210 along, which is 105 past the
// track's start.
ScrollBarGeometry scroll_bar_geometry(const Rect& bar, bool vertical, float thickness, float track_length,
                                      float content_length, float max_offset, float offset) {
  ScrollBarGeometry g;
  // Two arrows may not take more than the whole bar: a length of 20 with a thickness of 16 gives
  // arrows of 10 and an empty track.
  const float arrow = std::isnan(track_length) ? thickness : std::min(thickness, track_length / 2.0F);
  g.arrow = thickness >= kClassicScrollBarThickness ? arrow : 0.0F;
  g.track_length = scroll_non_negative(track_length - 2.0F * g.arrow);
  g.track_start = scroll_along(bar.min, vertical) + g.arrow;
  // Dividing by at least the track length keeps the share within the track when the content is
  // shorter than the viewport.
  const float share = g.track_length * track_length / std::max(content_length, track_length);
  g.handle_length = std::min(std::max(share, std::min(g.track_length, kScrollMinHandle)), g.track_length);
  // A zero length with zero content makes the share 0 / 0, and that NaN passes through the min and
  // max above; the handle then fills the track.
  if (std::isnan(g.handle_length)) g.handle_length = g.track_length;
  g.handle_start = g.track_start;
  // Without anything to scroll the handle rests at the start, and the division by zero is avoided.
  if (max_offset > 0.0F) {
    const float fraction = scroll_clamp(offset / max_offset, 0.0F, 1.0F);
    g.handle_start += fraction * (g.track_length - g.handle_length);
  }
  return g;
}

// Paints the bar at the incoming offset, then works out the new one from the response and returns
// it; the caller stores it. Each path that acts on a click or drag therefore requests a repaint,
// so that the handle is drawn at its new place.
float scroll_bar(Ui& ui, const Response& response, const Rect& bar, bool vertical, float thickness,
                 float track_length, float content_length, float max_offset, float offset) {
  const ScrollBarGeometry g =
      scroll_bar_geometry(bar, vertical, thickness, track_length, content_length, max_offset, offset);
  const float across = vertical ? bar.min.x : bar.min.y;
  const Rect handle =
      scroll_bar_part(vertical, g.handle_start, g.handle_start + g.handle_length, across, across + thickness);
  const bool classic = thickness >= kClassicScrollBarThickness;
  const Rect first_box =
      scroll_bar_part(vertical, scroll_along(bar.min, vertical), g.track_start, across, across + thickness);
  const float second_start = g.track_start + g.track_length;
  const Rect second_box =
      scroll_bar_part(vertical, second_start, second_start + g.arrow, across, across + thickness);
  const std::optional<Vec2> pointer = response.hover_pos;
  const Painter& painter = ui.painter();

  if (classic) {
    // The pointer check comes first in each condition below, which is what allows dereferencing
    // it.
    const bool held = response.pressed && pointer.has_value();
    scroll_fill(painter, bar, kScrollClassicTrack);
    scroll_arrow_box(painter, first_box, vertical, true, held && first_box.contains(*pointer));
    scroll_arrow_box(painter, second_box, vertical, false, held && second_box.contains(*pointer));
    scroll_fill(painter, handle, kScrollClassicFace);
    paint_bevel_rings(painter, handle, false);
  } else {
    scroll_fill(painter, bar, ui.style().thin_scroll_track);
    scroll_fill(painter, handle, ui.style().widgets.inactive.fg_stroke.color);
  }

  if (!pointer) return offset;
  const float upper = scroll_non_negative(max_offset);
  // The arrows are tested before the track, because a click on one would otherwise count as a
  // position beyond the track and jump to that end.
  if (classic && response.clicked) {
    if (first_box.contains(*pointer)) {
      request_repaint(ui.context());
      return scroll_clamp(offset - kScrollArrowStep, 0.0F, upper);
    }
    if (second_box.contains(*pointer)) {
      request_repaint(ui.context());
      return scroll_clamp(offset + kScrollArrowStep, 0.0F, upper);
    }
  }
  if (response.clicked || response.dragged) {
    const float p = scroll_along(*pointer, vertical);
    // The handle's centre is put under the pointer, the inverse of `scroll_bar_geometry`. With a
    // track of 300 starting at 100 and a handle of 90, a pointer at 250 gives (150 - 45) / 210 =
    // 0.5, or offset 350 of 700. The divisor of at least 1 covers a handle that fills its track.
    const float fraction = scroll_clamp(
        ((p - g.track_start) - g.handle_length / 2.0F) / std::max(g.track_length - g.handle_length, 1.0F),
        0.0F, 1.0F);
    request_repaint(ui.context());
    return fraction * upper;
  }
  return offset;
}

}  // namespace zk::ui
