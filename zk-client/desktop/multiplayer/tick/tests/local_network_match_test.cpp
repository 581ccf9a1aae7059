// The local network end to end on real desktops over loopback: two players on the local-network
// tab hear each other's presence, one hosts a game on the local network, the other's browser lists
// it, and the game joined from that listing is played to its end with the same result on both
// machines (a disagreement of the machines' digests would end it with its own reason). Every
// socket is on 127.0.0.1 with a port the system chooses; every wait is bounded in wall-clock time.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "network_desktops.h"
#include "zk/multiplayer_tick/local_network.h"

namespace zk::multiplayer_tick {
namespace {

using namespace test;

class LocalNetworkMatchTest : public ::testing::Test, public NetworkDesktops {
 protected:
  void TearDown() override { leave_all(); }
};

[[nodiscard]] platform::SocketAddress presence_address(MultiplayerState& state) {
  auto local = state.lan_players->socket.local_address();
  return platform::SocketAddress{platform::IpAddress::loopback_v4(), local ? local->port : std::uint16_t{0}};
}

TEST_F(LocalNetworkMatchTest, PlayersFindEachOtherAndPlayTheGameJoinedFromTheList) {
  add_machines();
  for (auto& machine : machines) machine->state().multiplayer_tab = multiplayer::kLocalNetworkTab;
  ASSERT_TRUE(frames_until([&] { return host().state().lan_players && member().state().lan_players; }));
  host().state().lan_presence_targets = {presence_address(member().state())};
  member().state().lan_presence_targets = {presence_address(host().state())};
  ASSERT_TRUE(frames_until([&] {
    return local_network_player_names(host().state()) == PlayersNearby{PlayersNearby::Names{{"Guest"}}} &&
           local_network_player_names(member().state()) == PlayersNearby{PlayersNearby::Names{{"Hostess"}}};
  }));
  EXPECT_EQ(member().state().lan_presence_log.front(), "[Hostess] has joined");

  // The host's game on the local network: its presence closes, its responder answers the browser.
  multiplayer::HostRequest request = two_team_request();
  request.internet = false;
  ASSERT_EQ(multiplayer::host_network_game(host().state(), host().desktop->multiplayer_desktop(), request),
            std::nullopt)
      << host().state().status_text;
  ASSERT_EQ(multiplayer::set_room_door(host().state(), true), std::nullopt);
  auto responder = host().state().lan_presence->socket.local_address();
  ASSERT_TRUE(responder.has_value());
  member().state().lan_search_text = fmt::format("127.0.0.1:{}", responder->port);
  ASSERT_TRUE(frames_until([&] {
    const auto& browser = member().state().lan_browser;
    return browser && !browser->games.empty() && browser->games.front().open;
  })) << member().state().lan_browse_error.value_or("");
  EXPECT_FALSE(host().state().lan_players.has_value()) << "a game exists: the presence closed";
  const network_lan::LanGame listed = member().state().lan_browser->games.front();
  EXPECT_EQ(listed.name, "Hostess's game");
  EXPECT_EQ(listed.players, 1u);

  const std::string address = fmt::format("enet://{}:{}", platform::ip_address_text(listed.sender.ip), listed.game_port);
  ASSERT_EQ(multiplayer::join_game_by_address(member().state(), member().desktop->multiplayer_desktop(), address),
            std::nullopt);
  ASSERT_TRUE(frames_until([&] {
    const auto* lobby = std::get_if<network_host::MemberLobby>(&member().state().game.lobby);
    return lobby != nullptr && lobby->setup && lobby->view && lobby->view->members.size() == 2;
  })) << member().state().status_text;
  EXPECT_FALSE(member().state().lan_browser.has_value()) << "a game exists: the browser closed";
  ASSERT_NO_FATAL_FAILURE(get_ready());
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_TRUE(frames_until([&] { return all_running(); })) << member().state().status_text;
  ASSERT_TRUE(frames_until([&] {
    return std::all_of(machines.begin(), machines.end(), [](const auto& machine) {
      return machine->desktop->page() == shell::ShellPage::Results && machine->state().shared_replay.kept.has_value();
    });
  }, 120s)) << host().state().status_text << " / " << member().state().status_text;
  ASSERT_NE(host().runtime()->winning_team(), nullptr);
  ASSERT_NE(member().runtime()->winning_team(), nullptr);
  EXPECT_EQ(*host().runtime()->winning_team(), *member().runtime()->winning_team());
  EXPECT_EQ(host().state().shared_replay.kept->shared.result_digest,
            member().state().shared_replay.kept->shared.result_digest);
  EXPECT_EQ(network_match::end_reason(*host().match->cells()), network_match::kMatchOverReason);
  EXPECT_EQ(network_match::end_reason(*member().match->cells()), network_match::kMatchOverReason);
}

}  // namespace
}  // namespace zk::multiplayer_tick
