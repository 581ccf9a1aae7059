// The value controls' looks and their one input model: every control registers with the menu focus,
// reads its response and paints from the animated values kept under its id.
#include "zk/menu/menu_values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kit_shapes.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu {
namespace {

using kit::alpha_of;
using kit::with_alpha;
using ui::Color32;
using ui::Rect;
using ui::Vec2;

constexpr Color32 kRowCrimson = kCrimson;
constexpr Color32 kRowDarkRed = kDarkRed;
constexpr Color32 kRowInk = kInk;
constexpr Color32 kRowCream = kCream;
constexpr Color32 kRowGold = kGold;
constexpr Color32 kRowPaper = kPaper;
constexpr Color32 kRowLabelBrown = kLabelBrown;
constexpr Color32 kRowSmoke = kSmoke;
constexpr Color32 kRowDisabledValue = Color32::rgba(58, 26, 8, 102);
constexpr Color32 kRowWhite = Color32::rgba(255, 255, 255, 255);
constexpr Color32 kRowTabLower = Color32::rgba(226, 198, 106, 255);

// Passed as the speed where a value should land on its target at once and not ease towards it.
constexpr float kRowJump = 1'000'000.0F;
constexpr float kRowKnobSpeed = 6.0F;
constexpr float kRowPulseSpeed = 6.0F;
constexpr float kRowValueSpeed = 6.0F;

constexpr std::string_view kRowLeftGlyph = "\u2039";
constexpr std::string_view kRowRightGlyph = "\u203A";

// Builds the text given to accessibility, for example "Volume: 70".
std::string label_and_value(std::string_view label, std::string_view value) {
  std::string text(label);
  text += ": ";
  text += value;
  return text;
}

void fill_outline(const ui::Painter& painter, const Rect& r, float radius, Color32 colour) {
  fill_convex_polygon(painter, rounded_rect_points(r, radius), SolidFill{colour});
}

void stroke_outline(const ui::Painter& painter, const Rect& r, float radius, float width, Color32 colour) {
  stroke_closed_path(painter, rounded_rect_points(r, radius), width, colour);
}

float text_width(const ui::Painter& painter, std::string_view text, float size, std::uint8_t style) {
  return measure_menu_text(painter, text, size, menu_style(ui::kTransparent, style)).x;
}

// The label at the left edge, centred vertically in the rectangle.
void paint_left_label(const ui::Painter& painter, float x, const Rect& r, std::string_view text, float size,
                      Color32 colour) {
  const MenuStyleWord word = menu_style(colour, kMenuBodyStyle);
  const Vec2 m = measure_menu_text(painter, text, size, word);
  paint_menu_text(painter, x, r.center().y - m.y / 2.0F, text, size, word);
}

// The part of a row (already scaled by its emphasis) right of its label's left edge that holds the
// control.
Rect row_content(const Rect& r, float u) {
  // Content is inset by 0.9 units on both sides, and the left inset equals the label's own.
  return Rect{{r.min.x + 0.9F * u, r.min.y}, {r.max.x - 0.9F * u, r.max.y}};
}

// The row with its label shrunk to fit into `label_room` points, so that in a narrow column the label
// stops short of the control at the row's right end.
Rect paint_row_with_room(ui::Ui& ui, float u, const Rect& rect, std::string_view label, float emphasis,
                         float label_room) {
  const ui::Painter& painter = ui.painter();
  // The emphasis is used unclamped for the size, while the colours below take a clamped copy
  // because their channels are cast to bytes.
  const Rect r = kit::scaled_about_centre(rect, 1.0F + 0.02F * emphasis);
  const float t = std::clamp(emphasis, 0.0F, 1.0F);
  const auto channel = [t](float from, float span) {
    return static_cast<std::uint8_t>(std::lround(from + span * t));
  };
  // Blends from a faint brown at alpha 20 to white at alpha 140. Halfway, red is 58 + 98.5,
  // rounded to 157, and alpha is 80.
  const Color32 wash = Color32::rgba(channel(58, 197), channel(26, 229), channel(8, 247), channel(20, 120));
  const std::vector<Vec2> points = rounded_rect_points(r, 0.7F * u);
  fill_convex_polygon(painter, points, SolidFill{wash});
  // The border only appears past half emphasis, and its opacity follows the emphasis from there.
  if (emphasis > 0.5F) stroke_closed_path(painter, points, 2.0F, with_alpha(kRowCrimson, alpha_of(emphasis)));
  const float size = shrink_to_fit(0.95F * u, label_room,
                                   [&](float s) { return text_width(painter, label, s, kMenuBodyStyle); });
  paint_left_label(painter, r.min.x + 0.9F * u, r, label, size, kRowInk);
  // The content comes from the scaled rectangle, so a control painted in it grows together with
  // its row.
  return row_content(r, u);
}

}  // namespace

// Unlimited room means the label is never shrunk here. Callers whose control could meet the label
// pass a real width to paint_row_with_room instead.
Rect paint_menu_row(ui::Ui& ui, float u, const Rect& rect, std::string_view label, float emphasis) {
  return paint_row_with_room(ui, u, rect, label, emphasis, std::numeric_limits<float>::infinity());
}

// Paints only, at the right end of the content; the flag itself is changed by the caller. A size
// of 1 selects the small switch and any other value the normal one.
void paint_toggle_switch(MenuFrame& frame, ui::WidgetId id, const Rect& content, bool on, bool enabled,
                         std::uint8_t size) {
  const float u = frame.unit;
  const bool small = size == 1;
  const float width = (small ? 2.8F : 3.2F) * u;
  const float half = (small ? 0.72F : 0.85F) * u;
  const float knob = (small ? 0.55F : 0.65F) * u;
  // Travel equals the width less twice the half height, so the knob rests equally far from both
  // ends: 3.2 − 2 × 0.85 = 1.5 and 2.8 − 2 × 0.72 = 1.36. Change the three together.
  const float travel = (small ? 1.36F : 1.5F) * u;
  // Clamped because the colour channels below are cast to bytes.
  const float a = std::clamp(
      animate_menu_value(frame.motion, ui::widget_id_with_key(id, "on"), on ? 1.0F : 0.0F, kRowKnobSpeed),
      0.0F, 1.0F);
  const float cy = content.center().y;
  const Rect track{{content.max.x - width, cy - half}, {content.max.x, cy + half}};
  float alpha = std::round(77.0F + 178.0F * a);
  // A disabled switch keeps its position but drops to 45% opacity: 255 becomes 115 when on, and 77
  // becomes 35 when off.
  if (!enabled) alpha = std::round(alpha * 0.45F);
  const Color32 colour = Color32::rgba(static_cast<std::uint8_t>(std::lround(58.0F + 150.0F * a)),
                                       static_cast<std::uint8_t>(std::lround(26.0F + 7.0F * a)),
                                       static_cast<std::uint8_t>(std::lround(8.0F + 52.0F * a)),
                                       static_cast<std::uint8_t>(alpha));
  const ui::Painter& painter = frame.ui.painter();
  fill_outline(painter, track, half, colour);
  // The easing runs slightly past 1 before it settles, so the knob briefly overshoots its end. The
  // colour uses the plain value and does not.
  ui::painter_circle_filled(painter, {track.min.x + half + travel * kit::ease_out_back(a), cy}, knob,
                            kRowWhite);
}

// Places everything from the right edge inwards. With u = 10, a right edge at 500 and w = 31, the
// right arrow is centred at 492, the value spans 449 to 480 and the left arrow is centred at 437,
// so each arrow is 12 points from the value. Painting and hit testing both use this layout and
// must keep doing so for clicks to match the picture.
ValueRowLayout value_row_layout(ui::Ui& ui, float u, const Rect& content, std::string_view value) {
  // The minimum width keeps the left arrow still while short values change; a wider value pushes
  // it left.
  const float w = std::max(text_width(ui.painter(), value, 1.25F * u, kMenuPlainStyle), 3.1F * u);
  const float cy = content.center().y;
  ValueRowLayout layout;
  layout.right_arrow = {content.max.x - 0.8F * u, cy};
  layout.value =
      Rect{{content.max.x - 2.0F * u - w, content.min.y}, {content.max.x - 2.0F * u, content.max.y}};
  layout.left_arrow = {content.max.x - 3.2F * u - w, cy};
  return layout;
}

void paint_value_arrows(MenuFrame& frame, ui::WidgetId id, const Rect& content, std::string_view value,
                        bool focused, bool enabled, std::int32_t step) {
  const float u = frame.unit;
  const ValueRowLayout layout = value_row_layout(frame.ui, u, content, value);
  // Full strength when focused, 0.35 when idle and 0.25 when disabled.
  const float h = enabled ? (focused ? 1.0F : 0.35F) : 0.25F;
  const ui::WidgetId left_key = ui::widget_id_with_key(id, "left");
  const ui::WidgetId right_key = ui::widget_id_with_key(id, "right");
  // Both pulses are read while easing back to 0, and only then does a step raise its side to 1.
  // The arrows below use the values read first, so the swelling shows from the next frame on and
  // then fades.
  const float pulse_left = animate_menu_value(frame.motion, left_key, 0.0F, kRowPulseSpeed);
  const float pulse_right = animate_menu_value(frame.motion, right_key, 0.0F, kRowPulseSpeed);
  if (step < 0) (void)animate_menu_value(frame.motion, left_key, 1.0F, kRowJump);
  if (step > 0) (void)animate_menu_value(frame.motion, right_key, 1.0F, kRowJump);

  const ui::Painter& painter = frame.ui.painter();
  // The glyph never falls below 0.6 opacity, so the arrows stay readable when their circles are
  // faint.
  const MenuStyleWord glyph =
      menu_style(with_alpha(kRowCream, alpha_of(std::min(std::max(h, 0.6F), 1.0F))), kMenuPlainStyle);
  // A full pulse enlarges the circle by 35%, from a radius of 0.8 units to 1.08.
  const auto arrow = [&](Vec2 centre, float pulse, std::string_view text) {
    ui::painter_circle_filled(painter, centre, 0.8F * u * (1.0F + 0.35F * pulse),
                              with_alpha(kRowCrimson, alpha_of(h)));
    kit::paint_centred_text(painter, {centre.x, centre.y - 0.08F * u}, text, 1.2F * u, glyph);
  };
  arrow(layout.left_arrow, pulse_left, kRowLeftGlyph);
  arrow(layout.right_arrow, pulse_right, kRowRightGlyph);

  // A step aims the value's animation at 0 for that frame and later frames aim it at 1 again, so
  // the text dips and springs back. The scale is 0.6 at 0 and 1 at rest, where the text has the
  // 1.25 units that value_row_layout measured.
  const float v = animate_menu_value(frame.motion, ui::widget_id_with_key(id, "value"),
                                     step != 0 ? 0.0F : 1.0F, kRowValueSpeed);
  const float size = (0.6F + 0.4F * kit::ease_out_back(v)) * 1.25F * u;
  kit::paint_centred_text(painter, layout.value.center(), value, size,
                          menu_style(enabled ? kRowDarkRed : kRowDisabledValue, kMenuPlainStyle));
}

// Registers the item first, because the response drives the emphasis, the flip and the painting.
// Returns true on the frame the flag was flipped.
bool menu_toggle(MenuFrame& frame, ui::WidgetId id, const Rect& rect, std::string_view label, bool& flag,
                 bool enabled) {
  const MenuItemResponse response = menu_focus_item(frame, id, rect, MenuItemKind::Plain, enabled);
  describe_menu_widget(frame.ui, id, rect, ui::kKindCheckBox, label, enabled);
  const float emphasis = menu_focus_emphasis(frame, id, response.focused);
  const Rect content = paint_menu_row(frame.ui, frame.unit, rect, label, emphasis);
  // Flipped before painting, so the switch begins to move and the accessibility state changes in
  // the same frame.
  if (response.activated) {
    flag = !flag;
    frame.cues.push_back(kCueToggled);
  }
  paint_toggle_switch(frame, id, content, flag, enabled, 0);
  // The switch's state reads with its label, as a check box's does.
  const bool on = flag;
  ui::update_widget_node(frame.ui.context(), id, [on](ui::AccessNode& node) { node.toggled = on; });
  return response.activated;
}

// Returns the step for the caller to apply. The value arrives as finished text, so this call still
// paints the old one on the frame of a step.
std::int32_t menu_value_row(MenuFrame& frame, ui::WidgetId id, const Rect& rect, std::string_view label,
                            std::string_view value, bool enabled) {
  const MenuItemResponse response = menu_focus_item(frame, id, rect, MenuItemKind::Value, enabled);
  describe_menu_widget(frame.ui, id, rect, ui::kKindValue, label_and_value(label, value), enabled);
  const float emphasis = menu_focus_emphasis(frame, id, response.focused);
  // The label keeps clear of the left arrow's circle (at its widest pulse) by a small gap.
  const float u = frame.unit;
  // Repeats the scaling that paint_row_with_room applies. The two factors must agree, or the room
  // would be measured to an arrow that is painted elsewhere.
  const Rect scaled = kit::scaled_about_centre(rect, 1.0F + 0.02F * emphasis);
  const ValueRowLayout arrows = value_row_layout(frame.ui, u, row_content(scaled, u), value);
  // With u = 10, a scaled left edge at 0 and the arrow centred at 237, the room is 237 − 10.8 − 3
  // − 9 = 214.2 points: the arrow's largest radius, the gap and the label's inset are taken off.
  const float label_room = arrows.left_arrow.x - 0.8F * u * 1.35F - 0.3F * u - (scaled.min.x + 0.9F * u);
  const Rect content = paint_row_with_room(frame.ui, u, rect, label, emphasis, label_room);
  std::int32_t step = response.step;
  // An activation that brings no step of its own counts as one step forward, which is what a press
  // without a pointer gives. Only a pointer within 1.2 units of the left arrow's centre, measured
  // horizontally, turns it into a step back.
  if (response.activated && step == 0) {
    step = 1;
    if (response.pointer_fraction) {
      const float x = rect.min.x + rect.width() * response.pointer_fraction->x;
      const ValueRowLayout layout = value_row_layout(frame.ui, frame.unit, content, value);
      if (std::abs(x - layout.left_arrow.x) <= 1.2F * frame.unit) step = -1;
    }
  }
  paint_value_arrows(frame, id, content, value, response.focused, enabled, step);
  if (step != 0) frame.cues.push_back(kCueValueStepped);
  return step;
}

// Follows the same step rules as menu_value_row in a tighter layout, without the emphasis
// animation or the pulses: focus switches the look at once.
std::int32_t menu_compact_value_row(MenuFrame& frame, ui::WidgetId id, const Rect& rect,
                                    std::string_view label, std::string_view value, bool enabled) {
  const MenuItemResponse response = menu_focus_item(frame, id, rect, MenuItemKind::Value, enabled);
  describe_menu_widget(frame.ui, id, rect, ui::kKindValue, label_and_value(label, value), enabled);
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const float w = std::max(text_width(painter, value, 0.95F * u, kMenuPlainStyle), 1.6F * u);
  // The value's left edge. With u = 10, a right edge at 300 and w = 16 it is 263, the arrows are
  // centred at 254 and 288, and the value is centred at 271, halfway between them.
  const float area = rect.max.x - 2.1F * u - w;
  const float cy = rect.center().y;
  const Vec2 left{area - 0.9F * u, cy};
  const Vec2 right{rect.max.x - 1.2F * u, cy};

  std::int32_t step = response.step;
  if (response.activated && step == 0) {
    step = 1;
    if (response.pointer_fraction) {
      const float x = rect.min.x + rect.width() * response.pointer_fraction->x;
      // Reaches beyond the painted circle, whose radius is 0.6 units, to make the small arrow
      // easier to hit.
      if (std::abs(x - left.x) <= 0.9F * u) step = -1;
    }
  }

  const std::vector<Vec2> box = rounded_rect_points(rect, 0.5F * u);
  // The two fills are the same colours that a full row blends between at emphasis 1 and 0.
  fill_convex_polygon(
      painter, box,
      SolidFill{response.focused ? Color32::rgba(255, 255, 255, 140) : Color32::rgba(58, 26, 8, 20)});
  if (response.focused) stroke_closed_path(painter, box, 2.0F, kRowCrimson);
  paint_left_label(painter, rect.min.x + 0.6F * u, rect, label, 0.78F * u, kRowLabelBrown);

  // Disabled wins over focused. As in the full row, the glyphs stay at 0.6 or more while the
  // circles fade.
  const float opacity = enabled ? (response.focused ? 1.0F : 0.45F) : 0.25F;
  const MenuStyleWord glyph =
      menu_style(with_alpha(kRowCream, alpha_of(std::min(std::max(opacity, 0.6F), 1.0F))), kMenuPlainStyle);
  for (const auto& [centre, text] : {std::pair{left, kRowLeftGlyph}, std::pair{right, kRowRightGlyph}}) {
    ui::painter_circle_filled(painter, centre, 0.6F * u, with_alpha(kRowCrimson, alpha_of(opacity)));
    kit::paint_centred_text(painter, {centre.x, centre.y - 0.06F * u}, text, 0.95F * u, glyph);
  }
  kit::paint_centred_text(painter, {area + w / 2.0F, cy}, value, 0.95F * u,
                          menu_style(enabled ? kRowDarkRed : kRowDisabledValue, kMenuPlainStyle));
  if (step != 0) frame.cues.push_back(kCueValueStepped);
  return step;
}

// This control has no disabled state. Like the value rows it returns the step and leaves changing
// the value to the caller.
std::int32_t menu_stepper(MenuFrame& frame, ui::WidgetId id, const Rect& rect, std::string_view label,
                          std::string_view value) {
  const MenuItemResponse response = menu_focus_item(frame, id, rect, MenuItemKind::Value, true);
  describe_menu_widget(frame.ui, id, rect, ui::kKindComboBox, label_and_value(label, value), true);
  const float u = frame.unit;
  const float emphasis = menu_focus_emphasis(frame, id, response.focused);
  std::int32_t step = response.step;
  // A pointer in the left quarter steps back: on a pill 400 points wide, that is the first 100.
  // Anywhere else, or no pointer at all, steps forward.
  if (response.activated && step == 0)
    step = response.pointer_fraction && response.pointer_fraction->x < 0.25F ? -1 : 1;

  const ui::Painter& painter = frame.ui.painter();
  const Rect r = kit::scaled_about_centre(rect, 1.0F + 0.05F * emphasis);
  const float radius = r.height() / 2.0F;
  const std::vector<Vec2> pill = rounded_rect_points(r, radius);
  fill_convex_polygon(painter, pill, SolidFill{kRowSmoke});
  if (response.focused) {
    stroke_closed_path(painter, pill, 3.0F, kRowGold);
    // The radius grows by the same 4 points as the rectangle, which keeps the outer ring parallel
    // to the pill.
    stroke_outline(painter, kit::grown(r, 4.0F), radius + 4.0F, 2.0F, kRowCrimson);
  }
  const MenuStyleWord glyph = menu_style(kRowGold, kMenuPlainStyle);
  const float glyph_size = 1.4F * u;
  const Vec2 left = measure_menu_text(painter, kRowLeftGlyph, glyph_size, glyph);
  const Vec2 right = measure_menu_text(painter, kRowRightGlyph, glyph_size, glyph);
  const float cy = r.center().y;
  paint_menu_text(painter, r.min.x + u, cy - left.y / 2.0F, kRowLeftGlyph, glyph_size, glyph);
  paint_menu_text(painter, r.max.x - u - right.x, cy - right.y / 2.0F, kRowRightGlyph, glyph_size, glyph);
  const MenuStyleWord word = menu_style(kRowCream, kMenuPlainStyle);
  // Keeps 2 units free on each side for the arrows, whose glyphs start 1 unit in from the ends.
  const float size = shrink_to_fit(1.3F * u, r.width() - 4.0F * u,
                                   [&](float s) { return measure_menu_text(painter, value, s, word).x; });
  kit::paint_centred_text(painter, r.center(), value, size, word);
  if (step != 0) frame.cues.push_back(kCueValueStepped);
  return step;
}

// Each half is a focus item of its own, with an id derived from the control's id and its position.
// Returns true only when the index moved to the other half; an index above 1 shows neither half as
// selected.
bool menu_two_way_switch(MenuFrame& frame, ui::WidgetId id, const Rect& rect, std::string_view first,
                         std::string_view second, std::uint8_t& index) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  fill_outline(painter, rect, 0.9F * u, Color32::rgba(58, 26, 8, 38));
  const Rect inner{{rect.min.x + 0.3F * u, rect.min.y + 0.3F * u},
                   {rect.max.x - 0.3F * u, rect.max.y - 0.3F * u}};
  const float half_width = inner.width() / 2.0F;
  bool changed = false;
  const std::string_view labels[2] = {first, second};
  for (std::uint8_t i = 0; i < 2; ++i) {
    const Rect half{{inner.min.x + half_width * i, inner.min.y},
                    {inner.min.x + half_width * (i + 1), inner.max.y}};
    const ui::WidgetId option = ui::widget_id_with_index(id, i);
    const MenuItemResponse response = menu_focus_item(frame, option, half, MenuItemKind::Plain, true);
    describe_menu_widget(frame.ui, option, half, ui::kKindRadio, labels[i], true);
    // Activating the half that is already selected does nothing: no cue is queued and the result
    // stays false.
    if (response.activated && i != index) {
      index = i;
      frame.cues.push_back(kCueToggled);
      changed = true;
    }
    const bool selected = index == i;
    if (selected) {
      // The darker copy sits 0.2 units lower and is painted first, so it shows as a lower edge
      // beneath the selected half.
      fill_outline(painter, kit::moved(half, 0.0F, 0.2F * u), 0.7F * u, kRowDarkRed);
      fill_outline(painter, half, 0.7F * u, kRowCrimson);
    } else if (response.focused) {
      fill_outline(painter, half, 0.7F * u, Color32::rgba(255, 255, 255, 140));
    }
    // The ring is gold on the selected half, where a crimson one would merge with the fill.
    if (response.focused)
      stroke_outline(painter, kit::grown(half, 2.0F), 0.7F * u, 2.0F, selected ? kRowGold : kRowCrimson);
    const Color32 colour = selected ? kRowCream : (response.focused ? kRowCrimson : kRowInk);
    kit::paint_centred_text(painter, half.center(), labels[i], u, menu_style(colour, kMenuPlainStyle));
  }
  return changed;
}

// Shows at most kMaxTabs labels and ignores the rest. The index can change through the tab actions
// or by activating a tab, and both paths share the one cue at the end. With no labels the index is
// left untouched.
bool menu_tab_strip(MenuFrame& frame, ui::WidgetId id, float centre_x, float top,
                    std::span<const std::string_view> labels, std::size_t& index) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const std::span<const std::string_view> tabs = labels.first(std::min(labels.size(), kMaxTabs));
  if (tabs.empty()) return false;
  const float label_size = 1.15F * u;
  std::vector<float> widths;
  widths.reserve(tabs.size());
  float sum = 0.0F;
  for (const std::string_view label : tabs) {
    // Adds 1.1 units of padding on either side of the label.
    widths.push_back(text_width(painter, label, label_size, kMenuPlainStyle) + 2.2F * u);
    sum += widths.back();
  }
  const float height = 3.195F * u;
  // Adds 2.8 units at each end for the input prompts. The tabs start at that same 2.8 below, so
  // the two numbers must change together.
  const float width = sum + 5.6F * u;
  const Rect pill{{centre_x - width / 2.0F, top}, {centre_x + width / 2.0F, top + height}};
  fill_outline(painter, pill, height / 2.0F, kRowSmoke);

  bool changed = false;
  const std::size_t count = tabs.size();
  // An index left over from a longer strip falls back to the first tab without being reported as a
  // change. It must happen before the arithmetic and the comparison with the tabs below.
  if (index >= count) index = 0;
  // A strip beneath the focus floor ignores the tab actions, so one under a higher layer does not
  // switch along with it.
  if (frame.focus.layer >= frame.focus.floor) {
    if (frame.focus.actions.next_tab) {
      // Both directions wrap: with three tabs, next from 2 gives 0 and previous from 0 gives (0 +
      // 3 − 1) % 3 = 2. Adding the count first keeps the unsigned index from going below zero.
      // Next wins when both actions are set.
      index = (index + 1) % count;
      changed = true;
    } else if (frame.focus.actions.previous_tab) {
      index = (index + count - 1) % count;
      changed = true;
    }
  }
  const float cy = pill.center().y;
  paint_input_prompt(frame.ui, u, pill.min.x + 1.5F * u, cy,
                     static_cast<std::uint8_t>(MenuAction::PreviousTab), frame.focus.input_mode);

  float x = pill.min.x + 2.8F * u;
  for (std::size_t i = 0; i < count; ++i) {
    // The tab is 2.595 units tall and starts 0.3 down, which leaves the same 0.3 below it within
    // the strip's 3.195.
    const Rect tab{{x, top + 0.3F * u}, {x + widths[i], top + 2.895F * u}};
    // Tabs touch without a gap. After the loop x is the last tab's right edge, from which the
    // closing prompt is placed.
    x = tab.max.x;
    const ui::WidgetId item = ui::widget_id_with_index(id, i);
    const MenuItemResponse response = menu_focus_item(frame, item, tab, MenuItemKind::Plain, true);
    describe_menu_widget(frame.ui, item, tab, ui::kKindRadio, tabs[i], true);
    // No cue is queued here, since the shared one below covers this change.
    if (response.activated && i != index) {
      index = i;
      changed = true;
    }
    const float radius = tab.height() / 2.0F;
    const bool selected = i == index;
    if (selected) {
      fill_outline(painter, kit::moved(tab, 0.0F, 0.2F * u), radius, kRowTabLower);
      fill_outline(painter, tab, radius, kRowPaper);
    }
    if (response.focused) stroke_outline(painter, kit::grown(tab, 2.0F), radius + 2.0F, 2.0F, kRowGold);
    kit::paint_centred_text(painter, tab.center(), tabs[i], label_size,
                            menu_style(selected ? kRowCrimson : kRowPaper, kMenuPlainStyle));
  }
  // At 1.3 units past the last tab the prompt is 1.5 from the strip's right end, mirroring the one
  // on the left.
  paint_input_prompt(frame.ui, u, x + 1.3F * u, cy, static_cast<std::uint8_t>(MenuAction::NextTab),
                     frame.focus.input_mode);
  if (changed) frame.cues.push_back(kCueTabChanged);
  return changed;
}

}  // namespace zk::menu
