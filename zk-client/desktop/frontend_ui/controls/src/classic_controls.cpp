// Selectable rows, image buttons, the labelled edit field, the text button and activation.
#include "zk/frontend_controls/classic_controls.h"

#include <utility>

#include "zk/dialog_geometry/press_state.h"
#include "zk/dialog_geometry/text_paint.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/comfort.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"

namespace zk::frontend_controls {

namespace {

// The enabled state travels through a child region, so the widget placed in it comes back with
// `interactive` off when disabled, and the parent's other widgets are unaffected. The child takes
// over whether the parent runs vertically.
ui::Ui child_with_enabled(ui::Ui& ui, bool enabled) {
  ui::UiBuilder builder;
  builder.disabled = !enabled;
  builder.layout = ui.vertical() ? 2 : 0;
  return ui::ui_new_child(ui, builder);
}

void describe_hover_and_disabled(const ui::Response& response, const std::string& text) {
  dialog_geometry::describe_on_hover(response, text);
  dialog_geometry::describe_when_disabled(response, text);
}

}  // namespace

// `selectable_row` uses only the colour of `selected_stroke`, as the selected row's text colour.
// In high contrast that gives yellow (255, 221, 0) text on a dark blue (0, 64, 160) fill,
// otherwise white on (48, 150, 250).
ListRowStyle classic_row_style(const ui::Ui& ui) {
  const bool contrast = high_contrast_controls(comfort_choice(ui.context()));
  ListRowStyle style;
  style.font = ui.style().override_font.value_or(font_roles::regular_body_font().font);
  style.selected_stroke = contrast ? ui::Stroke{kContrastFocusWidth, kContrastFocusColour}
                                   : ui::Stroke{kNormalFocusWidth, kNormalFocusColour};
  style.selected_fill = contrast ? kContrastSelectionFill : kNormalSelectionFill;
  style.row_height = kClassicRowHeight;
  return style;
}

ui::Response selectable_row(ui::Ui& ui, const std::string& text, bool selected, bool enabled,
                            const ListRowStyle& style) {
  const float width = ui.available_width();
  // Id and space are taken from the parent, not from the child made below, so that the parent's
  // own layout moves on and the next row lands after this one. The child only adds the enabled
  // state to the interaction and the focus cue.
  const ui::WidgetId id = ui::ui_take_auto_id(ui);
  const ui::Rect rect = ui::ui_allocate_space(ui, width, style.row_height);
  ui::Ui row = child_with_enabled(ui, enabled);
  const ui::Response response = ui::ui_interact(row, rect, id, ui::kSenseClickFocusable);
  // For a row scrolled out of view the intersection can come out inverted: a row from 100 to 120
  // under a clip ending at 90 would give a top of 100 and a bottom of 90. The correction keeps
  // such a rectangle from reaching the painter.
  const ui::Painter painter =
      ui::make_painter(ui.context(), ui.layer(), ui::rect_never_inverted(rect.intersect(ui.clip_rect())));
  if (selected) (void)ui::painter_rect_filled(painter, rect, style.selected_fill);
  // Selection is tested before the enabled state, so a selected row keeps the selection's text
  // colour even when disabled; the disabled colour shows only on unselected rows.
  const ui::Color32 colour =
      selected ? style.selected_stroke.color : (response.interactive ? kTextBlack : kDisabledRowText);
  (void)dialog_geometry::paint_text(painter, {rect.min.x + kRowTextIndent, rect.center().y},
                                    dialog_geometry::kAlignLeftCentre, text, style.font, colour);
  ui::ControlInfo info;
  info.kind = ui::kKindButton;
  info.label = text;
  info.enabled = response.interactive;
  info.selected = selected ? 1 : 0;
  ui::describe_widget_node(ui.context(), id, rect, std::move(info));
  // Must follow the description above, which gives the node the button kind; this replaces it with
  // the list option role that `accessible_list_node` expects of its entries.
  accessible_toggled(ui.context(), id, selected, false);
  paint_focus_cue(row, response, selected ? kWhite : kTextBlack, true);
  describe_hover_and_disabled(response, text);
  return response;
}

ui::Response classic_selectable_row(ui::Ui& ui, const std::string& text, bool selected, bool enabled) {
  return selectable_row(ui, text, selected, enabled, classic_row_style(ui));
}

// Three 16-bit ids are packed from the lowest bits up: normal, highlighted, disabled. For
// 0x000300020001 they are 1, 2 and 3; bits from 48 up are ignored. Disabled is tested first, so a
// pointer resting on a disabled button cannot bring up the highlighted picture. Hover, press and
// focus share one picture.
std::uint16_t image_button_bitmap(std::uint64_t bitmap_ids, std::uint32_t press_state) {
  const auto normal = static_cast<std::uint16_t>(bitmap_ids & 0xFFFFU);
  const auto highlighted = static_cast<std::uint16_t>((bitmap_ids >> 16) & 0xFFFFU);
  const auto disabled = static_cast<std::uint16_t>((bitmap_ids >> 32) & 0xFFFFU);
  if (!dialog_geometry::press_enabled(press_state)) return disabled;
  if (dialog_geometry::press_hovered(press_state) || dialog_geometry::press_pressed(press_state) ||
      dialog_geometry::press_focused(press_state)) {
    return highlighted;
  }
  return normal;
}

ui::Response original_image_button(ui::Ui& ui, const dialog_geometry::FrontendBitmaps& bitmaps,
                                   const ui::Rect& control_rect, const ui::Rect& image_rect,
                                   std::uint64_t bitmap_ids, const std::string& text, bool enabled,
                                   bool focus_request) {
  ui::UiBuilder builder;
  // The text is part of the child's key, and the button's id is derived from the child's. A button
  // whose text changes between frames therefore gets another id, and whatever is kept under the
  // old id, such as the focus, no longer matches it.
  builder.id = ui::widget_id_from_key_pair(kImageButtonKey, text);
  builder.max_rect = control_rect;
  builder.disabled = !enabled;
  ui::Ui child = ui::ui_new_child(ui, builder);
  // Painting is limited to the control's rectangle, so any part of `image_rect` that reaches
  // beyond `control_rect` is cut off. Clicks and hovering go by `control_rect` as well, whatever
  // the picture's size.
  ui::ui_set_clip_rect(child, ui::rect_never_inverted(control_rect.intersect(ui.clip_rect())));
  apply_original_visuals(child);
  const ui::Response response = ui::ui_interact(
      child, control_rect, ui::widget_id_with_key(child.id(), "button"), ui::kSenseClickFocusable);
  const dialog_geometry::PressState press = dialog_geometry::dialog_press_state(response);
  // A request on a disabled button is dropped. It is acted on in every call that passes true, so a
  // caller that wants the focus moved once must pass it for one frame only.
  if (focus_request && dialog_geometry::press_enabled(press)) {
    ui::request_focus_and_scroll(response);
    ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
  }
  ui::ControlInfo info;
  info.kind = ui::kKindButton;
  info.label = text;
  info.enabled = dialog_geometry::press_enabled(press);
  info.selected = 2;
  ui::describe_widget_node(ui.context(), response.id, control_rect, std::move(info));
  const std::uint16_t bitmap = image_button_bitmap(bitmap_ids, press);
  // An id without a loaded bitmap paints no picture; the button still takes clicks, shows its
  // focus cue and is described.
  if (const auto found = bitmaps.find(bitmap); found != bitmaps.end()) {
    (void)ui::painter_image(child.painter(), found->second.id(), image_rect,
                            ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kWhite);
  }
  paint_focus_cue(child, response, kTextBlack, true);
  describe_hover_and_disabled(response, text);
  return response;
}

ui::Response original_edit_field(ui::Ui& ui, const std::string& label, std::string_view key,
                                 std::string& text, std::uint64_t char_limit, float width, bool enabled) {
  (void)ui::ui_label(ui, ui::widget_text_from_string(label), 255);
  // Copied before the edit because the buffer below works on `text` itself, and the edit changes
  // it in place. After typing "c" behind "ab", `before` is still "ab" and `text` is "abc", and the
  // description needs both.
  const std::string before = text;
  ui::Ui field = child_with_enabled(ui, enabled);
  ui::StringTextBuffer buffer(text);
  ui::TextEditOptions options;
  options.text = &buffer;
  options.id = ui::widget_id_from_key(key);
  options.salt_id_with_parent = true;
  options.desired_width = width;
  options.char_limit = char_limit;
  const ui::Response response = ui::text_edit_show(field, std::move(options));
  ui::describe_widget_node(ui.context(), response.id, response.rect,
                           control_info_with_text(label, response.interactive, before, text));
  paint_focus_cue(field, response, kTextBlack, true);
  return response;
}

ui::Response classic_text_button(ui::Ui& ui, const std::string& text, bool enabled) {
  ui::Ui child = child_with_enabled(ui, enabled);
  ui::ButtonParams params;
  params.text = ui::widget_text_from_string(text);
  const ui::Response response = ui::ui_button(child, std::move(params));
  paint_focus_cue(child, response, kTextBlack, true);
  return response;
}

// Counts a mouse click when the button goes down, not when it comes up. In the press frame
// `went_down` and `hovered` give true; in the release frame `clicked` may be set, but `released`
// is set too and the result is false, so one mouse click is not counted twice. A click with no
// button release in the frame, as from the keyboard, passes the last line.
bool is_activated(const ui::Ui& ui, const ui::Response& response) {
  if (!response.interactive) return false;
  const auto [went_down, released] = ui::with_input(ui.context(), [](ui::InputState& input) {
    return std::pair{(input.buttons_pressed & 1U) != 0, (input.buttons_released & 1U) != 0};
  });
  if (response.hovered && went_down) return true;
  return response.clicked && !released;
}

}  // namespace zk::frontend_controls
