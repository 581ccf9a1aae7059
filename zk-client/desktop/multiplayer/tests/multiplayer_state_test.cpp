// The multiplayer state as start-up builds it: every default, the player's settings applied (the
// local-network tab for connection 2, a nation past the flags read as none), the servers in force,
// and a change of servers forgetting the lobby service's listing.
#include <gtest/gtest.h>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/servers.h"

namespace zk::multiplayer {
namespace {

// Unwraps the parse result without handling failure, so pass only literals that parse, written as
// host:port.
platform::SocketAddress address(std::string_view text) {
  return platform::parse_socket_address(text).value();
}

// Reads a state to which neither settings nor servers have been applied, so the values come from
// new_multiplayer_state alone.
TEST(MultiplayerState, TheRecordHoldsEveryDefault) {
  const MultiplayerState state = new_multiplayer_state();
  EXPECT_EQ(state.drafts.join_address_text, "enet://127.0.0.1:27215");
  EXPECT_EQ(state.drafts.game_port_text, "27215");
  EXPECT_EQ(state.lobby_service_text, "pelmora.invalid:9980");
  EXPECT_EQ(state.relay_server_text, "pelmora.invalid:8890");
  EXPECT_EQ(state.multiplayer_tab, kInternetTab);
  EXPECT_EQ(state.drafts.lan_interface_text, "0.0.0.0");
  EXPECT_EQ(state.drafts.lan_search_text, "255.255.255.255");
  EXPECT_EQ(state.lan_presence_targets,
            std::vector<platform::SocketAddress>{address("255.255.255.255:27219")});
  EXPECT_EQ(state.lan_responder_bind, address("0.0.0.0:27216"));
  // Shares port 27219 with the broadcast target above, while the responder has 27216 to itself;
  // changing one of the matching pair means looking at the other.
  EXPECT_EQ(state.lan_presence_bind, address("0.0.0.0:27219"));
  EXPECT_EQ(state.teams_allowed, 6);
  EXPECT_EQ(state.player_name, "");
  EXPECT_EQ(state.nation, 0);
  EXPECT_TRUE(state.status_text.empty());
  EXPECT_FALSE(state.local_ip_text.has_value());
  EXPECT_FALSE(state.drafts.room_password_field.has_value());
  EXPECT_FALSE(state.drafts.servers_draft.has_value());
  EXPECT_FALSE(state.join_code.has_value());
  EXPECT_FALSE(state.hosted_game_address.has_value());
  // Never stands apart from Listed, so a listing that was not yet fetched can be told from one
  // that came back empty.
  EXPECT_EQ(state.lobby_listing_error.kind, LobbyListingOutcome::Kind::Never);
  EXPECT_EQ(network_game_state(state), NetworkGameState::Idle);
}

TEST(MultiplayerState, TheSettingsChooseTheTabAndTheNation) {
  struct Case {
    std::uint8_t connection;
    std::uint8_t nation;
    std::uint8_t tab;
    std::uint8_t kept_nation;
  };
  // The rows sit on both sides of the limit: 49 is kept, while 50 and 255 become 0. In {2, 50} the
  // local-network tab is still chosen although the nation is dropped, so the two settings are
  // judged independently.
  const Case cases[] = {
      {0, 0, kInternetTab, 0},      {1, 1, kInternetTab, 1},   {2, 49, kLocalNetworkTab, 49},
      {2, 50, kLocalNetworkTab, 0}, {1, 255, kInternetTab, 0},
  };
  for (const Case& c : cases) {
    // The casts make the numbers readable in a failure message, since a std::uint8_t would be
    // streamed as a character.
    SCOPED_TRACE(testing::Message() << int(c.connection) << " " << int(c.nation));
    // A fresh state for each row keeps the tab or nation of the previous row from satisfying the
    // checks.
    MultiplayerState state = new_multiplayer_state();
    apply_multiplayer_settings(state, "Ann", c.connection, c.nation);
    EXPECT_EQ(state.player_name, "Ann");
    EXPECT_EQ(state.connection_mode, c.connection);
    EXPECT_EQ(state.multiplayer_tab, c.tab);
    EXPECT_EQ(state.nation, c.kept_nation);
  }
  EXPECT_EQ(announced_nation(0), 0);
  EXPECT_EQ(announced_nation(49), 49);
  EXPECT_EQ(announced_nation(50), 0);
}

TEST(MultiplayerState, NewServersForgetTheListingOfTheOldOnes) {
  MultiplayerState state = new_multiplayer_state();
  // An unfinished edit is put in place so that applying servers can be seen to discard it.
  state.drafts.servers_draft = std::pair<std::string, std::string>("typed", "");
  apply_multiplayer_servers(state, "lobby.test:1", "");
  EXPECT_EQ(state.lobby_service_text, "lobby.test:1");
  // An empty relay text is stored as given and does not fall back to the default relay.
  EXPECT_EQ(state.relay_server_text, "");
  EXPECT_FALSE(state.drafts.servers_draft.has_value());

  state.lobby_listing.push_back(network_discovery::LobbyGame{.id = "1", .name = "A game"});
  state.lobby_listing_error = {.kind = LobbyListingOutcome::Kind::Listed};
  state.last_lobby_listing_at = platform::Duration::from_millis(5000);
  state.lobby_listing_requested = true;
  // Zero is a real selection, so forgetting must empty the optional rather than set it to 0.
  state.selected_game = 0;
  // The listing was filled after the servers were applied, so the checks below rest on this call
  // alone.
  forget_lobby_listing(state);
  EXPECT_TRUE(state.lobby_listing.empty());
  EXPECT_EQ(state.lobby_listing_error.kind, LobbyListingOutcome::Kind::Never);
  EXPECT_EQ(state.last_lobby_listing_at, platform::Duration{});
  EXPECT_FALSE(state.lobby_listing_requested);
  EXPECT_FALSE(state.selected_game.has_value());
}

}  // namespace
}  // namespace zk::multiplayer
