// The default servers.
#include "zk/multiplayer/servers.h"

#include <fmt/format.h>

namespace zk::multiplayer {

DefaultServers default_relay_servers() {
  return {.lobby = fmt::format("{}:{}", kDefaultServerHost, kLobbyServicePort),
          .relay = fmt::format("{}:{}", kDefaultServerHost, kRelayPort)};
}

}  // namespace zk::multiplayer
