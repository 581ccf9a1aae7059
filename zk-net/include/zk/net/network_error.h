// The errors of the network layer beside the session's own: what the transport reports when it
// cannot deliver, what the session object's operations return, why a host turned a joiner away and
// why a typed chat command was refused, each with the exact text the user reads. The texts are lower
// case without a full stop where callers embed them in a sentence of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/net/session_error.h"

namespace zk::net {

// The largest session frame or lobby message the transport carries.
inline constexpr std::size_t kMaxNetworkMessageBytes = 16'384;

// The relay client's name in a `ServiceUnavailable` text.
inline constexpr std::string_view kRelayServiceName = "Noray";

struct TransportError {
  enum class Kind : std::uint8_t {
    MessageTooLarge,
    PeerNotConnected,
    NotConnected,
    ConnectionClosed,
    ServiceUnavailable,
    Other,
  };

  Kind kind = Kind::NotConnected;
  std::uint64_t size = 0;    // MessageTooLarge: the refused message's bytes
  PeerId peer{};             // PeerNotConnected
  std::string text;          // ServiceUnavailable: the detail; Other: the whole text
  std::string_view service;  // ServiceUnavailable: a fixed service name

  [[nodiscard]] static TransportError message_too_large(std::uint64_t size);
  [[nodiscard]] static TransportError peer_not_connected(PeerId peer);
  [[nodiscard]] static TransportError not_connected();
  [[nodiscard]] static TransportError connection_closed();
  [[nodiscard]] static TransportError service_unavailable(std::string_view service, std::string detail);
  [[nodiscard]] static TransportError other(std::string text);

  // "a network message of 20000 bytes exceeds the 16384-byte limit", "player 3 is not connected",
  // "the Noray service is unavailable: {detail}" and so on.
  [[nodiscard]] std::string message() const;

  friend bool operator==(const TransportError&, const TransportError&) = default;
};

// What a network operation of the session object returns.
struct NetworkError {
  enum class Kind : std::uint8_t {
    Transport,  // `transport` holds the cause
    Message,    // `text` is a complete sentence made by the raiser
    Protocol,   // `text` describes a protocol failure
  };

  Kind kind = Kind::Message;
  TransportError transport;
  std::string text;

  [[nodiscard]] static NetworkError of_transport(TransportError error);
  [[nodiscard]] static NetworkError of_message(std::string sentence);
  [[nodiscard]] static NetworkError of_protocol(std::string description);

  friend bool operator==(const NetworkError&, const NetworkError&) = default;
};

// The text of a network error: the transport's text, the message unchanged, or "network protocol
// error: {description}".
[[nodiscard]] std::string transport_error_text(const NetworkError& error);

// The outcome of a session operation for a status line: success stays success, a failure becomes
// its text.
[[nodiscard]] std::expected<void, std::string> session_result_text(
    const std::expected<void, NetworkError>& result);

// Why a host turned a joiner away; the codes travel in the lobby's refusal message.
enum class JoinRefusal : std::uint8_t {
  VersionMismatch = 0,
  GameFull = 1,
  MatchStarted = 2,
  DoorClosed = 3,
  NameTaken = 4,
  RemovedByHost = 5,
  PasswordRequired = 6,
  WrongPassword = 7,
};

inline constexpr std::uint8_t kJoinRefusalCodes = 8;

// The refusal a received code names, or nothing for a code of 8 or more.
[[nodiscard]] std::optional<JoinRefusal> join_refusal_from_code(std::uint8_t code) noexcept;
// "the game's door is closed" and so on.
[[nodiscard]] std::string_view join_refusal_text(JoinRefusal refusal) noexcept;

// Why the chat command parser refused a typed line.
struct ChatCommandError {
  enum class Kind : std::uint8_t {
    UnknownCommand,
    UnknownMachine,  // `machine` holds the name as typed
    NoMessage,
    NoMachine,
    InvalidMessage,
  };

  Kind kind = Kind::UnknownCommand;
  std::string machine;

  [[nodiscard]] static ChatCommandError of(Kind kind) { return ChatCommandError{kind, {}}; }
  [[nodiscard]] static ChatCommandError unknown_machine(std::string machine) {
    return ChatCommandError{Kind::UnknownMachine, std::move(machine)};
  }

  [[nodiscard]] std::string message() const;

  friend bool operator==(const ChatCommandError&, const ChatCommandError&) = default;
};

}  // namespace zk::net
