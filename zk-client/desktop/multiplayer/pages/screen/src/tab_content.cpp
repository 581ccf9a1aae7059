// The choice of the tab content the screen draws.
#include "screen_tabs.h"

#include "zk/multiplayer/multiplayer_state.h"

namespace zk::multiplayer_screen {

void draw_tab_content(MultiplayerScreenDesk& desk, ui::Ui& ui, ui::Vec2 origin) {
  switch (desk.state.multiplayer_tab) {
    case multiplayer::kInternetTab:
      internet_tab(desk, ui, origin);
      break;
    case multiplayer::kOptionsTab:
      options_tab(desk, ui, origin);
      break;
    default: {
      // The tabs still to come show the player block alone.
      multiplayer_pages::PlayerFieldsDesk player = player_desk(desk);
      multiplayer_pages::player_fields(player, ui, origin);
      break;
    }
  }
}

}  // namespace zk::multiplayer_screen
