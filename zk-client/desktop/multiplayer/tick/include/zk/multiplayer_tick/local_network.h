// The hosted game on the local network: the presence it answers other programs' game queries with,
// and the tick's answering of the queries waiting on its responder socket.
#pragma once

#include <cstddef>
#include <optional>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_lan/lan_discovery.h"

namespace zk::multiplayer_tick {

// The presence of the hosted game: its title (or "{name}'s game"), the game port, open while the
// door is open and the match has not started, its password flag, its members and a capacity of 8.
// None unless this player hosts a game.
[[nodiscard]] std::optional<network_lan::LanPresenceFields> lan_game_presence(const multiplayer::MultiplayerState& state);

// Once a frame while hosting with a responder open: answers up to 32 waiting queries. The number
// answered.
std::size_t answer_local_network_queries(multiplayer::MultiplayerState& state);

}  // namespace zk::multiplayer_tick
