// The basic widgets: label, button with its indicators, check box, radio option and image, and the
// classic bevel rings. They keep no state between frames: press, hover and focus live in the context.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::ui {

namespace {

// Lays out, places and paints the basic widgets, and gives each one its accessibility node. The
// content is measured first, because the size decides the rectangle, and the response to that
// rectangle must exist before a button can choose its look. The check box and the radio option are
// both drawn by `ui_button`, then describe the same node a second time so that their own role and
// checked state replace the button's. Spoken text is copied out before the widget text is moved
// into layout. Nothing is stored here: a check box writes to the caller's flag, and the other
// widgets only report through the response.
constexpr float kBasicSmallPadX = 3.0F;
// Covers top and bottom together, while the horizontal value above counts once per side.
constexpr float kBasicSmallPadY = 2.0F;
constexpr float kBasicCheckBoxSide = 13.0F;
constexpr float kBasicRadioRadius = 6.0F;
constexpr float kBasicRadioDot = 2.0F;
constexpr float kBasicCheckStroke = 2.0F;
constexpr Color32 kBasicWhite = Color32::rgba(255, 255, 255, 255);
constexpr Color32 kBasicBlack = Color32::rgba(0, 0, 0, 255);
constexpr Color32 kBasicDisabledBox = Color32::rgba(245, 245, 245, 255);
constexpr Color32 kBasicGrey227 = Color32::rgba(227, 227, 227, 255);
constexpr Color32 kBasicGrey166 = Color32::rgba(166, 166, 166, 255);
constexpr Color32 kBasicGrey106 = Color32::rgba(106, 106, 106, 255);

// 255 means "not set" at both levels, so a caller's 0 still beats the style. With 255 from both,
// the result is `kWrapAtWidth`.
std::uint8_t basic_effective_wrap_mode(std::uint8_t own, const Style& style) {
  if (own != 255) return own;
  if (style.wrap_mode != 255) return style.wrap_mode;
  return kWrapAtWidth;
}

Color32 basic_style_text_color(const Style& style) {
  return style.override_text_color.value_or(style.block.text_color);
}

// The text a node reads out: the widget text's string, else the text of a ready galley.
std::string basic_spoken_text(const WidgetText& text) {
  // The string wins here even if a galley is present, although layout prefers the galley; a caller
  // can thus give a ready galley its own spoken text. A galley without a job yields an empty
  // string.
  if (text.text.empty() && text.galley && text.galley->job) return text.galley->job->text;
  return text.text;
}

// The union of the laid-out rectangle and the ink; an empty ink rectangle changes nothing.
Rect basic_logical_and_ink(const Galley& galley) {
  // Ink may reach past the laid-out rectangle: x from 0 to 40 with ink from -1 to 42 gives -1 to
  // 42. An inverted ink rectangle (min above max) counts as empty.
  Rect r = galley.rect;
  const Rect& ink = galley.ink_rect;
  if (ink.min.x <= ink.max.x && ink.min.y <= ink.max.y) {
    r.min = {std::min(r.min.x, ink.min.x), std::min(r.min.y, ink.min.y)};
    r.max = {std::max(r.max.x, ink.max.x), std::max(r.max.y, ink.max.y)};
  }
  return r;
}

std::array<std::uint8_t, 4> basic_corners(std::uint8_t radius) {
  return {radius, radius, radius, radius};
}

void basic_add_rect(const Painter& painter, const Rect& rect, std::uint8_t radius, Color32 fill,
                    Stroke stroke) {
  (void)painter_add(painter, Shape{RectShape{rect, basic_corners(radius), fill, stroke, StrokeKind::Inside}});
}

void basic_add_circle(const Painter& painter, Vec2 center, float radius, Color32 fill, Stroke stroke) {
  (void)painter_add(painter, Shape{CircleShape{center, stroke, radius, fill}});
}

// The order of the tests is the priority: a widget that cannot interact never looks pressed or
// hovered, and pressed beats hovered. Keyboard focus alone gives the hovered look.
const WidgetLook& basic_look_for(const Style& style, const Response& response, bool focused) {
  if (!response.interactive) return style.widgets.noninteractive;
  if (response.pressed) return style.widgets.active;
  if (response.hovered || focused) return style.widgets.hovered;
  return style.widgets.inactive;
}

// The check box, radio circle or arrow in the icon square whose left edge is at `left`.
void basic_paint_indicator(const Painter& painter, const ButtonParams& params, const Rect& rect, float left,
                           float icon_width, bool eligible, bool clicked, Color32 arrow_color) {
  // The icon square is centred on the height of the whole widget. With `left` 10, `icon_width` 16
  // and a centre at y 20 it spans x 10 to 26 and y 12 to 28, with `c` at (18, 20).
  const float cy = rect.center().y;
  const Vec2 c{left + icon_width * 0.5F, cy};
  const float x0 = left;
  const float y0 = cy - icon_width * 0.5F;
  const float x1 = left + icon_width;
  const float y1 = cy + icon_width * 0.5F;
  const Color32 box_fill = eligible ? kBasicWhite : kBasicDisabledBox;
  const Color32 mark = eligible ? kBasicBlack : kBasicGrey166;
  switch (params.indicator) {
    case ButtonIndicator::CheckBox: {
      // The box stops growing at 13 points: an icon width of 16 gives a half side of 6.5, an icon
      // width of 10 gives 5.
      const float half = std::min(icon_width, kBasicCheckBoxSide) * 0.5F;
      const Rect box{{c.x - half, c.y - half}, {c.x + half, c.y + half}};
      basic_add_rect(painter, box, 0, box_fill, Stroke{});
      paint_bevel_rings(painter, box, true);
      // The mark shows the value the flag has after this frame's click.
      if (params.indicator_state != clicked) {
        // `indicator_state` is still the value from before the click, since `toggle_button` flips
        // its flag only after the button returns. Clear and clicked draws the mark; set and
        // clicked leaves it out.
        const Stroke stroke{kBasicCheckStroke, mark};
        (void)painter_line_segment(painter, {c.x - 3.0F, c.y}, {c.x - 1.0F, c.y + 2.0F}, stroke);
        (void)painter_line_segment(painter, {c.x - 1.0F, c.y + 2.0F}, {c.x + 3.0F, c.y - 2.0F}, stroke);
      }
      break;
    }
    case ButtonIndicator::Radio: {
      const float r = std::min(icon_width * 0.5F, kBasicRadioRadius);
      basic_add_circle(painter, c, r, box_fill, Stroke{});
      // With `r` = 6 the two rings have radii 5.5 and 4.5, so their one-point strokes lie side by
      // side.
      basic_add_circle(painter, c, r - 0.5F, kTransparent, Stroke{1.0F, kBasicGrey166});
      basic_add_circle(painter, c, r - 1.5F, kTransparent, Stroke{1.0F, kBasicGrey106});
      // `clicked` is not consulted, unlike for the check box: a click may or may not select the
      // option, and that is the caller's decision.
      if (params.indicator_state) basic_add_circle(painter, c, kBasicRadioDot, mark, Stroke{});
      break;
    }
    case ButtonIndicator::DropDownArrow: {
      PathShape path;
      path.closed = true;
      path.fill = arrow_color;
      // In a 16-point square at the origin, open gives (2, 4), (14, 4), (8, 13), a triangle
      // pointing down; closed gives (4, 2), (13, 8), (4, 14), pointing right.
      if (params.indicator_state) {
        path.points = {{x0 + 2.0F, y0 + 4.0F}, {x1 - 2.0F, y0 + 4.0F}, {c.x, y1 - 3.0F}};
      } else {
        path.points = {{x0 + 4.0F, y0 + 2.0F}, {x1 - 3.0F, c.y}, {x0 + 4.0F, y1 - 2.0F}};
      }
      (void)painter_add(painter, Shape{std::move(path)});
      break;
    }
    case ButtonIndicator::None:
      break;
  }
}

// A check box or radio option: the button without frame, padding or selection.
ButtonParams basic_option_params(WidgetText text, ButtonIndicator indicator, bool state) {
  // The state goes into `indicator_state` and not `selected`, which would make `ui_button` paint a
  // selection fill. The padding is dropped in `ui_button` itself, by the kind of indicator; the
  // minimum interactive height still applies.
  ButtonParams params;
  params.text = std::move(text);
  params.indicator = indicator;
  params.indicator_state = state;
  params.frame = false;
  return params;
}

}  // namespace

UiImage ui_image_from_texture(const UiContext& context, TextureId texture) {
  // The recorded size is taken as points one to one, with no pixel density applied.
  const std::array<std::uint64_t, 2> size = texture_meta(context, texture);
  return UiImage{texture, {static_cast<float>(size[0]), static_cast<float>(size[1])}};
}

Response ui_label(Ui& ui, WidgetText text, std::uint8_t wrap_mode) {
  const Style& style = ui.style();
  const Color32 color = text.color.value_or(basic_style_text_color(style));
  // A ready galley is used as it is, so an override would be ignored; `color` still reaches the
  // painter below.
  if (!text.galley) text.color = color;
  std::string spoken = basic_spoken_text(text);
  const std::shared_ptr<const Galley> galley = widget_text_galley(
      std::move(text), ui, basic_effective_wrap_mode(wrap_mode, style), ui.available_width(), "body");
  // Space is taken for the ink too, and the galley is painted at `rect.min - extent.min`. If the
  // extent starts at x -1, the galley moves right by 1, so overhanging ink stays inside the
  // rectangle.
  const Rect extent = basic_logical_and_ink(*galley);
  const WidgetId id = ui_take_auto_id(ui);
  const Rect rect = ui_allocate_space(ui, extent.width(), extent.height());
  Response response = ui_interact(ui, rect, id, kSenseNone);
  (void)painter_galley(ui.painter(), rect.min - extent.min, galley, color);
  ControlInfo info;
  info.label = std::move(spoken);
  // `describe_widget_node` combines this with the interactive flag of the widget's record, if it
  // finds one.
  info.enabled = ui.enabled();
  // For this kind the text becomes the node's value; for the others it becomes the label.
  info.kind = kKindLabel;
  describe_widget_node(ui.context(), id, rect, std::move(info));
  return response;
}

Response ui_button(Ui& ui, ButtonParams params) {
  const Style& style = ui.style();
  WidgetText text = std::move(params.text);
  Color32 text_color{};
  // An explicit colour beats the selection colour, which beats the style. This is settled before
  // the interaction, so hover and press do not change it.
  if (text.color) {
    text_color = *text.color;
  } else if (params.selected) {
    text_color = style.selection.stroke.color;
  } else {
    text_color = basic_style_text_color(style);
  }
  if (!text.galley) text.color = text_color;
  std::string spoken = basic_spoken_text(text);

  const bool has_indicator = params.indicator != ButtonIndicator::None;
  const bool boxed =
      params.indicator == ButtonIndicator::CheckBox || params.indicator == ButtonIndicator::Radio;
  float pad_x = 0.0F;
  float pad_y = 0.0F;
  // `pad_x` is per side and is doubled where it is used, but `pad_y` is already the sum of both
  // sides: a style padding of 3 gives 6.
  if (!boxed) {
    pad_x = params.small ? kBasicSmallPadX : style.button_padding.x;
    pad_y = params.small ? kBasicSmallPadY : 2.0F * style.button_padding.y;
  }
  const float icon_width = has_indicator ? style.icon_width : 0.0F;
  const float icon_spacing = has_indicator ? style.icon_spacing : 0.0F;

  const float room = ui.available_width();
  // With 100 points of room, `pad_x` 4, an icon of 16 and spacing 4, the text gets 72. The lower
  // bound of 1 keeps the wrap width positive when padding and icon use up the room.
  const float text_room = std::max(room - 2.0F * pad_x - icon_width - icon_spacing, 1.0F);
  const std::uint8_t wrap = basic_effective_wrap_mode(params.wrap_mode, style);
  std::shared_ptr<const Galley> galley = widget_text_galley(std::move(text), ui, wrap, text_room, "button");
  if (wrap == kWrapAtWidth && galley->rect.width() > text_room && galley->job) {
    // A word longer than the room: break inside it rather than grow past the room.
    LayoutJob job = *galley->job;
    // The job is a copy because the galley is shared and const. A ready galley that is too wide
    // and carries its job is laid out again here as well.
    job.wrap.max_width = text_room;
    job.wrap.break_anywhere = true;
    galley = layout_job_galley(std::move(job));
  }
  // Read only now, as the second layout may have replaced the galley.
  const float galley_w = galley->rect.width();
  const float galley_h = galley->rect.height();

  const float width = std::max(2.0F * pad_x + galley_w + icon_width + icon_spacing, params.min_size.x);
  float height = std::max(pad_y + std::max(galley_h, icon_width), params.min_size.y);
  if (!params.small) height = std::max(height, style.interact_size.y);

  // Taken even when the caller supplies an id, so that doing so does not shift the automatic ids
  // of the widgets that follow.
  const WidgetId auto_id = ui_take_auto_id(ui);
  const WidgetId id = params.id.value_or(auto_id);
  const Rect rect = ui_allocate_space(ui, width, height);
  Response response = ui_interact(ui, rect, id, kSenseClickFocusable);

  const bool focused = response_has_focus(response);
  const bool eligible = response.interactive;
  const WidgetLook& look = basic_look_for(style, response, focused);
  const Painter& painter = ui.painter();
  // A selected button gets its background even without a frame. Corners and border then come from
  // the active look, while the arrow keeps the colour of the actual state.
  if (params.selected || params.frame) {
    const WidgetLook& frame_look = params.selected ? style.widgets.active : look;
    const Color32 fill = params.fill       ? *params.fill
                         : params.selected ? style.selection.bg_fill
                                           : look.bg_fill;
    const Stroke stroke = params.stroke.value_or(frame_look.bg_stroke);
    basic_add_rect(painter, rect, frame_look.corner_radius, fill, stroke);
  }
  // Painted after the background and before the indicator and text, one point inside the edge, and
  // also for frameless buttons.
  if (focused) {
    const Rect ring{{rect.min.x + 1.0F, rect.min.y + 1.0F}, {rect.max.x - 1.0F, rect.max.y - 1.0F}};
    basic_add_rect(painter, ring, 0, kTransparent, style.focus_stroke);
  }
  if (has_indicator) {
    basic_paint_indicator(painter, params, rect, rect.min.x + pad_x, icon_width, eligible, response.clicked,
                          look.fg_stroke.color);
  }
  // Subtracting the galley's own minimum puts its laid-out rectangle, not its origin, at the
  // target. Extra width from `min_size` stays to the right of the text, while extra height is
  // split evenly above and below.
  const Vec2 text_pos{rect.min.x + pad_x + icon_width + icon_spacing - galley->rect.min.x,
                      rect.center().y - galley_h * 0.5F - galley->rect.min.y};
  (void)painter_galley(painter, text_pos, std::move(galley), text_color);

  ControlInfo info;
  info.label = std::move(spoken);
  info.enabled = eligible;
  // 2 means no checked state: `describe_widget_node` stores only 0 and 1 and leaves the node's
  // state alone otherwise.
  info.selected = params.describe_as_toggle ? (params.selected ? 1 : 0) : 2;
  info.kind = kKindButton;
  describe_widget_node(ui.context(), id, rect, std::move(info));
  return response;
}

Response toggle_button(Ui& ui, WidgetText text, bool& flag) {
  std::string spoken = basic_spoken_text(text);
  Response response = ui_button(ui, basic_option_params(std::move(text), ButtonIndicator::CheckBox, flag));
  if (response.clicked) {
    // The flip has to follow `ui_button`, which has drawn the mark for the new value already;
    // flipping earlier would show the old one for this frame.
    flag = !flag;
    response.changed = true;
  }
  ControlInfo info;
  info.label = std::move(spoken);
  info.enabled = response.interactive;
  // Read after the flip, so the node agrees with the mark on the frame of the click.
  info.selected = flag ? 1 : 0;
  info.kind = kKindCheckBox;
  // Must come after `ui_button`, whose description of the same id it overwrites; in the other
  // order the role would end up as a plain button.
  describe_widget_node(ui.context(), response.id, response.rect, std::move(info));
  return response;
}

// On the frame of a click, dot and node both still show the `selected` passed in; the change
// appears once the caller passes a new value.
Response selectable_label(Ui& ui, WidgetText text, bool selected) {
  std::string spoken = basic_spoken_text(text);
  Response response = ui_button(ui, basic_option_params(std::move(text), ButtonIndicator::Radio, selected));
  ControlInfo info;
  info.label = std::move(spoken);
  info.enabled = response.interactive;
  info.selected = selected ? 1 : 0;
  info.kind = kKindRadio;
  describe_widget_node(ui.context(), response.id, response.rect, std::move(info));
  return response;
}

Response ui_image(Ui& ui, const UiImage& image) {
  const WidgetId id = ui_take_auto_id(ui);
  const Rect rect = ui_allocate_space(ui, image.size.x, image.size.y);
  Response response = ui_interact(ui, rect, id, kSenseNone);
  (void)painter_image(ui.painter(), image.texture, rect, Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kBasicWhite);
  ControlInfo info;
  // An image has no text of its own, so all images share this fixed label.
  info.label = std::string("Image");
  info.enabled = response.interactive;
  info.kind = kKindImage;
  describe_widget_node(ui.context(), id, rect, std::move(info));
  return response;
}

void paint_bevel_rings(const Painter& painter, const Rect& rect, bool sunken) {
  // `a` and `b` colour the outer ring, `c` and `d` the inner one, top-left before bottom-right.
  // Only lines are drawn, so a caller that wants a filled box paints it first, as the check box
  // does.
  const Color32 a = sunken ? kBasicGrey166 : kBasicWhite;
  const Color32 b = sunken ? kBasicWhite : kBasicGrey106;
  const Color32 c = sunken ? kBasicGrey106 : kBasicGrey227;
  const Color32 d = sunken ? kBasicGrey227 : kBasicGrey166;
  auto ring = [&](float inset, Color32 top_left, Color32 bottom_right) {
    const float l = rect.min.x + inset;
    const float t = rect.min.y + inset;
    const float r = rect.max.x - inset;
    const float btm = rect.max.y - inset;
    (void)painter_line_segment(painter, {l, btm}, {l, t}, Stroke{1.0F, top_left});
    (void)painter_line_segment(painter, {l, t}, {r, t}, Stroke{1.0F, top_left});
    (void)painter_line_segment(painter, {r, t}, {r, btm}, Stroke{1.0F, bottom_right});
    (void)painter_line_segment(painter, {r, btm}, {l, btm}, Stroke{1.0F, bottom_right});
  };
  // For a rectangle from 0 to 13 the outer lines run at 0.5 and 12.5 and the inner ones at 1.5 and
  // 11.5.
  ring(0.5F, a, b);
  ring(1.5F, c, d);
}

}  // namespace zk::ui
