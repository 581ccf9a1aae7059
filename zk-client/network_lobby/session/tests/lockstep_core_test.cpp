// The lockstep core over a match that can fail on purpose: the digests and reports of every tick,
// inputs applied, not applied or refused (harmlessly or not), the step that does not run, the tick
// that disagrees, checkpoints, the end of the history after 360,000 ticks, and divergence found by
// the digest reports with its capture.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "scripted_match.h"
#include "zk/base/sha256.h"

namespace zk::network_session::core_test {
namespace {

using test::kHost;
using test::kMember;
using Kind = net::SessionError::Kind;

// Drives cores over scripted matches and checks what each tick returns, what the records keep and
// which phase the session is left in. A test usually sets a switch on the match, plays ticks
// through host_tick and then reads the outcome. Most configurations have input delay 0, so an
// entry is announced and applied by the same commit. Where two cores take part, one commit made by
// the host is applied to both, so only their matches or a changed state can make them differ.
const std::vector<std::uint8_t> kPress = {1, 10};  // press key 10
const std::vector<std::uint8_t> kReleaseAll = {3};

TEST(LockstepCore, EveryTickHasItsDigestsAndEverySixteenthAReport) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = test::scripted_core(config, kHost);
  for (std::uint64_t tick = 0; tick < 16; ++tick) {
    auto applied = test::host_tick(host);
    ASSERT_TRUE(applied.has_value()) << applied.error().message();
    EXPECT_EQ(applied->tick, tick);
    // Nothing has moved since the tick was applied, so a snapshot taken now must have the same
    // bytes as the one the core digested.
    auto snapshot = test::scripted(host).snapshot_bytes();
    EXPECT_EQ(applied->snapshot_digest, net::digest_record(base::sha256(*snapshot)));
    EXPECT_EQ(applied->chained_digest, *net::chained_digest(host.records.state, applied->snapshot_digest));
    // The report closes with the sixteenth tick, number 15, and covers ticks 0 to 15.
    EXPECT_EQ(applied->report.has_value(), tick == 15);
    if (applied->report) {
      EXPECT_EQ(applied->report->first_tick, 0u);
      EXPECT_EQ(applied->report->digests.size(), 16u);
      EXPECT_EQ(applied->report->digests.back(), applied->chained_digest);
    }
  }
  ASSERT_EQ(host.records.tick_records.size(), 16u);
  const net::TickRecord& last = host.records.tick_records.back();
  EXPECT_EQ(last.tick, 15u);
  // The record's random word equals the live one, so it was taken after the match had stepped.
  EXPECT_EQ(last.random_words, (std::array<std::uint32_t, 3>{test::scripted(host).word, 2, 3}));
  EXPECT_EQ(last.applied.size(), 2u);
  // Two participants over 16 ticks had 32 entries applied, all empty, and none was kept. Recovery
  // relies on this when it reads a missing history entry as an empty one.
  EXPECT_TRUE(host.records.history.empty());
}

TEST(LockstepCore, InputsAreAppliedForTheCurrentActorOnly) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = test::scripted_core(config, kHost);
  const net::ActorRef actor{2, 1, 7};
  test::scripted(host).actor = actor;
  // The member's entry names the match's current actor, so both of its actions reach the match.
  auto applied = test::host_tick(host, kMember, actor, {kPress, kReleaseAll});
  ASSERT_TRUE(applied.has_value()) << applied.error().message();
  ASSERT_EQ(applied->inputs.size(), 2u);
  EXPECT_EQ(applied->inputs[0], (InputOutcome{0, kMember, InputOutcome::Kind::Applied, {}}));
  EXPECT_EQ(applied->inputs[1].index, 1u);
  // Both inputs are ordered: they took ordinals 1 and 2.
  EXPECT_EQ(test::scripted(host).ordinal, 2u);
  // The host's own entry for this tick was empty, so only the member's is in the history.
  ASSERT_EQ(host.records.history.size(), 1u);
  EXPECT_EQ(host.records.history[0].author, kMember);

  // The turn passed to another tumbet: the entry is not applied.
  test::scripted(host).actor = net::ActorRef{2, 2, 8};
  // The entry still names the former actor. That is no error: the tick is played, the input is
  // reported as not applied and the match never sees it.
  applied = test::host_tick(host, kMember, actor, {kPress});
  ASSERT_TRUE(applied.has_value());
  ASSERT_EQ(applied->inputs.size(), 1u);
  EXPECT_EQ(applied->inputs[0].kind, InputOutcome::Kind::NotApplied);
  EXPECT_EQ(test::scripted(host).taken.size(), 2u);
}

// Contrasts a refusal that leaves the snapshot as it was, which is merely reported, with one that
// alters it, after which the match can no longer be relied on.
TEST(LockstepCore, AHarmlessRefusalLetsTheTickGoOn) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = test::scripted_core(config, kHost);
  const net::ActorRef actor{1, 0, 1};
  test::scripted(host).actor = actor;
  test::scripted(host).refusal = "Select a weapon first.";
  auto applied = test::host_tick(host, kHost, actor, {kPress});
  ASSERT_TRUE(applied.has_value()) << applied.error().message();
  ASSERT_EQ(applied->inputs.size(), 1u);
  EXPECT_EQ(applied->inputs[0],
            (InputOutcome{0, kHost, InputOutcome::Kind::Refused, "Select a weapon first."}));
  // The tick was played to its end in spite of the refused input.
  EXPECT_EQ(host.records.state.current_tick, 1u);

  // A refusal that changed the match ends the session.
  test::scripted(host).refusal_changes_state = true;
  // The refusal now raises the damage counter as well, which shows only in the snapshot bytes.
  auto failed = test::host_tick(host, kHost, actor, {kPress});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(),
            "Rejected normal command changed authoritative state; session stopped.");
  EXPECT_EQ(host.records.state.phase, net::SessionPhase::ended(net::kEndLockstepFailed));
}

TEST(LockstepCore, ASnapshotThatFailsAfterAnInputEndsTheSession) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = test::scripted_core(config, kHost);
  const net::ActorRef actor{1, 0, 1};
  test::scripted(host).actor = actor;
  // The first snapshot comes before any input: its failure leaves the match as it was.
  test::scripted(host).snapshots_left = 0;
  auto failed = test::host_tick(host, kHost, actor, {kPress, kPress});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "The projection failed.");
  // Nothing was applied, so the session keeps running and still stands at tick 0.
  EXPECT_EQ(host.records.state.phase.kind, net::SessionPhase::Kind::Running);
  EXPECT_EQ(host.records.state.current_tick, 0u);

  // After the first input went in, the match is in doubt.
  LockstepCore other = test::scripted_core(config, kHost);
  test::scripted(other).actor = actor;
  // The single snapshot left is used up before the first input, so the next one fails right after
  // that input went in.
  test::scripted(other).snapshots_left = 1;
  failed = test::host_tick(other, kHost, actor, {kPress, kPress});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "The projection failed.");
  // Only the first of the two inputs was taken; the failure stopped the tick before the second.
  EXPECT_EQ(test::scripted(other).taken.size(), 1u);
  EXPECT_EQ(other.records.state.phase, net::SessionPhase::ended(net::kEndLockstepFailed));
}

// Shows that the right to apply inputs comes from the start functions: a core made directly lacks
// it.
TEST(LockstepCore, OnlyACheckedOwnerAppliesNetworkCommands) {
  const net::SessionConfig config = test::scripted_config(0);
  auto state = net::new_member_state(config, kHost);
  state->phase.kind = net::SessionPhase::Kind::Running;
  // Calling new_lockstep_core directly skips the setup check and the flag that start_session sets
  // after it.
  auto core = new_lockstep_core(std::make_unique<test::ScriptedMatch>(), test::scripted_checked(), *state);
  ASSERT_TRUE(core.has_value());
  EXPECT_FALSE(core->network_owner);
  const net::ActorRef actor{1, 0, 1};
  test::scripted(*core).actor = actor;
  auto applied = test::host_tick(*core, kHost, actor, {kPress});
  ASSERT_TRUE(applied.has_value());
  // The refusal is an input's outcome, not a failure of the tick, and it happens before the match
  // sees the input.
  EXPECT_EQ(applied->inputs[0].refusal, "Network commands require a checked network match owner.");
  EXPECT_TRUE(test::scripted(*core).taken.empty());

  auto observer = net::new_member_state(config, kHost);
  // The participants are 1 and 2, so id 0 belongs to nobody in the configuration.
  observer->own = net::PeerId{0};
  EXPECT_EQ(new_lockstep_core(std::make_unique<test::ScriptedMatch>(), {}, *observer).error().session.kind,
            Kind::UnauthenticatedPeer);
}

TEST(LockstepCore, TheInputOrderCanRunOut) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = test::scripted_core(config, kHost);
  const net::ActorRef actor{1, 0, 1};
  test::scripted(host).actor = actor;
  // At the largest 64-bit value there is no next ordinal to give. The input is refused instead of
  // the number wrapping to 0, and the tick still succeeds.
  test::scripted(host).ordinal = std::numeric_limits<std::uint64_t>::max();
  auto applied = test::host_tick(host, kHost, actor, {kPress});
  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ(applied->inputs[0].refusal, "Network input order exhausted.");
}

TEST(LockstepCore, AStepThatDoesNotRunOrATickThatDisagreesEndsTheSession) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = test::scripted_core(config, kHost);
  // The match reports that it did not step, which leaves it one tick short of the session.
  test::scripted(host).steps = false;
  auto failed = test::host_tick(host);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "Normal runtime did not commit the ordered network tick.");
  EXPECT_EQ(host.records.state.phase, net::SessionPhase::ended(net::kEndLockstepFailed));

  LockstepCore other = test::scripted_core(config, kHost);
  // The match claims tick 4 while the session stands at 0; playing on would pair commits with the
  // wrong ticks.
  test::scripted(other).tick = 4;
  failed = test::host_tick(other);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "Normal match and lockstep tick disagree.");
  EXPECT_EQ(other.records.state.phase, net::SessionPhase::ended(net::kEndLockstepFailed));
}

TEST(LockstepCore, TheMatchOverEndsTheSessionWithReasonThree) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = test::scripted_core(config, kHost);
  // Any value other than the playing one would do for a finished match here; the tick that brings
  // it still returns its result before the session is over for good.
  test::scripted(host).outcome_byte = 1;
  auto applied = test::host_tick(host);
  ASSERT_TRUE(applied.has_value());
  EXPECT_TRUE(applied->match_over);
  EXPECT_EQ(host.records.state.phase, net::SessionPhase::ended(net::kEndMatchOver));
}

TEST(LockstepCore, CheckpointsCloseEvery250Ticks) {
  const net::SessionConfig config = test::scripted_config(2);
  LockstepCore host = test::scripted_core(config, kHost);
  // These are ticks 0 to 750, so the third checkpoint, at 749, has closed and one more tick has
  // followed it.
  for (int i = 0; i < 751; ++i) ASSERT_TRUE(test::host_tick(host).has_value());
  ASSERT_EQ(host.records.checkpoints.size(), 3u);
  EXPECT_EQ(host.records.checkpoints[0].tick, 249u);
  EXPECT_EQ(host.records.checkpoints[1].tick, 499u);
  EXPECT_EQ(host.records.checkpoints[2].tick, 749u);
  // Only the newest 512 records are kept. Of 751 ticks the first 239 are gone, so the oldest
  // record is that of tick 239.
  EXPECT_EQ(host.records.tick_records.size(), 512u);
  EXPECT_EQ(host.records.tick_records.front().tick, 239u);
  // Index 510 is tick 239 + 510 = 749, the tick of the third checkpoint.
  EXPECT_EQ(host.records.checkpoints[2].snapshot_digest, host.records.tick_records[510].snapshot_digest);
}

TEST(LockstepCore, AfterTheLongestSessionNoRecordCanBeBuilt) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = test::scripted_core(config, kHost);
  // The host stands at the last tick a record can describe, as if it had played every tick before.
  host.records.state.current_tick = 359'999;
  // The tracker and the match must be moved along with the session's tick, as a match on another
  // tick would end the session.
  host.records.tracker = net::new_digest_tracker(config, kHost, 359'999);
  test::scripted(host).tick = 359'999;
  ASSERT_TRUE(test::host_tick(host).has_value());
  auto record = build_recovery_record(host);
  ASSERT_TRUE(record.has_value()) << record.error().message();
  // Playing tick 359,999 makes 360,000 the next tick, the highest a record was able to describe.
  EXPECT_EQ(record->tick, 360'000u);
  // One more tick is still played without error; it only exhausts the history, so recovery stops
  // being possible while the session goes on.
  ASSERT_TRUE(test::host_tick(host).has_value());
  EXPECT_TRUE(host.records.history_exhausted);
  EXPECT_EQ(build_recovery_record(host).error().session.kind, Kind::Exhausted);
}

TEST(LockstepCore, DigestReportsFindTheFirstDifferingTick) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = test::scripted_core(config, kHost);
  auto diverging = std::make_unique<test::ScriptedMatch>();
  // The flag looks at the match's own tick, which is already 21 once tick 20 has been stepped.
  diverging->differs_from = 21;  // the snapshot after tick 20 is the first to differ
  LockstepCore member = test::scripted_core(config, kMember, std::move(diverging));
  std::optional<net::DigestReport> host_report;
  std::optional<net::DigestReport> member_report;
  std::optional<net::DigestMismatch> found;
  // The reports after tick 15 agree. Those after tick 31 cover ticks 16 to 31, so the difference
  // at tick 20 is found there, well within the 40 rounds.
  for (int i = 0; i < 40 && !found; ++i) {
    net::Commit commit = test::next_commit(host);
    auto on_host = apply_commit_to_match(host, kHost, commit);
    ASSERT_TRUE(on_host.has_value());
    auto on_member = apply_commit_to_match(member, kHost, commit);
    ASSERT_TRUE(on_member.has_value()) << on_member.error().message();
    if (on_member->report) {
      // The host has already applied this tick itself, so it has its own digests to compare with.
      auto answer = receive_digest_report(host, kMember, *on_member->report);
      ASSERT_TRUE(answer.has_value());
      found = *answer;
    }
    // This still runs in the round that finds the mismatch, since the loop condition is tested
    // only afterwards. The member needs the host's report to learn that it has diverged.
    if (on_host->report) {
      ASSERT_TRUE(receive_digest_report(member, kHost, *on_host->report).has_value());
    }
  }
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->tick, 20u);
  EXPECT_EQ(found->participant, kMember);
  EXPECT_TRUE(member.records.desynchronized);
  EXPECT_EQ(member.records.host_mismatch->tick, 20u);
  // Once it knows, the member refuses further commits, even a valid one from the host.
  EXPECT_EQ(apply_commit_to_match(member, kHost, test::next_commit(host)).error().session.kind,
            Kind::Desynchronized);

  auto capture = build_divergence_capture(host, *found);
  ASSERT_TRUE(capture.has_value());
  // The last agreeing tick is the one right before the mismatch at tick 20.
  EXPECT_EQ(capture->last_match, 19u);
  // The capture ends with the first differing tick and reaches back 16 records, from tick 5 to
  // tick 20.
  ASSERT_EQ(capture->tick_records.size(), 16u);
  EXPECT_EQ(capture->tick_records.front().tick, 5u);
  EXPECT_EQ(capture->tick_records.back().tick, 20u);
  EXPECT_TRUE(net::encode_divergence_capture(*capture).has_value());
}

TEST(LockstepCore, ReportsOutsideTheWindowAreRefused) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = test::scripted_core(config, kHost);
  // After 540 ticks the 512 kept records begin at tick 28, so the ticks 0 to 15 of the report
  // below lie before all of them.
  for (int i = 0; i < 540; ++i) ASSERT_TRUE(test::host_tick(host).has_value());
  net::DigestReport report;
  report.session = config.session;
  report.author = kMember;
  report.first_tick = 0;
  report.digests.assign(16, {});
  EXPECT_EQ(receive_digest_report(host, kMember, report).error().session.kind, Kind::OutOfWindow);
}

TEST(LockstepCore, TheHostChecksARejoiningParticipantsStateDigest) {
  const net::SessionConfig config = test::scripted_config(0);
  LockstepCore host = test::scripted_core(config, kHost);
  LockstepCore member = test::scripted_core(config, kMember);
  for (int i = 0; i < 3; ++i) {
    net::Commit commit = test::next_commit(host);
    ASSERT_TRUE(apply_commit_to_match(host, kHost, commit).has_value());
    ASSERT_TRUE(apply_commit_to_match(member, kHost, commit).has_value());
  }
  auto message = make_state_digest(member);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->tick, 3u);
  // The host still counts the member as connected, and a state digest is accepted only from a
  // participant that has dropped out.
  EXPECT_EQ(verify_state_digest(host, kMember, *message).error().session.kind, Kind::UnauthenticatedPeer);
  // The rebuilt member took the host's disconnected set from its record.
  host.records.state.disconnected.insert(kMember);
  member.records.state.disconnected.insert(kMember);
  // The message is made again because the earlier one described the state before the disconnected
  // set changed.
  message = make_state_digest(member);
  // Only the host may judge such a digest; a member's core refuses even a correct one.
  EXPECT_EQ(verify_state_digest(member, kMember, *message).error().session.kind, Kind::HostOnly);
  net::StateDigest wrong = *message;
  // Flipping a single bit is enough to make the digests differ.
  wrong.digest.bytes[0] ^= 1;
  EXPECT_EQ(verify_state_digest(host, kMember, wrong).error().session.kind, Kind::Desynchronized);
  wrong = *message;
  // The host stands at tick 3, so a digest for tick 2 is refused for its tick, although its bytes
  // are right.
  wrong.tick = 2;
  EXPECT_EQ(verify_state_digest(host, kMember, wrong).error().session.kind, Kind::Sequence);
  ASSERT_TRUE(verify_state_digest(host, kMember, *message).has_value());
  // From here on the member's reports count from tick 3, the first tick it plays after rejoining.
  EXPECT_EQ(host.records.tracker.peers.at(kMember.value).compare_from, 3u);
}

TEST(LockstepCore, EntriesArePlacedOnlyWithDecodableActions) {
  const net::SessionConfig config = test::scripted_config(2);
  LockstepCore host = test::scripted_core(config, kHost);
  net::EntryBody body;
  body.actor = net::ActorRef{2, 0, 1};
  body.actions = {net::ActionBytes::of(kPress)};
  // With the session at tick 0 and delay 2, tick 2 is the one the next commit announces.
  auto entry = net::make_entry(host.records.state, kMember, 2, body);
  ASSERT_TRUE(entry.has_value());
  auto placed = relay_participant_entry(host, kMember, *entry);
  ASSERT_TRUE(placed.has_value());
  EXPECT_EQ(*placed, 2u);
  net::Entry local = *entry;
  // The action is swapped in after make_entry has done its work, so the core's own check has to
  // catch it.
  local.body.actions = {net::ActionBytes::of(std::vector<std::uint8_t>{10, 1})};  // a local-only kind
  EXPECT_EQ(relay_participant_entry(host, kMember, local).error().message(),
            "Presentation/base visits and local pause/Draw/Sudden Death cannot be peer gameplay commands.");
  // Each of the nine actions can be decoded, so it is their number that is refused.
  local.body.actions.assign(9, net::ActionBytes::of(kPress));
  EXPECT_EQ(insert_checked_entry(host, kMember, local).error().session.kind, Kind::Bounds);
  // The scripted core is already running, so it is too late to announce readiness.
  EXPECT_EQ(make_session_ready(host).error().session.kind, Kind::AlreadyStarted);
}

}  // namespace
}  // namespace zk::network_session::core_test
