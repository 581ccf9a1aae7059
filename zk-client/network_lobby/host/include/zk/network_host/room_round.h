// The host's room once a network round is over: the series decides whether the room stays locked to
// it, the next round's Setup is installed, the start on record is forgotten and every member
// confirms again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_series.h"

namespace zk::network_host {

// The Setup prepared for the next round with its team entries.
struct NextRoundSetup {
  network_lobby::NetworkSetup setup;
  std::vector<SetupTeamEntry> teams;
};

// Back in the lobby after a round: `series_locked` is set while the series continues (nothing missed,
// a round counted, no winner) and cleared otherwise; the room forgets its start so that the next
// Setup can be applied, the Setup is applied with fresh reservations, and every member confirms
// again. Answers the first failure's text; a failed Setup leaves the room with its previous one.
[[nodiscard]] std::optional<std::string> reopen_room_after_round(HostLobby& lobby,
                                                                 const network_series::NetworkSeries& series,
                                                                 std::optional<NextRoundSetup> next);

}  // namespace zk::network_host
