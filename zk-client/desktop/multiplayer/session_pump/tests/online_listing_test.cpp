// The browser's listing refresh and row join over real multiplayer state on loopback: the Internet
// tab's refresh starts one listing, which leaves the status line as it is, and none while another
// request is in flight; the Local network
// tab's closes an open discovery and announces the player again, which the next tick reopens; a
// lobby row is found by its id and a direct row joins its address.
#include "zk/multiplayer_tick/online_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "loopback_lobby.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_tick/local_network.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/network_lan/lan_discovery.h"

namespace zk::multiplayer_tick {
namespace {

TEST(RefreshOnlineListing, TheInternetTabStartsOneListingAndNoneWhileARequestIsInFlight) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  state.status_text = "the last result";
  refresh_online_listing(state);
  EXPECT_TRUE(state.lobby_refresh_requested);
  ASSERT_TRUE(state.multiplayer_job.has_value());
  EXPECT_TRUE(std::holds_alternative<multiplayer::LobbyRefreshJob>(*state.multiplayer_job));
  // The Online pages' status line keeps the last outcome until another operation replaces it.
  EXPECT_EQ(state.status_text, "the last result");
  // A listing under way is not started again.
  state.status_text = "kept";
  refresh_online_listing(state);
  EXPECT_EQ(state.status_text, "kept");
  EXPECT_TRUE(std::holds_alternative<multiplayer::LobbyRefreshJob>(*state.multiplayer_job));

  // Another request in flight: nothing happens, not even the listing's mark.
  multiplayer::MultiplayerState joining = multiplayer::loopback_state("Bob");
  start_join_job(joining, "game-1");
  ASSERT_TRUE(joining.multiplayer_job.has_value());
  const std::string contacting = joining.status_text;
  refresh_online_listing(joining);
  EXPECT_FALSE(joining.lobby_refresh_requested);
  EXPECT_TRUE(std::holds_alternative<multiplayer::FindJoinJob>(*joining.multiplayer_job));
  EXPECT_EQ(joining.status_text, contacting);
}

TEST(RefreshOnlineListing, TheLocalNetworkTabClosesDiscoveryAndAnnouncesThePlayerAgain) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  state.multiplayer_tab = multiplayer::kLocalNetworkTab;
  const network_lan::LanInstant start = network_lan::LanClock::now();
  run_local_network_listing(state, start);
  ASSERT_TRUE(state.lan_browser.has_value()) << state.lan_browse_error.value_or("");
  ASSERT_TRUE(state.lan_players.has_value()) << state.lan_presence_error.value_or("");
  ASSERT_TRUE(state.lan_players->last_beacon.has_value());
  state.lan_selected_game = 0;

  refresh_online_listing(state);
  EXPECT_FALSE(state.lan_browser.has_value());
  EXPECT_FALSE(state.lan_selected_game.has_value());
  ASSERT_TRUE(state.lan_players.has_value());
  EXPECT_FALSE(state.lan_players->last_beacon.has_value());
  EXPECT_FALSE(state.multiplayer_job.has_value());
  EXPECT_FALSE(state.lobby_refresh_requested);

  // With discovery closed only the presence time changes.
  state.lan_players->last_beacon = start;
  state.status_text = "kept";
  refresh_online_listing(state);
  EXPECT_FALSE(state.lan_browser.has_value());
  EXPECT_FALSE(state.lan_players->last_beacon.has_value());
  EXPECT_EQ(state.status_text, "kept");
  EXPECT_FALSE(state.multiplayer_job.has_value());

  // The next tick opens discovery again and announces the player at once, well before the two
  // seconds between beacons have passed.
  run_local_network_listing(state, start);
  EXPECT_TRUE(state.lan_browser.has_value());
  ASSERT_TRUE(state.lan_players.has_value());
  EXPECT_EQ(state.lan_players->last_beacon, start);
}

TEST(JoinBrowserRow, ALobbyRowIsFoundByItsIdAndADirectRowJoinsItsAddress) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Bob");
  multiplayer::StillMatchDesktop desktop;
  const std::string typed = state.drafts.join_address_text;
  join_browser_row(state, desktop, BrowserJoin::ByLobbyId, "game-7");
  ASSERT_TRUE(state.multiplayer_job.has_value());
  const auto* find = std::get_if<multiplayer::FindJoinJob>(&*state.multiplayer_job);
  ASSERT_NE(find, nullptr);
  EXPECT_FALSE(find->room);
  EXPECT_EQ(state.status_text, kContactingGameText);
  EXPECT_EQ(state.drafts.join_address_text, typed);

  multiplayer::MultiplayerState host = multiplayer::loopback_state("Ann");
  multiplayer::StillMatchDesktop host_desktop;
  ASSERT_EQ(multiplayer::host_network_game(host, host_desktop, multiplayer::three_team_request()),
            std::nullopt)
      << host.status_text;
  multiplayer::MultiplayerState guest = multiplayer::loopback_state("Cy");
  const std::string direct = "enet://127.0.0.1:" + std::to_string(multiplayer::hosted_port(host));
  join_browser_row(guest, desktop, BrowserJoin::ByAddress, direct);
  EXPECT_EQ(guest.drafts.join_address_text, direct);
  EXPECT_NE(multiplayer::network_game_state(guest), multiplayer::NetworkGameState::Idle);
  EXPECT_FALSE(guest.multiplayer_job.has_value());

  // A refused address is the status line's sentence, and no game opens.
  multiplayer::MultiplayerState refused = multiplayer::loopback_state("Di");
  join_browser_row(refused, desktop, BrowserJoin::ByAddress, "enet://");
  EXPECT_EQ(refused.drafts.join_address_text, "enet://");
  EXPECT_FALSE(refused.status_text.empty());
  EXPECT_EQ(multiplayer::network_game_state(refused), multiplayer::NetworkGameState::Idle);
}

}  // namespace
}  // namespace zk::multiplayer_tick
