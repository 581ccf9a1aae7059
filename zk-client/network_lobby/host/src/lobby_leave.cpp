// Leaving a network game and giving up the own teams.
#include "zk/network_host/lobby_leave.h"

#include <utility>
#include <variant>

namespace zk::network_host {

// Ends a network game, or gives up a member's teams while staying in it. leave_network_game says
// goodbye through the lobby's endpoint and only then resets the lobby that holds it, for host and
// member alike. release_own_team_slots keeps the connection and asks the host to free each slot
// this peer owns.
void say_goodbye(network_transport::SessionEndpoint& endpoint) {
  (void)send_lobby_message(endpoint, std::nullopt, net::Leave{});
  endpoint.disconnect(std::nullopt);
}

void leave_network_game(NetworkGame& game) {
  game.series = {};
  // A second call finds Idle and sends no goodbye, but still clears the rest.
  const OnlineState was = std::exchange(game.online, OnlineState::Idle);
  if (was != OnlineState::Idle) {
    network_transport::SessionEndpoint* endpoint = nullptr;
    if (auto* host = std::get_if<HostLobby>(&game.lobby)) endpoint = host->endpoint.get();
    if (auto* member = std::get_if<MemberLobby>(&game.lobby)) endpoint = member->endpoint.get();
    if (endpoint != nullptr) say_goodbye(*endpoint);
  }
  game.session.reset();
  game.match_setup.reset();
  game.lobby = std::monostate{};
  game.cell.reset();
  game.last_broadcast.clear();
}

std::expected<void, std::string> release_own_team_slots(NetworkGame& game) {
  auto* member = std::get_if<MemberLobby>(&game.lobby);
  if (member == nullptr || game.online != OnlineState::LobbyOpen || !member->endpoint)
    return std::unexpected(std::string(kJoinGameFirstText));
  const std::optional<net::PeerId> own = member->endpoint->local_peer();
  if (own && member->view) {
    const std::vector<net::TeamSlot>& slots = member->view->slots;
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
      if (slots[slot].owner != *own) continue;
      auto sent = send_lobby_message(*member->endpoint, net::kHostPeer,
                                     net::ReleaseSlot{static_cast<std::uint8_t>(slot)});
      // Releases sent before the failure stand, and the status text is left unchanged.
      if (!sent) return std::unexpected(net::transport_error_text(sent.error()));
    }
  }
  game.status = std::string(kWatchGameText);
  return {};
}

}  // namespace zk::network_host
