// The digest tracker: local digests in a 512-tick window, reports compared digest by digest from the
// participant's compare-from tick, and reports that arrive early kept until the local ticks catch up.
#include "zk/net/digest_tracker.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "zk/base/try.h"

namespace zk::net {
namespace {

using Kind = SessionError::Kind;

std::unexpected<SessionError> tracker_fail(Kind kind) {
  return std::unexpected(SessionError::of(kind));
}

// The report must hold at least one digest, or the subtraction wraps. receive_digest_report tests
// that before it calls this. Four digests from tick 96 end at tick 99.
std::uint64_t last_tick(const DigestReport& report) {
  return report.first_tick + (report.digests.size() - 1);
}

// Compares a report whose ticks the local side has all passed; works on the participant's record
// and changes it only as the comparison goes.
std::expected<void, SessionError> compare_report(const DigestTracker& tracker, PeerDigests& peer,
                                                 PeerId participant, const DigestReport& report) {
  // Ticks below either bound are skipped without error, so a report may straddle the start of the
  // window or the tick set by reset_peer_tracking.
  const std::uint64_t from = std::max(tracker.window_start, peer.compare_from);
  for (std::size_t i = 0; i < report.digests.size(); ++i) {
    const std::uint64_t tick = report.first_tick + i;
    if (tick < from) continue;
    const auto local = tracker.local.find(tick);
    // The tick is inside the range to compare but its local digest is no longer held, so nothing
    // can be said about it.
    if (local == tracker.local.end()) return tracker_fail(Kind::OutOfWindow);
    if (local->second != report.digests[i]) {
      // The first mismatch found is kept and later ones do not replace it. A mismatch is a result,
      // not an error, which is why the function returns success.
      if (!peer.mismatch) peer.mismatch = DigestMismatch{local->second, report.digests[i], tick, participant};
      return {};
    }
    // Once a mismatch is recorded, `last_match` stays as it was.
    if (!peer.mismatch) peer.last_match = tick;
  }
  return {};
}

}  // namespace

// The first digest to record is the one for `window_start` itself, since `expected_tick` begins
// there.
DigestTracker new_digest_tracker(const SessionConfig& config, PeerId own, std::uint64_t window_start) {
  DigestTracker tracker;
  tracker.participants = config.participants;
  tracker.session = config.session;
  tracker.window_start = window_start;
  tracker.expected_tick = window_start;
  tracker.own = own;
  return tracker;
}

// Records the digest, then settles the reports that waited for it, then returns the own report if
// one is due. An empty optional means there is nothing to send.
std::expected<std::optional<DigestReport>, SessionError> record_local_digest(DigestTracker& tracker,
                                                                             std::uint64_t tick,
                                                                             const DigestRecord& digest) {
  // Ticks must come one by one without gaps or repeats. The report built below depends on that
  // when it looks up each tick.
  if (tick != tracker.expected_tick) return tracker_fail(Kind::Sequence);
  // The next expected tick would wrap to 0.
  if (tick == std::numeric_limits<std::uint64_t>::max()) return tracker_fail(Kind::Exhausted);
  tracker.expected_tick = tick + 1;
  tracker.local.insert_or_assign(tick, digest);
  // The test keeps the subtraction from going below zero. With a window of 512 and an expected
  // tick of 600, ticks below 88 are erased and 88 to 599 remain.
  if (tracker.expected_tick > kDigestWindowTicks) {
    tracker.local.erase(tracker.local.begin(),
                        tracker.local.lower_bound(tracker.expected_tick - kDigestWindowTicks));
  }

  // Reports that waited for this tick are compared now; one that still reaches ahead waits again.
  std::expected<void, SessionError> first_error;
  for (auto& [author, peer] : tracker.peers) {
    std::deque<DigestReport> waiting = std::move(peer.waiting);
    // A moved-from deque has no guaranteed content, so it is cleared before reports that must wait
    // longer are put back in their old order.
    peer.waiting.clear();
    if (!first_error) continue;
    for (DigestReport& report : waiting) {
      if (!first_error) break;
      // A report that ends at tick 127 is compared once tick 127 is recorded and the expected tick
      // is 128.
      if (last_tick(report) >= tracker.expected_tick) {
        peer.waiting.push_back(std::move(report));
        continue;
      }
      // The comparison runs on a copy, so a failing report leaves the participant's match and
      // mismatch as they were.
      PeerDigests updated = peer;
      first_error = compare_report(tracker, updated, PeerId{author}, report);
      if (first_error) peer = std::move(updated);
    }
  }
  if (!first_error) {
    // After an error no report is kept waiting for anyone. The digest itself stays recorded and
    // the expected tick has moved on, so the same tick cannot be recorded again.
    for (auto& [author, peer] : tracker.peers) peer.waiting.clear();
    return std::unexpected(first_error.error());
  }

  const bool participant = std::ranges::find(tracker.participants, tracker.own) != tracker.participants.end();
  if (tracker.expected_tick % kReportTicks != 0 || !participant) return std::optional<DigestReport>{};
  // The first report after the start may be shorter than the rest: if the window began ten ticks
  // before this boundary, it holds ten digests.
  const std::uint64_t first = std::max(
      tracker.window_start, tracker.expected_tick >= kReportTicks ? tracker.expected_tick - kReportTicks : 0);
  DigestReport report;
  report.session = tracker.session;
  report.author = tracker.own;
  report.first_tick = first;
  for (std::uint64_t t = first; t < tracker.expected_tick; ++t) report.digests.push_back(tracker.local.at(t));
  if (report.digests.empty()) return std::optional<DigestReport>{};
  return std::optional<DigestReport>(std::move(report));
}

std::expected<std::optional<DigestMismatch>, SessionError> receive_digest_report(DigestTracker& tracker,
                                                                                 PeerId sender,
                                                                                 const DigestReport& report) {
  if (report.session.identity != tracker.session.identity) return tracker_fail(Kind::SessionMismatch);
  if (report.session.revision != tracker.session.revision) return tracker_fail(Kind::RevisionMismatch);
  const bool participant = std::ranges::find(tracker.participants, sender) != tracker.participants.end();
  // A report counts only when its own author sends it, and that author must be another participant
  // of the session.
  if (report.author != sender || sender == tracker.own || !participant)
    return tracker_fail(Kind::UnauthenticatedPeer);
  if (report.digests.empty() || report.digests.size() > kMaxReportDigests) return tracker_fail(Kind::Bounds);
  // Makes sure that last_tick below cannot wrap. The size is known not to be zero by now.
  if (report.first_tick > std::numeric_limits<std::uint64_t>::max() - (report.digests.size() - 1))
    return tracker_fail(Kind::Bounds);
  const std::uint64_t last = last_tick(report);
  // Reports have to end where record_local_digest ends its own, on the last tick of a reporting
  // interval. The start is free, since a first report may be short.
  if (last % kReportTicks != kReportTicks - 1) return tracker_fail(Kind::Bounds);

  const auto held = tracker.peers.find(sender.value);
  // A copy is changed and stored back at the end, so an error on the way leaves the held record
  // untouched.
  PeerDigests peer = held == tracker.peers.end() ? PeerDigests{} : held->second;
  // The whole report lies before the window, so there is nothing to compare and the answer is what
  // was known before.
  if (last < tracker.window_start) return peer.mismatch;
  if (last < tracker.expected_tick) {
    ZK_TRY(compare_report(tracker, peer, sender, report));
  } else {
    // The number of waiting reports is limited so that a participant far ahead cannot make the
    // queue grow without end.
    if (peer.waiting.size() >= kMaxWaitingReports) return tracker_fail(Kind::Bounds);
    peer.waiting.push_back(report);
  }
  std::optional<DigestMismatch> mismatch = peer.mismatch;
  tracker.peers.insert_or_assign(sender.value, std::move(peer));
  return mismatch;
}

std::optional<DigestMismatch> recorded_mismatch(const DigestTracker& tracker, PeerId participant) {
  const auto it = tracker.peers.find(participant.value);
  if (it == tracker.peers.end()) return std::nullopt;
  return it->second.mismatch;
}

// Forgets the mismatch, the last match and the waiting reports, and creates the record if there
// was none. Digests before `tick` are skipped from then on.
void reset_peer_tracking(DigestTracker& tracker, PeerId participant, std::uint64_t tick) {
  PeerDigests& peer = tracker.peers[participant.value];
  peer = PeerDigests{};
  peer.compare_from = tick;
}

}  // namespace zk::net
