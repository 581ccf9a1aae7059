// The Title screen: the wordmark, the tagline, the pulsing "Press any button" pill and the version
// line over the background.
#pragma once

#include "welcome_screen.h"

namespace zk::menu {

// The wordmark and tagline as they are painted: thin and hair spaces between their characters.
[[nodiscard]] std::string title_wordmark();
[[nodiscard]] std::string title_tagline();

inline constexpr std::string_view kTitleStartKey = "menu-title-start";

// After the title has drawn: any key, confirm, back or the pill leave it for the controls choice or
// Home; a press beside the pill does not. True when it was left.
bool leave_title(MenuFrame& menu, MenuState& state, const MenuDesktopView& desktop,
                 const MenuItemResponse& start);

void title_screen(const WelcomeFrame& frame, MenuFrame& menu, MenuState& state,
                  const MenuDesktopView& desktop);

}  // namespace zk::menu
