// The menu's controls: the button in its seven styles, rising and growing as it takes focus and
// dipping when pressed, the focus emphasis that drives it, and the text field that hands the
// keyboard to the UI library's editor once the menu focus reaches it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/menu/menu_focus.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
struct Response;
}

namespace zk::menu {

// Any byte other than 1 to 6 paints as Primary.
enum class MenuButtonStyle : std::uint8_t {
  Primary = 0,
  Large = 1,
  Outline = 2,
  Compact = 3,
  Link = 4,
  Text = 5,
  Hero = 6,
};

// 0 unfocused, 1 focused, overshooting above 1 just after focus arrives.
[[nodiscard]] float menu_focus_emphasis(MenuFrame& frame, ui::WidgetId id, bool focused);

// Registers, paints and returns the response; an activation queues the click cue.
MenuItemResponse menu_button(MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect, std::string_view label,
                             MenuButtonStyle style, bool enabled);

// The titled paper card that groups a page's content; returns the content rectangle (inset by
// 1.4 u and 1.3 u, and 2.6 u lower under a title).
ui::Rect menu_panel(MenuFrame& frame, const ui::Rect& rect, std::optional<std::string_view> title,
                    std::uint32_t seed, bool high_contrast = false);

// What a text field shows of its text: the text, or for a password one mask character per character
// (and then it tells the accessibility tree and the clipboard nothing of it).
enum class MenuFieldShows : std::uint8_t { Text, Mask };

// The field edits `text` (at most `max_chars` characters) and returns the editor's response.
ui::Response menu_text_field(MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect, std::string& text,
                             std::string_view hint, std::uint64_t max_chars, bool dark,
                             MenuFieldShows shows = MenuFieldShows::Text);

}  // namespace zk::menu
