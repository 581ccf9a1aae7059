// The modern menu's Settings screen: a strip of six tabs, a paper card holding the selected tab's
// rows in a scroll region, a footer that explains the focused row or reports the last change, the
// prompts of the root's prompt bar, the reset confirmation, and the clean-up that runs when the
// tab changes or the page is left.
#pragma once

#include "zk/menu_settings_pages/reset.h"
#include "zk/menu_settings_pages/settings_rows.h"
#include "zk/ui/geometry.h"

namespace zk::menu {
struct MenuFrame;
struct MenuState;
}  // namespace zk::menu

namespace zk::menu_settings {

inline constexpr std::string_view kSettingsTabsKey = "menu-settings-tabs";
inline constexpr std::string_view kResetConfirmKey = "menu-settings-reset-confirm";

// Draws the page for one frame inside the page rectangle (below the root's header).
void menu_settings_frame(menu_settings_pages::SettingsDesktop& desktop,
                         menu_settings_pages::ResetDesktop& reset,
                         menu_settings_pages::SettingsFields& fields, menu::MenuState& state,
                         menu::MenuFrame& frame, const ui::Rect& page);

}  // namespace zk::menu_settings
