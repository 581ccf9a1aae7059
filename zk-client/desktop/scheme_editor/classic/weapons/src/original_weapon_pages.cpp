// The weapon list page and the weapon field page: the row list with its keyboard moves, the wells,
// the field area's scroll area, the row template's sizes and the fields' layout, sliders, check
// boxes and raw bits.
#include "zk/scheme_frontend_weapons/original_weapon_pages.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

#include "zk/base/ascii.h"
#include "zk/base/try.h"
#include "zk/font_roles/font_roles.h"
#include "zk/formats/game_config.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/lists/list_navigation.h"
#include "zk/lists/numeric_slider.h"
#include "zk/scheme_editor/scheme_controls.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_navigation/scheme_navigation.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widgets.h"

namespace zk::scheme_frontend_weapons {
namespace {

namespace se = scheme_editor;
using dialog_geometry::DialogAxis;
using dialog_geometry::DialogGeometry;
using dialog_geometry::DialogUnitsRect;
using ui::Color32;
using ui::Rect;
using ui::Vec2;

// Draws both halves of the page anew each frame: first the row list, which may change the selected
// row, then the fields of whichever row is selected by then, so a click shows its fields in the
// same frame. The field page computes the whole layout before it draws a control, then reads each
// word from the document's working copy and hands it to the slider or the check box code. Edits go
// to the document only while no data operation runs, and the next frame shows what the document
// accepted. Focus candidates are noted before each half so that its new tab stops can be
// registered after it.
constexpr Color32 kBlack = Color32::rgba(0, 0, 0, 255);
constexpr Color32 kWhite = Color32::rgba(255, 255, 255, 255);
constexpr Color32 kDisabledBox = Color32::rgba(245, 245, 245, 255);
constexpr Color32 kGrey166 = Color32::rgba(166, 166, 166, 255);
constexpr Color32 kInnerWell = Color32::rgba(245, 245, 245, 255);
constexpr bool kDottedOutline = true;
constexpr float kRowHeight = 13.0F;
// Upper limit in points for the side of a painted check box, however high the template's control
// is.
constexpr float kBoxMaximum = 14.0F;

// Exact float comparison is enough here: the layout pass hands in the constants themselves, and
// 1.5 and 1.625 have exact binary values.
[[nodiscard]] bool standard_scales(float horizontal, float vertical) {
  return horizontal == kStandardHorizontalScale && vertical == kStandardVerticalScale;
}

// Goes through the shared dialog unit conversion instead of multiplying, so control sizes agree
// with the rectangles that conversion gives elsewhere. A caption of 122 by 8 units comes to 183 by
// 13 points.
[[nodiscard]] Vec2 standard_size(std::int64_t cx, std::int64_t cy) {
  return {static_cast<float>(dialog_geometry::dialog_units_to_points(cx, DialogAxis::Horizontal)),
          static_cast<float>(dialog_geometry::dialog_units_to_points(cy, DialogAxis::Vertical))};
}

[[nodiscard]] Rect at(Vec2 origin, float x, float y, Vec2 size) {
  return Rect{{origin.x + x, origin.y + y}, {origin.x + x + size.x, origin.y + y + size.y}};
}

// Layout rectangles are relative to the content's corner; this shifts one to where the content
// currently lies, so the layout itself need not know about scrolling.
[[nodiscard]] Rect moved_by(Vec2 origin, const Rect& r) {
  return Rect{{origin.x + r.min.x, origin.y + r.min.y}, {origin.x + r.max.x, origin.y + r.max.y}};
}

// Returns null both when there are no templates at all and when this number is absent, so callers
// handle the two alike. The pointer refers into the map and holds only as long as that entry does.
[[nodiscard]] const frontend_menu::DialogTemplate* find_template(const frontend_menu::DialogTemplates* templates,
                                                                 std::uint16_t number) {
  if (templates == nullptr) return nullptr;
  const auto found = templates->find(number);
  return found == templates->end() ? nullptr : &found->second;
}

// A child region at a rectangle in the classic look, as high and as wide as it.
[[nodiscard]] ui::Ui control_region(ui::Ui& ui, ui::WidgetId id, const Rect& rect) {
  ui::UiBuilder builder;
  builder.id = id;
  builder.max_rect = rect;
  ui::Ui region = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(region);
  ui::Style& style = ui::ui_style_mut(region);
  // Set after the visuals so that the template's height and width have the last word; a slider
  // drawn in the region then fills the rectangle it was given.
  style.interact_size.y = rect.height();
  style.slider_width = rect.width();
  return region;
}

// The shared ending of every field control: it notes the focus, attaches the description for the
// template control's number and paints the focus cue. It needs the finished response, and it comes
// after the control so that the cue lies on top.
void finish_input(ui::Ui& region, const ui::Response& response, WeaponFieldPageContext& c, std::uint16_t control) {
  (void)scheme_navigation::track_control_focus(response, c.focus);
  hints::describe_from_source(region, response, c.tables, control);
  frontend_controls::paint_focus_cue(region, response, kBlack, kDottedOutline);
}

void report(const ui::StatusLine& status, const std::expected<void, base::TextError>& outcome) {
  // Success leaves the status line alone, so an earlier message is not wiped by an accepted edit.
  if (!outcome) status.show(outcome.error().message());
}

// The box of a supported check box: sunken and white, a check mark for 1, a grey square for 2.
void paint_check_box(const ui::Painter& painter, const Rect& input, std::int32_t value, bool enabled) {
  // The box is a square in the input's upper left corner. The built-in 8 unit height gives 13
  // points, below the limit, so the side is 13 and the check mark runs from (3, 6.5) through (6.5,
  // 10) to (10, 3) within the box.
  const float side = std::min(input.height(), kBoxMaximum);
  const Rect box{input.min, {input.min.x + side, input.min.y + side}};
  // The box is painted for every value; 0 adds nothing to it.
  frontend_controls::paint_bevel(painter, box, true, enabled ? kWhite : kDisabledBox);
  if (value == 1) {
    const ui::Stroke stroke{2.0F, enabled ? kBlack : kGrey166};
    const Vec2 a{box.min.x + 3.0F, box.min.y + side / 2.0F};
    const Vec2 b{box.center().x, box.max.y - 3.0F};
    const Vec2 c{box.max.x - 3.0F, box.min.y + 3.0F};
    (void)ui::painter_line_segment(painter, a, b, stroke);
    (void)ui::painter_line_segment(painter, b, c, stroke);
  } else if (value == 2) {
    (void)ui::painter_rect_filled(painter, Rect{{box.min.x + 3.0F, box.min.y + 3.0F}, {box.max.x - 3.0F, box.max.y - 3.0F}},
                                  kGrey166);
  }
}

// The slider works on a copy and the document gets the new value through its editor input, which
// may refuse it. The field then shows the old value again, because the next frame reads the
// working copy afresh.
void slider_field(WeaponFieldPageContext& c, ui::Ui& ui, const WeaponFieldLayout& field, const se::WeaponField& info,
                  std::int32_t value, Vec2 origin, ui::WidgetId field_id) {
  const std::string caption = se::frontend_text(c.tables, info.caption).value_or(std::string(info.default_caption));
  (void)frontend_controls::original_styled_text(ui, moved_by(origin, field.caption),
                                                caption);
  ui::Ui region = control_region(ui, ui::widget_id_with_key(field_id, "slider-input"),
                                 moved_by(origin, field.input));
  region.set_enabled(c.idle);
  // The slider writes its result here, while value keeps what the document held, so the two can be
  // compared below.
  std::int32_t moved = value;
  const ui::Response response = lists::numeric_slider(
      region, lists::NumericSliderArgs<std::int32_t>{
                  .label = caption, .value = moved, .min = info.minimum, .max = info.maximum,
                  // A requested value outside the range reaches the document, which refuses it.
                  .clamping = 0, .show_caption = false});
  finish_input(region, response, c, info.input);
  // Made from the document's value and not from the moved one, so a number that is later refused
  // never appears in the readout.
  const std::string readout = se::weapon_readout_text(info.input, value, c.tables);
  const ui::Response text = frontend_controls::original_styled_text(
      ui, moved_by(origin, field.readout), readout);
  // The readout is plain text on screen; giving its node the caption as label and the number as
  // value tells a screen reader which field it belongs to.
  ui::update_widget_node(ui.context(), text.id, [&](ui::AccessNode& node) {
    node.label = caption + " value";
    node.value = readout;
  });
  // A response marked as changed can still carry the old number, and then no edit is sent.
  if (response.changed && moved != value && c.idle)
    report(c.status, formats::set_weapon_editor_input(*c.document, c.selected_row, info.input, moved));
}

void check_box_field(WeaponFieldPageContext& c, ui::Ui& ui, const WeaponFieldLayout& field,
                     const se::WeaponField& info, std::int32_t value, Vec2 origin, ui::WidgetId field_id,
                     const frontend_menu::DialogTemplate* row_template) {
  // Without a template the field counts as a plain two-state box.
  std::uint32_t states = 2;
  bool supported = true;
  if (row_template != nullptr) {
    const auto kind = row_template->button_kinds.find(info.input);
    // The template's automatic check boxes: kind 2 has two states, kind 3 (the three-state style) three.
    if (kind == row_template->button_kinds.end() || (kind->second != 2 && kind->second != 3)) {
      supported = false;
    } else {
      states = kind->second;
    }
  }
  // The cast to unsigned turns a negative word into a very large number, so one comparison rejects
  // both ends: -1 becomes 4294967295. The value 2 is valid in a three-state box but sends a
  // two-state one to the raw bits.
  if (static_cast<std::uint32_t>(value) >= states) supported = false;
  const Rect input = moved_by(origin, field.input);
  const Rect caption_rect = moved_by(origin, field.caption);
  // The word number is added only to the built-in caption, which keeps the two flag fields apart
  // when the string tables have no text for them.
  const std::string caption = se::frontend_text(c.tables, info.caption)
                                  .value_or(fmt::format("{} word{}", info.default_caption, info.word));
  if (supported) {
    const bool enabled = c.idle;
    paint_check_box(ui.painter(), input, value, enabled);
    (void)frontend_controls::original_styled_text(ui, caption_rect, caption);
    // Covers box and caption together, so a click on the text works like a click on the box. The
    // box's corner serves as the upper left because the layout puts the caption to its right at
    // the same height.
    const Rect both{input.min, {std::max(input.max.x, caption_rect.max.x), std::max(input.max.y, caption_rect.max.y)}};
    ui::Ui region = control_region(ui, field_id, both);
    region.set_enabled(enabled);
    const ui::Response response = ui::ui_interact(region, both, ui::widget_id_with_key(field_id, "checkbox"),
                                                  ui::Sense{ui::Sense::kClick | ui::Sense::kFocusable});
    // The box is painted by hand and the interaction alone does not say what it is, so its role,
    // name and state are described here.
    ui::describe_widget_node(region.context(), response.id, both,
                             ui::ControlInfo{.label = caption,
                                             .value_text = value == 2 ? std::optional<std::string>("mixed") : std::nullopt,
                                             .enabled = enabled,
                                             .kind = ui::kKindCheckBox});
    ui::update_widget_node(region.context(), response.id, [&](ui::AccessNode& node) {
      // An empty optional stands for the mixed state, which is neither on nor off.
      node.toggled = value == 2 ? std::nullopt : std::optional<bool>(value == 1);
    });
    finish_input(region, response, c, info.input);
    if (response.clicked && enabled) {
      // Steps to the next state and wraps around: 0, 1, 0 with two states and 0, 1, 2, 0 with
      // three.
      const auto next = static_cast<std::int32_t>((static_cast<std::uint32_t>(value) + 1) % states);
      const formats::WeaponWordEdit edit{c.selected_row, info.word, next};
      report(c.status, formats::apply_weapon_word_edits(*c.document, std::span(&edit, 1)));
    }
    return;
  }
  // An imported state or button type the box cannot show: a "?" and the word's raw bits.
  const ui::Response mark = frontend_controls::original_styled_text(ui, input, "?");
  ui::update_widget_node(ui.context(), mark.id,
                         [&](ui::AccessNode& node) { node.description = std::string(kUnsupportedCheckbox); });
  // Placed from the content's corner and not from the template: 102 by 20 points, starting at x
  // 259. That is also where the readout of a 162 unit wide slider starts, 243 + 16.
  const Rect raw{{origin.x + 259.0F, input.min.y}, {origin.x + 361.0F, input.min.y + 20.0F}};
  ui::Ui region = control_region(ui, ui::widget_id_with_key(field_id, "raw-bits"), raw);
  region.set_enabled(c.idle);
  // Casting to unsigned and back keeps all 32 bits, so a word of -1 is edited as FFFFFFFF and is
  // stored as -1 again if left at that.
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  const ui::Response entry = ui::numeric_entry(
      region, ui::NumericEntry<std::uint32_t>{.value = &bits,
                                              .label = fmt::format("Checkbox word{} (raw bits)", info.word),
                                              .hex = ui::HexFormat{8, true}});
  finish_input(region, entry, c, info.input);
  if (entry.changed && bits != static_cast<std::uint32_t>(value) && c.idle) {
    const formats::WeaponWordEdit edit{c.selected_row, info.word, static_cast<std::int32_t>(bits)};
    report(c.status, formats::apply_weapon_word_edits(*c.document, std::span(&edit, 1)));
  }
}

}  // namespace

// The built-in size counts only when there is no template. A template that lacks the control is an
// error, so that a damaged import is reported instead of being mixed with guessed sizes.
std::expected<Vec2, std::string> weapon_control_size(const frontend_menu::DialogTemplate* row_template,
                                                     float horizontal_scale, float vertical_scale,
                                                     std::uint16_t control, float default_width,
                                                     float default_height) {
  const bool standard = standard_scales(horizontal_scale, vertical_scale);
  if (row_template != nullptr) {
    const auto found = row_template->control_rects.find(control);
    if (found == row_template->control_rects.end()) return std::unexpected(std::string(kMissingFieldControl));
    const frontend_menu::DialogRect& r = found->second;
    // A zero or negative size would give an empty or inverted rectangle, so it is refused before
    // scaling.
    if (r.cx < 1 || r.cy < 1) return std::unexpected(std::string(kUnsupportedFieldSize));
    if (standard) return standard_size(r.cx, r.cy);
    // No rounding on this path: 162 by 22 units with the vertical scale 1.5 give 243 by 33 points.
    return Vec2{static_cast<float>(r.cx) * horizontal_scale, static_cast<float>(r.cy) * vertical_scale};
  }
  if (standard)
    return standard_size(static_cast<std::int64_t>(default_width), static_cast<std::int64_t>(default_height));
  return Vec2{default_width * horizontal_scale, default_height * vertical_scale};
}

// Font attributes the template leaves out count as matching, so only one that is present and
// different leads to the other scale. In Windows font terms weight 0 means no preference and 400
// is normal; character sets 0 and 1 are ANSI and default.
float weapon_row_vertical_scale(const frontend_menu::DialogTemplate* row_template) {
  if (row_template == nullptr || !row_template->font) return kStandardVerticalScale;
  const frontend_menu::TemplateFont& font = *row_template->font;
  const bool regular = !font.weight || *font.weight == 0 || *font.weight == 400;
  const bool upright = !font.italic || *font.italic == 0;
  const bool charset = !font.charset || *font.charset == 0 || *font.charset == 1;
  return base::ascii_equal_ignoring_case(font.typeface, "MS Sans Serif") && font.point_size == 8 && regular &&
                 upright && charset
             ? kStandardVerticalScale
             : kOtherFontVerticalScale;
}

// Stacks the fields from y = 7 downwards, each moving y by its own height. One bad control fails
// the whole row, so the caller never gets a partial layout.
std::expected<WeaponFieldLayouts, std::string> weapon_field_layouts(std::uint8_t row,
                                                                    const frontend_menu::DialogTemplate* row_template) {
  const float hs = kStandardHorizontalScale;
  const float vs = weapon_row_vertical_scale(row_template);
  WeaponFieldLayouts out;
  float y = 7.0F;
  for (const std::uint8_t w : se::weapon_row_fields(row, row_template)) {
    // A word without a field description takes no space and is left out of the result.
    const std::optional<se::WeaponField> info = se::weapon_field(w);
    if (!info) continue;
    // These two words hold the flags; every other word of a row is laid out as a slider.
    const bool check_box = w == 3 || w == 14;
    if (row_template != nullptr) {
      const auto caption = row_template->control_rects.find(info->caption);
      const auto input = row_template->control_rects.find(info->input);
      if (caption == row_template->control_rects.end() || input == row_template->control_rects.end())
        return std::unexpected(std::string(kMissingFieldInput));
      // In the template a check box shares its y with its caption, while a slider lies at a
      // different y from its caption. Equal y values for a slider word, or different ones for a
      // flag word, mean an arrangement these fixed offsets do not fit.
      if ((caption->second.y == input->second.y) != check_box) return std::unexpected(std::string(kUnsupportedArrangement));
    }
    const Vec2 caption = ZK_TRY(weapon_control_size(row_template, hs, vs, info->caption, 122.0F, 8.0F));
    const Vec2 input = ZK_TRY(
        weapon_control_size(row_template, hs, vs, info->input, check_box ? 16.0F : 162.0F, check_box ? 8.0F : 22.0F));
    WeaponFieldLayout field;
    field.word = w;
    if (check_box) {
      field.input = at({}, 7.0F, y + 4.0F, input);
      field.caption = at({}, 39.0F, y + 4.0F, caption);
      // Moves on by twice the box height: with the built-in 13 points, a box at the top of the
      // page sits at y 11 and the next field starts at 7 + 26 = 33.
      y += 2.0F * input.y;
    } else {
      // A field that names no readout control uses the number right after its input's.
      const std::uint16_t readout_id = info->readout.value_or(static_cast<std::uint16_t>(info->input + 1));
      const Vec2 readout = ZK_TRY(weapon_control_size(row_template, hs, vs, readout_id, 50.0F, 8.0F));
      field.has_readout = true;
      field.caption = at({}, 7.0F, y, caption);
      field.input = at({}, 7.0F, y + 16.0F, input);
      field.readout = at({}, input.x + 16.0F, y + 20.0F, readout);
      // With a 33 point slider and a 12 point readout the step is 33 + 12 + 4 = 49. A field at y 7
      // then has its slider from 23 to 56, and the next caption starts at 56, just below it.
      y += input.y + readout.y + 4.0F;
    }
    out.fields.push_back(field);
  }
  out.bottom = y;
  return out;
}

void original_weapon_field_page(WeaponFieldPageContext& c, ui::Ui& ui) {
  // Checked before the cast to eight bits below; otherwise a selection of 256 would turn into row
  // 0.
  if (c.selected_row >= kWeaponRows) return;
  if (c.document == nullptr) {
    (void)ui::ui_label(ui, std::string(kChooseWeaponScheme));
    return;
  }
  const auto row = static_cast<std::uint8_t>(c.selected_row);
  const frontend_menu::DialogTemplate* row_template =
      find_template(c.templates, static_cast<std::uint16_t>(kWeaponRowTemplateBase + row));
  // A missing template is not the end: the message is shown and the fields follow below it in
  // their built-in sizes, so the row can still be edited.
  if (row_template == nullptr) (void)frontend_controls::accessible_static_text(ui, std::string(kRowTemplateMissing));
  font_roles::apply_template_fonts(ui, row_template != nullptr && row_template->font ? &*row_template->font : nullptr);
  frontend_controls::apply_original_visuals(ui);
  // Computed in full before any field is drawn, so a template problem shows its message alone and
  // not after half a page.
  const std::expected<WeaponFieldLayouts, std::string> layouts = weapon_field_layouts(row, row_template);
  if (!layouts) {
    (void)frontend_controls::accessible_static_text(ui, layouts.error());
    return;
  }
  // Read before the space is allocated, because allocating moves the cursor on. The fields are
  // placed by absolute rectangles, so that allocation is what tells the scroll area how high the
  // content is.
  const Vec2 origin = ui.cursor();
  (void)ui::ui_allocate_space(ui, std::max(1.0F, ui.available_width() - 16.0F), layouts->bottom + 16.0F);
  for (const WeaponFieldLayout& field : layouts->fields) {
    const std::optional<se::WeaponField> info = se::weapon_field(field.word);
    if (!info) continue;
    // Read from the working copy on every frame, so undo, a newly loaded scheme or a refused edit
    // needs no extra refresh here.
    const std::int32_t value = formats::weapon_word(c.document->working, row, field.word);
    // The row is part of the id, so fields of different rows do not share widget state when the
    // selection changes.
    const ui::WidgetId field_id = ui::widget_id_with_key_index_b(ui.id(), kFieldKey, row, info->input);
    if (field.has_readout) {
      slider_field(c, ui, field, *info, value, origin, field_id);
    } else {
      check_box_field(c, ui, field, *info, value, origin, field_id, row_template);
    }
  }
}

std::string weapon_row_name(const frontend_menu::FrontendStringTables& tables, std::size_t row) {
  // The text from the string tables wins when there is one, so an import's own names replace the
  // built-in ones.
  if (auto text = se::frontend_text(tables, static_cast<std::uint16_t>(kWeaponRowNameBase + row))) return std::move(*text);
  return std::string(formats::game_weapon_name_for_frontend_slot(row));
}

void original_weapon_list_page(WeaponListDesk& desk, ui::Ui& ui, DialogGeometry& geometry) {
  const frontend_menu::DialogTemplate* list_template =
      geometry.dialog_template ? &*geometry.dialog_template : nullptr;
  font_roles::apply_template_fonts(ui, list_template != nullptr && list_template->font ? &*list_template->font : nullptr);
  frontend_controls::apply_original_visuals(ui);

  // The rectangles of the wells by their position in the template's control list.
  auto by_index = [&](std::size_t index, const DialogUnitsRect& fallback) {
    DialogUnitsRect r = fallback;
    // Wells are found by their place in the control list, so a shorter list than expected falls
    // back to the built-in rectangle.
    if (list_template != nullptr && list_template->controls.size() > index) {
      const frontend_menu::DialogRect& t = list_template->controls[index].rect;
      r = DialogUnitsRect{t.x, t.y, t.cx, t.cy};
    }
    const auto h = [](std::int64_t v) { return static_cast<float>(dialog_geometry::dialog_units_to_points(v, DialogAxis::Horizontal)); };
    const auto v = [](std::int64_t x) { return static_cast<float>(dialog_geometry::dialog_units_to_points(x, DialogAxis::Vertical)); };
    const Vec2 min{geometry.origin.x + h(r.x), geometry.origin.y + v(r.y)};
    return Rect{min, {min.x + h(r.cx), min.y + v(r.cy)}};
  };

  // The list of rows.
  const Rect list = dialog_geometry::template_control_rect(geometry, 2014, DialogUnitsRect{13, 10, 126, 150});
  frontend_controls::paint_bevel(ui.painter(), list, true, kWhite);
  // Two points inside the frame on every side, so that rows and their highlight do not cover the
  // bevel.
  const Rect content{{list.min.x + 2.0F, list.min.y + 2.0F}, {list.max.x - 2.0F, list.max.y - 2.0F}};
  // Must be taken before any row exists: the registration after the list compares against it to
  // find the tab stops that the list added.
  const std::vector<ui::WidgetId> before_list = ui::focus_candidates(ui.context());
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(ui.id(), kListKey);
    builder.max_rect = content;
    ui::Ui region = ui::ui_new_child(ui, builder);
    ui::ui_set_clip_rect(region, content);
    region.set_enabled(desk.idle);
    // Noted before the rows are drawn, since handling them may move the focus; the key navigation
    // below needs to know where it was at the start.
    const std::optional<ui::WidgetId> focused_before = ui::focused_widget(ui.context());
    std::array<ui::Response, kWeaponRows> rows{};
    ui::ScrollArea area;
    area.id_salt = ui::widget_id_from_key(kListScrollKey).value;
    area.max_height = content.height();
    area.max_width = content.width();
    area.auto_shrink_x = false;
    const Color32 fill = desk.high_contrast ? frontend_controls::kContrastSelectionFill : frontend_controls::kNormalSelectionFill;
    const Color32 selected_text = desk.high_contrast ? frontend_controls::kContrastFocusColour : kWhite;
    (void)ui::scroll_area_show(region, area, [&](ui::Ui& inner) {
      // Leaves 16 points free at the right, and never goes below 1 when the list is very narrow.
      const float width = std::max(1.0F, content.width() - 16.0F);
      for (std::size_t r = 0; r < kWeaponRows; ++r) {
        const auto [id, rect] = ui::ui_allocate_with_id(inner, width, kRowHeight);
        (void)id;
        // The row's own id, built from its index, replaces the allocated one, so focus and clicks
        // stay with the same row while the list scrolls.
        const ui::WidgetId row_id = ui::widget_id_with_key_index(ui.id(), kRowKey, r);
        const ui::Response response =
            ui::ui_interact(inner, rect, row_id, ui::Sense{ui::Sense::kClick | ui::Sense::kFocusable});
        const bool selected = desk.selected_row == r;
        if (selected) (void)ui::painter_rect_filled(inner.painter(), rect, fill);
        const std::string name = weapon_row_name(desk.tables, r);
        ui::Ui text = control_region(inner, ui::widget_id_with_key_index(ui.id(), "weapon-row-text", r),
                                     Rect{{rect.min.x + 2.0F, rect.min.y}, {rect.max.x - 2.0F, rect.max.y}});
        // The row's text stays inside its row and inside the list's visible part.
        ui::ui_set_clip_rect(text, Rect{{rect.min.x + 2.0F, rect.min.y}, {rect.max.x - 2.0F, rect.max.y}}.intersect(inner.clip_rect()));
        if (selected) ui::ui_style_mut(text).override_text_color = selected_text;
        (void)frontend_controls::original_label_str(text, text.max_rect(), name);
        ui::describe_widget_node(inner.context(), row_id, rect,
                                 ui::ControlInfo{.label = name, .enabled = desk.idle, .kind = ui::kKindButton});
        frontend_controls::accessible_toggled(inner.context(), row_id, selected, false);
        (void)scheme_navigation::track_control_focus(response, desk.focus);
        frontend_controls::paint_focus_cue(inner, response, selected ? kWhite : kBlack, kDottedOutline);
        // The highlight above was decided before this click, so the clicked row is painted as
        // selected from the next frame on, while the field page already uses the new row.
        if (response.clicked && desk.idle) desk.selected_row = r;
        rows[r] = response;
      }
    });
    // Runs after the loop because it needs the responses of all rows. Its result is written last,
    // so a key move wins over a click in the same frame.
    if (const std::optional<std::size_t> moved = lists::list_key_navigation(region, rows, false, focused_before);
        moved && desk.idle)
      desk.selected_row = *moved;
    frontend_controls::accessible_list_node(region, "Weapons", rows, false);
  }
  // Ties the stops added since the snapshot to control 2014, the list's place in the dialog.
  dialog_geometry::register_added_tab_stops(geometry, ui.context(), 2014, before_list);

  // The wells around the field area.
  const Rect outer = by_index(3, DialogUnitsRect{150, 6, 253, 170});
  frontend_controls::paint_bevel(ui.painter(), Rect{{outer.min.x + 1.0F, outer.min.y + 1.0F}, {outer.max.x - 1.0F, outer.max.y - 1.0F}},
                                 true, std::nullopt);
  frontend_controls::paint_bevel(ui.painter(), by_index(1, DialogUnitsRect{153, 12, 247, 161}), true, kInnerWell);

  // The fields of the selected row.
  const Rect fields = dialog_geometry::template_control_rect(geometry, 1004, DialogUnitsRect{155, 14, 242, 157});
  // A second snapshot, taken after the list is done, so its rows are not counted among the stops
  // of the field area.
  const std::vector<ui::WidgetId> before_fields = ui::focus_candidates(ui.context());
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(ui.id(), kFieldAreaKey);
    builder.max_rect = fields;
    // Unlike the list's region, this one is not disabled here while a data operation runs; the
    // field page disables each control itself.
    ui::Ui region = ui::ui_new_child(ui, builder);
    ui::ui_set_clip_rect(region, fields);
    ui::ScrollArea area;
    area.id_salt = ui::widget_id_from_key(kFieldScrollKey).value;
    area.max_height = fields.height();
    area.max_width = fields.width();
    area.auto_shrink_x = false;
    (void)ui::scroll_area_show(region, area, [&](ui::Ui& inner) {
      // Filled by position, so the order must follow the struct's declaration. The selected row is
      // passed as a copy: the field page can read it but cannot change the selection.
      WeaponFieldPageContext context{desk.templates, desk.tables, desk.focus, desk.idle,
                                     desk.status,    desk.document, desk.selected_row};
      original_weapon_field_page(context, inner);
    });
  }
  dialog_geometry::register_added_tab_stops(geometry, ui.context(), 1004, before_fields);
}

}  // namespace zk::scheme_frontend_weapons
