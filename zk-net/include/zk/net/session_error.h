// The errors of the network session and the participant id they name. A `SessionError` is what the
// session protocol answers when it refuses an operation or a message; its text is a sentence shared
// by several variants, followed by the variant's debug name, which tells them apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zk::net {

// A session participant; the hosting player is participant 1 and 0 names nobody.
struct PeerId {
  std::uint32_t value = 0;

  // "PeerId(3)".
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const PeerId&, const PeerId&) = default;
};

inline constexpr PeerId kHostPeer{1};

struct SessionError {
  // The codes are the declaration order; the names are part of the text the user sees.
  enum class Kind : std::uint32_t {
    Version,
    Truncated,
    TrailingData,
    Bounds,
    InvalidConfig,
    RulesMismatch,
    AssetsMismatch,
    InitialStateMismatch,
    SessionMismatch,
    RevisionMismatch,
    UnauthenticatedPeer,
    HostOnly,
    NotReady,
    AlreadyStarted,
    NotRunning,
    Paused,
    Ended,
    Duplicate,
    OutOfWindow,
    OutOfTurn,
    Sequence,
    WaitingFor,
    Disconnected,
    Exhausted,
    Desynchronized,
  };

  Kind kind = Kind::Version;
  PeerId peer{};  // only `WaitingFor` carries it

  [[nodiscard]] static constexpr SessionError of(Kind kind) noexcept { return SessionError{kind, {}}; }
  [[nodiscard]] static constexpr SessionError waiting_for(PeerId peer) noexcept {
    return SessionError{Kind::WaitingFor, peer};
  }

  // The variant's sentence alone.
  [[nodiscard]] std::string_view sentence() const noexcept;
  // The variant name; `WaitingFor` adds its participant: "WaitingFor(PeerId(3))".
  [[nodiscard]] std::string debug_string() const;
  // The text the user sees: the sentence, ": ", then the debug form.
  [[nodiscard]] std::string message() const;

  friend bool operator==(const SessionError&, const SessionError&) = default;
};

inline constexpr std::uint32_t kSessionErrorKinds = 25;

}  // namespace zk::net
