// The join address grammar and the relay server setting.
#include "zk/relay_client/join_address.h"

#include <charconv>
#include <optional>

#include "zk/relay_client/join_scheme.h"

namespace zk::relay_client {
namespace {

constexpr std::string_view kRelayOnlySuffix = "?relay";

// A decimal port 0 to 65535 with an optional leading plus sign.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  // std::from_chars takes no plus sign, so one is removed here; "++80" still fails because the
  // second stays.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "80x", and the range check lets 65535 through but
  // not 65536, which the cast below would turn into 0.
  if (error != std::errc{} || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// SERVER as host and port; nothing when the port part is present but unreadable.
std::optional<RelayServer> parse_server(std::string_view server) {
  RelayServer out;
  if (server.starts_with('[')) {
    // For "[::1]:9000" the closing bracket is at 4, so the host is the three characters from 1,
    // "::1", and the port text starts at 6. A text without "]:" goes on to the rules below.
    if (const std::size_t close = server.find("]:"); close != std::string_view::npos) {
      const std::optional<std::uint16_t> port = parse_port(server.substr(close + 2));
      if (!port) return std::nullopt;
      out.host = std::string(server.substr(1, close - 1));
      out.tcp_port = *port;
      return out;
    }
  }
  const std::size_t colon = server.rfind(':');
  // More than one colon means a bare IPv6 address, so "::1" is all host and keeps the default
  // port; "host:9000" has one colon and is split there.
  if (colon == std::string_view::npos || server.substr(0, colon).find(':') != std::string_view::npos) {
    out.host = std::string(server);
    return out;
  }
  const std::optional<std::uint16_t> port = parse_port(server.substr(colon + 1));
  if (!port) return std::nullopt;
  out.host = std::string(server.substr(0, colon));
  out.tcp_port = *port;
  return out;
}

net::TransportError not_a_join_address(std::string_view text) {
  return net::TransportError::other("\"" + std::string(text) +
                                    "\" is not a join address; use enet://IP:PORT or noray://SERVER/ID");
}

}  // namespace

std::optional<JoinScheme> join_address_scheme(std::string_view text) noexcept {
  if (text.starts_with(kDirectJoinScheme))
    return JoinScheme{JoinScheme::Kind::Direct, text.substr(kDirectJoinScheme.size())};
  if (text.starts_with(kRelayJoinScheme))
    return JoinScheme{JoinScheme::Kind::Relay, text.substr(kRelayJoinScheme.size())};
  return std::nullopt;
}

std::expected<JoinAddress, net::TransportError> parse_join_address(std::string_view text) {
  const std::optional<JoinScheme> scheme = join_address_scheme(text);
  if (!scheme) return std::unexpected(not_a_join_address(text));
  if (scheme->kind == JoinScheme::Kind::Direct) {
    const std::optional<platform::SocketAddress> address = platform::parse_socket_address(scheme->rest);
    if (!address) return std::unexpected(not_a_join_address(text));
    return DirectJoin{*address};
  }
  std::string_view rest = scheme->rest;
  RelayJoin join;
  if (rest.ends_with(kRelayOnlySuffix)) {
    join.relay_only = true;
    rest.remove_suffix(kRelayOnlySuffix.size());
  }
  const std::size_t slash = rest.rfind('/');
  if (slash == std::string_view::npos) return std::unexpected(not_a_join_address(text));
  const std::string_view server = rest.substr(0, slash);
  const std::string_view id = rest.substr(slash + 1);
  if (server.empty() || id.empty()) return std::unexpected(not_a_join_address(text));
  std::optional<RelayServer> parsed = parse_server(server);
  // parse_server accepts an empty host, as in ":9000", so that is refused here.
  if (!parsed || parsed->host.empty()) return std::unexpected(not_a_join_address(text));
  join.server = std::move(*parsed);
  // The id's characters are not checked at this point; request_relay_connection does that before
  // sending it.
  join.host_id = std::string(id);
  return join;
}

RelayServer parse_relay_setting(std::string_view text) {
  // A text that parses to an empty host or has a bad port falls through: "host:abc" becomes the
  // host name "host:abc" with the default ports.
  if (std::optional<RelayServer> parsed = parse_server(text); parsed && !parsed->host.empty()) return *parsed;
  RelayServer whole;
  whole.host = std::string(text);
  return whole;
}

}  // namespace zk::relay_client
