// Leaving the network game resets what belonged to it, and leaving while idle changes nothing else.
#include <gtest/gtest.h>

#include "zk/multiplayer/leave_session.h"

namespace zk::multiplayer {
namespace {

// Each field checked after leaving is first given a value that differs from the one expected
// there, so a reset that skips one fails on that field's own expectation. A field added to the
// session needs both halves here: a filled value before the call and a check after it.
TEST(LeaveSession, AfterLeavingAHostedGameNothingOfItRemains) {
  MultiplayerState state = new_multiplayer_state();
  state.game.lobby = network_host::make_host_lobby(nullptr, "Host");
  state.game.online = network_host::OnlineState::LobbyOpen;
  state.hosted_game_address = "enet://127.0.0.1:27215";
  state.join_code = "ABCD";
  state.hosted_game_private = true;
  state.rename_retry = RenameRetry{"Ann", std::nullopt};
  state.join_target_text = "enet://127.0.0.1:27215";
  state.waiting_for_members = std::vector<net::PeerId>{net::PeerId{2}};
  state.waiting_for_names = {"Bo"};
  state.offered_own_teams = {1};
  state.in_game_own_teams = {1};
  state.held_other_teams = {std::vector<std::uint8_t>(412, 1)};
  state.between_round_page = BetweenRoundState{.recipients = {2}, .private_board = true};
  state.host_setup_view.shown_room_settings = RoomSettingsView{.revision = 4};
  state.selected_host_weapon = 3;
  // Stops the test unless the state counts as a running lobby first; otherwise the Idle expected
  // after leaving could have held from the start.
  ASSERT_EQ(network_game_state(state), NetworkGameState::Lobby);
  leave_network_session(state);
  EXPECT_EQ(network_game_state(state), NetworkGameState::Idle);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(state.game.lobby));
  EXPECT_FALSE(state.join_code.has_value());
  EXPECT_FALSE(state.hosted_game_address.has_value());
  EXPECT_FALSE(state.hosted_game_private);
  EXPECT_FALSE(state.rename_retry.has_value());
  EXPECT_EQ(state.join_target_text, "");
  EXPECT_FALSE(state.waiting_for_members.has_value());
  EXPECT_TRUE(state.waiting_for_names.empty());
  EXPECT_TRUE(state.offered_own_teams.empty());
  EXPECT_TRUE(state.in_game_own_teams.empty());
  EXPECT_TRUE(state.held_other_teams.empty());
  EXPECT_FALSE(state.between_round_page.has_value());
  // Compares the whole view with a freshly built one, so shown_room_settings with its revision 4
  // must be gone too.
  EXPECT_EQ(state.host_setup_view, HostSetupViewState{});
  EXPECT_EQ(state.selected_host_weapon, 0);
}

// No session exists here, so the call has nothing to end. Port 4000 differs from the default join
// address's 27215, so a reset to defaults would show up as well as a cleared field.
TEST(LeaveSession, LeavingWhileIdleKeepsTheTypedFields) {
  MultiplayerState state = new_multiplayer_state();
  state.drafts.join_address_text = "enet://127.0.0.1:4000";
  state.status_text = "Multiplayer servers saved.";
  leave_network_session(state);
  EXPECT_EQ(network_game_state(state), NetworkGameState::Idle);
  EXPECT_EQ(state.drafts.join_address_text, "enet://127.0.0.1:4000");
  EXPECT_EQ(state.status_text, "Multiplayer servers saved.");
}

}  // namespace
}  // namespace zk::multiplayer
