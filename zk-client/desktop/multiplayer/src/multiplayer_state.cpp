// The multiplayer state's defaults and the operations that change several of its fields together.
#include "zk/multiplayer/multiplayer_state.h"

#include <fmt/format.h>

#include "zk/multiplayer/servers.h"
#include "zk/network_lan/lan_discovery.h"

namespace zk::multiplayer {
namespace {

// The unspecified IPv4 address, which binds a socket on all local interfaces.
[[nodiscard]] platform::SocketAddress any_address(std::uint16_t port) {
  return platform::SocketAddress{.ip = platform::IpAddress::unspecified(platform::IpAddress::Family::V4),
                                 .port = port};
}

}  // namespace

MultiplayerState new_multiplayer_state() {
  MultiplayerState state;
  state.drafts.join_address_text = fmt::format("enet://127.0.0.1:{}", kGamePort);
  state.drafts.game_port_text = fmt::format("{}", kGamePort);
  DefaultServers servers = default_relay_servers();
  state.lobby_service_text = std::move(servers.lobby);
  state.relay_server_text = std::move(servers.relay);
  state.drafts.lan_interface_text = "0.0.0.0";
  state.drafts.lan_search_text = std::string(kDefaultLanSearchText);
  // Presence goes out to the limited broadcast address, which reaches hosts on the local network
  // segment without knowing their addresses.
  state.lan_presence_targets = {platform::SocketAddress{.ip = platform::IpAddress::v4(255, 255, 255, 255),
                                                        .port = network_lan::kPlayerBeaconPort}};
  state.lan_responder_bind = any_address(network_lan::kLanQueryPort);
  state.lan_presence_bind = any_address(network_lan::kPlayerBeaconPort);
  return state;
}

// Numbers above kLastNation become 0, which the nation drop-down shows as no nation; numbers up to
// and including it pass unchanged.
std::uint8_t announced_nation(std::uint8_t nation) {
  return nation <= kLastNation ? nation : std::uint8_t{0};
}

void apply_multiplayer_settings(MultiplayerState& state, std::string_view player_name,
                                std::uint8_t connection, std::uint8_t nation) {
  state.player_name = std::string(player_name);
  state.connection_mode = connection;
  state.nation = announced_nation(nation);
  // Mode 2 is the mode enter_multiplayer_tab pairs with the local network tab. Other modes leave
  // the tab as it was.
  if (connection == 2) state.multiplayer_tab = kLocalNetworkTab;
}

// The open draft is dropped along with the change, so the next open_servers_draft starts from the
// new addresses and not from an earlier edit.
void apply_multiplayer_servers(MultiplayerState& state, std::string lobby_service, std::string relay) {
  state.lobby_service_text = std::move(lobby_service);
  state.relay_server_text = std::move(relay);
  state.drafts.servers_draft.reset();
}

// The selection is a row number in the listing, so it has to go when the rows do, or it would
// point at nothing or at another game.
void forget_lobby_listing(MultiplayerState& state) {
  state.lobby_listing.clear();
  state.lobby_listing_error = {};
  state.last_lobby_listing_at = {};
  state.lobby_listing_requested = false;
  state.selected_game.reset();
}

NetworkGameState network_game_state(const MultiplayerState& state) {
  switch (state.game.online) {
    case network_host::OnlineState::Idle:
      return NetworkGameState::Idle;
    case network_host::OnlineState::MatchRunning:
      return NetworkGameState::Running;
    // The pause between rounds counts as the lobby, so the shared Setup stays available there.
    case network_host::OnlineState::LobbyOpen:
    case network_host::OnlineState::BetweenRounds:
      break;
  }
  return NetworkGameState::Lobby;
}

// Drops the preview image, its texture and the setup check when the asset store changes. The state
// holds the store only weakly and so does not keep it alive.
void follow_preview_asset_store(MultiplayerState& state, const std::shared_ptr<const assets::AssetStore>& store) {
  // The same store, or none for none. A store that was closed and freed is never the one opened
  // next, even at the same address.
  const std::weak_ptr<const assets::AssetStore>& held = state.preview_asset_store;
  // Neither owner ordering before the other means the same control block, or both empty. Unlike
  // comparing lock() results, this still tells an expired store from none.
  if (!held.owner_before(store) && !store.owner_before(held)) return;
  state.received_terrain_preview.image.reset();
  state.preview_texture.reset();
  // The reference held above names this same field, so the assignment has to follow the
  // comparison.
  state.preview_asset_store = store;
  state.setup_check_job.reset();
  state.setup_check_result.reset();
}

}  // namespace zk::multiplayer
