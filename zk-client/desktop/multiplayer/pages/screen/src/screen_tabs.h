// The contents of the multiplayer screen's tabs, each drawn below the tab row at fixed offsets from
// the page origin.
#pragma once

#include "zk/multiplayer_screen/multiplayer_screen.h"

namespace zk::multiplayer_screen {

// The selected tab's content while no network game exists.
void draw_tab_content(MultiplayerScreenDesk& desk, ui::Ui& ui, ui::Vec2 origin);

}  // namespace zk::multiplayer_screen
