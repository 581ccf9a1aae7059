// The relay server's line protocol without its socket: the receive buffer that cuts lines out of a
// byte stream within its bound, the split of a line into keyword and argument, the id rule and the
// reading of the replies to a connect request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zk/base/bytes.h"
#include "zk/net/network_error.h"
#include "zk/platform/net_socket.h"

namespace zk::relay_client {

// A line longer than this without its line feed is refused; one read takes at most this much.
inline constexpr std::size_t kRelayLineLimit = 512;
inline constexpr std::size_t kRelayIdLimit = 256;

struct RelayLine {
  std::string keyword;
  std::string argument;
  friend bool operator==(const RelayLine&, const RelayLine&) = default;
};

// A relay failure: `ServiceUnavailable` of the "Noray" service with its detail.
[[nodiscard]] net::TransportError relay_failure(std::string detail);

// The bytes received and not yet taken as lines.
class RelayLineBuffer {
 public:
  // The next complete line, nothing when none is complete yet, or "the server sent invalid text"
  // / "the server sent an overlong line".
  [[nodiscard]] std::expected<std::optional<RelayLine>, net::TransportError> next_line();
  // Whether another read may be appended (the buffer holds at most 512 bytes plus one read).
  [[nodiscard]] bool full() const noexcept { return bytes_.size() > kRelayLineLimit; }
  void append(base::Bytes bytes);
  [[nodiscard]] std::size_t size() const noexcept { return bytes_.size(); }

 private:
  std::string bytes_;
};

// 1 to 256 characters, each an ASCII letter, digit, "-" or "_".
[[nodiscard]] bool is_valid_relay_id(std::string_view id) noexcept;

// The text of an argument in double quotes, without them; nothing for any other argument.
[[nodiscard]] std::optional<std::string_view> quoted_text(std::string_view argument) noexcept;

struct PeerAddressReply {
  platform::SocketAddress address;
  friend bool operator==(const PeerAddressReply&, const PeerAddressReply&) = default;
};
struct RelayAddressReply {
  platform::SocketAddress address;
  friend bool operator==(const RelayAddressReply&, const RelayAddressReply&) = default;
};
using RelayReply = std::variant<PeerAddressReply, RelayAddressReply>;

// One line's reply to a connect request: nothing for a line that is none; `server_ip` is where the
// relayed traffic goes.
[[nodiscard]] std::expected<std::optional<RelayReply>, net::TransportError> parse_relay_reply(
    const RelayLine& line, const platform::IpAddress& server_ip);

}  // namespace zk::relay_client
