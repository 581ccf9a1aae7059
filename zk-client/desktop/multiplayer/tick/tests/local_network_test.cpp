// The hosted game answers local-network game queries through the tick: a browser on 127.0.0.1
// queries the host's responder and lists the game with its title, port, door and players. Every
// wait is bounded.
#include "zk/multiplayer_tick/local_network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer_tick/multiplayer_tick.h"

#include "loopback_lobby.h"

namespace zk::multiplayer_tick::local_network_tests {
namespace {

TEST(LocalNetworkAnswers, ABrowserFindsTheHostedGameThroughTheTick) {
  multiplayer::StillMatchDesktop desktop;
  multiplayer::MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
  ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);
  ASSERT_TRUE(host.lan_presence.has_value());
  auto responder = host.lan_presence->socket.local_address();
  ASSERT_TRUE(responder.has_value());
  const platform::SocketAddress target{platform::IpAddress::loopback_v4(), responder->port};

  auto search = network_lan::open_lan_search(platform::IpAddress::loopback_v4(), network_lan::kLanProtocolVersion);
  ASSERT_TRUE(search.has_value()) << search.error();
  const platform::SteadyMonotonicClock clock;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto last_query = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  while (search->games.empty() && std::chrono::steady_clock::now() < deadline) {
    const auto now = network_lan::LanClock::now();
    if (now - last_query >= std::chrono::milliseconds(200)) {
      EXPECT_EQ(network_lan::send_lan_query(*search, std::span(&target, 1), now), std::nullopt);
      last_query = now;
    }
    (void)tick_network_game(host, desktop, TickInput{.clock = &clock});
    (void)network_lan::poll_lan_presence(*search, network_lan::LanClock::now());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(search->games.size(), 1u);
  const network_lan::LanGame& game = search->games.front();
  EXPECT_EQ(game.name, "Hostess's game");
  EXPECT_EQ(game.game_port, multiplayer::hosted_port(host));
  EXPECT_TRUE(game.open);
  EXPECT_FALSE(game.is_protected);
  EXPECT_EQ(game.players, 1u);
  EXPECT_EQ(game.capacity, 8u);
  EXPECT_EQ(game.instance_id, host.lan_presence->instance_id);
}

TEST(LocalNetworkAnswers, NothingIsAnsweredOutsideAHostedGame) {
  multiplayer::MultiplayerState idle = multiplayer::loopback_state("Ann");
  EXPECT_EQ(lan_game_presence(idle), std::nullopt);
  EXPECT_EQ(answer_local_network_queries(idle), 0u);
}

}  // namespace
}  // namespace zk::multiplayer_tick::local_network_tests
