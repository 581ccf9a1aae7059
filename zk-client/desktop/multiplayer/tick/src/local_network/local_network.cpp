// The hosted game's answers to local-network game queries.
#include "zk/multiplayer_tick/local_network.h"

#include <fmt/format.h>

#include <variant>

#include "zk/base/decimal_seed.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/network_host/host_lobby.h"

namespace zk::multiplayer_tick {

// Builds the presence afresh from the lobby for each round of answers, so a changed door, member
// list or start shows in the next one. A game this player merely joined holds another kind of
// lobby and yields none.
std::optional<network_lan::LanPresenceFields> lan_game_presence(const multiplayer::MultiplayerState& state) {
  if (state.game.online == network_host::OnlineState::Idle) return std::nullopt;
  const auto* lobby = std::get_if<network_host::HostLobby>(&state.game.lobby);
  if (lobby == nullptr) return std::nullopt;
  network_lan::LanPresenceFields fields;
  fields.name = lobby->game_title.empty()
                    ? fmt::format("{}'s game", base::trim_unicode_white_space(state.player_name))
                    : lobby->game_title;
  // Port text that does not parse is advertised as port 0; the game is still answered for.
  fields.game_port = parse_game_port(state.game_port_text).value_or(0);
  fields.players = static_cast<std::uint8_t>(lobby->members.size() & 0xFF);
  fields.capacity = network_lan::kLanCapacity;
  // A started match keeps being listed, but as closed.
  fields.open = lobby->door_open && !lobby->started;
  fields.is_protected = lobby->has_password;
  return fields;
}

std::size_t answer_local_network_queries(multiplayer::MultiplayerState& state) {
  if (!state.lan_presence) return 0;
  const std::optional<network_lan::LanPresenceFields> fields = lan_game_presence(state);
  // Returning here leaves the waiting queries unread on the socket.
  if (!fields) return 0;
  return network_lan::answer_lan_queries(state.lan_presence->socket, state.lan_presence->instance_id, *fields);
}

}  // namespace zk::multiplayer_tick
