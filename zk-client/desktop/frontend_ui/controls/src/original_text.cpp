// Static texts at dialog rectangles, the centred variant, the named edit field and the label at a
// point.
#include "zk/frontend_controls/original_text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "zk/dialog_geometry/press_state.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"

namespace zk::frontend_controls {

namespace {

// Places static texts and an edit field at fixed dialog rectangles. Most of the text functions end
// in static_text_core, which shows a label in a given font and puts the region's own font back
// afterwards; they differ in how they choose the font, the wrapping and the rectangle. The edit
// field instead builds child regions of its own, edits the caller's string in place and reports
// the text before and after to accessibility.
constexpr std::uint8_t kNoWrap = 0;

ui::Response static_text_core(ui::Ui& ui, const ui::Rect& rect, std::string text, const ui::FontId& font,
                              std::uint8_t wrap_mode = kNoWrap) {
  // The font is passed to the label through the region's override, so the old value, which may be
  // empty, is saved here and written back before returning. Without that, later widgets in the
  // region would be drawn in this label's font.
  const std::optional<ui::FontId> previous = ui.style().override_font;
  ui::ui_style_mut(ui).override_font = font;
  dialog_geometry::LabelParams label;
  // The string is not moved into the label, because the hover description below still needs it.
  label.text = ui::widget_text_from_string(text);
  label.text.color = kTextBlack;
  label.wrap_mode = wrap_mode;
  const ui::Response response = dialog_geometry::put_widget_at(ui, rect, std::move(label));
  dialog_geometry::describe_on_hover(response, text);
  ui::ui_style_mut(ui).override_font = previous;
  return response;
}

// Unlike the override in static_text_core, this entry is not put back: the region's body style
// keeps the font after the call.
void set_body_style_font(ui::Ui& ui) {
  const ui::FontId font = style_font(ui);
  ui::ui_style_mut(ui).text_styles.insert_or_assign("body", font);
}

}  // namespace

ui::Response original_text_in_font(ui::Ui& ui, const ui::Rect& rect, const std::string& text,
                                   const ui::FontId& font) {
  return static_text_core(ui, rect, text, font);
}

ui::Response original_text_str_in_font(ui::Ui& ui, const ui::Rect& rect, std::string_view text,
                                       const ui::FontId& font) {
  return static_text_core(ui, rect, std::string(text), font);
}

// The only variant here that wraps; the others keep their text on one line whatever the
// rectangle's width.
ui::Response original_wrapped_text_in_font(ui::Ui& ui, const ui::Rect& rect, std::string_view text,
                                           const ui::FontId& font) {
  return static_text_core(ui, rect, std::string(text), font, ui::kWrapAtWidth);
}

ui::Response original_text_owned(ui::Ui& ui, const ui::Rect& rect, std::string text) {
  set_body_style_font(ui);
  return static_text_core(ui, rect, std::move(text), style_font(ui));
}

ui::Response original_styled_text(ui::Ui& ui, const ui::Rect& rect, std::string text) {
  return original_text_owned(ui, rect, std::move(text));
}

ui::Response original_label_str(ui::Ui& ui, const ui::Rect& rect, std::string_view text) {
  set_body_style_font(ui);
  return static_text_core(ui, rect, std::string(text), style_font(ui));
}

ui::Response original_centered_text(ui::Ui& ui, const ui::Rect& rect, std::string_view text,
                                    const ui::FontId& font) {
  const auto galley =
      ui::context_text_layout(ui.context())->layout_no_wrap(std::string(text), font, kTextBlack);
  // Text wider than the rectangle is held to its width, so the label starts at the left edge
  // instead of spilling out on both sides.
  const float w = std::min(galley->rect.width(), rect.width());
  // Rounded down so that the text starts on a whole point. In a rectangle from 10 to 110, a text
  // 45 wide gives 37.5, so the label runs from 37 to 82.
  const float x = std::floor((rect.min.x + rect.max.x - w) * 0.5F);
  return static_text_core(ui, ui::Rect{{x, rect.min.y}, {x + w, rect.max.y}}, std::string(text), font);
}

ui::Response original_named_edit_field(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                       const std::string& accessible_name, std::string& text,
                                       std::uint64_t char_limit, bool enabled) {
  // The edit changes the caller's string directly, so the old text has to be copied first for the
  // accessibility record to hold both.
  const std::string before = text;
  // Read from the page before the child is styled, since apply_original_visuals sets the text
  // colour to black. The order matters again below, where this colour is written back after that
  // call.
  const ui::Color32 text_colour = ui.style().override_text_color.value_or(ui.style().block.text_color);
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key(key);
  builder.max_rect = rect;
  builder.disabled = !enabled;
  ui::Ui field = ui::ui_new_child(ui, builder);
  ui::ui_set_clip_rect(field, ui::rect_never_inverted(rect.intersect(ui.clip_rect())));
  apply_original_visuals(field);
  // The field keeps its page's text colour.
  ui::ui_style_mut(field).override_text_color = text_colour;
  ui::UiBuilder inner_builder;
  inner_builder.max_rect = rect;
  ui::Ui inner = ui::ui_new_child(field, inner_builder);
  inner.set_next_size({rect.width(), rect.height()});
  // The options hold only a pointer to this buffer, and the buffer works on the caller's string,
  // so both must stay alive until text_edit_show returns.
  ui::StringTextBuffer buffer(text);
  ui::TextEditOptions options;
  options.text = &buffer;
  options.desired_width = rect.width();
  options.char_limit = char_limit;
  const ui::Response response = ui::text_edit_show(inner, std::move(options));
  ui::describe_widget_node(ui.context(), response.id, response.rect,
                           control_info_with_text(accessible_name, response.interactive, before, text));
  // Painted after the edit so that the cue lies over the field's contents, and through the outer
  // region, whose clip is limited to the field's rectangle.
  paint_focus_cue(field, response, kTextBlack, true);
  return response;
}

ui::Response original_label_at(ui::Ui& ui, ui::Vec2 point, const std::string& text, const ui::FontId& font) {
  const std::optional<ui::FontId> previous = ui.style().override_font;
  ui::ui_style_mut(ui).override_font = font;
  // Measured in the same font as the override, so the rectangle built from the point has the
  // text's own size. The point is the top left corner, not the centre.
  const auto galley = ui::context_text_layout(ui.context())->layout_no_wrap(text, font, kTextBlack);
  dialog_geometry::LabelParams label;
  label.text = ui::widget_text_from_string(text);
  label.text.color = kTextBlack;
  label.wrap_mode = kNoWrap;
  const ui::Response response = dialog_geometry::put_widget_at(
      ui, ui::Rect::from_min_size(point, {galley->rect.width(), galley->rect.height()}), std::move(label));
  dialog_geometry::describe_on_hover(response, text);
  ui::ui_style_mut(ui).override_font = previous;
  return response;
}

}  // namespace zk::frontend_controls
