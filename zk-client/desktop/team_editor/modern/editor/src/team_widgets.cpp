// The Teams page's widgets. Their looks are chosen by small pure functions, so that the states the
// page relies on (a disabled card keeps its outline, a selected chip turns red with the focus) are
// checked without painting.
#include "zk/menu_teams_editor/team_widgets.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <vector>

#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_text.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"

namespace zk::menu_teams_editor {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

constexpr float kFocusSpeed = 1.0F / 0.28F;
constexpr Color32 kRed = menu::kCrimson;
using menu::kCream;
constexpr Color32 kPaleGold = menu::kPaper;
constexpr Color32 kBrown = menu::kLabelBrown;
using menu::kGold;
using menu::kInk;

Color32 with_alpha(Color32 c, std::uint8_t alpha) {
  return Color32::rgba(c.r(), c.g(), c.b(), alpha);
}

// Integer division rounds down, so an opaque 255 becomes 127. The colour channels stay as they
// are; a disabled label fades only through its alpha.
Color32 halved(Color32 c) {
  return with_alpha(c, static_cast<std::uint8_t>(c.a() / 2));
}

Rect scaled(const Rect& r, float s) {
  const Vec2 c = r.center();
  return {{c.x - r.width() * s / 2.0F, c.y - r.height() * s / 2.0F},
          {c.x + r.width() * s / 2.0F, c.y + r.height() * s / 2.0F}};
}

// Moves each edge out by a fixed distance, so the width and height grow by twice `by`. Callers add
// the same distance to the corner radius, which keeps a ring evenly spaced around its shape.
Rect grown(const Rect& r, float by) {
  return {{r.min.x - by, r.min.y - by}, {r.max.x + by, r.max.y + by}};
}

// Measuring and painting must share the same size and style, otherwise the offset of half the
// measured extent would no longer centre the text.
void centred_label(const ui::Painter& painter, const Rect& r, std::string_view text, float size,
                   Color32 color) {
  const menu::MenuStyleWord style = menu::menu_style(color, menu::kMenuPlainStyle);
  const Vec2 m = menu::measure_menu_text(painter, text, size, style);
  menu::paint_menu_text(painter, r.center().x - m.x / 2.0F, r.center().y - m.y / 2.0F, text, size, style);
}

}  // namespace

// The animated value is stored under a key derived from the item's id, and the clamp keeps both
// curves within their end points of 0 and 1.
float team_focus_emphasis(menu::MenuFrame& frame, ui::WidgetId id, bool focused) {
  const float v = std::clamp(menu::animate_menu_value(frame.motion, ui::widget_id_with_key(id, "focus"),
                                                      focused ? 1.0F : 0.0F, kFocusSpeed),
                             0.0F, 1.0F);
  if (focused) {
    // With v = 0.5, d is -0.5 and the result is about 1.066; the peak is about 1.083 near v = 0.6,
    // before settling at exactly 1. Callers that scale by this value therefore briefly exceed
    // their nominal growth.
    const float d = v - 1.0F;
    return 1.0F + 2.531422F * d * d * d + 1.531422F * d * d;
  }
  // Falling from 1, the value lingers high and then drops quickly: v = 0.5 still gives 0.9375.
  const float k = 1.0F - v;
  return 1.0F - k * k * k * k;
}

SideCardLook side_card_look(bool filled, bool enabled) noexcept {
  SideCardLook look;
  if (filled) {
    look.fill = Color32::rgba(20, 8, 2, 153);
    look.label = kPaleGold;
    look.ring = kGold;
  } else {
    look.fill = Color32::rgba(255, 250, 240, 191);
    look.label = kRed;
    look.dashed = true;
    look.dash = Color32::rgba(58, 26, 8, 102);
    look.ring = kRed;
  }
  // Only the label fades when disabled. Fill, dashes and ring keep their colours, so the card's
  // shape and focus stay visible.
  if (!enabled) look.label = halved(look.label);
  return look;
}

ChipLook choice_chip_look(bool focused, bool selected, bool enabled) noexcept {
  // Enabled focus is tested first and overrides the selected colours, so a focused chip looks the
  // same whether or not it is selected.
  if (focused && enabled) return {kRed, kCream, false};
  ChipLook look =
      selected ? ChipLook{kBrown, kPaleGold, false} : ChipLook{Color32::rgba(58, 26, 8, 31), kInk, false};
  // A disabled chip never gets the red fill, so the outline is what shows that the focus rests on
  // it.
  look.outline = focused && !enabled;
  return look;
}

void paint_dashed_outline(const ui::Painter& painter, const Rect& rect, float radius, float dash, float gap,
                          float width, Color32 color) {
  // A positive dash and a non-negative gap make the period positive, which the remainder below and
  // the progress of the inner loop depend on.
  if (dash <= 0.0F || gap < 0.0F) return;
  std::vector<Vec2> points = menu::rounded_rect_points(rect, radius);
  if (points.size() < 2) return;
  // Repeating the first point adds the closing edge, which would otherwise be left undrawn.
  points.push_back(points.front());
  // Walks the closed outline, drawing while inside a dash; the phase carries over each corner.
  float phase = 0.0F;
  const float period = dash + gap;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Vec2 a = points[i];
    const Vec2 b = points[i + 1];
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    float at = 0.0F;
    // Each pass advances to the end of the current dash or gap, or to the end of the edge if that
    // comes first. With dash 5, gap 3 and an edge of 7, it draws 0 to 5, skips 2 and leaves phase
    // 7; the next edge starts with the last 1 of the gap. A zero-length edge skips the loop, so
    // the divisions by length are never reached with zero.
    while (at < length) {
      const bool drawing = phase < dash;
      const float left = drawing ? dash - phase : period - phase;
      const float run = std::min(left, length - at);
      if (drawing && run > 0.0F) {
        const Vec2 p{a.x + (b.x - a.x) * at / length, a.y + (b.y - a.y) * at / length};
        const Vec2 q{a.x + (b.x - a.x) * (at + run) / length, a.y + (b.y - a.y) * (at + run) / length};
        ui::painter_line_segment(painter, p, q, ui::Stroke{width, color});
      }
      at += run;
      phase = std::fmod(phase + run, period);
    }
  }
}

menu::MenuItemResponse team_side_card(menu::MenuFrame& frame, ui::WidgetId id, const Rect& rect,
                                      std::string_view label, bool filled, bool enabled) {
  const float u = frame.unit;
  // Focus and accessibility use the unscaled `rect`; only the painted card grows and shifts, so
  // the animation does not move the area the item is registered with.
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, rect, menu::MenuItemKind::Plain, enabled);
  menu::describe_menu_widget(frame.ui, id, rect, 1, label, enabled);
  const float e = team_focus_emphasis(frame, id, response.focused);
  Rect card = scaled(rect, 1.0F + 0.03F * e);
  // The card also slides right by up to 0.6 units at full emphasis, slightly more during the
  // overshoot.
  card = {{card.min.x + 0.6F * u * e, card.min.y}, {card.max.x + 0.6F * u * e, card.max.y}};
  const ui::Painter& painter = frame.ui.painter();
  const SideCardLook look = side_card_look(filled, enabled);
  menu::fill_convex_polygon(painter, menu::rounded_rect_points(card, 0.9F * u), menu::SolidFill{look.fill});
  if (look.dashed) paint_dashed_outline(painter, card, 0.9F * u, 0.55F * u, 0.4F * u, 3.0F, look.dash);
  centred_label(painter, card, label, 1.05F * u, look.label);
  if (response.focused)
    menu::stroke_closed_path(painter, menu::rounded_rect_points(grown(card, 3.0F), 0.9F * u + 3.0F), 3.0F,
                             look.ring);
  if (response.activated) frame.cues.push_back(menu::kCueActivated);
  return response;
}

menu::MenuItemResponse team_choice_chip(menu::MenuFrame& frame, ui::WidgetId id, const Rect& rect,
                                        std::string_view text, bool selected, bool enabled) {
  const float u = frame.unit;
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, rect, menu::MenuItemKind::Plain, enabled);
  // The spoken name carries the "Controller:" prefix because the painted text alone does not say
  // what is being chosen.
  menu::describe_menu_widget(frame.ui, id, rect, 1, fmt::format("Controller: {}", text), enabled);
  // Unlike the side card, a disabled chip does not grow with the focus.
  const float e = team_focus_emphasis(frame, id, response.focused && enabled);
  const Rect pill = scaled(rect, 1.0F + 0.06F * e);
  const ui::Painter& painter = frame.ui.painter();
  const ChipLook look = choice_chip_look(response.focused, selected, enabled);
  // Half the height of the already scaled pill keeps the ends fully round at every animation step.
  const float radius = pill.height() / 2.0F;
  menu::fill_convex_polygon(painter, menu::rounded_rect_points(pill, radius), menu::SolidFill{look.fill});
  if (look.outline)
    menu::stroke_closed_path(painter, menu::rounded_rect_points(grown(pill, 2.0F), radius + 2.0F), 2.0F,
                             Color32::rgba(58, 26, 8, 128));
  centred_label(painter, pill, text, u, look.text);
  if (response.activated && enabled) frame.cues.push_back(kCueChipChosen);
  return response;
}

menu::MenuItemResponse team_name_field(menu::MenuFrame& frame, ui::WidgetId id, const Rect& rect,
                                       std::string_view label, std::string& text, std::uint64_t limit,
                                       float font_size, Color32 color, bool enabled) {
  const float u = frame.unit;
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, rect, menu::MenuItemKind::TextField, enabled);
  const ui::Painter& painter = frame.ui.painter();
  // Menu focus and keyboard focus are separate states. The text editor below is given this same
  // id, which is what lets the two be compared and kept together; either one makes the field look
  // active.
  const bool editing = ui::focused_widget(frame.ui.context()) == id;
  const bool active = response.focused || editing;
  const std::vector<Vec2> box = menu::rounded_rect_points(rect, 0.7F * u);
  menu::fill_convex_polygon(painter, box,
                            menu::SolidFill{active ? kCream : Color32::rgba(255, 255, 255, 140)});
  if (active) menu::stroke_closed_path(painter, box, 2.0F, kRed);

  // The editor is a band 1.35 times the font size, centred vertically: a font size of 20 gives a
  // band of 27, whatever the height of the box.
  const float band = 1.35F * font_size;
  const float top = rect.center().y - band / 2.0F;
  const Rect editor{{rect.min.x + 0.7F * u, top}, {rect.max.x - 0.7F * u, top + band}};
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(id, "editor");
  builder.max_rect = editor;
  ui::Ui child = ui::ui_new_child(frame.ui, builder);
  ui::Style& style = ui::ui_style_mut(child);
  style.override_font = ui::menu_font_id(false, font_size);
  style.override_text_color = enabled ? color : halved(color);

  // Arriving on the field starts typing at once, and confirm brings the keyboard back if it was
  // given up while the menu focus stayed here.
  if (enabled && ((response.focused && frame.focus.actions.confirm) || response.focus_gained))
    ui::request_focus(frame.ui.context(), id);
  // A field that becomes disabled during editing must release the keyboard, or it would go on
  // holding it.
  if (!enabled && editing) ui::surrender_focus(frame.ui.context(), id);

  // Editing works on a copy that is moved back only while enabled, so a disabled field leaves the
  // caller's string untouched. The copy and its buffer must outlive the call that shows the
  // editor, since the options hold a pointer to the buffer.
  std::string edited = text;
  ui::StringTextBuffer buffer(edited);
  ui::TextEditOptions options;
  options.text = &buffer;
  options.id = id;
  options.desired_width = editor.width();
  options.char_limit = limit;
  options.draw_frame = false;
  options.interactive = enabled;
  const ui::Response edit = ui::text_edit_show(child, std::move(options));
  if (enabled) text = std::move(edited);
  // The other direction: clicking into the editor pulls the menu focus here, unless the current
  // layer lies below the focus floor.
  if (enabled && (edit.clicked || edit.gained_focus) && frame.focus.layer >= frame.focus.floor &&
      frame.focus.focused != id) {
    frame.focus.focused = id;
    frame.focus.focus_changed_to = id;
  }
  ui::ControlInfo info;
  info.label = std::string(label);
  // Read after the edit is stored, so the accessibility node reports this frame's text.
  info.value_text = text;
  info.enabled = enabled;
  info.kind = ui::kKindTextInput;
  ui::describe_widget_node(frame.ui.context(), id, rect, std::move(info));
  // This is the menu item's response, not the editor's; a change of text reaches the caller only
  // through `text`.
  return response;
}

}  // namespace zk::menu_teams_editor
