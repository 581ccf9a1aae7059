// The connection's reader keeps one 8,192-byte buffer: a line is cut from it and the bytes after the
// line feed wait for the next read, so a reply that arrives with the next one in the same packet is
// not lost. Every read and write is bounded by the socket's own time limits.
#include "zk/network_discovery/lobby_connection.h"

#include <fmt/core.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "zk/base/utf8.h"

namespace zk::network_discovery {

namespace {

// Hands each call straight to the socket without retrying or translating errors, so an interrupted
// call reaches `LobbyConnection`, which does the retrying.
class TcpLobbyStream final : public LobbyStream {
 public:
  explicit TcpLobbyStream(platform::TcpStream stream) : stream_(std::move(stream)) {}
  std::expected<std::size_t, platform::SocketError> send(base::Bytes bytes) override {
    return stream_.send(bytes);
  }
  std::expected<std::size_t, platform::SocketError> receive(base::MutableBytes buffer) override {
    return stream_.receive(buffer);
  }

 private:
  platform::TcpStream stream_;
};

// `port` keeps the default unless the address text names one, so the splitter can return early for
// a host alone.
struct ServiceAddress {
  std::string host;
  std::uint16_t port = kLobbyServicePort;
};

// Digits only: a sign, a space or an empty text gives nothing. The five-character cap keeps the
// sum at 99999 or less, so it cannot overflow 32 bits before the range check; "65535" passes and
// "65536" does not.
std::optional<std::uint16_t> read_port(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Nothing is returned for an unclosed bracket, for text other than ":PORT" after the bracket, or
// for a port that does not read. "[::1]:9000" gives host "::1" and port 9000, "[::1]" gives port
// 9980, and "lobby:" fails because its port text is empty.
std::optional<ServiceAddress> split_service_address(std::string_view text) {
  ServiceAddress out;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // The brackets are dropped: in "[::1]:9000" `close` is 4, so three characters are taken from
    // index 1.
    out.host = std::string(text.substr(1, close - 1));
    const std::string_view after = text.substr(close + 1);
    if (after.empty()) return out;
    if (!after.starts_with(':')) return std::nullopt;
    const std::optional<std::uint16_t> port = read_port(after.substr(1));
    if (!port) return std::nullopt;
    out.port = *port;
    return out;
  }
  // For "fe80::1" the last colon is at 5 and the part before it holds another, so the whole text
  // is the host. An IPv6 address with a port therefore needs brackets; "::1:9000" would be read as
  // a host alone.
  const std::size_t colon = text.rfind(':');
  // A bare IPv6 address has several colons and no port.
  if (colon == std::string_view::npos || text.substr(0, colon).find(':') != std::string_view::npos) {
    out.host = std::string(text);
    return out;
  }
  const std::optional<std::uint16_t> port = read_port(text.substr(colon + 1));
  if (!port) return std::nullopt;
  out.host = std::string(text.substr(0, colon));
  out.port = *port;
  return out;
}

LobbyServiceError kind_reply(ExchangeKind kind) {
  return LobbyServiceError::unexpected_reply(fmt::format("{} reply", exchange_kind_name(kind)));
}

// `lobby_directory_request` has already turned an `Error` reply into a refusal, so what fails here
// is a `Request`, `Stream` or `Simple` reply, reported as for example "Stream reply".
std::expected<void, LobbyServiceError> require_success(const ServiceCommand& reply) {
  if (reply.kind != ExchangeKind::Success) return std::unexpected(kind_reply(reply.kind));
  return {};
}

ServiceCommand command_named(std::string_view name) {
  ServiceCommand command;
  command.name = std::string(name);
  return command;
}

// Serves the commands whose only argument is a listing id and whose answer matters only by its
// kind; parameters in the reply are ignored.
std::expected<void, LobbyServiceError> id_command(LobbyConnection& connection, std::string_view name,
                                                  std::string_view id) {
  auto reply = lobby_directory_request(connection, push_request_arg(command_named(name), id));
  if (!reply) return std::unexpected(std::move(reply.error()));
  return require_success(*reply);
}

// Encodes and writes a request with the next exchange identifier; the identifier is returned.
std::expected<std::string, LobbyServiceError> send_request(LobbyConnection& connection,
                                                           ServiceCommand& command) {
  // Kind and identifier are set here, over whatever the caller left in `command`. The identifier
  // is used up even when encoding or writing fails, so no two requests on a connection share one.
  command.kind = ExchangeKind::Request;
  command.exchange_id = connection.next_exchange_id();
  auto line = encode_service_command(command);
  if (!line) return std::unexpected(std::move(line.error()));
  // The encoder returns the line without its line feed, and `write_line` adds none.
  line->push_back('\n');
  if (auto written = connection.write_line(*line); !written)
    return std::unexpected(std::move(written.error()));
  return command.exchange_id;
}

}  // namespace

// The buffer lives on the heap, so moving a connection moves only a pointer and `begin_` and
// `end_` still index the same bytes. A moved-from connection has neither stream nor buffer and
// must not be read or written.
LobbyConnection::LobbyConnection(std::unique_ptr<LobbyStream> stream)
    : stream_(std::move(stream)), buffer_(std::make_unique<std::array<std::uint8_t, kServiceLineLimit>>()) {}
LobbyConnection::LobbyConnection(LobbyConnection&&) noexcept = default;
LobbyConnection& LobbyConnection::operator=(LobbyConnection&&) noexcept = default;
LobbyConnection::~LobbyConnection() = default;

// The counter is raised first, so a new connection starts with "zk0000000001". Ten is a minimum
// width: past 9,999,999,999 the identifier grows longer instead of wrapping.
std::string LobbyConnection::next_exchange_id() {
  ++counter_;
  return fmt::format("zk{:010}", counter_);
}

// Sends until the system has taken every byte: if 60 of 100 are taken, the next call offers the 40
// from offset 60. A failure can leave part of the line already sent.
std::expected<void, LobbyServiceError> LobbyConnection::write_line(std::string_view line) {
  std::size_t sent = 0;
  while (sent < line.size()) {
    const auto result = stream_->send(
        base::Bytes(reinterpret_cast<const std::uint8_t*>(line.data()) + sent, line.size() - sent));
    if (!result) {
      // An interrupted call took nothing, so the same bytes are offered again.
      if (result.error().code == EINTR) continue;
      return std::unexpected(LobbyServiceError::unavailable(result.error().text));
    }
    // Without this, a stream that takes nothing would keep the loop running forever.
    if (*result == 0)
      return std::unexpected(LobbyServiceError::unavailable("failed to write the whole line"));
    sent += *result;
  }
  return {};
}

// The result ends in a line feed unless the limit was reached or the stream ended mid-line, so
// callers must check the last byte. On a receive error the part of the line gathered so far is
// lost.
std::expected<std::string, LobbyServiceError> LobbyConnection::read_line_bytes() {
  std::string line;
  while (line.size() < kServiceLineLimit) {
    // Refilling writes from the start of the buffer, so it may happen only when every earlier byte
    // has been consumed.
    if (begin_ == end_) {
      begin_ = end_ = 0;
      const auto got = stream_->receive(base::MutableBytes(buffer_->data(), buffer_->size()));
      if (!got) {
        if (got.error().code == EINTR) continue;
        return std::unexpected(LobbyServiceError::unavailable(got.error().text));
      }
      if (*got == 0) break;
      end_ = *got;
    }
    // Keeps the line within the limit: with 8,000 bytes gathered and 500 unread, only 192 are
    // looked at and the rest stay buffered.
    const std::size_t take = std::min(end_ - begin_, kServiceLineLimit - line.size());
    const std::uint8_t* from = buffer_->data() + begin_;
    // `feed` equals `from + take` when there is no line feed. With "ab\ncd" unread, `feed` is at
    // offset 2, `count` is 3, and "cd" waits for the next call.
    const std::uint8_t* feed = std::find(from, from + take, std::uint8_t{'\n'});
    const std::size_t count = static_cast<std::size_t>(feed - from) + (feed != from + take ? 1 : 0);
    line.append(reinterpret_cast<const char*>(from), count);
    begin_ += count;
    // `take` is at least 1 here, so `line` is not empty and `back()` is valid.
    if (line.back() == '\n') break;
  }
  return line;
}

std::expected<ServiceCommand, LobbyServiceError> read_service_reply(LobbyConnection& connection) {
  auto bytes = connection.read_line_bytes();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // Must come before the `back()` check below, which needs at least one byte.
  if (bytes->empty())
    return std::unexpected(LobbyServiceError::unavailable("the service closed the connection"));
  if (!base::is_utf8(*bytes))
    return std::unexpected(LobbyServiceError::unavailable(platform::system_error_text(platform::invalid_text_code())));
  // Reached when the limit cut the line or the stream ended before a line feed; both give the same
  // text.
  if (bytes->back() != '\n') return std::unexpected(LobbyServiceError::unexpected_reply("overlong reply"));
  bytes->pop_back();
  auto reply = parse_service_line(*bytes);
  if (!reply) return reply;
  // A `Simple` "error" line is handled before any identifier is compared, so it fails whichever
  // request is waiting, a listing included.
  if (reply->kind == ExchangeKind::Simple && reply->name == "error") {
    LobbyReplyFields fields = lobby_reply_fields(reply->params);
    return std::unexpected(LobbyServiceError::refused(std::move(fields.code), std::move(fields.message)));
  }
  return reply;
}

// The returned reply may be of any kind but `Error`; callers that need `Success` check for it
// themselves.
std::expected<ServiceCommand, LobbyServiceError> lobby_directory_request(LobbyConnection& connection,
                                                                         ServiceCommand command) {
  const auto id = send_request(connection, command);
  if (!id) return std::unexpected(id.error());
  while (true) {
    auto reply = read_service_reply(connection);
    if (!reply) return reply;
    // A reply to an earlier request that timed out can still arrive: while "zk0000000003" is
    // awaited, a late "zk0000000002" is dropped here instead of being taken as the answer.
    if (reply->exchange_id != *id) continue;
    if (reply->kind == ExchangeKind::Error) {
      LobbyReplyFields fields = lobby_reply_fields(reply->params);
      return std::unexpected(LobbyServiceError::refused(std::move(fields.code), std::move(fields.message)));
    }
    return reply;
  }
}

// Takes the connection by value: success hands it back, and on failure it is destroyed here
// together with its stream.
std::expected<LobbyConnection, LobbyServiceError> select_lobby_game(LobbyConnection connection) {
  auto reply = lobby_directory_request(
      connection, push_request_arg(command_named("session/set-game"), kLobbyGameSelector));
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (auto success = require_success(*reply); !success) return std::unexpected(std::move(success.error()));
  return connection;
}

// Tries the resolved addresses in order. Only a failed connect moves on to the next; a failure to
// set an option or select the game ends the attempt. The connect limit is passed anew for each
// address, so several unreachable ones add up.
std::expected<LobbyConnection, LobbyServiceError> open_lobby_connection(std::string_view address,
                                                                        const LobbyConnectionLimits& limits) {
  const std::optional<ServiceAddress> split = split_service_address(address);
  if (!split)
    return std::unexpected(LobbyServiceError::unavailable(fmt::format("{}: invalid port", address)));
  const auto resolved = platform::resolve_host(split->host, split->port);
  if (!resolved)
    return std::unexpected(LobbyServiceError::unavailable(fmt::format("{}: {}", address, resolved.error())));
  // Without this check the loop would not run and the error text would be empty.
  if (resolved->empty()) return std::unexpected(LobbyServiceError::unavailable("no address"));
  std::string last_failure;
  for (const platform::SocketAddress& target : *resolved) {
    auto stream = platform::TcpStream::connect(target, limits.connect);
    if (!stream) {
      // Overwritten by each failed address, so the caller sees only the last one's failure.
      last_failure = fmt::format("{}: {}", platform::socket_address_text(target), stream.error().text);
      continue;
    }
    // `set` holds the first failure, and the later options are then skipped.
    std::expected<void, platform::SocketError> set = stream->set_no_delay(true);
    if (set) set = stream->set_receive_timeout(limits.receive);
    if (set) set = stream->set_send_timeout(limits.send);
    if (!set) return std::unexpected(LobbyServiceError::unavailable(set.error().text));
    // The time limits are set before this point because `LobbyStream` offers no way to set them
    // afterwards.
    return select_lobby_game(LobbyConnection(std::make_unique<TcpLobbyStream>(std::move(*stream))));
  }
  return std::unexpected(LobbyServiceError::unavailable(std::move(last_failure)));
}

// The reply's kind is not checked, only that it has a parameter. The text is returned as received;
// `whereami_address_text` is what judges whether it is an IP address.
std::expected<std::string, LobbyServiceError> lobby_whereami(LobbyConnection& connection) {
  auto reply = lobby_directory_request(connection, command_named("whereami"));
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (reply->params.empty())
    return std::unexpected(LobbyServiceError::unexpected_reply("whereami reply without an address"));
  return std::move(reply->params.front());
}

std::expected<LobbyGame, LobbyServiceError> lobby_create(LobbyConnection& connection,
                                                         std::string_view game_address,
                                                         const LobbyListing& listing) {
  ServiceCommand command = push_request_arg(command_named("lobby/create"), game_address);
  command.pairs = listing_pairs(listing);
  auto reply = lobby_directory_request(connection, std::move(command));
  if (!reply) return std::unexpected(std::move(reply.error()));
  // Any reply that is not an `Error` is decoded, and one without a parameter fails there for lack
  // of an id.
  return decode_lobby_game(*reply);
}

std::expected<void, LobbyServiceError> lobby_hide(LobbyConnection& connection, std::string_view id) {
  return id_command(connection, "lobby/hide", id);
}

std::expected<void, LobbyServiceError> lobby_delete(LobbyConnection& connection, std::string_view id) {
  return id_command(connection, "lobby/delete", id);
}

std::expected<void, LobbyServiceError> lobby_set_lock(LobbyConnection& connection, std::string_view id,
                                                      bool locked) {
  // The state is carried by the command name; no flag is sent.
  return id_command(connection, locked ? "lobby/lock" : "lobby/unlock", id);
}

std::expected<void, LobbyServiceError> lobby_set_data(LobbyConnection& connection, std::string_view id,
                                                      const LobbyListing& listing) {
  ServiceCommand command = push_request_arg(command_named("lobby/set-data"), id);
  // All of the listing's pairs are sent, not just the changed ones.
  command.pairs = listing_pairs(listing);
  auto reply = lobby_directory_request(connection, std::move(command));
  if (!reply) return std::unexpected(std::move(reply.error()));
  return require_success(*reply);
}

std::expected<std::string, LobbyServiceError> lobby_join(LobbyConnection& connection, std::string_view id) {
  auto reply = lobby_directory_request(connection, push_request_arg(command_named("lobby/join"), id));
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (reply->params.empty())
    return std::unexpected(LobbyServiceError::unexpected_reply("join reply without an address"));
  return std::move(reply->params.front());
}

// Uses `send_request` directly because `lobby_directory_request` would return after the first
// entry. Each `Stream` reply carries one entry, and an empty one ends the list.
std::expected<std::vector<LobbyGame>, LobbyServiceError> lobby_list(LobbyConnection& connection) {
  ServiceCommand command = command_named("lobby/list");
  const auto id = send_request(connection, command);
  if (!id) return std::unexpected(id.error());
  std::vector<LobbyGame> games;
  while (true) {
    auto reply = read_service_reply(connection);
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (reply->exchange_id != *id) continue;
    if (reply->kind == ExchangeKind::Stream) {
      // Checked before the limit: with the list full, the line below would otherwise skip the end
      // marker and the loop would go on waiting.
      if (reply->params.empty() && reply->pairs.empty()) return games;
      // Of 300 entries, 256 are kept and 44 are read without being decoded, so a malformed entry
      // among those cannot fail the listing.
      if (games.size() >= kLobbyListLimit) continue;
      auto game = decode_lobby_game(*reply);
      // One entry without an id fails the whole listing. Entries still to come keep the old
      // identifier, so the next request skips them.
      if (!game) return std::unexpected(std::move(game.error()));
      games.push_back(std::move(*game));
      continue;
    }
    if (reply->kind == ExchangeKind::Error) {
      LobbyReplyFields fields = lobby_reply_fields(reply->params);
      return std::unexpected(LobbyServiceError::refused(std::move(fields.code), std::move(fields.message)));
    }
    return std::unexpected(LobbyServiceError::unexpected_reply("unexpected list reply"));
  }
}

}  // namespace zk::network_discovery
