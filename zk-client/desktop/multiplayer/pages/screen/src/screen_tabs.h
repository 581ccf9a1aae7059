// The contents of the multiplayer screen's tabs, each drawn below the tab row at fixed offsets from
// the page origin.
#pragma once

#include "zk/multiplayer_pages/player_fields.h"
#include "zk/multiplayer_screen/multiplayer_screen.h"

namespace zk::multiplayer_screen {

// A rectangle at an offset from the page origin.
[[nodiscard]] inline ui::Rect at(ui::Vec2 origin, float x, float y, float width, float height) {
  return ui::Rect::from_min_size({origin.x + x, origin.y + y}, {width, height});
}

// The selected tab's content while no network game exists.
void draw_tab_content(MultiplayerScreenDesk& desk, ui::Ui& ui, ui::Vec2 origin);

// Whether an Enter press is among this frame's input events.
[[nodiscard]] bool enter_pressed(const ui::UiContext& context);

// The player block's view of the desk.
[[nodiscard]] multiplayer_pages::PlayerFieldsDesk player_desk(MultiplayerScreenDesk& desk);

void internet_tab(MultiplayerScreenDesk& desk, ui::Ui& ui, ui::Vec2 origin);
void local_network_tab(MultiplayerScreenDesk& desk, ui::Ui& ui, ui::Vec2 origin);
void options_tab(MultiplayerScreenDesk& desk, ui::Ui& ui, ui::Vec2 origin);

}  // namespace zk::multiplayer_screen
