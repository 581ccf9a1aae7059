// A game as the lobby service lists it to the multiplayer screen's tests: compatible with this
// program, two players of six.
#pragma once

#include <string>
#include <utility>

#include "zk/network_discovery/lobby_game.h"
#include "zk/network_discovery/lobby_jobs.h"

namespace zk::multiplayer_screen::testing {

inline network_discovery::LobbyGame listed_game(std::string id, std::string name) {
  network_discovery::LobbyGame entry;
  entry.id = std::move(id);
  entry.name = std::move(name);
  entry.protocol = network_discovery::kLobbyProtocolVersion;
  entry.rules = network_discovery::kLobbyRulesRevision;
  entry.players = 2;
  entry.capacity = 6;
  return entry;
}

}  // namespace zk::multiplayer_screen::testing
