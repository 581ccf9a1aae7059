// The rows of an original-style list.
#include "zk/lists/list_rows.h"

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/lists/list_navigation.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

namespace zk::lists {

namespace {

// The selection fill of the ordinary classic look; any other fill is the high-contrast look's.
constexpr ui::Color32 kClassicSelectionFill = ui::Color32::rgba(48, 150, 250, 255);
constexpr ui::Color32 kListSelectedFill = ui::Color32::rgba(0, 70, 130, 255);
constexpr ui::Color32 kListSelectedText = ui::Color32::rgba(255, 255, 255, 255);
constexpr float kListFallbackFontSize = 14.0F;
constexpr float kListRowPadding = 4.0F;

}  // namespace

// Tells the normal look from high contrast by comparing the region's selection fill with the
// classic one.
frontend_controls::ListRowStyle original_list_row_style(const ui::Ui& ui) {
  const ui::Style& style = ui.style();
  frontend_controls::ListRowStyle row;
  if (style.selection.bg_fill == kClassicSelectionFill) {
    row.selected_fill = kListSelectedFill;
    row.selected_stroke = ui::Stroke{1.0F, kListSelectedText};
  } else {
    row.selected_fill = style.selection.bg_fill;
    row.selected_stroke = style.focus_stroke;
  }
  // The override font wins, then the "body" text style, then the fallback size.
  if (style.override_font) {
    row.font = *style.override_font;
  } else if (const auto body = style.text_styles.find("body"); body != style.text_styles.end()) {
    row.font = body->second;
  } else {
    row.font = ui::FontId{ui::FontFamily{}, kListFallbackFontSize};
  }
  // A font of size 13.5 gives 14 + 4 = 18 points.
  row.row_height = std::ceil(row.font.size) + kListRowPadding;
  return row;
}

std::optional<std::size_t> original_list_rows(ui::Ui& ui, const std::string& label,
                                              std::span<const std::string> rows,
                                              const std::optional<std::string>& selected, bool enabled) {
  // The keys count from the row that held the focus before this frame's press could move it.
  const std::optional<ui::WidgetId> focused = ui::focused_widget(ui.context());
  // The rows live in a child region, whose used size is claimed from the parent at the end.
  ui::Ui list = ui::ui_new_child(ui);
  const frontend_controls::ListRowStyle style = original_list_row_style(list);
  std::vector<ui::Response> responses;
  responses.reserve(rows.size());
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Without a selection no row matches; rows with equal texts are all marked.
    const bool is_selected = selected && rows[i] == *selected;
    responses.push_back(frontend_controls::selectable_row(list, rows[i], is_selected, enabled, style));
    // If several rows were activated in one frame, the last one counts.
    if (frontend_controls::is_activated(list, responses.back())) clicked = i;
  }
  // Navigation needs the responses of all rows, so it runs after the drawing loop.
  const std::optional<std::size_t> navigated = list_key_navigation(list, responses, false, focused);
  const std::optional<std::size_t> chosen = navigated ? navigated : clicked;
  // The accessible state already follows this frame's choice, while the rows above were painted
  // with the selection passed in. With "A" selected and "B" chosen, "B" is reported as the
  // selected one at once.
  const std::optional<std::string> marked = chosen ? std::optional<std::string>(rows[*chosen]) : selected;
  for (std::size_t i = 0; i < rows.size(); ++i)
    frontend_controls::accessible_toggled(list.context(), responses[i].id, marked && rows[i] == *marked,
                                          false);
  frontend_controls::accessible_list_node(list, label, responses, false);
  (void)ui::ui_allocate_space(ui, list.used_rect().width(), list.used_rect().height());
  // The caller must store the choice, since the next frame's painting relies on `selected` again.
  return chosen;
}

}  // namespace zk::lists
