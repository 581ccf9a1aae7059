// The hosted game on the local network: the presence it answers other programs' game queries with,
// and the tick's answering of the queries waiting on its responder socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_lan/lan_discovery.h"

namespace zk::multiplayer_tick {

// The presence of the hosted game: its title (or "{name}'s game"), the game port, open while the
// door is open and the match has not started, its password flag, its members and a capacity of 8.
// None unless this player hosts a game.
[[nodiscard]] std::optional<network_lan::LanPresenceFields> lan_game_presence(const multiplayer::MultiplayerState& state);

// Once a frame while hosting with a responder open: reads up to 32 waiting datagrams and answers
// the queries among them that come from the local network, each source at most once in 500 ms. The
// number answered.
std::size_t answer_local_network_queries(multiplayer::MultiplayerState& state,
                                         network_lan::LanInstant now = network_lan::LanClock::now());

inline constexpr std::uint8_t kOwnTeamEnteredSound = 14;
inline constexpr std::uint8_t kLanPlayerJoinedSound = 12;
inline constexpr std::uint8_t kLanPlayerLeftSound = 13;

// Queues a frontend sound for the desktop; beyond 64 waiting requests the newest is dropped.
void request_frontend_sound(multiplayer::MultiplayerState& state, std::uint8_t sound);

// Once a frame: with no game and the local-network tab shown, the player presence (every two
// seconds the player's beacon, each player who joined or left one line in the log, one sound for
// the frame's changes) and then the game browser (every two seconds a query to the search address,
// the answers read every frame). Otherwise both sockets close, the selected game, the presence's
// error and the log are cleared; the browser's error stays.
void run_local_network_listing(multiplayer::MultiplayerState& state, network_lan::LanInstant now);

// What the players-nearby list shows this frame: the reason they cannot be listed, or the names of
// the players the presence hears, in its order (none while it is closed or hears nobody).
struct PlayersNearby {
  struct Names {
    std::vector<std::string> names;
    friend bool operator==(const Names&, const Names&) = default;
  };
  struct Message {
    std::string text;
    friend bool operator==(const Message&, const Message&) = default;
  };
  std::variant<Names, Message> contents;
  friend bool operator==(const PlayersNearby&, const PlayersNearby&) = default;
};

// A presence error is shown whatever the presence holds; otherwise the heard players' names.
[[nodiscard]] PlayersNearby local_network_player_names(const multiplayer::MultiplayerState& state);

}  // namespace zk::multiplayer_tick
