// The line writer and reader. The reader walks the line once, byte by byte: only ASCII bytes (space,
// double quote, backslash, the markers and `=`) steer it, so UTF-8 text passes through unchanged.
#include "zk/network_discovery/service_line.h"

#include <fmt/core.h>

#include "zk/base/debug_text.h"

namespace zk::network_discovery {

std::string_view exchange_kind_name(ExchangeKind kind) noexcept {
  switch (kind) {
    case ExchangeKind::Request:
      return "Request";
    case ExchangeKind::Success:
      return "Success";
    case ExchangeKind::Error:
      return "Error";
    case ExchangeKind::Stream:
      return "Stream";
    case ExchangeKind::Simple:
      return "Simple";
  }
  // Reached only if `kind` holds a value outside the enumerators; the switch has no default, so a
  // compiler can warn about an enumerator left out.
  return "Simple";
}

LobbyServiceError::LobbyServiceError(Kind kind, std::string code, std::string text)
    : kind_(kind), code_(std::move(code)), text_(std::move(text)) {}

LobbyServiceError LobbyServiceError::unavailable(std::string text) {
  return LobbyServiceError(Kind::Unavailable, {}, std::move(text));
}
// The only factory that keeps a code. It is stored beside the text, and `message` shows the text
// alone.
LobbyServiceError LobbyServiceError::refused(std::string code, std::string message) {
  return LobbyServiceError(Kind::Refused, std::move(code), std::move(message));
}
LobbyServiceError LobbyServiceError::unexpected_reply(std::string text) {
  return LobbyServiceError(Kind::UnexpectedReply, {}, std::move(text));
}
LobbyServiceError LobbyServiceError::invalid_request(std::string text) {
  return LobbyServiceError(Kind::InvalidRequest, {}, std::move(text));
}

std::string LobbyServiceError::message() const {
  switch (kind_) {
    case Kind::Unavailable:
      return "the lobby service is unavailable: " + text_;
    case Kind::Refused:
      return "the lobby service refused: " + text_;
    case Kind::UnexpectedReply:
      return "the lobby service sent an unexpected reply: " + text_;
    case Kind::InvalidRequest:
      return "invalid lobby request: " + text_;
  }
  return text_;
}

namespace {

// A zero byte stands for "no marker": a simple command is written without a marker or an exchange
// id.
char marker_of(ExchangeKind kind) noexcept {
  switch (kind) {
    case ExchangeKind::Request:
      return '?';
    case ExchangeKind::Success:
      return '.';
    case ExchangeKind::Error:
      return '!';
    case ExchangeKind::Stream:
      return '|';
    case ExchangeKind::Simple:
      return '\0';
  }
  return '\0';
}

bool is_marker(char c) noexcept {
  return c == '?' || c == '.' || c == '!' || c == '|';
}

// Expects a byte that `is_marker` accepted. The default branch therefore stands for '|' alone.
ExchangeKind kind_of_marker(char c) noexcept {
  switch (c) {
    case '?':
      return ExchangeKind::Request;
    case '.':
      return ExchangeKind::Success;
    case '!':
      return ExchangeKind::Error;
    default:
      return ExchangeKind::Stream;
  }
}

// The bytes that end a run of token text.
bool steers(char c) noexcept {
  return c == ' ' || c == '"' || c == '\\';
}

// Sorts one unquoted token into parameters or pairs. Empty tokens are dropped, so doubled spaces
// add nothing. The first '=' splits: "a=b=c" gives key "a" and value "b=c", "a=" gives an empty
// value, and "=b" has no key and stays a parameter.
void add_token(ServiceCommand& command, std::string&& token) {
  if (token.empty()) return;
  const std::size_t equals = token.find('=');
  if (equals == std::string::npos || equals == 0) {
    command.params.push_back(std::move(token));
    return;
  }
  // The key is copied out before the erase, which shifts the value to the front of the same string
  // so it can be moved.
  std::string key = token.substr(0, equals);
  token.erase(0, equals + 1);
  command.pairs.emplace_back(std::move(key), std::move(token));
}

}  // namespace

// Quotes are added only when there is a space, the one byte that would end the token early. Line
// breaks are written as escapes because a raw one would end the line itself.
std::string quote_service_value(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  const bool spaced = text.find(' ') != std::string_view::npos;
  if (spaced) out += '"';
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '"') {
      out += "\\\"";
    } else {
      out += c;
    }
  }
  if (spaced) out += '"';
  return out;
}

std::expected<std::string, LobbyServiceError> encode_service_command(const ServiceCommand& command) {
  // The reader ends the name at the first marker or space, so a name holding one would be cut
  // short when read back.
  if (command.name.find_first_of("\n\r !.=?|") != std::string::npos)
    return std::unexpected(LobbyServiceError::invalid_request("command name " + base::quoted(command.name)));
  std::string line = command.name;
  // Joined without a space, as in "whereami?zk0000000002".
  if (const char marker = marker_of(command.kind); marker != '\0') {
    line += marker;
    line += command.exchange_id;
  }
  const auto separate = [&] { line += ' '; };
  for (const std::string& param : command.params) {
    // The reader would drop an empty parameter and take one containing '=' for a pair, even if it
    // were quoted.
    if (param.empty() || param.find('=') != std::string::npos)
      return std::unexpected(LobbyServiceError::invalid_request("parameter " + base::quoted(param)));
    separate();
    line += quote_service_value(param);
  }
  for (const auto& [key, value] : command.pairs) {
    // Keys are written without quoting, so they may not contain a space, and an '=' inside one
    // would move the split. Empty values are refused too.
    if (key.empty() || key.find_first_of(" =") != std::string::npos || value.empty())
      return std::unexpected(
          LobbyServiceError::invalid_request("pair " + base::quoted(key) + "=" + base::quoted(value)));
    separate();
    line += key;
    line += '=';
    line += quote_service_value(value);
  }
  // The added byte is the line feed that ends the line, so the limit covers the line as sent.
  if (line.size() + 1 > kServiceLineLimit)
    return std::unexpected(LobbyServiceError::invalid_request(
        fmt::format("a {}-byte command exceeds the service limit", line.size() + 1)));
  return line;
}

std::expected<ServiceCommand, LobbyServiceError> parse_service_line(std::string_view line) {
  ServiceCommand command;
  const std::size_t space = line.find(' ');
  const std::string_view head = line.substr(0, space);
  const std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);

  // Only the part before the first space is searched, so markers in parameters and values have no
  // effect. Without a marker the whole head is the name, and kind and exchange id keep their
  // defaults.
  std::size_t marker = 0;
  while (marker < head.size() && !is_marker(head[marker])) ++marker;
  command.name = std::string(head.substr(0, marker));
  if (marker < head.size()) {
    command.kind = kind_of_marker(head[marker]);
    command.exchange_id = std::string(head.substr(marker + 1));
  }

  std::string token;
  // Quotes may open in the middle of a token and only switch the meaning of spaces: `name="Evening
  // game"` is one token, split at '=' later by `add_token`.
  bool quoting = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '\\') {
      // A backslash at the very end has nothing to escape and is kept as text.
      if (i + 1 == rest.size()) {
        token += '\\';
        break;
      }
      const char next = rest[++i];
      if (next == '"') {
        token += '"';
      } else if (next == 'n') {
        token += '\n';
      } else if (next == 'r') {
        token += '\r';
      } else {
        // For an unknown escape both bytes are kept, so "\x" stays as it was.
        token += '\\';
        token += next;
      }
    } else if (c == '"') {
      quoting = !quoting;
    } else if (c == ' ' && !quoting) {
      add_token(command, std::move(token));
      // `add_token` may or may not have moved the text out, so clearing gives the next token a
      // known empty start.
      token.clear();
    } else if (c == ' ') {
      token += c;
    } else {
      // A run of ordinary bytes is taken at once.
      std::size_t end = i + 1;
      while (end < rest.size() && !steers(rest[end])) ++end;
      token.append(rest.substr(i, end - i));
      // The loop's own increment then lands on the steering byte. In "ab c" the run ends at 2, `i`
      // becomes 1, and the next round sees the space at 2.
      i = end - 1;
    }
  }
  if (quoting) return std::unexpected(LobbyServiceError::unexpected_reply("unterminated quote"));
  // The last token has no space after it, so it is added here; if the line ended in a space, the
  // token is empty and is dropped.
  add_token(command, std::move(token));
  return command;
}

ServiceCommand push_request_arg(ServiceCommand command, std::string_view text) {
  command.params.emplace_back(text);
  return command;
}

LobbyReplyFields lobby_reply_fields(std::span<const std::string> params) {
  LobbyReplyFields fields;
  if (!params.empty()) fields.code = params[0];
  // A refusal may carry a code alone or nothing at all, so the text falls back to a fixed one and
  // is never left missing.
  fields.message = params.size() > 1 ? params[1] : std::string("request refused");
  return fields;
}

}  // namespace zk::network_discovery
