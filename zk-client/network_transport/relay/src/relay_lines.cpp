// The line buffer, the id rule and the reply reading of the relay protocol.
#include "zk/relay_client/relay_lines.h"

#include <charconv>

#include "zk/base/utf8.h"

namespace zk::relay_client {

net::TransportError relay_failure(std::string detail) {
  return net::TransportError::service_unavailable(net::kRelayServiceName, std::move(detail));
}

void RelayLineBuffer::append(base::Bytes bytes) {
  bytes_.append(bytes.begin(), bytes.end());
}

// An unexpected value means failure, an empty optional means no full line has arrived yet, and a
// value is one line. One append can bring several lines, so a reader calls this until it gives the
// empty optional.
std::expected<std::optional<RelayLine>, net::TransportError> RelayLineBuffer::next_line() {
  const std::size_t end = bytes_.find('\n');
  if (end == std::string::npos) {
    // The unfinished tail stays buffered for a later append. The test is strict, so exactly
    // kRelayLineLimit bytes still wait for their newline.
    if (bytes_.size() > kRelayLineLimit)
      return std::unexpected(relay_failure("the server sent an overlong line"));
    return std::nullopt;
  }
  std::string line = bytes_.substr(0, end);
  // Removed before the text check, so an invalid line is consumed too and the next call starts
  // behind it.
  bytes_.erase(0, end + 1);
  if (!base::is_utf8(line)) return std::unexpected(relay_failure("the server sent invalid text"));
  while (!line.empty() && line.back() == '\r') line.pop_back();
  RelayLine out;
  const std::size_t space = line.find(' ');
  if (space == std::string::npos) {
    out.keyword = std::move(line);
  } else {
    out.keyword = line.substr(0, space);
    out.argument = line.substr(space + 1);
  }
  return out;
}

bool is_valid_relay_id(std::string_view id) noexcept {
  if (id.empty() || id.size() > kRelayIdLimit) return false;
  for (const char c : id) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string_view> quoted_text(std::string_view argument) noexcept {
  // The size test must come first: a lone quote is both front and back, and size() - 2 would wrap
  // around.
  if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"') return std::nullopt;
  return argument.substr(1, argument.size() - 2);
}

std::expected<std::optional<RelayReply>, net::TransportError> parse_relay_reply(
    const RelayLine& line, const platform::IpAddress& server_ip) {
  if (line.keyword == "error") return std::unexpected(relay_failure("connection refused: " + line.argument));
  const bool connect = line.keyword == "connect";
  const bool connect_relay = line.keyword == "connect-relay";
  if (!connect && !connect_relay) return std::nullopt;
  if (const auto quoted = quoted_text(line.argument))
    return std::unexpected(relay_failure("connection refused: " + std::string(*quoted)));
  if (connect) {
    const std::optional<platform::SocketAddress> address = platform::parse_socket_address(line.argument);
    if (!address) return std::unexpected(relay_failure("the server sent an invalid peer address"));
    return PeerAddressReply{*address};
  }
  std::string_view port = line.argument;
  // std::from_chars takes no leading plus sign, so one is cut here: "+4001" reads as 4001, while
  // "++4001" is still refused.
  if (port.starts_with('+')) port.remove_prefix(1);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  // The end test refuses trailing text such as "40x". 65536 fits in unsigned, so without the range
  // test the cast below would turn it into port 0.
  if (port.empty() || error != std::errc{} || end != port.data() + port.size() || value < 1 || value > 65535)
    return std::unexpected(relay_failure("the server sent an invalid relay port"));
  return RelayAddressReply{platform::SocketAddress{server_ip, static_cast<std::uint16_t>(value)}};
}

}  // namespace zk::relay_client
