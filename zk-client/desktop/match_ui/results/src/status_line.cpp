// The results status line: a one-line label in a child of the strip whose node is a polite, atomic
// live region.

#include "zk/match_results/status_line.h"

#include <string>

#include "zk/results_controls/results_control_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::match_results {

namespace {

// Any value other than the wrapping one lays the text out on one line at its natural width; what
// lies past the strip is cut by its clip rectangle.
constexpr std::uint8_t kOneLine = 0;

}  // namespace

void results_status_line(ui::Ui& strip, std::string_view caption, std::string_view message) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key_pair(strip.id(), kResultsControlOwnerKey, caption);
  ui::Ui line = ui::ui_new_child(strip, builder);
  std::string text = results_controls::first_characters(message, results_controls::kMaxResultsTextChars);
  const ui::Response label = ui::ui_label(line, ui::widget_text_from_string(text), kOneLine);
  const std::string name(caption);
  ui::update_widget_node(line.context(), label.id, [&](ui::AccessNode& node) {
    node.label = name;
    node.value = text;
    node.live = ui::LiveRegion::Polite;
    node.atomic = true;
  });
  const ui::Rect used = line.used_rect();
  const ui::WidgetId reserve = ui::ui_take_auto_id(strip);
  const ui::Rect rect = ui::ui_allocate_space(strip, used.width(), used.height());
  (void)ui::ui_interact(strip, rect, reserve, ui::kSenseNone);
}

}  // namespace zk::match_results
