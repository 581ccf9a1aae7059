// The scroll region's input from last frame's geometry and its bar.
#include "zk/menu/menu_scroll.h"

#include <algorithm>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Rect;

constexpr Color32 kTrack = Color32::rgba(58, 26, 8, 31);
constexpr Color32 kThumbHeld = Color32::rgba(107, 58, 18, 242);
constexpr Color32 kThumb = Color32::rgba(107, 58, 18, 179);
constexpr float kTrackLeft = 0.25F;
constexpr float kTrackRight = 0.55F;
constexpr float kRadius = 0.15F;
constexpr float kShortestThumb = 2.0F;
constexpr float kGrabReach = 0.35F;

constexpr unsigned kPrimaryBit = 1U << static_cast<unsigned>(ui::PointerButton::Primary);

}  // namespace

// Reads the content height and thumb that paint_menu_scrollbar stored at its last call, so a
// region that has not been painted yet cannot be dragged.
float update_menu_scroll(MenuScroll& scroll, MenuFrame& frame, const Rect& viewport) {
  const float overflow = std::max(scroll.content_height - viewport.height(), 0.0F);
  // A region on a layer below the focus floor takes no wheel or drag input and loses any drag in
  // progress.
  const bool live = overflow > 0.0F && frame.focus.layer >= frame.focus.floor;
  const ui::UiContext& context = frame.ui.context();
  const float u = frame.unit;
  if (!live) {
    scroll.dragging = false;
  } else {
    bool held = false;
    ui::with_input(context, [&](ui::InputState& input) {
      if (!input.pointer) return;
      const ui::Vec2 p = *input.pointer;
      if (p.x >= viewport.min.x && p.x <= viewport.max.x && p.y >= viewport.min.y && p.y <= viewport.max.y) {
        // A positive wheel delta moves back towards the top. Both deltas are then zeroed so that
        // later readers of this input do not scroll as well.
        scroll.offset -= input.smooth_scroll.y;
        input.smooth_scroll = {};
        input.raw_scroll = {};
      }
      if (!scroll.thumb) {
        scroll.dragging = false;
        return;
      }
      const MenuScrollThumb& t = *scroll.thumb;
      // The floor of 1 keeps the division below valid when the thumb fills its track.
      const float travel = std::max(t.bottom - t.top - t.length, 1.0F);
      if ((input.buttons_pressed & kPrimaryBit) != 0 && p.y >= t.top && p.y <= t.bottom &&
          p.x >= t.left - kGrabReach * u && p.x <= t.right + kGrabReach * u) {
        scroll.dragging = true;
        const float thumb_top = t.top + std::clamp(scroll.offset / overflow, 0.0F, 1.0F) * travel;
        // A press on the thumb keeps its distance from the thumb's top, so nothing jumps. A press
        // elsewhere on the track centres the thumb on the pointer: with top 100, length 100,
        // travel 300, overflow 900 and offset 0, a press at 400 gives grab 50 and offset 250 / 300
        // × 900 = 750.
        scroll.grab = p.y >= thumb_top && p.y <= thumb_top + t.length ? p.y - thumb_top : t.length / 2.0F;
      }
      if ((input.buttons_down & kPrimaryBit) == 0) scroll.dragging = false;
      if (scroll.dragging) {
        scroll.offset = std::clamp((p.y - scroll.grab - t.top) / travel, 0.0F, 1.0F) * overflow;
        held = true;
        // While the bar is held, presses and releases of every button are taken out of the input,
        // so widgets that read it later do not react to the drag.
        input.buttons_pressed = 0;
        input.buttons_released = 0;
        std::erase_if(input.events,
                      [](const ui::InputEvent& event) { return event.kind == ui::EventKind::PointerButton; });
      }
    });
    if (held) {
      const ui::WidgetMemoryGuard guard(context);
      guard.memory().put(ui::widget_id_from_key(kMenuScrollHeldKey), ui::frame_number(context));
    }
  }
  // Runs for a region that is not live too: content that shrinks to fit brings the offset back to
  // 0.
  scroll.offset = std::clamp(scroll.offset, 0.0F, overflow);
  return scroll.offset;
}

void paint_menu_scrollbar(MenuScroll& scroll, ui::Ui& ui, float u, const Rect& viewport,
                          float content_height) {
  scroll.content_height = content_height;
  // Cleared before the early return, so a bar that is not drawn leaves no thumb to grab.
  scroll.thumb.reset();
  const float overflow = content_height - viewport.height();
  if (overflow <= 1.0F) return;
  const ui::Painter& painter = ui.painter();
  const Rect track{{viewport.max.x + kTrackLeft * u, viewport.min.y},
                   {viewport.max.x + kTrackRight * u, viewport.max.y}};
  fill_convex_polygon(painter, rounded_rect_points(track, kRadius * u), SolidFill{kTrack});
  // The thumb's share of the track is the visible share of the content: a viewport of 400 over
  // content of 1600 gives 100 points, but never less than 2 units.
  const float length = std::max(viewport.height() * viewport.height() / content_height, kShortestThumb * u);
  const float top =
      viewport.min.y + (viewport.height() - length) * std::clamp(scroll.offset / overflow, 0.0F, 1.0F);
  const Rect thumb{{track.min.x, top}, {track.max.x, top + length}};
  fill_convex_polygon(painter, rounded_rect_points(thumb, kRadius * u),
                      SolidFill{scroll.dragging ? kThumbHeld : kThumb});
  // The stored edges are the whole track's. Only the thumb's length is kept, because its top
  // follows from the offset.
  scroll.thumb = MenuScrollThumb{track.min.x, viewport.min.y, track.max.x, viewport.max.y, length};
}

}  // namespace zk::menu
