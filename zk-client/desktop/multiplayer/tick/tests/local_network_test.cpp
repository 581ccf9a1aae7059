// The hosted game answers local-network game queries through the tick: a browser on 127.0.0.1
// queries the host's responder and lists the game with its title, port, door and players. Every
// wait is bounded.
#include "zk/multiplayer_tick/local_network.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer_tick/multiplayer_tick.h"

#include "loopback_lobby.h"

namespace zk::multiplayer_tick::local_network_tests {
namespace {

// Runs the network tick on loopback states and checks what players and browsers learn from each
// other. Ports are chosen by the system, so a test first opens the listening side, reads its port
// and only then points the other side at it. The listing tests share one bounded loop that ticks
// the given states in turn, while the first test runs its own loop to query the host directly.
TEST(LocalNetworkAnswers, ABrowserFindsTheHostedGameThroughTheTick) {
  multiplayer::StillMatchDesktop desktop;
  multiplayer::MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
  // The door must be open before the first query, as the loop below stops at the first listing and
  // the test expects that one to be open.
  ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);
  ASSERT_TRUE(host.lan_presence.has_value());
  auto responder = host.lan_presence->socket.local_address();
  ASSERT_TRUE(responder.has_value());
  const platform::SocketAddress target{platform::IpAddress::loopback_v4(), responder->port};

  auto search = network_lan::open_lan_search(platform::IpAddress::loopback_v4(), network_lan::kLanProtocolVersion);
  ASSERT_TRUE(search.has_value()) << search.error();
  const platform::SteadyMonotonicClock clock;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Set one second back so that the first pass sends at once. Later queries wait 200 ms each and
  // give the host another chance if one goes unanswered.
  auto last_query = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  // Both sides share this thread: the query goes out, the host's tick answers, then the search
  // polls, so one pass can complete the exchange.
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
  // The loop also ends at its deadline, so an unanswered search fails here, before front() is
  // called on an empty list.
  ASSERT_EQ(search->games.size(), 1u);
  const network_lan::LanGame& game = search->games.front();
  EXPECT_EQ(game.name, "Hostess's game");
  // The advertised port is parsed from the host's port text, so that text has to agree with the
  // port reported for the hosted game.
  EXPECT_EQ(game.game_port, multiplayer::hosted_port(host));
  EXPECT_TRUE(game.open);
  EXPECT_FALSE(game.is_protected);
  // The host counts as a member of its own lobby.
  EXPECT_EQ(game.players, 1u);
  EXPECT_EQ(game.capacity, 8u);
  // Ties the listing to this host's responder, not just to a game of the same name.
  EXPECT_EQ(game.instance_id, host.lan_presence->instance_id);
}

TEST(LocalNetworkAnswers, NothingIsAnsweredOutsideAHostedGame) {
  multiplayer::MultiplayerState idle = multiplayer::loopback_state("Ann");
  EXPECT_EQ(lan_game_presence(idle), std::nullopt);
  EXPECT_EQ(answer_local_network_queries(idle), 0u);
}

// Ticks the states until `done` holds, at most 30 s.
bool ticks_until(std::vector<multiplayer::MultiplayerState*> states, const std::function<bool()>& done) {
  multiplayer::StillMatchDesktop desktop;
  const platform::SteadyMonotonicClock clock;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // Every state is ticked once before the condition is looked at, so a condition that is true
    // from the start gives exactly one tick. Tests below use this to check what a single tick
    // does.
    for (multiplayer::MultiplayerState* state : states) (void)tick_network_game(*state, desktop, TickInput{.clock = &clock});
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Leaving the local-network tab closes its sockets and clears the presence's error and log; the
// browser's error and the status line stay.
TEST(LocalNetworkListing, OnlyTheLocalNetworkTabKeepsItsSocketsOpen) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  state.multiplayer_tab = multiplayer::kLocalNetworkTab;
  state.status_text = "Servers saved.";
  ASSERT_TRUE(ticks_until({&state}, [&] { return state.lan_browser && state.lan_players; }));
  EXPECT_EQ(state.lan_browse_error, std::nullopt);
  // These values are planted by hand once both sockets are open, so that the checks below can tell
  // what leaving the tab clears from what it keeps.
  state.lan_presence_log = {"[Bob] has joined"};
  state.lan_presence_error = "Players on the local network are not listed: busy";
  state.lan_browse_error = "LAN browsing is unavailable: busy";
  state.lan_selected_game = 0;

  state.multiplayer_tab = multiplayer::kInternetTab;
  // One tick must be enough to close the sockets and clear the fields.
  ASSERT_TRUE(ticks_until({&state}, [] { return true; }));
  EXPECT_FALSE(state.lan_browser.has_value());
  EXPECT_FALSE(state.lan_players.has_value());
  EXPECT_TRUE(state.lan_presence_log.empty());
  EXPECT_EQ(state.lan_presence_error, std::nullopt);
  EXPECT_EQ(state.lan_selected_game, std::nullopt);
  EXPECT_EQ(state.lan_browse_error, "LAN browsing is unavailable: busy");
  EXPECT_EQ(state.status_text, "Servers saved.");
}

TEST(LocalNetworkListing, TypedAddressesThatAreNotAddressesAreRefused) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  state.multiplayer_tab = multiplayer::kLocalNetworkTab;
  state.lan_interface_text = "nowhere";
  ASSERT_TRUE(ticks_until({&state}, [] { return true; }));
  EXPECT_EQ(state.lan_browse_error, "\"nowhere\" is not a local interface address.");
  // A bad interface text stops only the browser; the players' presence opens all the same.
  EXPECT_FALSE(state.lan_browser.has_value());
  EXPECT_TRUE(state.lan_players.has_value());  // the presence goes on

  // With a valid interface the next tick opens the browser, so the earlier refusal does not stick.
  // The bad search text then replaces the error but leaves the browser open.
  state.lan_interface_text = "127.0.0.1";
  state.lan_search_text = "far away";
  ASSERT_TRUE(ticks_until({&state}, [] { return true; }));
  EXPECT_TRUE(state.lan_browser.has_value());
  EXPECT_EQ(state.lan_browse_error, "\"far away\" is not an address to search.");
}

// One player's beacon reaches another's presence: a line in its log and the joining sound; the
// other's browser lists the game a third hosts.
TEST(LocalNetworkListing, PlayersAndHostedGamesAreFoundThroughTheTick) {
  multiplayer::StillMatchDesktop desktop;
  multiplayer::MultiplayerState host = multiplayer::loopback_state("Hostess");
  // The door is left closed on purpose: the game must still be listed, only not as open.
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
  auto responder = host.lan_presence->socket.local_address();
  ASSERT_TRUE(responder.has_value());

  multiplayer::MultiplayerState ann = multiplayer::loopback_state("Ann");
  multiplayer::MultiplayerState bob = multiplayer::loopback_state("Bob");
  for (multiplayer::MultiplayerState* state : {&ann, &bob}) state->multiplayer_tab = multiplayer::kLocalNetworkTab;
  bob.lan_search_text = fmt::format("127.0.0.1:{}", responder->port);
  // Bob is ticked alone first because Ann's beacon needs the port of his presence socket, which
  // exists only after his tick has opened it.
  ASSERT_TRUE(ticks_until({&bob}, [&] { return bob.lan_players.has_value(); }));
  auto heard = bob.lan_players->socket.local_address();
  ASSERT_TRUE(heard.has_value());
  ann.lan_presence_targets = {platform::SocketAddress{platform::IpAddress::loopback_v4(), heard->port}};

  // The beacon and the listing may arrive in either order, so the wait asks for both.
  ASSERT_TRUE(ticks_until({&host, &ann, &bob}, [&] {
    return !bob.lan_presence_log.empty() && bob.lan_browser && !bob.lan_browser->games.empty();
  })) << bob.lan_browse_error.value_or("");
  EXPECT_EQ(bob.lan_presence_log.front(), "[Ann] has joined");
  // Comparing the whole list also shows that the sound was requested just once and that listing
  // the game added none.
  EXPECT_EQ(bob.frontend_sound_requests, std::vector<std::uint8_t>{12});
  EXPECT_EQ(bob.lan_browser->games.front().name, "Hostess's game");
  EXPECT_FALSE(bob.lan_browser->games.front().open);  // the door is still closed
}

}  // namespace
}  // namespace zk::multiplayer_tick::local_network_tests
