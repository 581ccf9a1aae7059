// The classic button core and its wrappers.
#include "zk/frontend_controls/original_buttons.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/dialog_geometry/press_state.h"
#include "zk/dialog_geometry/text_paint.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"

namespace zk::frontend_controls {

namespace {

// The room a caption keeps from the button's edges on either side.
constexpr float kCaptionMargin = 3.0F;

// Draws the classic buttons and reports their clicks. Each public button function turns its key,
// with a second key or a number where it has one, into a widget id and hands over to button_core,
// which interacts, describes the button for accessibility and then paints face, caption and focus
// cue in that order. The push, toggle and plain variants differ only in the options they fill in
// through wrapper_options. The buttons keep no on/off state of their own: the caller passes it in
// on each call and acts on the returned response.
float text_width(const ui::Painter& painter, std::string_view text, const ui::FontId& font) {
  return ui::context_text_layout(painter.context)
      ->layout_no_wrap(std::string(text), font, kTextBlack)
      ->rect.width();
}

// The caption's lines: one line when it fits the button's width; otherwise the words wrapped onto
// as many lines as the width needs, when the button is tall enough to hold them all. A caption
// wider than a button too low for more lines stays on one line.
std::vector<std::string> caption_lines(const ui::Painter& painter, const std::string& text,
                                       const ui::FontId& font, const ui::Rect& rect, float& line_height) {
  const auto galley = ui::context_text_layout(painter.context)->layout_no_wrap(text, font, kTextBlack);
  // Set before the first return, so the caller has a valid line height on each path, including the
  // single-line ones.
  line_height = galley->rect.height();
  const float room = rect.width() - 2.0F * kCaptionMargin;
  // A caption without a space offers no place to break, so it stays on one line even when it is
  // too wide.
  if (galley->rect.width() <= room || text.find(' ') == std::string::npos) return {text};
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  // The last word sets start to one past the text's size, which ends the loop. The equality lets a
  // caption with a trailing space finish through an empty last word.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view word = std::string_view(text).substr(start, end - start);
    std::string longer = line.empty() ? std::string(word) : line + ' ' + std::string(word);
    // If "Save all" fits and "Save all files" does not, "Save all" is stored and "files" starts
    // the next line. The test for an empty line lets a single word wider than the room take a line
    // of its own instead of storing an empty one before it.
    if (!line.empty() && text_width(painter, longer, font) > room) {
      lines.push_back(std::move(line));
      line = std::string(word);
    } else {
      line = std::move(longer);
    }
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  // Two lines of 13 points need 26. A button 32 high leaves exactly 26 and keeps both; one 30 high
  // leaves 24 and falls back to the whole caption on one line.
  if (static_cast<float>(lines.size()) * line_height > rect.height() - 2.0F * kCaptionMargin) return {text};
  return lines;
}

// The placement bounds and clips the child region, while options.rect is where the button is hit
// and drawn. The wrappers here pass the same rectangle for both; a caller that fills in its own
// options must keep options.rect within the placement, or the part outside is clipped.
ui::Response button_core(ui::Ui& parent, ui::WidgetId child_id, const ui::Rect& placement,
                         ButtonOptions options) {
  ui::UiBuilder builder;
  builder.id = child_id;
  builder.max_rect = placement;
  // A disabled child: the button is shown inactive and gets no click, press or focus.
  builder.disabled = !options.enabled;
  ui::Ui child = ui::ui_new_child(parent, builder);
  // When the button lies outside the parent's clip, the intersection can have its minimum beyond
  // its maximum, so it is normalised before it becomes the clip rectangle.
  ui::ui_set_clip_rect(child, ui::rect_never_inverted(placement.intersect(parent.clip_rect())));
  apply_original_visuals(child);
  const ui::Rect& rect = options.rect;
  const ui::Response response =
      ui::ui_interact(child, rect, ui::widget_id_with_key(child.id(), "button"), ui::kSenseClickFocusable);
  const dialog_geometry::PressState press = dialog_geometry::dialog_press_state(response);
  // A disabled button does not take the focus even if the caller asks for it. The claim is
  // repeated on each call with claim_focus set, so callers set it only while the button should
  // hold the focus.
  if (dialog_geometry::press_enabled(press) && options.claim_focus) {
    ui::request_focus_and_scroll(response);
    ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
  }
  ui::ControlInfo info;
  info.kind = ui::kKindButton;
  info.label = options.text;
  info.enabled = response.interactive;
  info.selected = options.toggle_state;
  ui::describe_widget_node(child.context(), response.id, rect, std::move(info));
  if (options.toggle_state == kToggleOff || options.toggle_state == kToggleOn) {
    // A two-state button keeps its on/off state as a toggled state of its own.
    ui::update_widget_node(child.context(), response.id,
                           [&](ui::AccessNode& node) { node.toggled = options.toggle_state == kToggleOn; });
  }
  const bool pressed = dialog_geometry::press_pressed(press);
  // A 1-point line is centred on its coordinates, so the face is drawn half a point inside. A
  // button from 10 to 30 gets lines at 10.5 and 29.5, which cover 10 to 11 and 29 to 30 without
  // crossing its edges.
  const ui::Rect face{{rect.min.x + 0.5F, rect.min.y + 0.5F}, {rect.max.x - 0.5F, rect.max.y - 0.5F}};
  float offset = 0.0F;
  // The checked face comes first because it already looks sunken, pressed or not. Only the
  // caption's one-point shift then shows that a checked button is being held down.
  if (options.checked_face) {
    paint_checked_face(child, face);
    offset = pressed ? 1.0F : 0.0F;
  } else if (pressed) {
    (void)ui::painter_rect_filled(child.painter(), face, kButtonFace);
    paint_pressed_bevel(child.painter(), face);
    offset = 1.0F;
  } else {
    paint_bevel(child.painter(), face, false, kButtonFace);
  }
  const ui::Vec2 centre{rect.min.x + rect.width() * 0.5F + offset,
                        rect.min.y + rect.height() * 0.5F + offset};
  if (!options.text.empty()) {
    float line_height = 0.0F;
    const std::vector<std::string> lines =
        caption_lines(child.painter(), options.text, options.font, rect, line_height);
    // Centres the block of lines on the button. Two lines of 12 points around a centre of 20 start
    // at 8, and their own centres fall at 14 and 26.
    const float top = centre.y - line_height * static_cast<float>(lines.size()) / 2.0F;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const ui::Vec2 at{centre.x, top + line_height * (static_cast<float>(i) + 0.5F)};
      if (options.enabled) {
        (void)dialog_geometry::paint_text(child.painter(), at, dialog_geometry::kAlignCentre, lines[i],
                                          options.font, kTextBlack);
      } else {
        paint_disabled_text(child.painter(), at, lines[i], options.font);
      }
    }
  }
  // Painted after the face and caption, which would otherwise cover the dots. It goes through the
  // child, so the child's clip applies to the cue as well.
  paint_focus_cue(child, response, kTextBlack, true);
  dialog_geometry::describe_on_hover(response, options.text);
  dialog_geometry::describe_when_disabled(response, options.text);
  return response;
}

// The font is read from the caller's region here, before button_core creates its child, so an
// override font set on the page reaches the caption.
ButtonOptions wrapper_options(const ui::Ui& ui, const ui::Rect& rect, std::string caption, bool enabled,
                              bool claim_focus, std::uint8_t toggle, bool checked_face) {
  ButtonOptions options;
  options.font = style_font(ui);
  options.enabled = enabled;
  options.rect = rect;
  options.claim_focus = claim_focus;
  options.toggle_state = toggle;
  options.text = std::move(caption);
  options.checked_face = checked_face;
  return options;
}

}  // namespace

ui::FontId classic_dialog_font() {
  return font_roles::regular_body_font().font;
}

ui::FontId classic_caption_font() {
  // Resolved on the first call and kept for the rest of the process, so a later change to the body
  // font request does not reach this font. The initialisation of a function's static runs once
  // even with several threads.
  static const ui::FontId font = [] {
    ui::FrontendFontRequest request = font_roles::regular_body_request();
    request.italic = true;
    return font_roles::resolve_with_fallback(request, font_roles::installed_font_resolver()).font;
  }();
  return font;
}

// An override font on the region wins; the regular body font is resolved only when there is none
// set to use... the classic dialog font is evaluated in either case, because value_or takes its
// argument ready made.
ui::FontId style_font(const ui::Ui& ui) {
  return ui.style().override_font.value_or(classic_dialog_font());
}

// The id comes from the key alone and not from the region, so two buttons shown at the same time
// need different keys even on different pages.
ui::Response original_button(ui::Ui& ui, const ui::Rect& rect, std::string_view key, ButtonOptions options) {
  return button_core(ui, ui::widget_id_from_key(key), rect, std::move(options));
}

ui::Response original_button_pair(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                  std::string_view second, ButtonOptions options) {
  return button_core(ui, ui::widget_id_from_key_pair(key, second), rect, std::move(options));
}

// The number tells apart buttons that share a key, as in a row of them. Key and number together
// must be unique among the buttons shown.
ui::Response original_button_byte(ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::uint8_t number,
                                  ButtonOptions options) {
  return button_core(ui, ui::widget_id_from_key_byte(key, number), rect, std::move(options));
}

ui::Response original_button_u16(ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::uint16_t number,
                                 ButtonOptions options) {
  return button_core(ui, ui::widget_id_from_key_u16(key, number), rect, std::move(options));
}

// The checked argument sets both the accessibility state and the sunken face, so the two cannot
// disagree. A click does not flip it; the caller does that and passes the new value next time.
ui::Response original_toggle_button(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                    std::string caption, bool checked) {
  return original_button(
      ui, rect, key,
      wrapper_options(ui, rect, std::move(caption), true, false, checked ? kToggleOn : kToggleOff, checked));
}

ui::Response original_toggle_button_id(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                       std::string_view second, std::string caption, bool enabled,
                                       bool checked) {
  return original_button_pair(ui, rect, key, second,
                              wrapper_options(ui, rect, std::move(caption), enabled, false,
                                              checked ? kToggleOn : kToggleOff, checked));
}

// kNotToggle keeps button_core from writing a toggled state, so the button is not described as one
// that can be on or off.
ui::Response original_push_button(ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::string caption,
                                  bool enabled, bool claim_focus) {
  return original_button(
      ui, rect, key, wrapper_options(ui, rect, std::move(caption), enabled, claim_focus, kNotToggle, false));
}

ui::Response original_push_button_id(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                     std::string_view second, std::string caption, bool enabled,
                                     bool claim_focus) {
  return original_button_pair(
      ui, rect, key, second,
      wrapper_options(ui, rect, std::move(caption), enabled, claim_focus, kNotToggle, false));
}

ui::Response original_push_button_indexed(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                          std::uint32_t number, std::string caption, bool enabled,
                                          bool claim_focus) {
  return button_core(ui, ui::widget_id_from_key_u32(key, number), rect,
                     wrapper_options(ui, rect, std::move(caption), enabled, claim_focus, kNotToggle, false));
}

ui::Response original_plain_button(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                   std::uint16_t number, std::string caption, bool enabled) {
  return original_button_u16(
      ui, rect, key, number,
      wrapper_options(ui, rect, std::move(caption), enabled, false, kNotToggle, false));
}

}  // namespace zk::frontend_controls
