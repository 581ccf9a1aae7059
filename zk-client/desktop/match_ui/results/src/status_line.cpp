// The results status line: a one-line label in a child of the strip whose node is a polite, atomic
// live region.

#include "zk/match_results/status_line.h"

#include <string>

#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::match_results {

namespace {

// Any value other than the wrapping one lays the text out on one line at its natural width; what
// lies past the strip is cut by its clip rectangle.
constexpr std::uint8_t kOneLine = 0;

// The length of the well-formed character starting at `text[at]`, or 1 for a byte that starts none.
std::size_t character_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 1;
  }
  if (at + length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0U) != 0x80U) return 1;
  }
  return length;
}

}  // namespace

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) at += character_length(text, at);
  return std::string(text.substr(0, at));
}

void results_status_line(ui::Ui& strip, std::string_view caption, std::string_view message) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key_pair(strip.id(), kResultsControlOwnerKey, caption);
  ui::Ui line = ui::ui_new_child(strip, builder);
  std::string text = first_characters(message, kMaxStatusChars);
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
