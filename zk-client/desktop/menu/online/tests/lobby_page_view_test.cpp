// The lobby page's view of a real hosted game: a host on loopback with three open team positions
// sees itself as member 1 and host, the game's title, and slots named by their position when the
// Setup names no team; outside a game there is no view. The host's game settings are editable: those
// in force until a draft exists, then the draft's, with the room's own settings beside them.
#include <gtest/gtest.h>

#include "loopback_lobby.h"
#include "zk/menu_online/lobby_page_view.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/room_setup.h"

namespace zk::menu_online {
namespace {

TEST(OnlineLobbyView, AHostedGameShowsItsHostTitleAndSlotsNamedByPosition) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  EXPECT_FALSE(build_lobby_page_view(state, {}).has_value());
  multiplayer::StillMatchDesktop desktop;
  ASSERT_EQ(multiplayer::host_network_game(state, desktop, multiplayer::three_team_request()), std::nullopt)
      << state.status_text;
  LobbyViewInputs inputs;
  inputs.own_team_names = {"Alpha"};
  const std::optional<LobbyPageView> view = build_lobby_page_view(state, std::move(inputs));
  ASSERT_TRUE(view.has_value());
  EXPECT_TRUE(view->is_host);
  EXPECT_EQ(view->own_member_id, 1U);
  EXPECT_TRUE(view->ready_allowed);
  EXPECT_EQ(view->title, "Ann's game");
  ASSERT_EQ(view->members.size(), 1U);
  EXPECT_EQ(view->members[0].name, "Ann");
  ASSERT_EQ(view->slots.size(), 3U);
  EXPECT_EQ(view->slots[2].team_name, "Team 3");
  // The host's teams come from its Play setup: no own teams are listed for it.
  EXPECT_TRUE(view->own_team_names.empty());
}

TEST(OnlineLobbyView, TheHostsSettingsAreItsDraftsElseTheRoomsInForce) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  multiplayer::StillMatchDesktop desktop;
  ASSERT_EQ(multiplayer::host_network_game(state, desktop, multiplayer::three_team_request()), std::nullopt)
      << state.status_text;
  std::optional<LobbyPageView> view = build_lobby_page_view(state, {});
  ASSERT_TRUE(view && view->room_settings && view->host_settings);
  const std::optional<multiplayer::RoomSettings> in_force = multiplayer::current_room_settings(state);
  ASSERT_TRUE(in_force);
  EXPECT_EQ(*view->host_settings,
            (LobbyHostSettings{in_force->password, in_force->title, false, in_force->teams_allowed,
                               in_force->teams_per_player, in_force->victories_required}));
  EXPECT_EQ(view->room_settings->teams_per_player, in_force->teams_per_player);
  EXPECT_FALSE(view->draft_exists);
  state.room_settings_draft = multiplayer::RoomSettings{"sesame", "Island war", 3, 2, 5};
  view = build_lobby_page_view(state, {});
  ASSERT_TRUE(view && view->host_settings);
  EXPECT_TRUE(view->draft_exists);
  EXPECT_EQ(*view->host_settings, (LobbyHostSettings{"sesame", "Island war", false, 3, 2, 5}));
  // The room's announced settings stay those in force until the draft is applied.
  EXPECT_EQ(view->room_settings->victories, in_force->victories_required);
}

}  // namespace
}  // namespace zk::menu_online
