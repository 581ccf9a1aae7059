#include "zk/network_host/room_round.h"

namespace zk::network_host {

std::optional<std::string> reopen_room_after_round(HostLobby& lobby,
                                                   const network_series::NetworkSeries& series,
                                                   std::optional<NextRoundSetup> next) {
  lobby.series_locked = network_series::series_continues(series);
  // The start is forgotten before the next Setup goes in: a started lobby refuses every new Setup.
  lobby.started = false;
  lobby.last_start.reset();
  lobby.lost_while_started.clear();
  std::optional<std::string> failure;
  if (next) {
    auto applied = host_reset_slots_and_apply_setup(lobby, std::move(next->setup), next->teams);
    if (!applied) failure = std::move(applied.error());
  }
  if (auto confirmed = require_reconfirmation(lobby); !confirmed && !failure)
    failure = net::transport_error_text(confirmed.error());
  return failure;
}

}  // namespace zk::network_host
