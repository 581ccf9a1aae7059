// The dotted focus cue, the contrast cue, the dialog's initial focus and the attention blink.
#include "zk/frontend_controls/focus_cue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"

namespace zk::frontend_controls {

namespace {

// Marks the control that holds the keyboard focus, brings it into view, gives a dialog its first
// focus and computes the colour of a blinking control. The cue painters work on the response a
// control has already returned, so they are called after the control in the same frame. What must
// last between frames (the popup's anchor, the user's scrolling and the start of a blink) is kept
// in the context's widget memory under derived ids. The contrast cue paints its own band first and
// then goes through the ordinary cue, so both share the same scrolling rules.
constexpr double kHalfSecond = 0.5;
constexpr double kShortestRepaint = 0.001;
constexpr std::string_view kScrolledAwayKey = "focus-cue-scrolled-away";

// The attention source's start and the frame in which it was last shown.
struct AttentionStart {
  double start = 0.0;
  std::uint64_t frame = 0;
};

// Compares the whole rectangle with the part that can be interacted with. One side sticking out is
// enough; equal edges count as fully visible.
bool cut_off(const ui::Response& response) {
  const ui::Rect& r = response.rect;
  const ui::Rect& v = response.interact_rect;
  return r.min.x < v.min.x || r.min.y < v.min.y || r.max.x > v.max.x || r.max.y > v.max.y;
}

void square(const ui::Painter& painter, float x, float y, ui::Color32 colour) {
  (void)ui::painter_rect_filled(painter, ui::Rect{{x, y}, {x + 1.0F, y + 1.0F}}, colour);
}

void outline(const ui::Painter& painter, const ui::Rect& rect, float width, ui::Color32 colour) {
  (void)ui::painter_add(painter,
                        ui::Shape{ui::RectShape{
                            rect, {}, ui::kTransparent, ui::Stroke{width, colour}, ui::StrokeKind::Inside}});
}

// Whether the user turned the wheel while the control held the focus since it last gained it: the
// control then stays where the user scrolled it, and only a layout change (not the user's own
// scrolling) that cuts it off brings it back into view.
bool scrolled_away(ui::Ui& ui, const ui::Response& response) {
  const ui::Vec2 wheel = ui::with_input(ui.context(), [](ui::InputState& input) { return input.raw_scroll; });
  const ui::WidgetMemoryGuard guard(ui.context());
  const ui::WidgetId key = ui::widget_id_with_key(response.id, kScrolledAwayKey);
  // Gaining the focus returns before the wheel is looked at, so a flag left from an earlier focus
  // is dropped and a wheel turn in this same frame is not recorded.
  if (response.gained_focus) {
    (void)guard.memory().take_value<bool>(key);
    return false;
  }
  // The flag is set once and stays set in later frames without wheel movement, until the control
  // gains the focus again.
  if (wheel.x != 0.0F || wheel.y != 0.0F) guard.memory().put(key, true);
  return guard.memory().get<bool>(key).value_or(false);
}

bool holds_focus(const ui::Response& response) {
  const std::optional<ui::WidgetId> focus = ui::focused_widget(response.context);
  return focus && *focus == response.id;
}

}  // namespace

std::optional<ui::WidgetId> popup_anchor(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  return guard.memory().get<ui::WidgetId>(ui::widget_id_from_key(kPopupAnchorKey));
}

void paint_focus_cue(ui::Ui& ui, const ui::Response& response, ui::Color32 colour, bool dotted) {
  if (!response.interactive) return;
  // This comes before the focus test, so the control whose id matches the open popup is recorded
  // as its anchor even while the focus is elsewhere. popup_anchor reads the entry back.
  if (const std::optional<ui::WidgetId> open = ui::open_popup_id(ui.context());
      open && *open == response.id) {
    const ui::WidgetMemoryGuard guard(ui.context());
    guard.memory().put(ui::widget_id_from_key(kPopupAnchorKey), response.id);
  }
  if (!holds_focus(response)) return;
  const ui::Rect cue{{response.rect.min.x + kFocusCueInset, response.rect.min.y + kFocusCueInset},
                     {response.rect.max.x - kFocusCueInset, response.rect.max.y - kFocusCueInset}};
  const ui::Painter& painter = ui.painter();
  if (dotted) {
    const float l = std::round(cue.min.x);
    const float t = std::round(cue.min.y);
    // A square extends one point right and down from its corner, so the last column and row start
    // one point before the edge. A cue from 10 to 20 gives l = 10 and r = 19, with dots at 10, 12,
    // 14, 16 and 18.
    const float r = std::round(cue.max.x) - 1.0F;
    const float b = std::round(cue.max.y) - 1.0F;
    for (float x = l; x <= r; x += 2.0F) {
      square(painter, x, t, colour);
      square(painter, x, b, colour);
    }
    // The top and bottom rows are already drawn, so the sides start two points below the top and
    // stop before the bottom row.
    for (float y = t + 2.0F; y < b; y += 2.0F) {
      square(painter, l, y, colour);
      square(painter, r, y, colour);
    }
  } else {
    outline(painter, cue, 1.0F, colour);
  }
  // Called on its own line because it also updates the stored flag. Inside the condition below,
  // short-circuiting would skip it on gaining the focus, and the old flag would survive.
  const bool away = scrolled_away(ui, response);
  if (response.gained_focus || (cut_off(response) && !away))
    ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
}

void paint_contrast_focus_cue(ui::Ui& ui, const ui::Response& response) {
  if (response.interactive && holds_focus(response)) {
    const ui::Rect cue{{response.rect.min.x + kFocusCueInset, response.rect.min.y + kFocusCueInset},
                       {response.rect.max.x - kFocusCueInset, response.rect.max.y - kFocusCueInset}};
    outline(ui.painter(), cue, kContrastCueWidth, ui::Color32::rgba(0, 0, 0, 255));
  }
  // Called without the focus too, since it also records the popup's anchor; it tests the focus
  // itself. Its white line lies over the outer edge of the black band, which therefore has to be
  // painted first.
  paint_focus_cue(ui, response, ui::Color32::rgba(255, 255, 255, 255), false);
}

void claim_dialog_focus(ui::Ui& ui, const ui::Response& response) {
  if (ui::is_popup_open(ui.context())) return;
  if (!response.interactive) return;
  const std::optional<ui::WidgetId> focus = ui::focused_widget(ui.context());
  bool claim = !focus.has_value();
  if (!claim) {
    const std::optional<ui::Response> holder = ui::lookup_widget_rect(ui.context(), *focus);
    // A holder counts as lost when it has no known rectangle, lies on another layer or is
    // inactive. Once a usable control on this layer has the focus, repeated calls change nothing.
    claim = !holder || !(holder->layer == ui.layer()) || !holder->interactive;
  }
  if (!claim) return;
  ui::request_focus(ui.context(), response.id);
  ui::request_focus_and_scroll(response);
  ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
}

ui::Color32 attention_phase(ui::Ui& ui, ui::WidgetId id, ui::Color32 colour, bool active) {
  const ui::WidgetId key = ui::widget_id_with_key(id, kAttentionStartKey);
  if (!active) {
    const ui::WidgetMemoryGuard guard(ui.context());
    (void)guard.memory().take_value<AttentionStart>(key);
    return colour;
  }
  const double now = ui::with_input(ui.context(), [](ui::InputState& input) { return input.time; });
  const std::uint64_t frame = ui::frame_number(ui.context());
  double start = now;
  {
    const ui::WidgetMemoryGuard guard(ui.context());
    const std::optional<AttentionStart> stored = guard.memory().get<AttentionStart>(key);
    // The blink goes on if it was last shown in this frame or the one before. A start stored in
    // frame 10 is kept in frame 11, but if frame 11 is skipped, frame 12 starts afresh.
    if (stored && (stored->frame == frame || stored->frame + 1 == frame)) start = stored->start;
    guard.memory().put(key, AttentionStart{start, frame});
  }
  const double elapsed = std::max(now - start, 0.0);
  // Waits until the next change of colour: at 1.3 seconds the remainder is 0.3, so the repaint is
  // due in 0.2. The lower bound keeps rounding from giving a delay of nearly zero.
  const double wait = std::max(kHalfSecond - std::fmod(elapsed, kHalfSecond), kShortestRepaint);
  const auto whole = static_cast<std::uint64_t>(wait);
  const auto nanos = static_cast<std::uint32_t>((wait - static_cast<double>(whole)) * 1e9);
  ui::request_repaint_after(ui.context(), ui::RepaintDelay{whole, nanos});
  // Counts half seconds since the start: 0.2 gives phase 0 and the given colour, 0.7 gives phase 1
  // and red, 1.3 gives phase 2 and the given colour again.
  const auto phase = static_cast<std::uint64_t>(std::floor(2.0 * elapsed));
  return phase % 2 == 1 ? kAttentionRed : colour;
}

}  // namespace zk::frontend_controls
