// The options page's frame: its geometry over template 154, the group boxes, then each word's
// caption, control and readout, the one checked edit of the frame and the template's tab order.
#include "zk/scheme_frontend_options/original_options_page.h"

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <numeric>
#include <variant>
#include <vector>

#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/lists/numeric_slider.h"
#include "zk/scheme_editor/option_word_entry.h"
#include "zk/scheme_editor/scheme_controls.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_navigation/scheme_navigation.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/paint.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widgets.h"

namespace zk::scheme_frontend_options {
namespace {

namespace se = scheme_editor;
using dialog_geometry::DialogAxis;
using dialog_geometry::DialogGeometry;
using ui::Rect;

constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kCaptionStrip = ui::Color32::rgba(245, 245, 245, 255);
constexpr bool kDottedOutline = true;

// These rectangles, in dialog units, are the built-in positions handed to `template_control_rect`
// together with the control number, so a loaded template can place the same box elsewhere. The
// text is used when the front-end tables have none for that number.
constexpr std::array<OptionGroupBox, 7> kGroupBoxes{{
    {2086, {8, 6, 184, 154}, "Weapons menu"},
    {2244, {8, 165, 184, 194}, "Timing"},
    {2043, {8, 363, 184, 103}, "Land mines"},
    {2069, {199, 6, 184, 192}, "General options"},
    {2058, {199, 203, 184, 80}, "Sudden death"},
    {2061, {199, 288, 184, 88}, "Action replays"},
    {2051, {199, 380, 184, 86}, "Environment"},
}};

using R = DialogUnitsRect;
// Indexed by option word, so the order must stay in step with `option_control_table()`: the page
// reads both with the same `w`. Each entry holds the control, then its caption, then its readout,
// in dialog units. Check box words have neither of the last two because their text is part of the
// control; words 8 and 19 are choices, with a caption but no readout. As an example, word 17 at
// (205, 59) units lands 308 by 96 points from the page's corner, rounded from 307.5 and 95.875.
constexpr std::array<OptionWordLayout, 32> kLayout{{
    {R{13, 188, 100, 19}, R{14, 178, 171, 8}, R{117, 194, 65, 8}},   // 0
    {R{13, 236, 100, 19}, R{14, 226, 171, 8}, R{117, 242, 65, 8}},   // 1
    {R{13, 267, 100, 19}, R{14, 258, 171, 8}, R{117, 273, 65, 8}},   // 2
    {R{13, 298, 100, 19}, R{14, 288, 171, 8}, R{117, 304, 65, 8}},   // 3
    {R{13, 384, 100, 19}, R{13, 375, 171, 8}, R{117, 391, 65, 8}},   // 4
    {R{13, 416, 100, 19}, R{13, 407, 171, 8}, R{117, 422, 65, 8}},   // 5
    {R{13, 440, 171, 10}, std::nullopt, std::nullopt},                // 6
    {R{205, 406, 100, 19}, R{205, 396, 171, 8}, R{310, 412, 69, 8}},  // 7
    {R{205, 442, 94, 14}, R{205, 429, 168, 8}, std::nullopt},         // 8
    {R{205, 320, 100, 19}, R{205, 310, 171, 8}, R{310, 326, 69, 8}},  // 9
    {R{205, 351, 100, 19}, R{205, 341, 171, 8}, R{310, 356, 69, 8}},  // 10
    {R{205, 299, 170, 10}, std::nullopt, std::nullopt},               // 11
    {R{205, 140, 100, 19}, R{205, 130, 171, 8}, R{310, 146, 69, 8}},  // 12
    {R{205, 108, 100, 19}, R{205, 98, 171, 8}, R{310, 114, 69, 8}},   // 13
    {R{14, 213, 170, 10}, std::nullopt, std::nullopt},                // 14
    {R{205, 257, 100, 19}, R{205, 246, 166, 8}, R{310, 262, 69, 8}},  // 15
    {R{205, 229, 170, 10}, std::nullopt, std::nullopt},               // 16
    {R{205, 59, 171, 10}, std::nullopt, std::nullopt},                // 17
    {R{205, 48, 171, 10}, std::nullopt, std::nullopt},                // 18
    {R{205, 28, 105, 14}, R{205, 17, 164, 8}, std::nullopt},          // 19
    {R{205, 70, 171, 10}, std::nullopt, std::nullopt},                // 20
    {R{13, 332, 100, 19}, R{14, 322, 171, 8}, R{117, 338, 65, 8}},    // 21
    {R{14, 18, 172, 10}, std::nullopt, std::nullopt},                 // 22
    {R{13, 70, 100, 19}, R{14, 61, 172, 8}, R{117, 76, 65, 8}},       // 23
    {R{13, 101, 100, 19}, R{14, 91, 172, 8}, R{117, 107, 65, 8}},     // 24
    {R{13, 134, 100, 19}, R{14, 124, 172, 8}, R{117, 140, 65, 8}},    // 25
    {R{14, 48, 172, 10}, std::nullopt, std::nullopt},                 // 26
    {R{14, 33, 172, 10}, std::nullopt, std::nullopt},                 // 27
    {R{205, 172, 100, 19}, R{205, 161, 171, 8}, R{310, 178, 69, 8}},  // 28
    {R{205, 81, 171, 10}, std::nullopt, std::nullopt},                // 29
    {R{205, 216, 170, 10}, std::nullopt, std::nullopt},               // 30
    {R{13, 453, 171, 10}, std::nullopt, std::nullopt},                // 31
}};

// The front-end text of the id, else the built-in text.
[[nodiscard]] std::string text_or(const frontend_menu::FrontendStringTables& tables, std::uint16_t id,
                                  std::string_view builtin) {
  std::optional<std::string> text = se::frontend_text(tables, id);
  return text ? std::move(*text) : std::string(builtin);
}

// A child region of the page at a control's rectangle, in the classic look and as high as it.
[[nodiscard]] ui::Ui control_region(ui::Ui& page, std::string_view key, std::uint64_t word, const Rect& rect) {
  ui::UiBuilder builder;
  // The id joins the page's id, the key and the word, so a word's slider and its raw entry, which
  // use different keys, keep separate ids, and so do two words under one key.
  builder.id = ui::widget_id_with_key_index(page.id(), key, word);
  builder.max_rect = rect;
  ui::Ui region = ui::ui_new_child(page, builder);
  frontend_controls::apply_original_visuals(region);
  ui::Style& style = ui::ui_style_mut(region);
  // The style is changed on this child only. Widgets take their height and width from it, which
  // makes a slider or combo fill the control's rectangle instead of the default size.
  style.interact_size.y = rect.height();
  style.slider_width = rect.width();
  style.combo_width = rect.width();
  return region;
}

// What every drawn control gets: its focus in the focus memory, the help text of its template
// control, the black focus cue and its tab stop.
void finish_control(ui::Ui& region, const ui::Response& response, OriginalOptionsDesk& desk,
                    DialogGeometry& geometry, std::uint16_t control) {
  (void)scheme_navigation::track_control_focus(response, desk.focus);
  // The help is looked up by control number, so a readout that passes its own number gets a
  // different text from the slider beside it.
  hints::describe_from_source(region, response, desk.tables, control);
  frontend_controls::paint_focus_cue(region, response, kBlack, kDottedOutline);
  dialog_geometry::register_tab_stop(geometry, control, response);
}

// A group box: the sunken frame below the caption's middle and the caption on a light strip.
void group_box(ui::Ui& page, const DialogGeometry& geometry, const OptionGroupBox& box,
               const frontend_menu::FrontendStringTables& tables, const ui::FontId& font) {
  const Rect r = dialog_geometry::template_control_rect(geometry, box.control, box.rect);
  // The frame starts 7 points below the box's top and is inset by 1 on the other sides. With the
  // box's top at 100, the frame begins at 107 and the caption is centred on 106, so a caption 12
  // points high covers 100 to 112 and interrupts the frame's upper edge.
  const Rect frame{{r.min.x + 1.0F, r.min.y + 6.0F + 1.0F}, {r.max.x - 1.0F, r.max.y - 1.0F}};
  frontend_controls::paint_bevel(page.painter(), frame, true, std::nullopt);
  const std::string caption = text_or(tables, box.control, box.caption);
  // This layout only measures the caption; the text itself is painted by `original_label_str`
  // below. The font must therefore be the one the page draws with, or the strip would not fit the
  // words.
  const auto galley = ui::context_text_layout(page.context())->layout_no_wrap(caption, font, kBlack);
  const float w = galley->rect.width() + 6.0F;
  const float h = galley->rect.height();
  const float top = r.min.y + 6.0F;
  const Rect strip{{r.min.x + 7.0F, top - h / 2.0F}, {r.min.x + 7.0F + w, top + h / 2.0F}};
  (void)ui::painter_rect_filled(page.painter(), strip, kCaptionStrip);
  (void)frontend_controls::original_label_str(page, strip, caption);
}

// A decimal entry without a range over word `word`'s value; the edit it asks for in this frame (a
// number still being typed towards the word's range waits for more digits).
[[nodiscard]] std::optional<se::OptionWordEdit> raw_entry(ui::Ui& region, std::uint64_t word,
                                                          std::int32_t value, std::string label,
                                                          ui::Response& response) {
  // The entry writes into this copy, never into the document. `option_entry_edit` then compares
  // the typed number with the stored one and decides whether there is an edit to ask for.
  std::int32_t typed = value;
  response = ui::numeric_entry(region, ui::NumericEntry<std::int32_t>{.value = &typed, .label = std::move(label)});
  return se::option_entry_edit(region.context(), response, word, value, typed);
}

}  // namespace

std::span<const OptionGroupBox, 7> options_page_group_boxes() { return kGroupBoxes; }

std::span<const OptionWordLayout, 32> options_page_layout() { return kLayout; }

ui::Vec2 options_page_size(const frontend_menu::DialogTemplate* options_template) {
  // Without a template the built-in size in units applies. A template of 400 by 480 units gives
  // 600 by 780 points.
  const std::int64_t cx = options_template != nullptr ? options_template->rect.cx : kOptionsPageWidthUnits;
  const std::int64_t cy = options_template != nullptr ? options_template->rect.cy : kOptionsPageHeightUnits;
  return {static_cast<float>(dialog_geometry::dialog_units_to_points(cx, DialogAxis::Horizontal)),
          static_cast<float>(dialog_geometry::dialog_units_to_points(cy, DialogAxis::Vertical))};
}

void original_options_page(OriginalOptionsDesk& desk, ui::Ui& ui) {
  // Stays null both when no templates are loaded and when they lack this one; everything below
  // then falls back to built-in sizes, rectangles and fonts.
  const frontend_menu::DialogTemplate* options_template = nullptr;
  if (desk.templates != nullptr) {
    const auto found = desk.templates->find(kOptionsTemplate);
    if (found != desk.templates->end()) options_template = &found->second;
  }
  const ui::Vec2 size = options_page_size(options_template);
  // The whole page is claimed from the parent's layout first. The controls are placed at fixed
  // rectangles inside this area, so they don't decide how far the parent's cursor moves.
  const Rect area = ui::ui_allocate_space(ui, size.x, size.y);
  DialogGeometry geometry;
  if (options_template != nullptr) geometry.dialog_template = dialog_geometry::clone_dialog_template(*options_template);
  // Control rectangles are relative to the dialog, so this origin shifts them to where the page
  // was laid out.
  geometry.origin = area.min;

  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "original-options-page");
  builder.max_rect = area;
  ui::Ui page = ui::ui_new_child(ui, builder);
  font_roles::apply_template_fonts(page, options_template != nullptr && options_template->font
                                             ? &*options_template->font
                                             : nullptr);
  frontend_controls::apply_original_visuals(page);
  // Read after the template fonts are applied, because the group captions are measured with this
  // font.
  const ui::FontId font = page.style().override_font.value_or(ui::FontId{});
  // Drawn before the controls, which lie inside the boxes and must paint over them.
  for (const OptionGroupBox& box : kGroupBoxes) group_box(page, geometry, box, desk.tables, font);

  const auto table = se::option_control_table();
  std::array<std::uint64_t, 32> words{};
  std::iota(words.begin(), words.end(), std::uint64_t{0});
  static const std::vector<std::uint8_t> kNoImage;
  // With no document open the views are built from an empty image, so the page can still be drawn.
  const std::vector<std::uint8_t>& image = desk.document ? desk.document->working : kNoImage;
  const std::vector<se::OptionControlView> views = se::option_control_views(image, desk.tables, words);

  // Controls only record what they ask for here, and a later one in the same frame replaces an
  // earlier one. The document stays untouched while the loop runs, so the views built above remain
  // true for every control drawn.
  std::optional<se::OptionWordEdit> edit;
  for (const se::OptionControlView& view : views) {
    const std::uint32_t w = view.word;
    const se::OptionControlRow& row = table[w];
    const OptionWordLayout& layout = kLayout[w];
    Rect control = dialog_geometry::template_control_rect(geometry, row.control, layout.control);
    // A choice keeps its position and width but not its height: in a dialog template a combo box's
    // rectangle can include the dropped-down list, which would make the closed control far too
    // tall.
    if (row.type == se::OptionControlType::Choice) control.max.y = control.min.y + kChoiceHeight;
    // Word 31's own text names its check box only; its other captions are the built-in one.
    const std::string caption =
        w == 31 ? std::string(row.default_caption) : text_or(desk.tables, row.caption, row.default_caption);

    if (std::holds_alternative<se::OptionUnavailable>(view.kind)) {
      const ui::Response label = frontend_controls::original_label_str(page, control, caption + std::string(kUnavailableInProfile));
      ui::update_widget_node(page.context(), label.id, [&](ui::AccessNode& node) {
        node.label = caption + std::string(kUnavailableInProfile);
      });
      // An unavailable word gets no control, and so no tab stop, focus tracking or edit.
      continue;
    }
    // The caption beside sliders and choices.
    if (layout.caption && !std::holds_alternative<se::OptionToggle>(view.kind) &&
        !std::holds_alternative<se::OptionRawToggle>(view.kind)) {
      // The caption is looked up under its own control number, so a template can move it
      // independently of the slider or choice.
      const Rect caption_rect = dialog_geometry::template_control_rect(geometry, row.caption, *layout.caption);
      (void)frontend_controls::original_label_str(page, caption_rect, caption);
    }

    if (const auto* choice = std::get_if<se::OptionChoice>(&view.kind)) {
      ui::Ui region = control_region(page, kChoiceKey, w, control);
      region.set_enabled(desk.idle);
      std::int32_t chosen = view.value;
      // The closed control shows the view's text, so an imported number without a name is still
      // visible, such as "7 (custom)" for word 8 holding 7. It remains stored until a row is
      // picked.
      ui::ChoicePopup popup{ui::widget_id_from_key_index(kChoiceKey, w), ui::widget_text_from_string(view.value_text),
                            control.width()};
      const ui::ChoicePopupResponse response = ui::choice_popup(region, std::move(popup), [&](ui::Ui& list) {
        for (const auto& [value, name] : choice->options)
          if (ui::popup_row(list, value == view.value, name).clicked) chosen = value;
      });
      // The visible caption is a separate label, so the anchor needs the name set here for
      // assistive tools to announce it.
      ui::update_widget_node(page.context(), response.anchor.id, [&](ui::AccessNode& node) { node.label = caption; });
      finish_control(region, response.anchor, desk, geometry, row.control);
      // Picking the row that is already stored leaves both values equal and asks for no edit, so
      // it adds no undo step.
      if (chosen != view.value) edit = se::OptionWordEdit{w, chosen};
    } else if (const auto* slider = std::get_if<se::OptionSlider>(&view.kind)) {
      {
        ui::Ui region = control_region(page, kSliderKey, w, control);
        region.set_enabled(desk.idle);
        // The slider moves this copy; the comparison below turns a real change into an edit.
        std::int32_t moved = view.value;
        const ui::Response response = lists::numeric_slider(
            region, lists::NumericSliderArgs<std::int32_t>{.label = caption,
                                                           .value = moved,
                                                           .min = slider->minimum,
                                                           .max = slider->maximum,
                                                           .show_caption = false});
        finish_control(region, response, desk, geometry, row.control);
        if (response.changed && moved != view.value) edit = se::OptionWordEdit{w, moved};
      }
      if (layout.readout) {
        // The readout's control number is the slider's plus one. Its rectangle, help text and,
        // when it is an entry, its tab stop all use that number.
        const auto readout_id = static_cast<std::uint16_t>(row.control + 1);
        const Rect readout = dialog_geometry::template_control_rect(geometry, readout_id, *layout.readout);
        const std::string name = caption + " value";
        // A value inside the range is static text, while one outside becomes an entry so that it
        // can be corrected by number. Word 1 allows 15 to 90: holding 200 it shows an entry,
        // typing 95 is refused and 200 stays, and typing 60 is stored, after which the label
        // returns.
        if (view.value >= slider->minimum && view.value <= slider->maximum) {
          const ui::Response text = frontend_controls::original_label_str(page, readout, view.value_text);
          ui::update_widget_node(page.context(), text.id, [&](ui::AccessNode& node) {
            // The name with " value" appended tells this node apart from the slider, which carries
            // the plain caption.
            node.label = name;
            node.value = view.value_text;
          });
        } else {
          ui::Ui region = control_region(page, kValueKey, w, readout);
          region.set_enabled(desk.idle);
          ui::Response response;
          if (auto typed = raw_entry(region, w, view.value, name, response)) edit = *typed;
          // The entry is a control in its own right here, so it registers a second tab stop beside
          // the slider's.
          finish_control(region, response, desk, geometry, readout_id);
        }
      }
    } else if (std::holds_alternative<se::OptionToggle>(view.kind)) {
      ui::Ui region = control_region(page, kToggleKey, w, control);
      region.set_enabled(desk.idle);
      // Word 31 is the exception: its check box has the text of `kOilDrumsControl`, while
      // `caption` keeps the built-in wording for its other uses.
      const std::string text = w == 31 ? text_or(desk.tables, kOilDrumsControl, kOilDrums) : caption;
      // Only 0 and 1 are expected here; other numbers in a toggle word are drawn by the last
      // branch.
      bool checked = view.value == 1;
      const ui::Response response = ui::toggle_button(region, ui::widget_text_from_string(text), checked);
      finish_control(region, response, desk, geometry, row.control);
      if (response.changed && checked != (view.value == 1)) edit = se::OptionWordEdit{w, checked ? 1 : 0};
    } else {
      // A toggle word holding another number: its caption and the raw number, until it is 0 or 1.
      ui::Ui region = control_region(page, kToggleKey, w, control);
      region.set_enabled(desk.idle);
      {
        ui::UiBuilder line_builder;
        line_builder.layout = 0;
        ui::Ui line = ui::ui_new_child(region, line_builder);
        (void)ui::ui_label(line, caption);
        ui::Response response;
        // An accepted 0 or 1 changes the view's kind, so the check box takes this entry's place on
        // the next frame.
        if (auto typed = raw_entry(line, w, view.value, caption, response)) edit = *typed;
        finish_control(line, response, desk, geometry, row.control);
      }
    }
  }

  // One checked edit a frame: a refusal is the status line, and the stored value shows again.
  if (edit && desk.document && desk.idle) {
    // Applied after all controls are drawn, so the new value first shows on the next frame. The
    // condition repeats the idle check, so an edit is dropped while a data operation runs even if
    // a control reported one.
    const auto applied = se::apply_option_word_edits(*desk.document, std::span(&*edit, 1));
    // The word is passed so that success withdraws a range refusal about this word and need not
    // wipe another message from the shared status line.
    if (applied) se::clear_option_range_refusal(desk.status, edit->word);
    if (!applied) desk.status.show(applied.error().message());
  }
  // Must come last: it orders the stops that `finish_control` registered during the loop, and a
  // control finished after it would be left out.
  dialog_geometry::apply_dialog_tab_order(geometry, page);
}

}  // namespace zk::scheme_frontend_options
