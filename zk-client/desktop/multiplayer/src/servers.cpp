// The default servers.
#include "zk/multiplayer/servers.h"

#include <fmt/format.h>

#include "zk/base/decimal_seed.h"
#include "zk/network_lan/lan_discovery.h"
#include "zk/platform/net_route.h"

namespace zk::multiplayer {

DefaultServers default_relay_servers() {
  return {.lobby = fmt::format("{}:{}", kDefaultServerHost, kLobbyServicePort),
          .relay = fmt::format("{}:{}", kDefaultServerHost, kRelayPort)};
}

std::optional<platform::SocketAddress> lan_search_address(std::string_view typed) {
  const std::string_view text = base::trim_unicode_white_space(typed);
  if (auto address = platform::parse_socket_address(text)) return address;
  if (auto ip = platform::parse_ip_address(text))
    return platform::SocketAddress{*ip, network_lan::kLanQueryPort};
  return std::nullopt;
}

std::string local_ip_address_towards(const platform::SocketAddress& towards) {
  // The wildcard bind address must be of the target's family, since an IPv4 socket has no route to
  // an IPv6 address.
  const std::optional<platform::SocketAddress> any =
      platform::parse_socket_address(towards.ip.is_v6() ? "[::]:0" : "0.0.0.0:0");
  if (!any) return std::string(kUnavailableAddress);
  const auto source = platform::datagram_source_towards(*any, towards);
  if (!source || source->ip == platform::IpAddress::unspecified(source->ip.family))
    return std::string(kUnavailableAddress);
  return platform::ip_address_text(source->ip);
}

std::string local_ip_address() {
  const std::optional<platform::SocketAddress> documentation = platform::parse_socket_address("192.0.2.1:9");
  if (!documentation) return std::string(kUnavailableAddress);
  return local_ip_address_towards(*documentation);
}

GameListRow placeholder_game_row(std::string_view text) {
  return GameListRow{.label = std::string(text), .name = std::string(text), .text_only = true};
}

}  // namespace zk::multiplayer
