// The one-time choice between the two control presets, shown the first time the title is left
// while the controls still equal the Modern preset.
#pragma once

#include "welcome_screen.h"

namespace zk::menu {

inline constexpr std::string_view kControlsChoiceKey = "menu-onboarding";
inline constexpr std::uint8_t kClassicControlsValue = 1;
inline constexpr std::uint8_t kModernControlsValue = 0;

// The card's rectangle at full ease, centred on the screen.
[[nodiscard]] ui::Rect controls_choice_card_rect(const ui::Rect& screen, float unit);

void controls_choice_screen(const WelcomeFrame& frame, MenuFrame& menu, MenuState& state,
                            MenuDesktopRequests& requests);

}  // namespace zk::menu
