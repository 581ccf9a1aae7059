// The menu's dialogs: the modal frame that dims the screen and springs a paper card up from below,
// and the hub's modal painter that draws the open dialog over whatever screen is shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::menu {

struct MenuFrame;
struct MenuState;

// The codes of the menu root's modal field; 255 (kNoModal) is none.
enum class HubModal : std::uint8_t {
  QuitConfirmation = 0,
  Credits = 1,
  WhatsNew = 2,
  PlayerCard = 3,
  Update = 4,
};

inline constexpr std::string_view kQuitStayKey = "menu-quit-stay";
inline constexpr std::string_view kQuitGoKey = "menu-quit-go";
inline constexpr std::string_view kQuitTitle = "Leaving so soon?";
inline constexpr std::string_view kQuitMessage = "The tumbets will only start a war without you.";

// Dims `screen`, paints the dialog's card with its title and returns the content rectangle. The
// sizes are maxima that the card shrinks to fit the screen; `opened_at` is the menu time at which
// the dialog opened.
ui::Rect menu_modal_frame(MenuFrame& frame, const ui::Rect& screen, float max_width, float max_height,
                          std::string_view title, double opened_at, bool high_contrast);
// The same with an icon artwork above the title, 8 u square and standing 0.4 u over the card's top;
// without that artwork the dialog looks as it would without an icon.
ui::Rect menu_modal_frame(MenuFrame& frame, const ui::Rect& screen, float max_width, float max_height,
                          std::string_view title, std::optional<std::string_view> icon, double opened_at,
                          bool high_contrast);

// Draws the open modal for one frame; its buttons queue the root's CloseModal and Quit events.
void menu_hub_frame(MenuState& state, MenuFrame& frame, const ui::Rect& screen, HubModal modal);

}  // namespace zk::menu
