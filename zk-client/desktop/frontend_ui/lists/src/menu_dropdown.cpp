// The menu drop-down field, its open list, the choice row and the status text.
#include "zk/lists/menu_dropdown.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_text.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::lists {

namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

constexpr Color32 kFieldFace = Color32::rgba(255, 250, 240, 230);
constexpr Color32 kFieldFaceDisabled = Color32::rgba(255, 250, 240, 140);
constexpr Color32 kListFace = Color32::rgba(255, 250, 240, 255);
constexpr Color32 kListShadow = Color32::rgba(0, 0, 0, 90);
constexpr Color32 kOutline = Color32::rgba(156, 116, 61, 255);
constexpr Color32 kFocusOutline = Color32::rgba(208, 33, 60, 255);
// Also fills the selected choice row, so both widgets mark the present choice alike.
constexpr Color32 kCurrentFill = Color32::rgba(208, 33, 60, 41);
constexpr Color32 kFocusedRowFill = Color32::rgba(255, 255, 255, 120);
constexpr Color32 kText = Color32::rgba(58, 26, 8, 255);
constexpr Color32 kTextDisabledField = Color32::rgba(58, 26, 8, 115);
constexpr Color32 kTextDisabledEntry = Color32::rgba(58, 26, 8, 102);
constexpr Color32 kTextCurrent = Color32::rgba(138, 13, 34, 255);
constexpr Color32 kArrowColor = Color32::rgba(107, 58, 18, 255);
constexpr Color32 kScrollbarColor = Color32::rgba(156, 116, 61, 160);

constexpr std::uint8_t kRoleRadio = 3;
constexpr std::uint8_t kRoleComboBox = 7;
constexpr std::uint8_t kCueRowChosen = 5;
constexpr float kOutlineWidth = 2.0F;
constexpr std::string_view kArrow = "\u25BE";
constexpr std::string_view kMarkCircle = " \u25CF";
constexpr std::string_view kWorking = "Working\u2026";
constexpr std::string_view kNotNowTitle = "Not now";

// Measures in units of t.
constexpr float kRowPitch = 2.0F;
// Less than the pitch, which leaves a gap of 0.15 t between rows.
constexpr float kRowHeight = 1.85F;
// Twice the list inset, so a list that is not cut short has an inner area exactly as high as its
// rows and needs no scrollbar.
constexpr float kListPadding = 0.6F;
// Eight entries need 8 * 2 + 0.6 = 16.6 t and fit; nine need 18.6 t, so the list is held at 18 t
// and scrolls.
constexpr float kListMaxHeight = 18.0F;
// A list opens downwards when it has this much room or its full height, whichever is less.
constexpr float kListMinRoom = 10.0F;
constexpr float kListGap = 0.2F;
constexpr float kListInset = 0.3F;
// Kept free at the right of each row, whether or not a scrollbar is shown, so the text never runs
// under the bar.
constexpr float kScrollbarRoom = 0.8F;
constexpr float kScrollbarWidth = 0.35F;
constexpr float kStatusScale = 0.75F;

void fill_rounded(const ui::Painter& painter, const Rect& rect, float radius, Color32 color) {
  const std::vector<Vec2> points = menu::rounded_rect_points(rect, radius);
  menu::fill_convex_polygon(painter, points, menu::SolidFill{color});
}

void outline_rounded(const ui::Painter& painter, const Rect& rect, float radius, Color32 color) {
  const std::vector<Vec2> points = menu::rounded_rect_points(rect, radius);
  menu::stroke_closed_path(painter, points, kOutlineWidth, color);
}

// Shrinks the size one point at a time until the text fits or the size reaches 8, then paints it
// left-aligned at x and centred vertically in the rectangle.
void paint_fitted_text(const ui::Painter& painter, const Rect& rect, float x, float available,
                       std::string_view text, float size, Color32 color) {
  const menu::MenuStyleWord style = menu::menu_style(color, menu::kMenuBodyStyle);
  const float fitted = menu::shrink_to_fit(
      size, available, [&](float s) { return menu::measure_menu_text(painter, text, s, style).x; });
  // Measured again at the final size, because the vertical centring needs the height of the text
  // as painted.
  const Vec2 measured = menu::measure_menu_text(painter, text, fitted, style);
  (void)menu::paint_menu_text(painter, x, rect.center().y - measured.y * 0.5F, text, fitted, style);
}

// The rectangle must be at least twice `by` in each direction, or its edges would cross.
[[nodiscard]] Rect shrink(const Rect& rect, float by) {
  return Rect{{rect.min.x + by, rect.min.y + by}, {rect.max.x - by, rect.max.y - by}};
}

// The pointer press of this frame at a known position, if any.
[[nodiscard]] std::optional<Vec2> frame_press(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) -> std::optional<Vec2> {
    // Only the button of the lowest bit counts; presses of other buttons give nothing.
    if ((input.buttons_pressed & 1U) == 0) return std::nullopt;
    // The place where the press began is preferred to the pointer's present position, which may
    // have moved within the frame.
    if (input.press_origin) return input.press_origin;
    return input.pointer;
  });
}

}  // namespace

// Prefers to open below the anchor and goes above only when the room below is too small. With t =
// 20, five entries are 212 points high. On a screen 1080 high, an anchor ending at 400 has 660
// points below, so the list spans 404 to 616. An anchor from 900 to 940 has only 120, less than
// the 200 wanted, so the list spans 684 to 896.
Rect menu_dropdown_list_rect(const Rect& screen, const Rect& anchor, std::size_t entries, float unit) {
  const float t = unit;
  // An empty list still gets the height of one row.
  const float rows = static_cast<float>(std::max<std::size_t>(entries, 1));
  const float full = std::min(rows * kRowPitch * t + kListPadding * t, kListMaxHeight * t);
  // One unit is held back as a margin to the screen's edge.
  const float below = screen.max.y - anchor.max.y - t;
  if (below >= std::min(full, kListMinRoom * t)) {
    const float top = anchor.max.y + kListGap * t;
    return Rect{{anchor.min.x, top}, {anchor.max.x, top + std::min(full, below)}};
  }
  // The top stops one unit below the screen's top, so a list too high for the space above is
  // shortened instead of moved off the screen.
  const float top = std::max(anchor.min.y - kListGap * t - full, screen.min.y + t);
  // The outer maximum keeps the height from going negative when there is no room above the anchor.
  const float bottom = std::max(top, std::min(top + full, anchor.min.y - kListGap * t));
  return Rect{{anchor.min.x, top}, {anchor.max.x, bottom}};
}

namespace {

// The thumb of a list taller than its viewport: at least one unit high, its travel the rest.
[[nodiscard]] std::optional<Rect> scrollbar_thumb(const Rect& viewport, float offset, float content_height,
                                                  float unit) {
  const float height = viewport.height();
  // No thumb when everything fits; this also rules out a division by zero below, since the content
  // is then higher than the viewport and the overflow is positive.
  if (content_height <= height || height <= 0.0F) return std::nullopt;
  // The thumb takes the share of the viewport that the viewport takes of the content. A viewport
  // of 200 over content of 800 with a unit of 20 gives 50, a travel of 150 and an overflow of 600;
  // an offset of 300 then puts the thumb 75 points down.
  const float thumb = std::min(std::max(height * height / content_height, unit), height);
  const float travel = height - thumb;
  const float overflow = content_height - height;
  // The clamp keeps the thumb inside the viewport even when the offset has not yet been limited.
  const float top = viewport.min.y + travel * std::clamp(offset / overflow, 0.0F, 1.0F);
  const float right = viewport.max.x;
  return Rect{{right - kScrollbarWidth * unit, top}, {right, top + thumb}};
}

}  // namespace

// Relies on `content_height` in the record being set beforehand; at zero there is no overflow and
// the offset is forced to 0.
void update_menu_scroll(menu::MenuFrame& frame, const Rect& viewport, MenuScrollRecord& scroll) {
  const float wheel = ui::with_input(frame.ui.context(), [&](ui::InputState& input) {
    if (!input.pointer || !viewport.contains(*input.pointer)) return 0.0F;
    const float y = input.smooth_scroll.y;
    // The wheel movement is used up here, so whatever reads it later in the frame does not scroll
    // as well. With the pointer elsewhere it is left untouched.
    input.smooth_scroll.y = 0.0F;
    return y;
  });
  scroll.offset -= wheel;
  const float overflow = std::max(scroll.content_height - viewport.height(), 0.0F);
  // Dragging the thumb moves the content by as much more as the overflow is longer than the travel.
  if (const std::optional<Rect> thumb =
          scrollbar_thumb(viewport, scroll.offset, scroll.content_height, frame.unit)) {
    // The id comes from the region's id, so it stays the same from frame to frame while a drag
    // goes on.
    const ui::WidgetId id = ui::widget_id_with_key(frame.ui.id(), "menu-scroll-thumb");
    const ui::Response drag = ui::ui_interact(frame.ui, *thumb, id, ui::Sense{ui::Sense::kDrag});
    const float travel = viewport.height() - thumb->height();
    // With an overflow of 600 and a travel of 150, dragging the thumb 10 points moves the content
    // 40. A thumb that fills the viewport has no travel, and the test avoids dividing by it.
    if (drag.dragged && travel > 0.0F) scroll.offset += drag.drag_delta.y * overflow / travel;
  }
  // Clamped last, after both wheel and drag, so the caller receives an offset within range.
  scroll.offset = std::clamp(scroll.offset, 0.0F, overflow);
}

// The content height comes from the argument and only the offset from the record, so the bar
// follows the height the caller knows for this frame.
void paint_menu_scrollbar(const ui::Painter& painter, const Rect& viewport, const MenuScrollRecord& scroll,
                          float content_height, float unit) {
  if (const std::optional<Rect> bar = scrollbar_thumb(viewport, scroll.offset, content_height, unit))
    fill_rounded(painter, *bar, kScrollbarWidth * unit * 0.5F, kScrollbarColor);
}

// Registers the field as a focus item first, so the outline and arrow painted afterwards show this
// frame's focus.
menu::MenuItemResponse menu_dropdown_field(menu::MenuFrame& frame, ui::WidgetId id, const Rect& rect,
                                           std::string_view label, std::string_view value, bool enabled) {
  const float t = frame.unit;
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, rect, menu::MenuItemKind::Plain, enabled);
  // Label and choice are joined into one accessible text such as "Map: Desert"; only the value is
  // painted.
  std::string accessible(label);
  accessible.append(": ").append(value);
  menu::describe_menu_widget(frame.ui, id, rect, kRoleComboBox, accessible, enabled);

  const ui::Painter& painter = frame.ui.painter();
  fill_rounded(painter, rect, 0.45F * t, enabled ? kFieldFace : kFieldFaceDisabled);
  outline_rounded(painter, rect, 0.45F * t, response.focused ? kFocusOutline : kOutline);
  // The text starts 0.7 t from the left and may use the width less 3 t, which leaves 2.3 t at the
  // right for the arrow and its margin.
  paint_fitted_text(painter, rect, rect.min.x + 0.7F * t, rect.width() - 3.0F * t, value, 0.95F * t,
                    enabled ? kText : kTextDisabledField);
  const menu::MenuStyleWord arrow_style =
      menu::menu_style(response.focused ? kFocusOutline : kArrowColor, menu::kMenuPlainStyle);
  const Vec2 arrow = menu::measure_menu_text(painter, kArrow, t, arrow_style);
  (void)menu::paint_menu_text(painter, rect.max.x - 0.7F * t - arrow.x, rect.center().y - arrow.y * 0.5F,
                              kArrow, t, arrow_style);
  return response;
}

// Handles an open list for one frame: it places and paints the panel, puts the focus inside if it
// is elsewhere, scrolls, runs the rows and then decides between chosen, dismissed and still open.
// `parent` must stay the same while the list is open, because the entry ids derive from it.
MenuListResult menu_dropdown_list(menu::MenuFrame& frame, ui::WidgetId parent, const Rect& anchor,
                                  const std::vector<MenuDropdownItem>& entries, MenuScrollRecord& scroll,
                                  std::string_view unavailable_message) {
  const float t = frame.unit;
  const float pitch = kRowPitch * t;
  const Rect panel = menu_dropdown_list_rect(ui::screen_rect(frame.ui.context()), anchor, entries.size(), t);
  menu::MenuFocus& focus = frame.focus;
  // Raised while the list's items are registered and lowered again before returning; an early
  // return in between would leave the layer too high.
  focus.layer += 1;

  const ui::Painter& painter = frame.ui.painter();
  const std::vector<Vec2> outline = menu::rounded_rect_points(panel, 0.5F * t);
  menu::paint_soft_shadow(painter, outline, 0.6F * t, t, kListShadow);
  menu::fill_convex_polygon(painter, outline, menu::SolidFill{kListFace});
  menu::stroke_closed_path(painter, outline, kOutlineWidth, kOutline);
  const Rect inner = shrink(panel, kListInset * t);

  std::vector<ui::WidgetId> ids;
  ids.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    ids.push_back(ui::widget_id_with_key_index(parent, "entry", i));
  // False on the frame the list opens, and whenever the focus has moved to something other than an
  // entry.
  const bool focus_inside = focus.focused && std::find(ids.begin(), ids.end(), *focus.focused) != ids.end();
  if (!focus_inside && !entries.empty()) {
    auto first = [&](auto&& pred) -> std::optional<std::size_t> {
      for (std::size_t i = 0; i < entries.size(); ++i)
        if (pred(entries[i])) return i;
      return std::nullopt;
    };
    // The current entry takes the focus, even if it is disabled; otherwise the first enabled one,
    // and entry 0 if none is enabled.
    const std::size_t index =
        first([](const MenuDropdownItem& e) {
          return e.current;
        }).value_or(first([](const MenuDropdownItem& e) { return e.enabled; }).value_or(0));
    // The change is announced only when the focus really moves to another id.
    if (focus.focused != ids[index]) focus.focus_changed_to = ids[index];
    focus.focused = ids[index];
    // Centres the focused row. With a pitch of 40 and an inner height of 200, entry 10 gives 400 -
    // 80 = 320. Entry 0 gives -80, which the scroll update below limits to 0.
    scroll.offset = static_cast<float>(index) * pitch - (inner.height() - pitch) * 0.5F;
    // Must be set before the scroll update, which derives the overflow from it.
    scroll.content_height = static_cast<float>(entries.size()) * pitch;
  }
  update_menu_scroll(frame, inner, scroll);

  std::optional<std::size_t> chosen;
  {
    ui::UiBuilder builder;
    builder.max_rect = inner;
    ui::Ui list = ui::ui_new_child(frame.ui, builder);
    // Rows scrolled partly out are cut at the inner area instead of being painted over the panel's
    // border.
    ui::ui_set_clip_rect(list, frame.ui.clip_rect().intersect(inner));
    menu::MenuFrame list_frame{list, frame.focus, frame.motion, frame.cues, frame.notice, frame.unit};
    const ui::Painter& list_painter = list.painter();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const MenuDropdownItem& entry = entries[i];
      // Every row is registered, including those scrolled out of sight, so the focus can move to
      // them.
      const float top = inner.min.y + static_cast<float>(i) * pitch - scroll.offset;
      const Rect rect{{inner.min.x, top}, {inner.max.x - kScrollbarRoom * t, top + kRowHeight * t}};
      const menu::MenuItemResponse response =
          menu::menu_focus_item(list_frame, ids[i], rect, menu::MenuItemKind::Plain, entry.enabled);
      menu::describe_menu_widget(list, ids[i], rect, kRoleRadio, entry.text, entry.enabled);
      if (entry.current) fill_rounded(list_painter, rect, 0.35F * t, kCurrentFill);
      if (response.focused) outline_rounded(list_painter, rect, 0.35F * t, kFocusOutline);
      const Color32 color = !entry.enabled ? kTextDisabledEntry : (entry.current ? kTextCurrent : kText);
      paint_fitted_text(list_painter, rect, rect.min.x + 0.6F * t, rect.width() - 1.2F * t, entry.text,
                        0.88F * t, color);
      // Only a row that gains the focus pulls the list along, so the wheel can move the focused
      // row out of sight. The extra 0.4 t leaves a little space beyond the row.
      if (response.focus_gained) {
        if (rect.min.y < inner.min.y) scroll.offset -= inner.min.y - rect.min.y + 0.4F * t;
        if (rect.max.y > inner.max.y) scroll.offset += rect.max.y - inner.max.y + 0.4F * t;
        // Only the lower limit is applied here; the upper one follows in the next frame's scroll
        // update.
        scroll.offset = std::max(scroll.offset, 0.0F);
        // The rows of this frame are placed with the old offset, at least up to this one, so
        // another frame is needed to show the new position.
        ui::request_repaint(frame.ui.context());
      }
      if (response.activated) chosen = i;
      // A disabled entry can hold the focus, so confirming it explains why nothing happens; an
      // empty message suppresses the notice.
      if (response.focused && !entry.enabled && focus.actions.confirm && !unavailable_message.empty())
        menu::show_menu_notice(frame.motion, frame.notice, std::string(kNotNowTitle),
                               std::string(unavailable_message));
    }
  }
  paint_menu_scrollbar(painter, inner, scroll, static_cast<float>(entries.size()) * pitch, t);

  bool dismissed = false;
  // A press on the anchor does not dismiss the list here, which leaves the reaction to the field's
  // own response with the caller.
  if (const std::optional<Vec2> press = frame_press(frame.ui.context()))
    dismissed = !panel.contains(*press) && !anchor.contains(*press);
  if (focus.actions.back) {
    // Cleared so that the same back action does not also act on code that reads it later in the
    // frame.
    focus.actions.back = false;
    dismissed = true;
  }
  focus.layer = focus.layer > 0 ? focus.layer - 1 : 0;

  MenuListResult result;
  // A choice wins over a dismissal of the same frame.
  if (chosen) {
    result.code = MenuListCode::Activated;
    result.index = *chosen;
  } else {
    result.code = dismissed ? MenuListCode::Dismissed : MenuListCode::Open;
  }
  return result;
}

menu::MenuItemResponse menu_choice_row(menu::MenuFrame& frame, ui::WidgetId id, const Rect& rect,
                                       std::string_view text, bool marked, bool selected) {
  const float t = frame.unit;
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, rect, menu::MenuItemKind::Plain, true);
  menu::describe_menu_widget(frame.ui, id, rect, kRoleRadio, text, true);
  const ui::Painter& painter = frame.ui.painter();
  // The selection fill goes down first; a focused row adds its translucent fill over it, so both
  // states stay visible.
  if (selected) fill_rounded(painter, rect, 0.4F * t, kCurrentFill);
  if (response.focused) {
    fill_rounded(painter, rect, 0.4F * t, kFocusedRowFill);
    outline_rounded(painter, rect, 0.4F * t, kFocusOutline);
  }
  std::string shown(text);
  if (marked) shown.append(kMarkCircle);
  paint_fitted_text(painter, rect, rect.min.x + 0.6F * t, rect.width() - 1.2F * t, shown, 0.85F * t,
                    selected ? kTextCurrent : kText);
  // The cue is queued only when the choice would change; activating the selected row again still
  // returns an activated response, but without a cue.
  if (!selected && response.activated) frame.cues.push_back(kCueRowChosen);
  return response;
}

void paint_menu_status_text(const ui::Painter& painter, float size, const Rect& rect, std::string_view text,
                            bool busy) {
  const std::string_view shown = busy && text.empty() ? kWorking : text;
  // A copy is narrowed, so the caller's painter keeps its clip. Wrapped text that is too long is
  // cut at the rectangle's edge.
  ui::Painter clipped = painter;
  clipped.clip = painter.clip.intersect(rect);
  (void)menu::paint_menu_body_text(clipped, rect.min.x, rect.min.y, rect.width(), shown, kStatusScale * size,
                                   kArrowColor);
}

}  // namespace zk::lists
