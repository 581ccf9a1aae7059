/*
 * Turns widget text into a laid-out galley, filling in whatever font, size or color the text
 * leaves open from the region's style.
 */
#include "zk/ui/widget_text.h"

#include <algorithm>
#include <utility>

#include "zk/ui/font_faces.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"

namespace zk::ui {

WidgetText widget_text_from_str(std::string_view text) {
  return WidgetText{std::string(text)};
}
WidgetText widget_text_from_string(const std::string& text) {
  return WidgetText{text};
}

// A ready galley is returned as it is, so wrap mode, width and style have no effect on it.
// Otherwise the text's own settings win over the defaults.
std::shared_ptr<const Galley> widget_text_galley(WidgetText text, const Ui& ui, std::uint8_t wrap_mode,
                                                 float available_width, std::string default_text_style) {
  if (text.galley) return std::move(text.galley);
  const Style& style = ui.style();
  const std::string text_style =
      text.text_style ? std::move(*text.text_style) : std::move(default_text_style);
  FontId font = resolve_font_id(style, text_style);
  if (text.size) font.size = *text.size;
  const Color32 color = text.color.value_or(style.block.text_color);
  if (wrap_mode == kWrapAtWidth) {
    // At least 1 wide, so a region with no room left still passes a positive width.
    return layout_wrapped(std::move(text.text), font, color, std::max(available_width, 1.0F));
  }
  return layout_no_wrap(std::move(text.text), font, color);
}

}  // namespace zk::ui
