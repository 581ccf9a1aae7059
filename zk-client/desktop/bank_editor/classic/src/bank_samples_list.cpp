// The samples list over the classic controls: rows drawn in a vertical scroll area, described for
// the accessibility tree, moved through by the classic list keys and registered in the dialog's tab
// order in the list's place.
#include "zk/bank_frontend/bank_samples_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/lists/list_navigation.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::bank_frontend {
namespace {

using ui::Color32;
using ui::Rect;

constexpr Color32 kRowFill = Color32::rgba(0, 0, 0, 255);
constexpr Color32 kRowText = Color32::rgba(0, 255, 255, 255);
constexpr Color32 kSelectedFill = Color32::rgba(255, 255, 0, 255);
constexpr Color32 kSelectedText = Color32::rgba(255, 0, 0, 255);
// Replaces the selected row's yellow and red in high contrast. Unselected rows keep their colours
// in both modes.
constexpr Color32 kContrastFill = Color32::rgba(0, 64, 160, 255);
constexpr Color32 kContrastText = Color32::rgba(255, 221, 0, 255);
constexpr Color32 kMarkerFill = Color32::rgba(0, 0, 255, 255);
constexpr Color32 kWhite = Color32::rgba(255, 255, 255, 255);
constexpr Color32 kBlack = Color32::rgba(0, 0, 0, 255);

double input_time(const ui::UiContext& context) {
  return ui::with_input(context, [](const ui::InputState& input) { return input.time; });
}

// The click's part in a double click: true when it completes one (the memory is then cleared).
bool completes_double_click(const ui::UiContext& context, std::uint64_t phrase_index) {
  // One key serves the whole list, so a single last click is remembered, not one for each row.
  const ui::WidgetId key = ui::widget_id_from_key(kBankLastClickKey);
  const double now = input_time(context);
  const ui::WidgetMemoryGuard guard(context);
  // The pair holds the phrase index and the click time, with the double's bits stored as an
  // integer so that both fit one array type. They must be cast back the same way.
  const auto last = ui::widget_state_get_pair(guard.memory(), key);
  // Both the row and the time must match. Clicks on phrase 4 at 10.000 and 10.300 seconds are 300
  // milliseconds apart, and that rounded figure is compared with the limit. A click on another row
  // fails the first test and becomes the new remembered click.
  if (last && (*last)[0] == phrase_index &&
      std::llround((now - std::bit_cast<double>((*last)[1])) * 1000.0) <=
          kBankSampleDoubleClickMilliseconds) {
    (void)guard.memory().take_value<std::array<std::uint64_t, 2>>(key);
    // With the memory cleared, a third quick click starts a new pair and does not complete a
    // second double click.
    return true;
  }
  ui::widget_state_put_pair(guard.memory(), key, {phrase_index, std::bit_cast<std::uint64_t>(now)});
  return false;
}

// A rectangle's outline of `width` points inside it.
void outline(const ui::Painter& painter, const Rect& r, float width, Color32 colour) {
  const ui::Stroke stroke{width, colour};
  // Lines are centred on their coordinates, so they are moved in by half their width. A 2-point
  // outline runs 1 point inside the edge and covers the outer 2 points of the rectangle.
  const float h = width / 2.0F;
  (void)ui::painter_line_segment(painter, {r.min.x, r.min.y + h}, {r.max.x, r.min.y + h}, stroke);
  (void)ui::painter_line_segment(painter, {r.min.x, r.max.y - h}, {r.max.x, r.max.y - h}, stroke);
  (void)ui::painter_line_segment(painter, {r.min.x + h, r.min.y}, {r.min.x + h, r.max.y}, stroke);
  (void)ui::painter_line_segment(painter, {r.max.x - h, r.min.y}, {r.max.x - h, r.max.y}, stroke);
}

// A text left-aligned at `left`, vertically centred in the row and clipped to `clip`.
// A row's text in its own colour (the original-style static texts are always black), in the classic
// font, from `left` and centred on the row's height, clipped to `clip`.
void row_text(ui::Ui& row, ui::WidgetId id, const Rect& strip, float left, const Rect& clip,
              const std::string& text, Color32 colour) {
  ui::UiBuilder builder;
  builder.id = id;
  // Keeps the region at least 1 point wide when the clip ends at or before the text's left edge,
  // as can happen in a very narrow list.
  builder.max_rect = Rect{{left, strip.min.y}, {std::max(left + 1.0F, clip.max.x), strip.max.y}};
  ui::Ui region = ui::ui_new_child(row, builder);
  frontend_controls::apply_original_visuals(region);
  // The row's own clip is included so that text of a partly scrolled row does not spill outside
  // the list.
  ui::ui_set_clip_rect(region, clip.intersect(row.clip_rect()));
  const std::shared_ptr<const ui::Galley> galley =
      ui::context_text_layout(region.context())
          ->layout_no_wrap(text, frontend_controls::style_font(region), colour);
  // Rounded down to a whole point. A text 13 high in a strip 20 high would sit 3 points below the
  // top, not 3.5.
  const float top = std::floor(strip.min.y + (strip.height() - galley->rect.height()) / 2.0F);
  (void)ui::painter_galley(region.painter(), {left, top}, galley, colour);
}

}  // namespace

// Draws the list for one frame and reports what the user did. It does not change the selection
// itself: a click or a list key only sets the picked phrase, and a completed double click also
// sets activated. The rows must already be in display order, and the order in which focus is
// sampled, rows are drawn and tab stops are registered matters.
BankSamplesListOutput bank_samples_list(dialog_geometry::DialogGeometry& geometry, ui::Ui& ui,
                                        const BankSamplesListInput& input) {
  BankSamplesListOutput out;
  // Taken before any row exists. The registration at the end compares against it to find the
  // focusable widgets that the list added.
  const std::vector<ui::WidgetId> before = ui::focus_candidates(ui.context());
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), kBankSamplesKey);
  builder.max_rect = input.rect;
  ui::Ui list = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(list);
  ui::ui_set_clip_rect(list, input.rect);
  if (!input.bank_selected) {
    // In the rows' colour: the original-style static texts are black, like the list's fill.
    ui::WidgetText guidance = ui::widget_text_from_str(kNoBankSamplesGuidance);
    guidance.color = kRowText;
    (void)ui::ui_label(list, std::move(guidance), ui::kWrapAtWidth);
    // Leaves before the list node and the tab stops, so without a bank the guidance text is all
    // there is and the output is empty.
    return out;
  }
  const Color32 selected_fill = input.high_contrast ? kContrastFill : kSelectedFill;
  const Color32 selected_text = input.high_contrast ? kContrastText : kSelectedText;
  // Remembered before the rows are drawn, because interacting with them can move the focus, and
  // key navigation needs to know where it was.
  const std::optional<ui::WidgetId> focused_before = ui::focused_widget(ui.context());
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key(kBankSamplesKey).value;
  area.max_height = input.rect.height();
  area.max_width = input.rect.width();
  // Without shrinking, the area keeps the full rectangle even when a few rows would not fill it.
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  (void)ui::scroll_area_show(list, area, [&](ui::Ui& inner) {
    const float width = std::max(1.0F, input.rect.width());
    for (const BankSampleRow& sample : input.rows) {
      const auto [allocated, strip] = ui::ui_allocate_with_id(inner, width, kBankSampleRowHeight);
      (void)allocated;
      // Built from the phrase index and not the row's position, so a row keeps its id when a
      // changed label moves it in the sorted list.
      const ui::WidgetId id = ui::widget_id_with_key_index(list.id(), kBankSampleKey, sample.phrase_index);
      ui::Sense sense{ui::Sense::kClick | ui::Sense::kFocusable};
      // A busy list gives its rows an empty sense, so they neither take clicks nor join the focus
      // order.
      const ui::Response response = ui::ui_interact(inner, strip, id, input.busy ? ui::Sense{} : sense);
      const bool selected = sample.phrase_index == input.selected_phrase;
      const Color32 text = selected ? selected_text : kRowText;
      (void)ui::painter_rect_filled(inner.painter(), strip, selected ? selected_fill : kRowFill);
      if (selected && input.high_contrast) outline(inner.painter(), strip, 2.0F, text);
      // The strip is divided into sixths: the label starts after the first and the size after the
      // fifth. At a width of 300 the label runs from 50 to 250 and the size starts at 250.
      const float w = std::round(strip.width());
      const float sixth = std::floor(w / 6.0F);
      const float five_sixths = std::floor(5.0F * w / 6.0F);
      if (sample.user_sound) {
        // The right edge ends 6 points before the size column. At a width of 300 it is 300 - 50 -
        // 6 = 244, so the marker spans 6 to 244 behind the label. It must be painted before the
        // label or it would cover it.
        const Rect marker{{strip.min.x + 6.0F, strip.min.y + 3.0F},
                          {strip.max.x - (w - five_sixths) - 6.0F, strip.max.y - 3.0F}};
        (void)ui::painter_rect_filled(inner.painter(), marker, kMarkerFill);
        outline(inner.painter(), marker, 1.0F, kWhite);
      }
      const Rect label_band{{strip.min.x + sixth, strip.min.y}, {strip.max.x - sixth, strip.max.y}};
      row_text(inner, ui::widget_id_with_key(id, "label"), strip, strip.min.x + sixth, label_band,
               sample.label, text);
      // Without a known size the column stays empty.
      if (sample.size)
        row_text(inner, ui::widget_id_with_key(id, "size"), strip, strip.min.x + five_sixths, strip,
                 bank_sample_size_text(*sample.size), text);
      ui::describe_widget_node(inner.context(), id, strip,
                               ui::ControlInfo{.label = sample.label,
                                               .enabled = !input.busy,
                                               .selected = static_cast<std::uint8_t>(selected ? 1 : 0),
                                               .kind = ui::kKindButton});
      const std::string description =
          response.hovered || input.busy ? sample.label : bank_sample_description(sample);
      ui::update_widget_node(inner.context(), id,
                             [&](ui::AccessNode& node) { node.description = description; });
      frontend_controls::accessible_toggled(inner.context(), id, selected, false);
      frontend_controls::paint_focus_cue(inner, response, selected ? kWhite : kBlack, true);
      if (response.clicked && !input.busy) {
        // The double click test runs only for real clicks, as it records each one it sees. An
        // activating click also sets the picked phrase, so the caller knows which sample was
        // meant.
        out.picked = sample.phrase_index;
        if (completes_double_click(inner.context(), sample.phrase_index)) out.activated = true;
      }
      // Pushed once for each input row in the same order. The key navigation below relies on that
      // to turn a response index back into a row.
      out.rows.push_back(response);
    }
  });
  if (!input.busy) {
    // Runs after the rows, so a move by key replaces a phrase picked by a click in the same frame.
    if (const std::optional<std::size_t> moved =
            lists::list_key_navigation(list, out.rows, false, focused_before))
      out.picked = input.rows[*moved].phrase_index;
  }
  frontend_controls::accessible_list_node(list, std::string(kBankSamplesLabel), out.rows, false);
  // Must follow the rows, since it files under the list's control id the candidates that were not
  // there at the start.
  dialog_geometry::register_added_tab_stops(geometry, ui.context(), kBankSamplesControl, before);
  return out;
}

}  // namespace zk::bank_frontend
