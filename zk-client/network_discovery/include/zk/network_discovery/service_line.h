// The lobby directory service's line grammar: one command per line, a head of command name,
// exchange marker and exchange identifier, then space-separated tokens (positional parameters and
// key=value pairs) with double quotes and backslash escapes. The writer refuses what the reader
// could not give back; the reader takes any line within the limit. The error type of every lobby
// operation lives here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zk::network_discovery {

// A line with its line feed is at most this long, in both directions.
inline constexpr std::size_t kServiceLineLimit = 8192;

enum class ExchangeKind : std::uint8_t { Request, Success, Error, Stream, Simple };

// "Request", "Success", "Error", "Stream", "Simple".
[[nodiscard]] std::string_view exchange_kind_name(ExchangeKind kind) noexcept;

struct ServiceCommand {
  std::string name;
  std::string exchange_id;
  std::vector<std::string> params;
  std::vector<std::pair<std::string, std::string>> pairs;
  ExchangeKind kind = ExchangeKind::Simple;

  friend bool operator==(const ServiceCommand&, const ServiceCommand&) = default;
};

// The one failure of the lobby client; `message()` is what the pages show.
class LobbyServiceError {
 public:
  enum class Kind : std::uint8_t { Unavailable, Refused, UnexpectedReply, InvalidRequest };

  [[nodiscard]] static LobbyServiceError unavailable(std::string text);
  [[nodiscard]] static LobbyServiceError refused(std::string code, std::string message);
  [[nodiscard]] static LobbyServiceError unexpected_reply(std::string text);
  [[nodiscard]] static LobbyServiceError invalid_request(std::string text);

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  // The payload: the system's or the protocol's text, or a refusal's message.
  [[nodiscard]] const std::string& text() const noexcept { return text_; }
  // A refusal's code (empty for the other kinds).
  [[nodiscard]] const std::string& code() const noexcept { return code_; }
  // "the lobby service is unavailable: {}", "the lobby service refused: {}", "the lobby service sent
  // an unexpected reply: {}" or "invalid lobby request: {}".
  [[nodiscard]] std::string message() const;

  friend bool operator==(const LobbyServiceError&, const LobbyServiceError&) = default;

 private:
  LobbyServiceError(Kind kind, std::string code, std::string text);
  Kind kind_ = Kind::Unavailable;
  std::string code_;
  std::string text_;
};

// The line without its line feed, or `InvalidRequest` (nothing is then sent).
[[nodiscard]] std::expected<std::string, LobbyServiceError> encode_service_command(
    const ServiceCommand& command);
// One line without its line feed, or `UnexpectedReply` "unterminated quote".
[[nodiscard]] std::expected<ServiceCommand, LobbyServiceError> parse_service_line(std::string_view line);
// A parameter's or a value's token: line feeds, carriage returns and double quotes escaped, and the
// whole in double quotes when it holds a space.
[[nodiscard]] std::string quote_service_value(std::string_view text);
[[nodiscard]] ServiceCommand push_request_arg(ServiceCommand command, std::string_view text);

struct LobbyReplyFields {
  std::string code;
  std::string message;
};
// The first parameter as the code (empty without one), the second as the message ("request refused"
// without one).
[[nodiscard]] LobbyReplyFields lobby_reply_fields(std::span<const std::string> params);

}  // namespace zk::network_discovery
