// The menu button's looks (lit cards, the dark outline, the link and the plain text), its focus and
// press animations, and the menu-styled text field around the UI library's editor.
#include "zk/menu/menu_widgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "zk/menu/menu_art.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_text.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

constexpr float kFocusSpeed = 3.5714285F;
constexpr float kPressSpeed = 4.0F;
// Passed as the speed when a button is activated, so that the press value lands on 1 rather than
// easing up to it.
constexpr float kPressJump = 1'000'000.0F;
constexpr float kDisabledOpacity = 0.45F;
constexpr float kRise = 0.15F;
constexpr float kGrowth = 0.04F;
constexpr float kHeroGrowth = 0.08F;
// Taken off the growth while a press fades. A focused card just after activation has the scale 1 +
// 0.04 - 0.06 = 0.98, and a focused Hero 1 + 0.08 - 0.06 = 1.02.
constexpr float kPressShrink = 0.06F;
constexpr float kShadowDrop = 0.8F;
constexpr float kShadowWidth = 1.0F;
constexpr float kHeroGlowWidth = 2.5F;
constexpr float kHeroGlowAlpha = 110.0F;
constexpr float kLipDrop = 0.3F;
constexpr float kGlossTop = 0.15F;
constexpr float kGlossBottom = 0.27F;
constexpr float kGlossInsetShare = 0.6F;
constexpr float kGlossAlpha = 70.0F;
// Unlike the drops and margins above, this gap, the ring width and the outline stroke are not
// multiplied by the layout unit, so they keep their thickness when the menu is scaled.
constexpr float kFocusRingGap = 3.0F;
constexpr float kFocusRingWidth = 2.0F;
constexpr float kLabelMargin = 0.8F;
constexpr float kOutlineLabelMargin = 1.0F;
constexpr float kOutlineRadius = 0.8F;
constexpr float kOutlineStroke = 2.0F;
constexpr float kLabelShadowDrop = 0.08F;
constexpr float kLinkSize = 0.85F;
constexpr float kTextSize = 0.9F;
constexpr std::uint8_t kButtonRole = ui::kKindButton;

constexpr Color32 kButtonRed = kCrimson;
constexpr Color32 kHeroTop = Color32::rgba(255, 69, 96, 255);
constexpr Color32 kFaceBottom = kDarkRed;
constexpr Color32 kLip = Color32::rgba(74, 6, 18, 255);
constexpr Color32 kButtonCream = kCream;
constexpr Color32 kButtonGold = kGold;
constexpr Color32 kGlassFocused = kDarkRed;
constexpr Color32 kGlass = Color32::rgba(20, 8, 2, 255);
constexpr Color32 kLinkBrown = kLabelBrown;
constexpr Color32 kTextRed = kDarkRed;

// The panel.
constexpr float kPanelRadius = 1.2F;
constexpr float kPanelInsetX = 1.4F;
constexpr float kPanelInsetY = 1.3F;
constexpr float kPanelTitleSize = 1.7F;
constexpr float kPanelTitleDrop = 2.6F;

// The text field.
constexpr float kFieldRadius = 0.6F;
constexpr float kFieldStroke = 2.0F;
constexpr float kFieldTextMax = 1.2F;
constexpr float kFieldInsetX = 0.7F;
// The editor's height in text sizes. As the text is at most half the field's height, the editor
// takes at most 1.4 / 2 = 0.7 of it and stays inside the frame.
constexpr float kFieldEditorRows = 1.4F;
constexpr Color32 kFieldDark = Color32::rgba(20, 8, 2, 140);
constexpr Color32 kFieldLight = Color32::rgba(255, 250, 240, 200);
constexpr Color32 kFieldDarkIdle = Color32::rgba(255, 250, 240, 90);
constexpr Color32 kFieldLightIdle = Color32::rgba(156, 116, 61, 255);
constexpr Color32 kFieldDarkText = kCream;
constexpr Color32 kFieldLightText = kInk;

// The measures of one card style. The label size and radius are multiples of the layout unit, and
// the label size is a wish that shrink_to_fit may lower. The defaults are the Primary look. The
// gradient's lower colour is kFaceBottom for each lit card, so only the top colour is kept here.
struct StyleRow {
  float label = 1.15F;
  float radius = 0.8F;
  Color32 top = kButtonRed;
};

// Maps a style byte outside 1 to 6 to Primary. menu_button calls this first, so the comparisons
// after it see one of the known styles.
MenuButtonStyle normalised(MenuButtonStyle style) {
  const auto byte = static_cast<std::uint8_t>(style);
  return byte >= 1 && byte <= 6 ? style : MenuButtonStyle::Primary;
}

StyleRow style_row(MenuButtonStyle style) {
  switch (style) {
    case MenuButtonStyle::Large:
      return {1.4F, 0.8F, kButtonRed};
    case MenuButtonStyle::Compact:
      return {0.8F, 0.6F, kButtonRed};
    case MenuButtonStyle::Hero:
      return {2.0F, 1.2F, kHeroTop};
    case MenuButtonStyle::Outline:
      return {1.0F, 0.8F, kButtonRed};
    default:
      return {};
  }
}

// Replaces the alpha, given on the 0 to 255 scale, and keeps the colour channels. The clamp comes
// before the cast because converting an out-of-range float to a byte is undefined. The cast drops
// the fraction, so callers round first: 0.45 * 255 = 114.75 should become 115, not 114.
Color32 with_alpha(Color32 c, float alpha) {
  return Color32::rgba(c.r(), c.g(), c.b(), static_cast<std::uint8_t>(std::clamp(alpha, 0.0F, 255.0F)));
}

std::uint8_t rounded_alpha(float share) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(share, 0.0F, 1.0F) * 255.0F));
}

Rect scaled_widget_rect(const Rect& r, float s) {
  const Vec2 c = r.center();
  const float hw = r.width() * s / 2.0F;
  const float hh = r.height() * s / 2.0F;
  return {{c.x - hw, c.y - hh}, {c.x + hw, c.y + hh}};
}

Rect grown(const Rect& r, float by) {
  return {{r.min.x - by, r.min.y - by}, {r.max.x + by, r.max.y + by}};
}

// Takes its points by value: the caller's outline stays where it is and can still be used for the
// face above the lip.
std::vector<Vec2> moved_down(std::vector<Vec2> points, float dy) {
  for (Vec2& p : points) p.y += dy;
  return points;
}

void paint_centred_label(const ui::Painter& painter, const Rect& r, std::string_view label, float size,
                         MenuStyleWord style) {
  const Vec2 measured = measure_menu_text(painter, label, size, style);
  const Vec2 c = r.center();
  paint_menu_text(painter, c.x - measured.x / 2.0F, c.y - measured.y / 2.0F, label, size, style);
}

}  // namespace

// Turns the linear focus animation into an eased one. The value is stored under a key derived from
// the widget's id, apart from the press value of the same widget. The result runs from 0 to 1 but
// may exceed 1 on the way in, so callers must not treat it as a share.
float menu_focus_emphasis(MenuFrame& frame, ui::WidgetId id, bool focused) {
  const ui::WidgetId key = ui::widget_id_with_key(id, "focus");
  const float v =
      std::clamp(animate_menu_value(frame.motion, key, focused ? 1.0F : 0.0F, kFocusSpeed), 0.0F, 1.0F);
  if (focused) {
    // A curve that overshoots. At v = 0, a is -1 and the sum is 1 - 2.531422 + 1.531422 = 0; at v
    // = 1 it is 1; near v = 0.6 it peaks at about 1.083. The cubic factor must stay exactly one
    // above the square factor, or the curve would not start at 0.
    const float a = v - 1.0F;
    return 1.0F + 2.531422F * a * a * a + 1.531422F * a * a;
  }
  // On the way out the value holds high and then falls quickly: v = 0.5 still gives 1 - 0.0625 =
  // 0.9375. It meets the other curve at both ends, 0 and 1.
  const float b = 1.0F - v;
  return 1.0F - b * b * b * b;
}

// Handles and draws a button in one call per frame: menu_focus_item decides focus and activation
// for the unscaled rectangle, the two animations advance, and then the style picks what is
// painted. A disabled button is still registered and described, with enabled passed on as false.
MenuItemResponse menu_button(MenuFrame& frame, ui::WidgetId id, const Rect& rect, std::string_view label,
                             MenuButtonStyle style_byte, bool enabled) {
  const MenuButtonStyle style = normalised(style_byte);
  const MenuItemResponse response = menu_focus_item(frame, id, rect, MenuItemKind::Plain, enabled);
  describe_menu_widget(frame.ui, id, rect, kButtonRole, label, enabled);

  const float u = frame.unit;
  const float emphasis = menu_focus_emphasis(frame, id, response.focused);
  const ui::WidgetId press_key = ui::widget_id_with_key(id, "press");
  // Each frame pulls the press value towards 0. The jump to 1 below comes after this read, so the
  // shrink first shows in the frame after the activation and then fades.
  const float press = animate_menu_value(frame.motion, press_key, 0.0F, kPressSpeed);
  if (response.activated) (void)animate_menu_value(frame.motion, press_key, 1.0F, kPressJump);

  // The opacity that the button's label and faces are faded by. It is rounded once to a byte value
  // here because with_alpha cuts fractions off.
  const float q = enabled ? 1.0F : kDisabledOpacity;
  const float q255 = std::round(q * 255.0F);
  const ui::Painter& painter = frame.ui.painter();
  const StyleRow row = style_row(style);

  // Links and plain text stay at rest: they use neither the emphasis nor the press value, and
  // their label keeps its size even where it is wider than the rectangle.
  if (style == MenuButtonStyle::Link || style == MenuButtonStyle::Text) {
    const bool link = style == MenuButtonStyle::Link;
    const Color32 colour = with_alpha(response.focused ? kButtonRed : (link ? kLinkBrown : kTextRed), q255);
    const float size = (link ? kLinkSize : kTextSize) * u;
    const MenuStyleWord word = menu_style(colour, kMenuBodyStyle);
    const Vec2 measured = measure_menu_text(painter, label, size, word);
    const Vec2 c = rect.center();
    const Vec2 at{c.x - measured.x / 2.0F, c.y - measured.y / 2.0F};
    paint_menu_text(painter, at.x, at.y, label, size, word);
    if (link) {
      // The underline spans the measured text, not the rectangle, and follows the label's colour
      // and fade.
      ui::painter_line_segment(painter, {at.x, at.y + measured.y}, {at.x + measured.x, at.y + measured.y},
                               ui::Stroke{1.0F, colour});
    }
  } else {
    const float growth = style == MenuButtonStyle::Hero ? kHeroGrowth : kGrowth;
    // With the overshoot of the focus curve the scale briefly passes its final value, to about
    // 1.043 for an ordinary card, before it settles at 1.04.
    const float s = 1.0F + growth * emphasis - kPressShrink * press;
    Rect r = scaled_widget_rect(rect, s);
    // Both edges move by the same amount, so the card lifts without changing height. Only the
    // drawn rectangle moves; the one given to menu_focus_item stays put, so the card cannot slide
    // out from under the pointer.
    r.min.y -= kRise * u * emphasis;
    r.max.y -= kRise * u * emphasis;
    const float radius = row.radius * u;

    if (style == MenuButtonStyle::Outline) {
      const std::vector<Vec2> points = rounded_rect_points(r, kOutlineRadius * u);
      // The glass is denser with focus: 0.85 gives alpha 217 and 0.6 gives 153. A disabled,
      // unfocused outline has 0.6 * 0.45 = 0.27, which is 69.
      const float f = response.focused ? 0.85F : 0.6F;
      fill_convex_polygon(painter, points,
                          SolidFill{with_alpha(response.focused ? kGlassFocused : kGlass,
                                               static_cast<float>(rounded_alpha(f * q)))});
      const Color32 stroke = response.focused ? with_alpha(kButtonGold, std::round(255.0F * q))
                                              : with_alpha(kButtonCream, std::round(77.0F * q));
      stroke_closed_path(painter, points, kOutlineStroke, stroke);
      const MenuStyleWord word = menu_style(with_alpha(kButtonCream, q255), kMenuPlainStyle);
      // The width is taken from the scaled rectangle, so the room for the label follows the
      // growth. The callback measures the label at a trial size.
      const float size = shrink_to_fit(row.label * u, r.width() - kOutlineLabelMargin * u, [&](float sz) {
        return measure_menu_text(painter, label, sz, word).x;
      });
      paint_centred_label(painter, r, label, size, word);
    } else {
      const std::vector<Vec2> points = rounded_rect_points(r, radius);
      // Shadow and glow go down before the lip and the face, which cover their middle. A disabled
      // card has neither and looks flat.
      if (enabled) {
        paint_soft_shadow(painter, points, kShadowDrop * u, kShadowWidth * u, Color32::rgba(0, 0, 0, 80));
        if (style == MenuButtonStyle::Hero) {
          // The wave swings between 0 and 1 once every 2 units of the motion clock. The glow's
          // alpha therefore runs from 0 to 110 and starts at 55 when the clock is 0.
          const double wave = std::sin(frame.motion.time * std::numbers::pi) * 0.5 + 0.5;
          const auto glow = static_cast<std::uint8_t>(wave * kHeroGlowAlpha);
          paint_soft_shadow(painter, points, 0.0F, kHeroGlowWidth * u, with_alpha(kHeroTop, glow));
        }
      }
      // The same outline 0.3 units lower, painted before the face, so that just a strip below the
      // face stays visible.
      fill_convex_polygon(painter, moved_down(points, kLipDrop * u), SolidFill{with_alpha(kLip, q255)});
      fill_convex_polygon(painter, points,
                          VerticalGradientFill{with_alpha(row.top, q255), with_alpha(kFaceBottom, q255)});
      // A gloss strip 0.12 units high. It is inset by 0.6 of the corner radius at each end to keep
      // clear of the rounded corners. Its alpha is cut, not rounded: 70 * 0.45 = 31.5 gives 31.
      ui::painter_rect_filled(painter,
                              Rect{{r.min.x + kGlossInsetShare * radius, r.min.y + kGlossTop * u},
                                   {r.max.x - kGlossInsetShare * radius, r.min.y + kGlossBottom * u}},
                              Color32::rgba(255, 255, 255, static_cast<std::uint8_t>(kGlossAlpha * q)));
      // The ring's radius grows by the same gap as its rectangle, which keeps it parallel to the
      // card around the corners. The Hero shows its focus by its larger growth instead.
      if (response.focused && style != MenuButtonStyle::Hero) {
        stroke_closed_path(painter, rounded_rect_points(grown(r, kFocusRingGap), radius + kFocusRingGap),
                           kFocusRingWidth, kButtonRed);
      }
      const MenuStyleWord measure_word = menu_style(kButtonCream, kMenuPlainStyle);
      const float size = shrink_to_fit(row.label * u, r.width() - kLabelMargin * u, [&](float sz) {
        return measure_menu_text(painter, label, sz, measure_word).x;
      });
      const Vec2 measured = measure_menu_text(painter, label, size, measure_word);
      const Vec2 c = r.center();
      const Vec2 at{c.x - measured.x / 2.0F, c.y - measured.y / 2.0F};
      // The dark copy is painted first, under the label. Its offset is a share of the fitted size,
      // so a shrunk label also gets a smaller shadow.
      paint_menu_text(
          painter, at.x, at.y + kLabelShadowDrop * size, label, size,
          menu_style(with_alpha(kLip, static_cast<float>(rounded_alpha(std::min(0.6F * q, 1.0F)))),
                     kMenuPlainStyle));
      paint_menu_text(painter, at.x, at.y, label, size,
                      menu_style(with_alpha(kButtonCream, q255), kMenuPlainStyle));
    }
  }
  if (response.activated) frame.cues.push_back(kCueActivated);
  return response;
}

// Paints the card and returns the rectangle left for the content. With u = 10, a 400 by 300 panel
// at the origin leaves x 14 to 386 and y 13 to 287; a title moves the top to 39. The rectangle
// must be wider than 2.8 units and taller than 2.6, or 5.2 with a title, to leave any room.
Rect menu_panel(MenuFrame& frame, const Rect& rect, std::optional<std::string_view> title, std::uint32_t seed,
                bool high_contrast) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  PaperCardLook look{u, high_contrast, {}};
  // The paper texture is optional. Without an art table, or without its entry, look.paper stays
  // empty and the card is painted all the same.
  if (frame.art != nullptr) {
    if (const auto paper = frame.art->find("paper"); paper != frame.art->end())
      look.paper = MenuArt{paper->second.texture, paper->second.size};
  }
  paint_paper_card(painter, rect, kPanelRadius * u, seed, look);
  Rect content{{rect.min.x + kPanelInsetX * u, rect.min.y + kPanelInsetY * u},
               {rect.max.x - kPanelInsetX * u, rect.max.y - kPanelInsetY * u}};
  if (title) {
    paint_menu_text(painter, content.min.x, content.min.y, *title, kPanelTitleSize * u,
                    menu_style(ui::kTransparent, kMenuTitleStyle));
    // Moved only after the title is painted, because the title itself stands at the old top of the
    // content.
    content.min.y += kPanelTitleDrop * u;
  }
  return content;
}

// Joins two kinds of focus: the menu's own, moved by menu_focus_item, and the UI library's
// keyboard focus, which the editor needs for typing. Each is passed on to the other below. The
// frame is painted here and the editor is laid into it as a child.
ui::Response menu_text_field(MenuFrame& frame, ui::WidgetId id, const Rect& rect, std::string& text,
                             std::string_view hint, std::uint64_t max_chars, bool dark,
                             MenuFieldShows shows) {
  const MenuItemResponse item = menu_focus_item(frame, id, rect, MenuItemKind::TextField, true);
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const std::vector<Vec2> points = rounded_rect_points(rect, kFieldRadius * u);
  fill_convex_polygon(painter, points, SolidFill{dark ? kFieldDark : kFieldLight});
  const Color32 stroke =
      dark ? (item.focused ? kButtonGold : kFieldDarkIdle) : (item.focused ? kButtonRed : kFieldLightIdle);
  stroke_closed_path(painter, points, kFieldStroke, stroke);

  // Text is half the field's height up to 1.2 units: a field 2 units high gets 1 unit, one 3 units
  // high gets 1.2.
  const float size = std::min(rect.height() / 2.0F, kFieldTextMax * u);
  const float editor_height = kFieldEditorRows * size;
  const float top = rect.center().y - editor_height / 2.0F;
  const Rect editor{{rect.min.x + kFieldInsetX * u, top},
                    {rect.max.x - kFieldInsetX * u, top + editor_height}};
  ui::UiBuilder builder;
  // The child has a derived id because the editor itself carries the field's id. That shared id is
  // what lets the focus request and the comparison with the menu focus below work.
  builder.id = ui::widget_id_with_key(id, "editor");
  builder.max_rect = editor;
  ui::Ui child = ui::ui_new_child(frame.ui, builder);
  ui::Style& style = ui::ui_style_mut(child);
  style.override_font = ui::menu_font_id(true, size);
  style.override_text_color = dark ? kFieldDarkText : kFieldLightText;

  ui::StringTextBuffer buffer(text);
  ui::TextEditOptions options;
  options.text = &buffer;
  options.id = id;
  options.hint_text = std::string(hint);
  options.desired_width = editor.width();
  options.char_limit = max_chars;
  // The rounded frame is already painted above, so the editor must not draw one of its own.
  options.draw_frame = false;
  options.masked = shows == MenuFieldShows::Mask;

  // The keyboard goes to the editor once the menu focus reaches the field or it is confirmed.
  if (item.focus_gained || (item.focused && frame.focus.actions.confirm))
    ui::request_focus(frame.ui.context(), id);
  ui::Response response = ui::text_edit_show(child, std::move(options));
  // A click into the editor brings the menu focus along.
  if ((response.clicked || response.gained_focus) && frame.focus.layer >= frame.focus.floor &&
      frame.focus.focused != id) {
    // Both fields are set together so that the move is also reported as a focus change. The test
    // for a different id keeps a click into a field that already has the focus from reporting one.
    frame.focus.focused = id;
    frame.focus.focus_changed_to = id;
  }
  return response;
}

}  // namespace zk::menu
