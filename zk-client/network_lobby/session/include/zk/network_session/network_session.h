// The network session object: what every machine of a started network game keeps. It reaches the
// shared transport through the session's counted lease, holds the lockstep core while one exists
// (inside its stage), the session's member lists, the chat state, the catch-up and end-of-match
// bookkeeping, and the events the pages and the match step drain. The receive pump and the session
// operations act on it; the multiplayer state owns it until the network match runtime takes it whole.
//
// It belongs to the main thread. The one thing handed to another thread is its rebuild source, which
// a recovery worker asks for a fresh match: it reads only its own copies and shared read-only data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zk/net/chat.h"
#include "zk/net/integrity.h"
#include "zk/net/network_error.h"
#include "zk/net/session_frame.h"
#include "zk/net/transport.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/recovery_job.h"
#include "zk/network_session/session_start.h"
#include "zk/network_transport/transport_cell.h"
#include "zk/platform/duration.h"

namespace zk::network_session {

inline constexpr std::uint8_t kNoEndReason = 0xFF;
inline constexpr std::size_t kMaxRecentDivergences = 8;
inline constexpr std::size_t kMaxHeldBackCommits = 4096;
inline constexpr std::int64_t kMaxInputLeadAdjustment = 32;
inline constexpr std::size_t kMaxAwaitedNamesShown = 13;
// The sub-step of `Waiting` once a configuration was taken (or, for a watcher created with it, once
// its match is to be built from a recovery record).
inline constexpr std::uint8_t kConfigurationTaken = 2;

inline constexpr std::string_view kStartingMatchText = "Starting the match…";

// Where the session stands; the alternative's index is its number.
struct Concluded {
  std::optional<LockstepCore> core;
  std::uint8_t end_reason = kNoEndReason;  // 0..5, or none
};
struct Waiting {
  std::uint8_t sub_step = 0;
  std::optional<PreparedLockstepMatch> prepared;
};
struct Starting {
  LockstepCore core;
};
struct Running {
  LockstepCore core;
};
using SessionStage = std::variant<Concluded, Waiting, Starting, Running>;

// The wait for every participant's `Progress` once the match is over.
inline constexpr std::uint16_t kEndWaitCountdown = 1000;
inline constexpr std::uint32_t kEndWaitFadeStep = 1310;
inline constexpr std::uint16_t kEndWaitDelaySteps = 250;
struct EndOfMatchWait {
  enum class Stage : std::uint8_t { Idle = 0, Waiting = 2, Fading = 4, Done = 5 };
  std::vector<net::PeerId> acknowledged;  // own id included
  std::vector<std::pair<net::PeerId, std::uint16_t>> waiting;
  std::uint32_t fade = 0;
  std::uint16_t delay = kEndWaitDelaySteps;
  Stage stage = Stage::Idle;
  friend bool operator==(const EndOfMatchWait&, const EndOfMatchWait&) = default;
};

// What the session queues for the pages and the match step; the alternative's index is the kind.
namespace session_event {
struct MatchStarted {};
struct TickApplied {
  AppliedTick tick;
};
struct PeerLost {
  net::PeerId peer{};
};
struct PeerDiverged {
  net::PeerId peer{};
  std::uint64_t tick = 0;
};
struct RebuildStarted {};
// A member back in step on the host, or this machine's own id once it rebuilt its match.
struct PeerRejoined {
  net::PeerId peer{};
};
struct PeerRemoved {
  net::PeerId peer{};
};
struct JoinRefused {
  std::uint8_t code = 0;  // the `JoinRefusal` code
};
struct ChatLine {
  net::ChatLine line;
};
struct SessionEnded {
  std::uint8_t reason = 0;
};
}  // namespace session_event

using SessionEvent =
    std::variant<session_event::MatchStarted, session_event::TickApplied, session_event::PeerLost,
                 session_event::PeerDiverged, session_event::RebuildStarted, session_event::PeerRejoined,
                 session_event::PeerRemoved, session_event::JoinRefused, session_event::ChatLine,
                 session_event::SessionEnded>;

// Where a session gets a fresh match to rebuild its core on after recovery. It is asked on the
// recovery worker, so an implementation reads only its own copies and data shared read-only.
class SessionRebuildSource {
 public:
  SessionRebuildSource() = default;
  SessionRebuildSource(const SessionRebuildSource&) = delete;
  SessionRebuildSource& operator=(const SessionRebuildSource&) = delete;
  virtual ~SessionRebuildSource() = default;

  // A freshly prepared match of the session's Setup, or the sentence of the step that failed.
  [[nodiscard]] virtual std::expected<PreparedLockstepMatch, std::string> rebuild_match_runtime() const = 0;
};

struct RecentDivergence {
  net::PeerId peer{};
  std::vector<std::uint8_t> capture;  // the encoded divergence capture
};
struct DepartedMember {
  net::PeerId peer{};
  platform::Duration dropped_at{};
};
struct PeerDigestLag {
  std::uint64_t lag = 0;
  net::PeerId peer{};
  std::uint8_t flags = 0;
};
struct HostDrivenFill {
  net::PeerId peer{};
  std::uint64_t tick = 0;
};

struct NetworkSession {
  network_transport::TransportLease endpoint;  // counted
  net::PeerId local_peer{};                    // 1 on the host
  SessionStage stage;
  std::vector<net::PeerId> members;                 // the start record's players
  std::vector<net::PeerId> confirmed;               // host, starting: whose `Ready` arrived
  std::vector<SessionEvent> events;                 // drained by the pages and the match step
  std::vector<net::PeerId> catching_up;             // host: sent a catch-up, not yet proven
  std::deque<RecentDivergence> recent_divergences;  // host: at most 8, oldest first
  std::vector<DepartedMember> departed;             // host, running: dropped connections
  net::ChatState chat;
  EndOfMatchWait end_wait;
  std::vector<net::PeerId> disconnected_members;
  std::vector<PeerDigestLag> digest_reports;  // host: lag per peer of the last distributed tick
  std::optional<net::PeerId> awaited_peer;    // host
  std::vector<HostDrivenFill> host_driven_fills;
  std::optional<net::SessionConfig> retained_configuration;
  net::RecoveryAssembly recovery;  // idle unless `in_progress`
  // Shared with the recovery worker while one runs.
  std::shared_ptr<const SessionRebuildSource> rebuild_source;
  std::int64_t input_lead_adjustment = 0;  // -32..32
  std::uint8_t victories_required = 1;
  bool spectator = false;
  std::deque<net::Commit> held_back_commits;  // spectator: at most 4096
  std::optional<std::uint64_t> first_tick_mark;
  std::optional<std::uint64_t> second_tick_mark;
  // Transport events that a receive call took but did not handle, because an earlier one failed;
  // they come first in the next call, so that no peer's events are lost.
  std::deque<net::TransportEvent> unhandled_events;
  // The rebuild of this machine's match from a complete recovery record, while it runs.
  RecoveryJob recovery_job;
  // Host: members that diverged once in this match; a second divergence removes them.
  std::vector<net::PeerId> diverged_members;
};

// A member of the start record as chat names it.
struct NamedMember {
  net::PeerId peer{};
  std::string name;
};

// What the start of a game gives the new session besides its lease.
struct NetworkSessionStart {
  std::vector<net::PeerId> members;
  std::vector<NamedMember> named_members;  // for the chat machines
  std::uint8_t victories_required = 1;
  SessionStage stage = Waiting{};
  std::unique_ptr<SessionRebuildSource> rebuild_source;
  bool spectator = false;
  std::optional<net::ChatWordList> word_list;
  bool censor = false;
};

// The chat machines of the members: names without white space, ascending by id (a stable sort), the
// first of equal ids kept.
[[nodiscard]] std::vector<net::ChatMachine> chat_machines_of(std::span<const NamedMember> members);

// The session around a counted lease of the cell. Without a local identity on the transport the lease
// is dropped again and the answer is the transport's `NotConnected`.
[[nodiscard]] std::expected<NetworkSession, net::NetworkError> open_network_session(
    const std::shared_ptr<network_transport::TransportCell>& cell, NetworkSessionStart start);

// The session's lockstep core while its stage holds one.
[[nodiscard]] LockstepCore* session_core(NetworkSession& session) noexcept;
[[nodiscard]] const LockstepCore* session_core(const NetworkSession& session) noexcept;

void queue_session_event(NetworkSession& session, SessionEvent event);
// The queued events, oldest first, leaving none.
[[nodiscard]] std::vector<SessionEvent> drain_session_events(NetworkSession& session);

// Keeps a divergence capture, dropping the oldest beyond 8.
void remember_divergence(NetworkSession& session, net::PeerId peer, std::vector<std::uint8_t> capture);
// Holds back a spectator's commit while its recovery record is assembled; false (and nothing kept)
// once 4096 are held.
[[nodiscard]] bool hold_back_commit(NetworkSession& session, net::Commit commit);
// Sets the input lead adjustment, kept within -32..32.
void set_input_lead_adjustment(NetworkSession& session, std::int64_t adjustment) noexcept;

// "Starting the match…", with " Waiting for: " and the first 13 awaited names joined by ", ".
[[nodiscard]] std::string starting_status_text(std::span<const std::string> awaited_names);

}  // namespace zk::network_session
