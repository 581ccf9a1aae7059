// The lockstep state every participant of a network match keeps, the host included: the frozen
// configuration, the phase, who confirmed it, the current tick, the pending entries by (apply tick,
// author), who is disconnected or played by the host, and the last control sequence. The operations
// here are the pure rules of the host-led lockstep protocol; they read and write nothing outside the
// state. Every failed operation leaves the state as it was, except where `apply_control` and
// `apply_commit` say otherwise.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "zk/net/session_error.h"
#include "zk/net/session_frame.h"

namespace zk::net {

inline constexpr std::size_t kMaxPendingEntries = 256;
// The last tick an entry may apply at, counted from the current tick.
inline constexpr std::uint64_t kEntryWindowTicks = 31;

// End reasons the system gives a session.
inline constexpr std::uint8_t kEndHostClosed = 0;
inline constexpr std::uint8_t kEndHostLost = 1;
inline constexpr std::uint8_t kEndLockstepFailed = 2;
inline constexpr std::uint8_t kEndMatchOver = 3;

struct SessionPhase {
  enum class Kind : std::uint8_t { Lobby = 0, Running = 1, Ended = 2 };
  Kind kind = Kind::Lobby;
  std::uint8_t reason = 0;  // Ended only

  [[nodiscard]] static constexpr SessionPhase ended(std::uint8_t reason) noexcept {
    return SessionPhase{Kind::Ended, reason};
  }
  friend bool operator==(const SessionPhase&, const SessionPhase&) = default;
};

struct PeerOrder {
  [[nodiscard]] bool operator()(PeerId a, PeerId b) const noexcept { return a.value < b.value; }
};
using PeerSet = std::set<PeerId, PeerOrder>;

// Where an entry sits in the pending table: ordered by tick, then by author.
struct EntryKey {
  std::uint64_t apply_tick = 0;
  std::uint32_t author = 0;
  friend auto operator<=>(const EntryKey&, const EntryKey&) = default;
};
using PendingEntries = std::map<EntryKey, Entry>;

// What a prepared match says about itself, compared with the configuration before confirming it.
struct PreparedMatchValues {
  RulesIdentity rules;
  std::vector<AssetIdentity> assets;
  DigestRecord initial_state_digest{};
  friend bool operator==(const PreparedMatchValues&, const PreparedMatchValues&) = default;
};

struct SessionState {
  SessionConfig configuration;  // never changed once the state exists
  PeerSet ready;
  std::uint64_t current_tick = 0;
  PeerSet disconnected;
  PeerSet host_driven;
  std::uint64_t last_control_sequence = 0;
  PendingEntries pending;
  PeerId own{};
  bool paused = false;
  SessionPhase phase{};
  friend bool operator==(const SessionState&, const SessionState&) = default;
};

// The participants, in configuration order, that play at least one controller.
[[nodiscard]] std::vector<PeerId> active_participants(const SessionConfig& config);

// SHA-256 of the configuration's body as the Configuration frame carries it after its header.
[[nodiscard]] std::expected<DigestRecord, SessionError> config_digest(const SessionConfig& config);

[[nodiscard]] std::expected<SessionState, SessionError> new_member_state(const SessionConfig& config,
                                                                         PeerId own);
[[nodiscard]] std::expected<SessionState, SessionError> new_observer_state(const SessionConfig& config,
                                                                           PeerId own);
// A running state with every participant ready, for a machine rebuilding a running match; the host
// never resumes.
[[nodiscard]] std::expected<SessionState, SessionError> resume_state(const SessionConfig& config, PeerId own);

[[nodiscard]] bool is_observer(const SessionState& state);
[[nodiscard]] bool is_host_driven(const SessionState& state, PeerId participant);

[[nodiscard]] std::expected<void, SessionError> check_session_entry(const Entry& entry,
                                                                    const SessionState& state);
[[nodiscard]] std::expected<void, SessionError> check_prepared_match(const SessionConfig& config,
                                                                     const PreparedMatchValues& prepared);

// Entries. None of these but the two insertions changes the state.
[[nodiscard]] std::expected<Entry, SessionError> make_entry(const SessionState& state, PeerId author,
                                                            std::uint64_t apply_tick, EntryBody body);
[[nodiscard]] std::expected<Entry, SessionError> submit_local_entry(const SessionState& state,
                                                                    std::uint64_t apply_tick, EntryBody body);
[[nodiscard]] std::expected<Entry, SessionError> submit_host_driven_entry(const SessionState& state,
                                                                          PeerId participant, EntryBody body);
[[nodiscard]] std::expected<void, SessionError> insert_host_entry(SessionState& state, PeerId sender,
                                                                  const Entry& entry);
// The tick the entry was placed at: the first free one at or after the tick it asked for.
[[nodiscard]] std::expected<std::uint64_t, SessionError> accept_relayed_entry(SessionState& state,
                                                                              PeerId sender,
                                                                              const Entry& entry);

// Confirmation and start.
[[nodiscard]] std::expected<Ready, SessionError> make_ready(const SessionState& state,
                                                            const PreparedMatchValues& prepared);
[[nodiscard]] std::expected<void, SessionError> accept_ready(SessionState& state, PeerId sender,
                                                             const Ready& ready);
[[nodiscard]] std::expected<Start, SessionError> make_start(const SessionState& state);
[[nodiscard]] std::expected<void, SessionError> accept_start(SessionState& state, PeerId sender,
                                                             const Start& start);

// Ticks.
[[nodiscard]] std::expected<Commit, SessionError> make_commit(const SessionState& state);
[[nodiscard]] std::expected<void, SessionError> check_commit(const SessionState& state, PeerId sender,
                                                             const Commit& commit);
// Rebuilds a received commit's applied entries from the pending table; leaves it as it is when it
// cannot.
void expand_commit(const SessionState& state, Commit& commit);
[[nodiscard]] std::expected<void, SessionError> apply_commit(SessionState& state, PeerId sender,
                                                             const Commit& commit);

// Control and end.
[[nodiscard]] std::expected<void, SessionError> apply_control(SessionState& state, PeerId sender,
                                                              const Control& control);
[[nodiscard]] std::expected<void, SessionError> drop_future_entries(SessionState& state, PeerId participant);
[[nodiscard]] std::optional<PeerId> any_active_disconnected(const SessionState& state);
void finish_session(SessionState& state, std::uint8_t reason);

}  // namespace zk::net
