// Leaving a network game, and a member giving up its teams to watch instead. Leaving takes its leave
// of every peer (a Leave message, then the transport disconnects everybody) and ends with no lobby,
// no session and no transport; a member that gives up its teams asks the host to release each slot
// it holds.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "zk/network_host/network_game.h"

namespace zk::network_host {

inline constexpr std::string_view kJoinGameFirstText = "Join a game first.";
inline constexpr std::string_view kWatchGameText = "You will watch this game from Having a Look.";

// The lobby's Leave to every peer (a failure is ignored), then every connection is closed.
void say_goodbye(network_transport::SessionEndpoint& endpoint);

// The game becomes idle: a running or open lobby says goodbye; the series record, the session, the
// lobby and the transport are dropped. An idle game sends nothing.
void leave_network_game(NetworkGame& game);

// A member of an open lobby asks the host to release every slot it holds, in slot order, and reads
// "You will watch this game from Having a Look." (also when it holds none); the first failed send is
// its text. Anyone else: "Join a game first.".
[[nodiscard]] std::expected<void, std::string> release_own_team_slots(NetworkGame& game);

}  // namespace zk::network_host
