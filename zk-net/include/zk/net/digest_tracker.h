// The exchange of chained digests between participants: every participant records its own digest
// of each applied tick, reports them in runs of up to 16 that end one below a multiple of 16, and
// compares the reports it receives with its own, remembering per participant the last tick that
// matched and the first that did not. Reports that reach past the local ticks wait until they can be
// compared.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <vector>

#include "zk/net/session_error.h"
#include "zk/net/session_frame.h"

namespace zk::net {

inline constexpr std::uint64_t kDigestWindowTicks = 512;
inline constexpr std::size_t kMaxWaitingReports = 8;
inline constexpr std::uint64_t kReportTicks = 16;

struct DigestMismatch {
  DigestRecord local{};
  DigestRecord participant_digest{};
  std::uint64_t tick = 0;
  PeerId participant{};
  friend bool operator==(const DigestMismatch&, const DigestMismatch&) = default;
};

// What the tracker knows of one other participant.
struct PeerDigests {
  std::deque<DigestReport> waiting;  // at most 8
  std::optional<std::uint64_t> last_match;
  std::optional<DigestMismatch> mismatch;
  std::uint64_t compare_from = 0;
  friend bool operator==(const PeerDigests&, const PeerDigests&) = default;
};

struct DigestTracker {
  std::vector<PeerId> participants;
  SessionRef session;
  std::uint64_t window_start = 0;
  std::uint64_t expected_tick = 0;
  std::map<std::uint64_t, DigestRecord> local;  // the newest 512 ticks
  std::map<std::uint32_t, PeerDigests> peers;   // by participant
  PeerId own{};
  friend bool operator==(const DigestTracker&, const DigestTracker&) = default;
};

// A tracker that knows nothing before `window_start` and records that tick next.
[[nodiscard]] DigestTracker new_digest_tracker(const SessionConfig& config, PeerId own,
                                               std::uint64_t window_start = 0);

// Records the chained digest of the next tick; the report to send once a run of 16 is complete.
[[nodiscard]] std::expected<std::optional<DigestReport>, SessionError> record_local_digest(
    DigestTracker& tracker, std::uint64_t tick, const DigestRecord& digest);

// Compares (or keeps) another participant's report; the sender's first mismatch, if one is known.
[[nodiscard]] std::expected<std::optional<DigestMismatch>, SessionError> receive_digest_report(
    DigestTracker& tracker, PeerId sender, const DigestReport& report);

[[nodiscard]] std::optional<DigestMismatch> recorded_mismatch(const DigestTracker& tracker,
                                                              PeerId participant);

// Forgets what was known of the participant and compares its digests from `tick` on.
void reset_peer_tracking(DigestTracker& tracker, PeerId participant, std::uint64_t tick);

}  // namespace zk::net
