// The menu's hints about input: one key, mouse button or pad button drawn in the look of the device
// the user touched last, the prompt bar that lines such hints up along a page's bottom edge and makes
// them clickable, and the notice that flashes the frame's announcement for 1.8 seconds.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zk/menu/menu_focus.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
}

namespace zk::menu {

// Input modes beyond keyboard and pointer: a pad with lettered face buttons, a pad with symbols.
inline constexpr std::uint8_t kInputLetteredPad = 2;
inline constexpr std::uint8_t kInputSymbolPad = 3;

// How long a notice shows, in seconds of menu time.
inline constexpr double kNoticeSeconds = 1.8;

struct MenuPromptEntry {
  MenuAction action = MenuAction::Confirm;
  std::string label{};
};

// What a prompt glyph reads for an action in an input mode; values above NextTab read as Confirm and
// unknown modes as the keyboard.
[[nodiscard]] std::string_view prompt_glyph_text(std::uint8_t action, std::uint8_t input_mode);
// Whether the glyph is a pad's round button rather than a keycap.
[[nodiscard]] bool prompt_glyph_is_circle(std::uint8_t action, std::uint8_t input_mode);
// The glyph's width: 1.7 u for a round button, the keycap's width otherwise.
[[nodiscard]] float prompt_glyph_width(ui::Ui& ui, float u, std::uint8_t action, std::uint8_t input_mode);

// One glyph centred on the point.
void paint_input_prompt(ui::Ui& ui, float u, float centre_x, float centre_y, std::uint8_t action,
                        std::uint8_t input_mode);

// Lays the entries out from the bar's right edge leftwards (the last entry rightmost); returns the
// action of the entry clicked in this frame, or kNoMenuAction.
std::uint8_t paint_prompt_bar(MenuFrame& frame, const ui::Rect& bar,
                              std::span<const MenuPromptEntry> entries);

// Scale and opacity of a notice at `age` seconds; opacity 0 and scale 0 once it has expired.
struct NoticeLook {
  float scale = 0.0F;
  float opacity = 0.0F;
  bool expired = true;
};
[[nodiscard]] NoticeLook menu_notice_look(double age);

// Paints the frame's notice while it shows (swallowing the frame's clicks) and empties it once its
// time is up.
void paint_menu_notice(MenuFrame& frame, const ui::Rect& screen);

}  // namespace zk::menu
