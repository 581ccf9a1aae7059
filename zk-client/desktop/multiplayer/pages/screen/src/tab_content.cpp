// The choice of the tab content the screen draws.
#include "screen_tabs.h"

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_rooms/rooms_tab.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::multiplayer_screen {

bool enter_pressed(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    for (const ui::InputEvent& event : input.events)
      if (event.kind == ui::EventKind::Key && event.pressed && event.key == ui::Key::Enter) return true;
    return false;
  });
}

void draw_tab_content(MultiplayerScreenDesk& desk, ui::Ui& ui, ui::Vec2 origin) {
  switch (desk.state.multiplayer_tab) {
    case multiplayer::kInternetTab:
      internet_tab(desk, ui, origin);
      break;
    case multiplayer::kRoomsTab: {
      multiplayer_pages::PlayerFieldsDesk player = player_desk(desk);
      const multiplayer_rooms::RoomsDesk rooms{.state = desk.state,
                                               .drafts = desk.state.drafts,
                                               .player = player,
                                               .icons = desk.icons,
                                               .request_sound = desk.request_sound,
                                               .host_game = desk.host_game,
                                               .join_address = desk.join_address};
      multiplayer_rooms::rooms_tab(rooms, desk.state, ui, origin);
      break;
    }
    case multiplayer::kLocalNetworkTab:
      local_network_tab(desk, ui, origin);
      break;
    case multiplayer::kOptionsTab:
      options_tab(desk, ui, origin);
      break;
    default: {
      // The tabs still to come show the player block alone.
      multiplayer_pages::PlayerFieldsDesk player = player_desk(desk);
      multiplayer_pages::apply_player_fields_actions(desk.state,
                                                     multiplayer_pages::player_fields(player, ui, origin));
      break;
    }
  }
}

}  // namespace zk::multiplayer_screen
