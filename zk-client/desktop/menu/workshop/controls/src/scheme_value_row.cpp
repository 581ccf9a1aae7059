// The rows paint with the menu kit's primitives; their value rules are plain functions so that the
// editor body and the tests share them.
#include "zk/workshop_controls/scheme_value_row.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::workshop_controls {

namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

constexpr Color32 kNavy = menu::kInk;
constexpr Color32 kAccent = menu::kCrimson;
using menu::kDarkRed;
constexpr Color32 kBrown = menu::kLabelBrown;
constexpr Color32 kWhite = Color32::rgba(255, 255, 255, 255);
constexpr float kLabelShare = 0.46F;
// Width kept at the right of a Number row for its text, in menu units. The track ends before it
// and the text is shrunk to fit it, so both uses must share this figure or the knob runs into the
// digits.
constexpr float kValueTextUnits = 5.6F;

// Replaces the colour's own alpha rather than scaling it. `alpha` is on the 0 to 255 scale, and it
// is clamped before the narrowing cast so that it cannot wrap.
Color32 with_alpha(Color32 c, float alpha) {
  return Color32::rgba(c.r(), c.g(), c.b(),
                       static_cast<std::uint8_t>(std::clamp(std::lround(alpha), 0L, 255L)));
}

std::uint8_t channel(float from, float span, float m) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(from + span * m), 0L, 255L));
}

Rect scaled_about_centre(const Rect& rect, float scale) {
  const Vec2 c = rect.center();
  const float hw = rect.width() * scale / 2.0F;
  const float hh = rect.height() * scale / 2.0F;
  return Rect{{c.x - hw, c.y - hh}, {c.x + hw, c.y + hh}};
}

void fill_circle(const ui::Painter& painter, Vec2 centre, float radius, Color32 color) {
  constexpr int kSegments = 24;
  std::array<Vec2, kSegments> points{};
  for (int i = 0; i < kSegments; ++i) {
    const float a = 2.0F * std::numbers::pi_v<float> * static_cast<float>(i) / kSegments;
    points[static_cast<std::size_t>(i)] = {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
  }
  menu::fill_convex_polygon(painter, points, menu::SolidFill{color});
}

// Text shrunk one pixel at a time from `size` while wider than `width`, not below 8.
float fitted_size(const ui::Painter& painter, std::string_view text, float size, float width,
                  std::uint8_t style) {
  return menu::shrink_to_fit(size, width, [&](float s) {
    return menu::measure_menu_text(painter, text, s, menu::menu_style(kNavy, style)).x;
  });
}

void paint_text_centred_y(const ui::Painter& painter, float x, float cy, std::string_view text, float size,
                          menu::MenuStyleWord style) {
  const Vec2 measured = menu::measure_menu_text(painter, text, size, style);
  menu::paint_menu_text(painter, x, cy - measured.y / 2.0F, text, size, style);
}

void paint_text_right(const ui::Painter& painter, float right, float cy, std::string_view text, float size,
                      menu::MenuStyleWord style) {
  const Vec2 measured = menu::measure_menu_text(painter, text, size, style);
  menu::paint_menu_text(painter, right - measured.x, cy - measured.y / 2.0F, text, size, style);
}

// A toggle is described by its label alone, because its state reaches the accessibility tree
// through the node's `toggled` field, set in scheme_value_row.
std::string described(const SchemeValueRow& row) {
  if (row.kind == SchemeRowKind::Toggle) return row.label;
  const std::string_view value = row.kind == SchemeRowKind::Absent ? kAbsentValueText : row.value_text;
  std::string text = row.label;
  text += ": ";
  text += value;
  return text;
}

std::uint8_t role_of(SchemeRowKind kind) {
  switch (kind) {
    case SchemeRowKind::Number:
      return ui::kKindValue;
    case SchemeRowKind::Toggle:
      return ui::kKindCheckBox;
    case SchemeRowKind::Choice:
      return ui::kKindComboBox;
    case SchemeRowKind::Text:
    case SchemeRowKind::Absent:
      return ui::kKindLabel;
  }
  return ui::kKindLabel;
}

struct Track {
  float left = 0.0F;
  float right = 0.0F;
  float cy = 0.0F;
};

// At a unit of 16 the track stops 6.2 units, or 99.2 pixels, short of the area's right edge. In a
// narrow area `right` can fall left of `left`, so code that uses the track must check its width
// before drawing along it or dividing by it.
Track number_track(float u, const Rect& area) {
  return Track{area.min.x, area.max.x - (kValueTextUnits * u + 0.6F * u), area.center().y};
}

// The knob follows `value`, which already includes this frame's input, while the text is
// `row.value_text` as the caller supplied it.
void paint_number(menu::MenuFrame& frame, const Rect& area, const SchemeValueRow& row, std::int32_t value,
                  float focus, bool enabled) {
  const ui::Painter& painter = frame.ui.painter();
  const float u = frame.unit;
  const Track track = number_track(u, area);
  const float w = enabled ? 1.0F : 0.45F;
  const float half = 0.28F * u;
  const Rect back{{track.left, track.cy - half}, {std::max(track.left, track.right), track.cy + half}};
  const auto back_points = menu::rounded_rect_points(back, half);
  menu::fill_convex_polygon(painter, back_points, menu::SolidFill{with_alpha(kNavy, 0.2F * w * 255.0F)});
  // The subtraction is done in 64 bits because max - min can exceed 32, and the floor of 1
  // prevents a division by zero when min equals max.
  const float span = static_cast<float>(std::max<std::int64_t>(std::int64_t{row.max} - row.min, 1));
  // A value outside the range rests at the nearer end: 12 in 0 to 8 gives 1.5, clamped to 1.
  const float fraction = std::clamp(static_cast<float>(std::int64_t{value} - row.min) / span, 0.0F, 1.0F);
  const float end = track.left + (back.max.x - track.left) * fraction;
  if (end > track.left + 1.0F) {
    const auto fill_points = menu::rounded_rect_points(Rect{back.min, {end, back.max.y}}, half);
    menu::fill_convex_polygon(
        painter, fill_points,
        menu::HorizontalGradientFill{with_alpha(kDarkRed, w * 255.0F), with_alpha(kAccent, w * 255.0F)});
  }
  // Focus emphasis may rise above 1, so its effect on the knob is capped at 1.2. At a unit of 16
  // the radius goes from 8.8 to at most 11.44 pixels.
  const float radius = (1.0F + 0.25F * std::min(focus, 1.2F)) * 0.55F * u;
  fill_circle(painter, {end, track.cy + 0.08F * u}, radius, with_alpha(kNavy, 0.3F * w * 255.0F));
  fill_circle(painter, {end, track.cy}, radius, kAccent);
  fill_circle(painter, {end, track.cy}, std::max(radius - 0.2F * u, 0.0F), kWhite);
  const float value_width = kValueTextUnits * u;
  const float size = fitted_size(painter, row.value_text, 0.95F * u, value_width, menu::kMenuPlainStyle);
  paint_text_right(painter, area.max.x, track.cy, row.value_text, size,
                   menu::menu_style(with_alpha(kDarkRed, enabled ? 255.0F : 102.0F), menu::kMenuPlainStyle));
}

}  // namespace

std::int32_t scheme_number_step(std::int32_t min, std::int32_t max) {
  const std::int64_t range = std::int64_t{max} - min;
  if (range < 201) return 1;
  // Kept fractional so that the comparison does not round down: a range of 201 gives 2.01, which
  // rejects 2 and picks 5.
  const double s = static_cast<double>(range) / 100.0;
  for (std::int32_t step : {2, 5, 10, 20, 25, 50, 100, 200, 250, 500}) {
    if (static_cast<double>(step) >= s) return step;
  }
  return 1000;
}

SteppedValue step_scheme_number(std::int32_t value, std::int32_t min, std::int32_t max,
                                std::int32_t direction) {
  std::int64_t next = value;
  // Direction is ignored here: 12 in 0 to 8 becomes 8 whether stepped left or right, and that
  // counts as a step, not a refusal.
  if (value < min || value > max) {
    next = std::clamp(value, min, max);
  } else {
    const std::int64_t step = scheme_number_step(min, max);
    // With 0 to 8000 the step is 100. Right from 150 gives 100 * (1 + 1) = 200, and left gives 100
    // * (249 / 100 - 1) = 100. From exactly 200, left gives 100 * (299 / 100 - 1) = 100, so a
    // value already on a multiple still moves a whole step.
    next = direction > 0 ? step * (1 + value / step) : step * ((value + step - 1) / step - 1);
    // The ends of the range need not be multiples: right from 995 in 10 to 999 reaches 1000 and is
    // cut to 999.
    next = std::clamp<std::int64_t>(next, min, max);
  }
  const auto result = static_cast<std::int32_t>(next);
  return SteppedValue{result, result == value ? kCueRefused : kCueStepped};
}

SteppedChoice step_scheme_choice(const SchemeValueRow& row, std::int32_t direction) {
  // The first match counts, so the choices need distinct values. With a duplicate, stepping right
  // would find the earlier entry again and never get past it.
  const auto found = std::find_if(row.choices.begin(), row.choices.end(),
                                  [&](const SchemeChoice& c) { return c.value == row.value; });
  std::int64_t target = 0;
  if (found != row.choices.end()) {
    target = (found - row.choices.begin()) + (direction > 0 ? 1 : -1);
  } else {
    target = direction > 0 ? 0 : static_cast<std::int64_t>(row.choices.size()) - 1;
  }
  // Covers both ends and an empty list, where the target is 0 or -1 and the size is 0. The row's
  // own value and text come back, so the caller can paint the result without checking for refusal.
  if (target < 0 || target >= static_cast<std::int64_t>(row.choices.size())) {
    return SteppedChoice{SteppedValue{row.value, kCueRefused}, row.value_text};
  }
  const SchemeChoice& choice = row.choices[static_cast<std::size_t>(target)];
  return SteppedChoice{SteppedValue{choice.value, kCueStepped}, choice.label};
}

std::int32_t scheme_number_at(std::int32_t min, std::int32_t max, float fraction) {
  const double f = std::clamp(static_cast<double>(fraction), 0.0, 1.0);
  const double value =
      static_cast<double>(min) + std::round(static_cast<double>(std::int64_t{max} - min) * f);
  return static_cast<std::int32_t>(std::clamp(value, static_cast<double>(min), static_cast<double>(max)));
}

Rect paint_scheme_row_label(const ui::Painter& painter, float u, const Rect& rect, std::string_view label,
                            float focus, bool enabled) {
  const Rect box = scaled_about_centre(rect, 1.0F + 0.015F * focus);
  // Colours use the clamped focus, while the box scale above uses the raw one, so an overshoot
  // enlarges the row without pushing the fill past its end colour.
  const float m = std::clamp(focus, 0.0F, 1.0F);
  const Color32 fill =
      Color32::rgba(channel(58, 197, m), channel(26, 229, m), channel(8, 247, m), channel(18, 122, m));
  const auto points = menu::rounded_rect_points(box, 0.5F * u);
  menu::fill_convex_polygon(painter, points, menu::SolidFill{fill});
  if (m > 0.5F)
    menu::stroke_closed_path(painter, points, 2.0F, with_alpha(kAccent, std::min(m, 1.0F) * 255.0F));
  const float inner = box.width() - 1.4F * u;
  const float column = kLabelShare * inner;
  const float size = fitted_size(painter, label, 0.82F * u, column, menu::kMenuBodyStyle);
  paint_text_centred_y(painter, box.min.x + 0.7F * u, box.center().y, label, size,
                       menu::menu_style(with_alpha(kNavy, enabled ? 255.0F : 115.0F), menu::kMenuBodyStyle));
  // Taken from the enlarged box, so the value moves with the label as focus grows. For an
  // unfocused row 700 pixels wide at a unit of 16, the area starts about 331 pixels in and ends
  // 11.2 before the right edge.
  return Rect{{box.min.x + 0.7F * u + column + 0.5F * u, box.min.y}, {box.max.x - 0.7F * u, box.max.y}};
}

// Input is resolved before the value part is painted, so the control shows the new value in the
// same frame. `row` stays as it was: unless the caller applies `result.value`, the next frame
// starts from the old value.
SchemeRowResult scheme_value_row(menu::MenuFrame& frame, ui::WidgetId id, const Rect& rect,
                                 const SchemeValueRow& row, bool enabled) {
  // Handed over before menu_focus_item is called, since scheme_readonly_row makes that call itself
  // for the same id.
  if (row.kind == SchemeRowKind::Text || row.kind == SchemeRowKind::Absent) {
    const std::string_view text = row.kind == SchemeRowKind::Absent ? kAbsentValueText : row.value_text;
    return SchemeRowResult{scheme_readonly_row(frame, id, rect, row.label, text), false, row.value};
  }
  const bool value_item = row.kind == SchemeRowKind::Number || row.kind == SchemeRowKind::Choice;
  const menu::MenuItemResponse response = menu::menu_focus_item(
      frame, id, rect, value_item ? menu::MenuItemKind::Value : menu::MenuItemKind::Plain, enabled);
  menu::describe_menu_widget(frame.ui, id, rect, role_of(row.kind), described(row), enabled);
  const float focus = menu::menu_focus_emphasis(frame, id, response.focused);
  const ui::Painter& painter = frame.ui.painter();
  const float u = frame.unit;
  const Rect area = paint_scheme_row_label(painter, u, rect, row.label, focus, enabled);
  SchemeRowResult result{response, false, row.value};

  switch (row.kind) {
    case SchemeRowKind::Number: {
      // A step takes precedence: a pointer position arriving in the same frame is ignored.
      if (enabled && response.step != 0) {
        const SteppedValue stepped = step_scheme_number(row.value, row.min, row.max, response.step);
        frame.cues.push_back(stepped.cue);
        result.value = stepped.value;
      } else if (enabled && response.pointer_fraction) {
        const Track track = number_track(u, area);
        const float x = rect.min.x + rect.width() * response.pointer_fraction->x;
        // The slack of 0.6 units covers the resting knob's radius of 0.55, so it can be grabbed at
        // either end, and scheme_number_at clamps the excess. Presses on the label or the digits
        // beyond it leave the value alone. The width check also guards the division.
        if (track.right - track.left > 1.0F && x >= track.left - 0.6F * u && x <= track.right + 0.6F * u) {
          result.value = scheme_number_at(row.min, row.max, (x - track.left) / (track.right - track.left));
          // Holding the pointer on the same value stays silent, unlike a refused step, which has
          // its own cue.
          if (result.value != row.value) frame.cues.push_back(kCueStepped);
        }
      }
      paint_number(frame, area, row, result.value, focus, enabled);
      break;
    }
    case SchemeRowKind::Toggle: {
      if (enabled && response.activated) {
        frame.cues.push_back(kCueToggled);
        result.value = row.value == 0 ? 1 : 0;
      }
      menu::paint_toggle_switch(frame, id, area, result.value != 0, enabled, 0);
      const bool on = result.value != 0;
      // Must follow describe_menu_widget, which describes the node, and uses the result so that
      // the tree agrees with the switch just painted.
      ui::update_widget_node(frame.ui.context(), id, [on](ui::AccessNode& node) { node.toggled = on; });
      break;
    }
    case SchemeRowKind::Choice: {
      std::int32_t step = enabled ? response.step : 0;
      // Confirm or a click steps forward, except for a click near the left arrow, which steps
      // back.
      if (enabled && step == 0 && response.activated) {
        step = 1;
        if (response.pointer_fraction) {
          const float x = rect.min.x + rect.width() * response.pointer_fraction->x;
          // Laid out with the text from before the step, because that is where the arrows stood
          // when the pointer aimed at them.
          const menu::ValueRowLayout layout = menu::value_row_layout(frame.ui, u, area, row.value_text);
          if (std::abs(x - layout.left_arrow.x) <= 1.2F * u) step = -1;
        }
      }
      std::string shown = row.value_text;
      if (step != 0) {
        SteppedChoice stepped = step_scheme_choice(row, step);
        frame.cues.push_back(stepped.stepped.cue);
        result.value = stepped.stepped.value;
        shown = std::move(stepped.label);
      }
      menu::paint_value_arrows(frame, id, area, shown, response.focused, enabled, step);
      break;
    }
    case SchemeRowKind::Text:
    case SchemeRowKind::Absent:
      break;
  }
  // Compared rather than flagged in the branches, so a refused step reports no change.
  result.changed = result.value != row.value;
  return result;
}

// The item is registered and described as disabled but can still hold focus, which lets confirm
// explain why it cannot be edited. The label is painted at full strength all the same.
menu::MenuItemResponse scheme_readonly_row(menu::MenuFrame& frame, ui::WidgetId id, const Rect& rect,
                                           std::string_view label, std::string_view value_text) {
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, rect, menu::MenuItemKind::Plain, false);
  std::string text(label);
  text += ": ";
  text += value_text;
  menu::describe_menu_widget(frame.ui, id, rect, ui::kKindLabel, text, false);
  const float focus = menu::menu_focus_emphasis(frame, id, response.focused);
  const ui::Painter& painter = frame.ui.painter();
  const Rect area = paint_scheme_row_label(painter, frame.unit, rect, label, focus, true);
  paint_text_right(painter, area.max.x, area.center().y, value_text, 0.85F * frame.unit,
                   menu::menu_style(kBrown, menu::kMenuBodyStyle));
  // Confirm is read from the frame's actions because the item is disabled. The focus check keeps a
  // confirm meant for another row from raising this notice.
  if (response.focused && frame.focus.actions.confirm) {
    menu::show_menu_notice(frame.motion, frame.notice, std::string(kKeptAsImportedTitle),
                           std::string(kKeptAsImportedMessage));
  }
  return response;
}

}  // namespace zk::workshop_controls
