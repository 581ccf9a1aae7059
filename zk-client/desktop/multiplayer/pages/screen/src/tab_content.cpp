// The choice of the tab content the screen draws.
#include "screen_tabs.h"

#include "zk/multiplayer/multiplayer_state.h"

namespace zk::multiplayer_screen {

void draw_tab_content(MultiplayerScreenDesk& desk, ui::Ui& ui, ui::Vec2 origin) {
  (void)ui;
  (void)origin;
  switch (desk.state.multiplayer_tab) {
    default:
      break;
  }
}

}  // namespace zk::multiplayer_screen
