// One conversation with the lobby directory service: the TCP connection with its time limits and its
// buffered line reader, the request that waits for the reply carrying its exchange identifier, and
// every command this client sends. A connection belongs to one worker thread and carries one request
// at a time.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/network_discovery/service_line.h"
#include "zk/platform/net_socket.h"

namespace zk::network_discovery {

inline constexpr std::uint16_t kLobbyServicePort = 9980;
// The entries of a listing that are kept; later ones are read and dropped.
inline constexpr std::size_t kLobbyListLimit = 256;
// The game this program selects on every connection.
inline constexpr std::string_view kLobbyGameSelector = "tumbets2";

struct LobbyConnectionLimits {
  std::chrono::milliseconds connect{3000};
  std::chrono::milliseconds receive{5000};
  std::chrono::milliseconds send{5000};
};
// What the program uses; tests pass shorter limits.
inline constexpr LobbyConnectionLimits kLobbyConnectionLimits{};

// The byte stream under a connection: the TCP stream, or bytes in memory for the fuzz target.
class LobbyStream {
 public:
  virtual ~LobbyStream() = default;
  // The bytes the system took; an error is the system's.
  [[nodiscard]] virtual std::expected<std::size_t, platform::SocketError> send(base::Bytes bytes) = 0;
  // The bytes received; 0 is the end of the stream.
  [[nodiscard]] virtual std::expected<std::size_t, platform::SocketError> receive(
      base::MutableBytes buffer) = 0;
};

class LobbyConnection {
 public:
  explicit LobbyConnection(std::unique_ptr<LobbyStream> stream);
  LobbyConnection(LobbyConnection&&) noexcept;
  LobbyConnection& operator=(LobbyConnection&&) noexcept;
  ~LobbyConnection();

  // The next request's exchange identifier: "zk" and the counter, at least ten digits.
  [[nodiscard]] std::string next_exchange_id();
  [[nodiscard]] std::expected<void, LobbyServiceError> write_line(std::string_view line);
  // Up to and including the next line feed, at most 8,192 bytes in all; empty at the end of the
  // stream. Bytes after the line feed stay for the next read.
  [[nodiscard]] std::expected<std::string, LobbyServiceError> read_line_bytes();

 private:
  std::unique_ptr<LobbyStream> stream_;
  std::uint64_t counter_ = 0;
  std::unique_ptr<std::array<std::uint8_t, kServiceLineLimit>> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// "HOST:PORT", "[IPV6]:PORT", or a host alone for the default port; connected with the limits, the
// game selected. A refused or unreachable service is `Unavailable` with the address and the
// system's text.
[[nodiscard]] std::expected<LobbyConnection, LobbyServiceError> open_lobby_connection(
    std::string_view address, const LobbyConnectionLimits& limits);
// Selects the game on a connection whose stream is already open (what `open_lobby_connection` does
// after connecting).
[[nodiscard]] std::expected<LobbyConnection, LobbyServiceError> select_lobby_game(LobbyConnection connection);

[[nodiscard]] std::expected<ServiceCommand, LobbyServiceError> read_service_reply(
    LobbyConnection& connection);
// Sends `command` as a request with the next exchange identifier and returns the first reply that
// carries it; replies for other identifiers are skipped. An `Error` reply is `Refused`.
[[nodiscard]] std::expected<ServiceCommand, LobbyServiceError> lobby_directory_request(
    LobbyConnection& connection, ServiceCommand command);

[[nodiscard]] std::expected<std::string, LobbyServiceError> lobby_whereami(LobbyConnection& connection);
[[nodiscard]] std::expected<LobbyGame, LobbyServiceError> lobby_create(LobbyConnection& connection,
                                                                       std::string_view game_address,
                                                                       const LobbyListing& listing);
[[nodiscard]] std::expected<void, LobbyServiceError> lobby_hide(LobbyConnection& connection,
                                                                std::string_view id);
[[nodiscard]] std::expected<void, LobbyServiceError> lobby_delete(LobbyConnection& connection,
                                                                  std::string_view id);
[[nodiscard]] std::expected<void, LobbyServiceError> lobby_set_lock(LobbyConnection& connection,
                                                                    std::string_view id, bool locked);
[[nodiscard]] std::expected<void, LobbyServiceError> lobby_set_data(LobbyConnection& connection,
                                                                    std::string_view id,
                                                                    const LobbyListing& listing);
[[nodiscard]] std::expected<std::string, LobbyServiceError> lobby_join(LobbyConnection& connection,
                                                                       std::string_view id);
// At most 256 entries, in the order received.
[[nodiscard]] std::expected<std::vector<LobbyGame>, LobbyServiceError> lobby_list(
    LobbyConnection& connection);

}  // namespace zk::network_discovery
