// The text that widgets take: a string with optional overrides of text style, size and colour, or
// an already laid-out galley; turned into a galley for a region's style, wrapped or not.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/text.h"

namespace zk::ui {

class Ui;

// The wrap mode that wraps at the available width; every other value lays out on one line per
// line feed.
inline constexpr std::uint8_t kWrapAtWidth = 2;

struct WidgetText {
  std::string text{};
  std::optional<std::string> text_style{};
  std::optional<float> size{};
  std::optional<Color32> color{};
  // When present it is used as it is, and everything else is ignored.
  std::shared_ptr<const Galley> galley{};
};

[[nodiscard]] WidgetText widget_text_from_str(std::string_view text);
[[nodiscard]] WidgetText widget_text_from_string(const std::string& text);

[[nodiscard]] std::shared_ptr<const Galley> widget_text_galley(WidgetText text, const Ui& ui,
                                                               std::uint8_t wrap_mode, float available_width,
                                                               std::string default_text_style);

}  // namespace zk::ui
