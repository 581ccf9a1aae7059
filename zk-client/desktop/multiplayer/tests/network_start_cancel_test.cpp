// Cancelling a network start: a host's announced start, a join that has not reached the host's
// lobby, and nothing to cancel, each with its status line; the session is left every time.
#include "zk/multiplayer/network_start_cancel.h"

#include <gtest/gtest.h>

#include <variant>

#include "loopback_lobby.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"

namespace zk::multiplayer {
namespace {

TEST(CancelNetworkStart, AnAnnouncedStartIsCancelledAndTheGameLeft) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  multiplayer::StillMatchDesktop desktop;
  ASSERT_EQ(multiplayer::host_network_game(state, desktop, multiplayer::three_team_request()), std::nullopt)
      << state.status_text;
  // Hosting without a start in view only leaves.
  state.status_text = "kept";
  cancel_network_start(state);
  EXPECT_EQ(state.status_text, "kept");
  EXPECT_EQ(multiplayer::network_game_state(state), multiplayer::NetworkGameState::Idle);

  ASSERT_EQ(multiplayer::host_network_game(state, desktop, multiplayer::three_team_request()), std::nullopt);
  std::get<network_host::HostLobby>(state.game.lobby).started = true;
  cancel_network_start(state);
  EXPECT_EQ(state.status_text, kStartCancelledText);
  EXPECT_EQ(multiplayer::network_game_state(state), multiplayer::NetworkGameState::Idle);
}

TEST(CancelNetworkStart, AJoinThatHasNotReachedTheLobbyIsACancelledConnection) {
  multiplayer::MultiplayerState host = multiplayer::loopback_state("Ann");
  multiplayer::StillMatchDesktop host_desktop;
  ASSERT_EQ(multiplayer::host_network_game(host, host_desktop, multiplayer::three_team_request()),
            std::nullopt);
  multiplayer::MultiplayerState guest = multiplayer::loopback_state("Bob");
  multiplayer::StillMatchDesktop guest_desktop;
  // No frame has run: the host's view has not arrived.
  ASSERT_EQ(multiplayer::join_game_by_address(
                guest, guest_desktop, "enet://127.0.0.1:" + std::to_string(multiplayer::hosted_port(host))),
            std::nullopt)
      << guest.status_text;
  ASSERT_NE(multiplayer::network_game_state(guest), multiplayer::NetworkGameState::Idle);
  cancel_network_start(guest);
  EXPECT_EQ(guest.status_text, kConnectionCancelledText);
  EXPECT_EQ(multiplayer::network_game_state(guest), multiplayer::NetworkGameState::Idle);
}

TEST(CancelNetworkStart, WithNothingUnderWayTheStatusLineStays) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  state.status_text = "kept";
  cancel_network_start(state);
  EXPECT_EQ(state.status_text, "kept");
}

}  // namespace
}  // namespace zk::multiplayer
