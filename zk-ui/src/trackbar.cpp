// The classic trackbar and the accessibility value requests of numeric controls.
#include "zk/ui/trackbar.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"

namespace zk::ui {

namespace {

constexpr float kTrackbarThumbWidth = 11.0F;
constexpr float kTrackbarThumbMaxHeight = 21.0F;
constexpr float kTrackbarTrackHeight = 4.0F;
// Added to the track's whole length, so half of it goes to each end. With a travel of 100 the
// track is 104 long and reaches 2 past the thumb's center at both extremes.
constexpr float kTrackbarTrackExtra = 4.0F;
constexpr Color32 kTrackbarTrackFill = Color32::rgba(174, 174, 174, 255);
constexpr Color32 kTrackbarThumbFill = Color32::rgba(255, 255, 255, 255);
constexpr Color32 kTrackbarThumbDisabled = Color32::rgba(227, 227, 227, 255);

// Accessibility events for other widgets, or with other actions for this one, do not match, so
// accessibility_value_request leaves them queued for whoever handles them.
bool trackbar_is_value_request(const InputEvent& event, WidgetId id) {
  return event.kind == EventKind::AccessibilityAction && event.target == id &&
         (event.action == kActionIncrement || event.action == kActionDecrement ||
          event.action == kActionSetValue);
}

void trackbar_fill_rect(const Painter& painter, const Rect& rect, Color32 fill) {
  (void)painter_add(painter, Shape{RectShape{rect, {}, fill, Stroke{}, StrokeKind::Inside}});
}

}  // namespace

void paint_trackbar(const Ui& ui, const Response& response, const Rect& rect, float fraction) {
  // A fraction outside 0..1 (or NaN) would put the thumb off the track.
  const float t = fraction > 0.0F ? std::min(fraction, 1.0F) : 0.0F;
  const float w = rect.width();
  const float h = rect.height();
  const Vec2 c = rect.center();
  // A control narrower than the thumb gets no travel. The thumb then stays at the left edge for
  // every fraction instead of moving backwards.
  const float travel = std::max(w - kTrackbarThumbWidth, 0.0F);
  const Painter& painter = ui.painter();

  const float half_track = (travel + kTrackbarTrackExtra) * 0.5F;
  const Rect track{{c.x - half_track, c.y - kTrackbarTrackHeight * 0.5F},
                   {c.x + half_track, c.y + kTrackbarTrackHeight * 0.5F}};
  trackbar_fill_rect(painter, track, kTrackbarTrackFill);
  // The rings go around a rectangle one unit larger on each side, so they frame the fill instead
  // of covering it.
  paint_bevel_rings(painter,
                    Rect{{track.min.x - 1.0F, track.min.y - 1.0F}, {track.max.x + 1.0F, track.max.y + 1.0F}},
                    true);

  // A low control shrinks the thumb to its own height; a tall one keeps it at 21, centered
  // vertically.
  const float thumb_height = std::min(h, kTrackbarThumbMaxHeight);
  const float left = rect.min.x + travel * t;
  const Rect thumb{{left, c.y - thumb_height * 0.5F},
                   {left + kTrackbarThumbWidth, c.y + thumb_height * 0.5F}};
  trackbar_fill_rect(painter, thumb, response.interactive ? kTrackbarThumbFill : kTrackbarThumbDisabled);
  paint_bevel_rings(painter, thumb, false);

  // Painted last, so the focus stroke lies over track and thumb. It follows the whole control, not
  // just the thumb.
  if (response_has_focus(response)) {
    (void)painter_add(painter,
                      Shape{RectShape{rect, {}, kTransparent, ui.style().focus_stroke, StrokeKind::Inside}});
  }
}

// Applies the queued requests for this widget to value in order and removes them from the input.
// Starting at 5 with step 1, two increments and a decrement give 6. The result is not held to a
// range here, so the caller has to clamp it.
bool accessibility_value_request(const Ui& ui, WidgetId id, double step, double& value) {
  return with_input(ui.context(), [&](InputState& input) {
    bool changed = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < input.events.size(); ++i) {
      InputEvent& event = input.events[i];
      if (!trackbar_is_value_request(event, id)) {
        // Events that stay are moved down over the removed ones, which keeps their order. The
        // index test avoids moving an event onto itself while nothing has been removed yet.
        if (kept != i) input.events[kept] = std::move(event);
        ++kept;
        continue;
      }
      if (event.action == kActionIncrement) {
        value += step;
        changed = true;
      } else if (event.action == kActionDecrement) {
        value -= step;
        changed = true;
      } else if (event.data == ActionData::Number && std::isfinite(event.number)) {
        // A set request without a finite number changes nothing and does not count as a change,
        // but it is still taken out of the queue.
        value = event.number;
        changed = true;
      }
    }
    // Cuts off the slots behind the kept events, which hold moved-from or already handled entries.
    input.events.resize(kept);
    return changed;
  });
}

}  // namespace zk::ui
