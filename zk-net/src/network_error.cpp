// The texts of the transport, network, join and chat command errors.
#include "zk/net/network_error.h"

#include <fmt/core.h>

#include <array>
#include <utility>

#include "zk/base/crash.h"

namespace zk::net {

// Builds the transport and network errors and turns them, join refusals and chat command errors
// into text for people to read. Each factory sets a kind and just the fields that kind uses, and
// the text functions switch on the kind to decide which fields to read. A NetworkError either
// wraps a TransportError, whose own message is then used, or carries a text. Refusal codes are
// checked before they become enum values, and again before they index the table of texts.
TransportError TransportError::message_too_large(std::uint64_t size) {
  TransportError error;
  error.kind = Kind::MessageTooLarge;
  error.size = size;
  return error;
}

TransportError TransportError::peer_not_connected(PeerId peer) {
  TransportError error;
  error.kind = Kind::PeerNotConnected;
  error.peer = peer;
  return error;
}

TransportError TransportError::not_connected() {
  TransportError error;
  error.kind = Kind::NotConnected;
  return error;
}

TransportError TransportError::connection_closed() {
  TransportError error;
  error.kind = Kind::ConnectionClosed;
  return error;
}

// The detail appears after the service name in the message, so it should read well following a
// colon.
TransportError TransportError::service_unavailable(std::string_view service, std::string detail) {
  TransportError error;
  error.kind = Kind::ServiceUnavailable;
  error.service = service;
  error.text = std::move(detail);
  return error;
}

TransportError TransportError::other(std::string text) {
  TransportError error;
  error.kind = Kind::Other;
  error.text = std::move(text);
  return error;
}

// Fields not named by the current kind are never read here, so a factory can leave them at their
// defaults.
std::string TransportError::message() const {
  switch (kind) {
    case Kind::MessageTooLarge:
      return fmt::format("a network message of {} bytes exceeds the {}-byte limit", size,
                         kMaxNetworkMessageBytes);
    case Kind::PeerNotConnected:
      return fmt::format("player {} is not connected", peer.value);
    case Kind::NotConnected:
      return "not connected to a game";
    case Kind::ConnectionClosed:
      return "the connection has been closed";
    case Kind::ServiceUnavailable:
      return fmt::format("the {} service is unavailable: {}", service, text);
    case Kind::Other:
      return text;
  }
  // Each case returns, so this is reached only when kind holds a number that none of the cases
  // names.
  base::crash("a transport error names one of its variants");
}

NetworkError NetworkError::of_transport(TransportError error) {
  NetworkError out;
  out.kind = Kind::Transport;
  out.transport = std::move(error);
  return out;
}

NetworkError NetworkError::of_message(std::string sentence) {
  NetworkError out;
  out.kind = Kind::Message;
  out.text = std::move(sentence);
  return out;
}

NetworkError NetworkError::of_protocol(std::string description) {
  NetworkError out;
  out.kind = Kind::Protocol;
  out.text = std::move(description);
  return out;
}

// The transport member counts only for the Transport kind. A Message text passes through
// unchanged, while a Protocol text gets a prefix: "bad tag" becomes "network protocol error: bad
// tag".
std::string transport_error_text(const NetworkError& error) {
  switch (error.kind) {
    case NetworkError::Kind::Transport:
      return error.transport.message();
    case NetworkError::Kind::Message:
      return error.text;
    case NetworkError::Kind::Protocol:
      return fmt::format("network protocol error: {}", error.text);
  }
  base::crash("a network error names one of its variants");
}

// Success stays an empty success; a failure is reduced to its text, so callers can no longer tell
// the kinds apart.
std::expected<void, std::string> session_result_text(const std::expected<void, NetworkError>& result) {
  if (result) return {};
  return std::unexpected(transport_error_text(result.error()));
}

namespace {

// Indexed by the refusal code.
constexpr std::array<std::string_view, kJoinRefusalCodes> kJoinRefusalTexts = {
    "the host runs a different game version",
    "the game is full",
    "the match has already started",
    "the game's door is closed",
    "choose a different player name",
    "the host removed you from the game",
    "this game needs a password",
    "the password is not correct",
};

}  // namespace

// Codes start at zero, so kJoinRefusalCodes itself is already out of range. The lobby codec uses
// this both when reading and when writing a refusal.
std::optional<JoinRefusal> join_refusal_from_code(std::uint8_t code) noexcept {
  if (code >= kJoinRefusalCodes) return std::nullopt;
  return static_cast<JoinRefusal>(code);
}

std::string_view join_refusal_text(JoinRefusal refusal) noexcept {
  const auto code = static_cast<std::uint8_t>(refusal);
  // A value cast from an arbitrary number would read past the table, so it stops here. Code 1
  // gives "the game is full".
  ZK_CHECK(code < kJoinRefusalCodes, "a join refusal names one of its codes");
  // The view points at a string literal, so callers may keep it.
  return kJoinRefusalTexts[code];
}

std::string ChatCommandError::message() const {
  switch (kind) {
    case Kind::UnknownCommand:
      return "unknown command";
    case Kind::UnknownMachine:
      // This is the one kind that uses the machine field; the other texts are fixed.
      return fmt::format("unknown machine '{}'", machine);
    case Kind::NoMessage:
      return "no message specified";
    case Kind::NoMachine:
      return "no machine specified";
    case Kind::InvalidMessage:
      return "the message is too long or contains invalid characters";
  }
  base::crash("a chat command error names one of its variants");
}

}  // namespace zk::net
