// The body of the shell page that the shell state selects, drawn once per frame below the page
// frame's title: the simple pages with plain widgets, the heavy ones through the pages of their own
// groups. The function keeps nothing between frames but what the UI context keeps under widget ids.
#pragma once

#include <string_view>

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::shell {

class DesktopState;

inline constexpr std::string_view kReturnToSetupText = "Return to setup to start a match.";
inline constexpr float kHeadingSize = 22.0F;

// `set_up` is true when the page is Home and no game data is open: Home then asks for the folder.
void draw_shell_page(DesktopState& desktop, bool set_up, ui::Ui& ui);

}  // namespace zk::shell
