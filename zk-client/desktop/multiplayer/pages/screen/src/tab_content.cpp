// The choice of the tab content the screen draws.
#include "screen_tabs.h"

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_rooms/rooms_tab.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::multiplayer_screen {

// Only looks at the events and leaves them in the queue, so other readers in the same frame still
// see the key. The release of Enter does not count, because pressed must be set.
bool enter_pressed(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    for (const ui::InputEvent& event : input.events)
      if (event.kind == ui::EventKind::Key && event.pressed && event.key == ui::Key::Enter) return true;
    return false;
  });
}

// Draws the tab and collects its changes without applying them. The Rooms tab has no case because
// draw_tab_content handles it earlier and returns.
ScreenActions multiplayer_tab_page(const MultiplayerScreenDesk& desk, multiplayer::TypedDrafts& drafts,
                                   ui::Ui& ui, ui::Vec2 origin) {
  switch (desk.state.multiplayer_tab) {
    case multiplayer::kInternetTab:
      return internet_tab(desk, drafts, ui, origin);
    case multiplayer::kLocalNetworkTab:
      return local_network_tab(desk, drafts, ui, origin);
    case multiplayer::kOptionsTab:
      return options_tab(desk, drafts, ui, origin);
    default:
      // The tabs still to come show the player block alone.
      return {};
  }
}

void draw_tab_content(const MultiplayerScreenDesk& desk, multiplayer::MultiplayerState& state, ui::Ui& ui,
                      ui::Vec2 origin) {
  // The Rooms tab gets the player block's desk and draws everything itself, so it must return here
  // or the block would be drawn a second time below.
  if (state.multiplayer_tab == multiplayer::kRoomsTab) {
    multiplayer_pages::PlayerFieldsDesk player = player_desk(desk);
    const multiplayer_rooms::RoomsDesk rooms{.state = state,
                                             .drafts = state.drafts,
                                             .player = player,
                                             .icons = desk.icons,
                                             .request_sound = desk.request_sound,
                                             .host_game = desk.host_game,
                                             .join_address = desk.join_address};
    multiplayer_rooms::rooms_tab(rooms, state, ui, origin);
    return;
  }
  const multiplayer_pages::PlayerFieldsDesk player = player_desk(desk);
  // Drawing and applying the player block are finished before the tab starts, so a name changed in
  // this frame is already in the record the tab reads.
  multiplayer_pages::apply_player_fields_actions(state, multiplayer_pages::player_fields(player, ui, origin));
  // The tab is an argument of the call, so it is drawn completely before its first action runs.
  // What the actions change in the record therefore shows up in the tab only with the next frame.
  apply_screen_actions(desk, state, ui.context(), multiplayer_tab_page(desk, state.drafts, ui, origin));
}

}  // namespace zk::multiplayer_screen
