// The digest tracker: reports every 16 ticks (shorter after a rebuild), comparison with the first
// mismatch and the last match, reports that wait for the local ticks, the 512-tick window and the
// refusals of malformed reports.
#include <gtest/gtest.h>

#include <vector>

#include "zk/net/digest_tracker.h"

namespace zk::net::digest_tracker_test {
namespace {

using Kind = SessionError::Kind;

constexpr SessionIdentity kIdentity = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr PeerId kHost{1};
constexpr PeerId kSecond{2};

// Only the host and the second peer take part. Other ids, such as 9 or 5 below, stand for peers
// outside the session's participants.
SessionConfig config() {
  SessionConfig c;
  c.session = SessionRef{kIdentity, 1};
  c.host = kHost;
  c.participants = {kHost, kSecond};
  return c;
}

// The digest depends only on tick and salt, so both sides of a comparison can be built separately.
// The low 16 bits of the tick fill the first two bytes: tick 300 gives 44 and 1. A different salt
// gives another digest for the same tick.
DigestRecord digest_of(std::uint64_t tick, std::uint8_t salt = 0) {
  DigestRecord d;
  d.bytes[0] = static_cast<std::uint8_t>(tick);
  d.bytes[1] = static_cast<std::uint8_t>(tick >> 8);
  d.bytes[2] = salt;
  return d;
}

// Builds the digests of ticks first to first + count - 1. From the tick in differs onward they
// carry salt 1: a report of 16 ticks from 16 with differs 20 agrees on 16 to 19 and disagrees on
// 20 to 31.
DigestReport report_of(std::uint64_t first, std::size_t count, PeerId author = kSecond,
                       std::optional<std::uint64_t> differs = {}) {
  DigestReport report;
  report.session = SessionRef{kIdentity, 1};
  report.author = author;
  report.first_tick = first;
  for (std::size_t i = 0; i < count; ++i)
    report.digests.push_back(digest_of(first + i, differs && first + i >= *differs ? 1 : 0));
  return report;
}

// The end is exclusive, and recording goes on from the tracker's own expected tick, so a test can
// call this again with a larger end. Reports that come due are dropped. The assertion also leaves
// the loop when a tick is refused, which could otherwise repeat forever.
void record_until(DigestTracker& tracker, std::uint64_t end) {
  while (tracker.expected_tick < end) {
    const std::uint64_t tick = tracker.expected_tick;
    ASSERT_TRUE(record_local_digest(tracker, tick, digest_of(tick)).has_value());
  }
}

TEST(DigestTracker, ReportsEverySixteenTicks) {
  DigestTracker tracker = new_digest_tracker(config(), kHost);
  // Ticks 0 to 14 succeed with an empty optional; the outer result tells of errors, the inner one
  // whether a report is due.
  for (std::uint64_t tick = 0; tick < 15; ++tick) {
    auto report = record_local_digest(tracker, tick, digest_of(tick));
    ASSERT_TRUE(report.has_value());
    EXPECT_FALSE(report->has_value());
  }
  auto report = record_local_digest(tracker, 15, digest_of(15));
  ASSERT_TRUE(report.has_value() && report->has_value());
  EXPECT_EQ(**report, report_of(0, 16, kHost));
  // Tick 16 is expected next, so skipping to 17 is refused: local digests must come without gaps.
  EXPECT_EQ(record_local_digest(tracker, 17, digest_of(17)).error().kind, Kind::Sequence);

  // A tracker rebuilt at tick 100 first reports ticks 100 to 111.
  DigestTracker rebuilt = new_digest_tracker(config(), kSecond, 100);
  // Each tick overwrites this value, so after the loop it holds what tick 111 returned. Reports
  // end at multiples of 16: from 100 the next is 112, which leaves 112 - 100 = 12 digests.
  std::optional<DigestReport> first;
  for (std::uint64_t tick = 100; tick < 112; ++tick)
    first = *record_local_digest(rebuilt, tick, digest_of(tick));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->first_tick, 100u);
  EXPECT_EQ(first->digests.size(), 12u);

  // Observers never report.
  DigestTracker observer = new_digest_tracker(config(), PeerId{9});
  // Sixteen ticks are enough for a participant starting at 0 to owe a report, so silence here
  // comes from the peer's role.
  for (std::uint64_t tick = 0; tick < 16; ++tick)
    EXPECT_FALSE(record_local_digest(observer, tick, digest_of(tick))->has_value());
}

TEST(DigestTracker, ComparesReportsAndKeepsTheFirstMismatch) {
  DigestTracker tracker = new_digest_tracker(config(), kHost);
  record_until(tracker, 48);
  auto answer = receive_digest_report(tracker, kSecond, report_of(0, 16));
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->has_value());
  // Peers are keyed by the plain id value, so 2 is kSecond. Ticks 0 to 15 all agreed.
  EXPECT_EQ(tracker.peers.at(2).last_match, 15u);
  answer = receive_digest_report(tracker, kSecond, report_of(16, 16, kSecond, 20));
  ASSERT_TRUE(answer.has_value() && answer->has_value());
  // The local digest comes first in the mismatch and the reported one second.
  EXPECT_EQ(**answer, (DigestMismatch{digest_of(20), digest_of(20, 1), 20, kSecond}));
  EXPECT_EQ(tracker.peers.at(2).last_match, 19u);
  // Later differences keep the first.
  answer = receive_digest_report(tracker, kSecond, report_of(32, 16, kSecond, 33));
  // This report first differs at 33, but the answer still names tick 20. Tick 32 agrees in it, and
  // even so the last match stays at 19.
  EXPECT_EQ((*answer)->tick, 20u);
  EXPECT_EQ(tracker.peers.at(2).last_match, 19u);

  // The reset forgets the mismatch and sets tick 40 as the first one to compare.
  reset_peer_tracking(tracker, kSecond, 40);
  EXPECT_FALSE(recorded_mismatch(tracker, kSecond).has_value());
  // Digests before compare-from are not looked at.
  answer = receive_digest_report(tracker, kSecond, report_of(32, 16, kSecond, 32));
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->has_value());
  // All sixteen digests of ticks 32 to 47 differ, so only the new starting tick can make 40 the
  // first mismatch.
  EXPECT_EQ((*answer)->tick, 40u);
  // Without a second reset the mismatch at 40 would be kept and the clean report could not clear
  // it.
  reset_peer_tracking(tracker, kSecond, 40);
  answer = receive_digest_report(tracker, kSecond, report_of(32, 16));
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->has_value());
  EXPECT_EQ(tracker.peers.at(2).last_match, 47u);
}

TEST(DigestTracker, ReportsAheadOfTheLocalTicksWait) {
  DigestTracker tracker = new_digest_tracker(config(), kHost);
  record_until(tracker, 20);
  // The report covers 16 to 31 while local ticks end at 19. It waits as a whole: the ticks both
  // sides already have give no answer yet.
  auto answer = receive_digest_report(tracker, kSecond, report_of(16, 16, kSecond, 25));
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->has_value());
  EXPECT_EQ(tracker.peers.at(2).waiting.size(), 1u);
  record_until(tracker, 31);
  // Tick 25 is recorded by now, but tick 31 is still missing, so the difference stays unseen.
  // Recording tick 31 completes the range and settles the report.
  EXPECT_FALSE(recorded_mismatch(tracker, kSecond).has_value());
  record_until(tracker, 32);
  ASSERT_TRUE(recorded_mismatch(tracker, kSecond).has_value());
  EXPECT_EQ(recorded_mismatch(tracker, kSecond)->tick, 25u);
  EXPECT_TRUE(tracker.peers.at(2).waiting.empty());

  // Eight reports starting at 48, 64 and so on up to 160 all lie ahead of local tick 31 and fill
  // the waiting list. The missing report for 32 does not matter.
  for (std::uint64_t i = 0; i < 8; ++i)
    ASSERT_TRUE(receive_digest_report(tracker, kSecond, report_of(48 + 16 * i, 16)));
  // The copy shows that a refused report leaves the tracker exactly as it was.
  const DigestTracker full = tracker;
  EXPECT_EQ(receive_digest_report(tracker, kSecond, report_of(176, 16)).error().kind, Kind::Bounds);
  EXPECT_EQ(tracker, full);
}

TEST(DigestTracker, OldReportsFallOutOfTheWindow) {
  DigestTracker tracker = new_digest_tracker(config(), kHost);
  record_until(tracker, 600);
  EXPECT_EQ(tracker.local.size(), 512u);
  // 600 recorded ticks less the 512 kept puts the oldest at 88. A report of ticks 64 to 79 can no
  // longer be compared, while one from 96 can.
  EXPECT_EQ(tracker.local.begin()->first, 88u);
  const DigestTracker before = tracker;
  EXPECT_EQ(receive_digest_report(tracker, kSecond, report_of(64, 16)).error().kind, Kind::OutOfWindow);
  EXPECT_EQ(tracker, before);
  EXPECT_TRUE(receive_digest_report(tracker, kSecond, report_of(96, 16)).has_value());

  // A report that ends before the window start of a rebuilt tracker is ignored.
  DigestTracker rebuilt = new_digest_tracker(config(), kHost, 100);
  record_until(rebuilt, 120);
  EXPECT_TRUE(receive_digest_report(rebuilt, kSecond, report_of(80, 16)).has_value());
  // Ticks 96 to 99 have no local digest in the rebuilt tracker, yet the report is accepted and
  // compared from 100 on, up to 111.
  EXPECT_TRUE(receive_digest_report(rebuilt, kSecond, report_of(96, 16)).has_value());
  EXPECT_EQ(rebuilt.peers.at(2).last_match, 111u);
}

TEST(DigestTracker, RefusesMalformedReports) {
  DigestTracker tracker = new_digest_tracker(config(), kHost);
  struct Case {
    DigestReport report;
    PeerId sender;
    Kind kind;
  };
  DigestReport other = report_of(0, 16);
  other.session.revision = 2;
  DigestReport wrong = report_of(0, 16);
  // Each of these two reports differs from a good one in a single session field, which ties each
  // failure kind to its field.
  wrong.session.identity[0] = 0;
  const Case cases[] = {
      {wrong, kSecond, Kind::SessionMismatch},
      {other, kSecond, Kind::RevisionMismatch},
      {report_of(0, 16), kHost, Kind::UnauthenticatedPeer},
      {report_of(0, 16, kHost), kHost, Kind::UnauthenticatedPeer},
      {report_of(0, 16, PeerId{5}), PeerId{5}, Kind::UnauthenticatedPeer},
      {report_of(0, 17), kSecond, Kind::Bounds},
      {report_of(17, 16), kSecond, Kind::Bounds},
      {report_of(0, 0), kSecond, Kind::Bounds},
  };
  // The sender must match the author, must be a participant and must not be the tracker's own
  // peer. A report holds 1 to 16 digests and starts at a multiple of 16, so 17 digests, a start at
  // 17 and an empty list all fail.
  for (const Case& c : cases)
    EXPECT_EQ(receive_digest_report(tracker, c.sender, c.report).error().kind, c.kind);
  // Refused reports must not create a peer record, or unknown senders would leave state behind.
  EXPECT_TRUE(tracker.peers.empty());
}

}  // namespace
}  // namespace zk::net::digest_tracker_test
