// The servers a player reaches before any game: the default lobby service and relay.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zk::multiplayer {

inline constexpr std::uint16_t kLobbyServicePort = 9980;
inline constexpr std::uint16_t kRelayPort = 8890;
inline constexpr std::uint16_t kGamePort = 27215;

// The one host both defaults name. The project runs no public service, and a name under ".invalid"
// never resolves, so a player who sets nothing reaches no one until a deployment names its host.
inline constexpr std::string_view kDefaultServerHost = "pelmora.invalid";

struct DefaultServers {
  std::string lobby;  // "pelmora.invalid:9980"
  std::string relay;  // "pelmora.invalid:8890"
};

// The default lobby service and relay server, each the default host, a colon and its port.
[[nodiscard]] DefaultServers default_relay_servers();

}  // namespace zk::multiplayer
