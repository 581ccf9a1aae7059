// The join addresses a player types or receives as an invite code: "enet://" IP:PORT for a direct
// connection, "noray://" SERVER/ID for a host registered at a relay server, optionally followed by
// "?relay" to skip the punched attempt. The relay server setting for hosting follows the same SERVER
// rule but never fails: an unreadable port makes the whole text the host name.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "zk/net/network_error.h"
#include "zk/platform/net_socket.h"

namespace zk::relay_client {

inline constexpr std::uint16_t kRelayTcpPort = 8890;
inline constexpr std::uint16_t kRegistrarPort = 8809;
inline constexpr std::chrono::milliseconds kRelayRequestTimeout{8000};

struct RelayServer {
  std::string host;
  std::chrono::milliseconds request_timeout = kRelayRequestTimeout;
  std::uint16_t tcp_port = kRelayTcpPort;
  std::uint16_t registrar_port = kRegistrarPort;

  friend bool operator==(const RelayServer&, const RelayServer&) = default;
};

struct DirectJoin {
  platform::SocketAddress address;
  friend bool operator==(const DirectJoin&, const DirectJoin&) = default;
};

struct RelayJoin {
  RelayServer server;
  std::string host_id;
  bool relay_only = false;
  friend bool operator==(const RelayJoin&, const RelayJoin&) = default;
};

using JoinAddress = std::variant<DirectJoin, RelayJoin>;

// The address, or `Other` with "\"TEXT\" is not a join address; use enet://IP:PORT or
// noray://SERVER/ID".
[[nodiscard]] std::expected<JoinAddress, net::TransportError> parse_join_address(std::string_view text);

// The relay server setting typed for hosting.
[[nodiscard]] RelayServer parse_relay_setting(std::string_view text);

}  // namespace zk::relay_client
