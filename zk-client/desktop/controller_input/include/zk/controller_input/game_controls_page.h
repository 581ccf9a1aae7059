// The game controls page: where the user edits the keyboard, mouse and controller bindings of the
// gameplay controls and the classic shortcuts. The page edits only the working copy; a click on a
// binding arms a capture that the in-match input dispatch completes with the next input, and Apply
// puts the working copy in force once the conflict check accepts it. Also the display names of the
// classic shortcuts, which the modern menu's settings use too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/controller_input/controls_page_state.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::controller_input {

inline constexpr std::string_view kGameControlsKey = "game-controls";
inline constexpr std::string_view kClassicShortcutsKey = "classic-shortcuts";
inline constexpr std::string_view kUnboundText = "Unbound";

// Draws the page for one frame and applies its clicks to the page state. True only in the frame in
// which Apply accepted the working copy; the host then saves `applied`.
[[nodiscard]] bool game_controls_page(GameplayControlsPage& page, ui::Ui& ui);

// The display name of a classic shortcut (index 0 to 25).
[[nodiscard]] std::string classic_shortcut_name(std::uint8_t index);

}  // namespace zk::controller_input
