// The sentences and debug forms of the session errors.
#include "zk/net/session_error.h"

#include <fmt/core.h>

#include <array>

#include "zk/base/crash.h"

namespace zk::net {
namespace {

// Maps each session error kind to a debug name and a sentence through one constant table indexed
// by the numeric kind. The sentence, debug form and full message all go through kind_text, which
// checks the index first. Many kinds share one general sentence, so the debug name is what tells
// them apart.
constexpr std::string_view kVersionText = "protocol, rules, AI policy or snapshot version mismatch";
constexpr std::string_view kAssetsText =
    "required local asset identity mismatch; original assets are never transferred";
constexpr std::string_view kInitialStateText = "prepared match configuration, seed or initial state mismatch";
constexpr std::string_view kHostOnlyText = "only the authenticated hosting player controls this session";
constexpr std::string_view kNotReadyText = "every peer must reconfirm the current frozen configuration";
constexpr std::string_view kEndedText =
    "the session has ended; no host replacement or further advancement is allowed";
constexpr std::string_view kDisconnectedText =
    "a player is disconnected; explicit reconnection is required before resuming";
constexpr std::string_view kDesynchronizedText =
    "this participant's state diverged from the host; recovery is required";
constexpr std::string_view kGenericText = "invalid or unavailable session operation";

// Both views refer to string literals, so table entries own nothing and stay valid for the whole
// run.
struct KindText {
  std::string_view name;
  std::string_view sentence;
};

// Indexed by the variant code.
constexpr std::array<KindText, kSessionErrorKinds> kKindTexts = {{
    {"Version", kVersionText},
    {"Truncated", kGenericText},
    {"TrailingData", kGenericText},
    {"Bounds", kGenericText},
    {"InvalidConfig", kGenericText},
    {"RulesMismatch", kVersionText},
    {"AssetsMismatch", kAssetsText},
    {"InitialStateMismatch", kInitialStateText},
    {"SessionMismatch", kGenericText},
    {"RevisionMismatch", kGenericText},
    {"UnauthenticatedPeer", kGenericText},
    {"HostOnly", kHostOnlyText},
    {"NotReady", kNotReadyText},
    {"AlreadyStarted", kGenericText},
    {"NotRunning", kGenericText},
    {"Paused", kGenericText},
    {"Ended", kEndedText},
    {"Duplicate", kGenericText},
    {"OutOfWindow", kGenericText},
    {"OutOfTurn", kGenericText},
    {"Sequence", kGenericText},
    {"WaitingFor", kGenericText},
    {"Disconnected", kDisconnectedText},
    {"Exhausted", kGenericText},
    {"Desynchronized", kDesynchronizedText},
}};

// The table order must follow the enum. The check catches a number beyond the table but not two
// swapped rows, which would quietly give the wrong name and sentence.
const KindText& kind_text(SessionError::Kind kind) {
  const auto code = static_cast<std::uint32_t>(kind);
  ZK_CHECK(code < kSessionErrorKinds, "a session error names one of its variants");
  return kKindTexts[code];
}

}  // namespace

std::string PeerId::debug_string() const {
  return fmt::format("PeerId({})", value);
}

std::string_view SessionError::sentence() const noexcept {
  return kind_text(kind).sentence;
}

std::string SessionError::debug_string() const {
  const std::string_view name = kind_text(kind).name;
  // WaitingFor is the only kind whose debug form includes the peer: for peer 7 it gives
  // "WaitingFor(PeerId(7))".
  if (kind == Kind::WaitingFor) return fmt::format("{}({})", name, peer.debug_string());
  return std::string(name);
}

std::string SessionError::message() const {
  // Joining both forms keeps kinds with the same sentence distinct: Paused gives "invalid or
  // unavailable session operation: Paused".
  return fmt::format("{}: {}", sentence(), debug_string());
}

}  // namespace zk::net
