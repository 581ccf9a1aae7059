// Tick credits, the clock catch-up, credit-paid base visits, single steps and the per-frame advance.
#include "zk/runtime/frame_pacing.h"

#include <gtest/gtest.h>

#include <limits>

#include "pacing_doubles.h"
#include "zk/runtime/repaint_deadline.h"

namespace zk::runtime {
namespace {

using testing::FakeClock;
using testing::RecordingPacingHost;

constexpr Duration ms(std::uint64_t millis) {
  return Duration::from_millis(millis);
}

// ---- take_fixed_ticks -------------------------------------------------------------------------

struct TickCase {
  // The remainder an earlier call left in the accumulator, in place before this call adds the
  // elapsed time to it.
  Duration pending;
  Duration elapsed;
  std::uint32_t ticks;
  // The remainder that must be in the accumulator afterwards. It is shorter than one 20 ms tick in
  // every row, because whole ticks are paid out and time above the cap is dropped.
  Duration kept;
};

// Pending and elapsed time are added first, the sum is cut to 250 ms, and only then is it split
// into 20 ms ticks. With 15 ms pending and 240 ms elapsed the sum is 255 ms, cut to 250 ms, which
// gives 12 ticks and keeps 10 ms. Capping the elapsed time alone would keep 15 ms there.
TEST(TakeFixedTicks, SplitsWholeTicksAndCapsTheCatchUp) {
  const TickCase cases[] = {
      {{}, ms(30), 1, ms(10)},
      {ms(10), ms(10), 1, {}},
      {{}, ms(19), 0, ms(19)},
      {{}, ms(400), 12, ms(10)},  // the cap applies before the split
      {{}, ms(250), 12, ms(10)},
      {{}, {0, 250'000'001}, 12, ms(10)},
      {{}, ms(249), 12, ms(9)},
      {{}, {0, 999'999'999}, 12, ms(10)},
      {ms(15), ms(240), 12, ms(10)},
      {{}, {1, 0}, 12, ms(10)},
      {Duration::largest(), Duration::largest(), 12, ms(10)},  // a saturated sum is capped too
  };
  for (const TickCase& c : cases) {
    // Each row gets its own accumulator, so no remainder leaks from one case into the next.
    TickAccumulator accumulator{c.pending};
    EXPECT_EQ(take_fixed_ticks(accumulator, c.elapsed), c.ticks)
        << c.elapsed.seconds << "s " << c.elapsed.nanoseconds;
    EXPECT_EQ(accumulator.pending, c.kept) << c.elapsed.seconds << "s " << c.elapsed.nanoseconds;
  }
}

// 30 ms pays one tick and keeps 10 ms; the next 10 ms completes a second tick. Without the carried
// remainder the second call would pay nothing, and short frames would lose time.
TEST(TakeFixedTicks, FollowingCallsCarryTheRest) {
  TickAccumulator accumulator;
  EXPECT_EQ(take_fixed_ticks(accumulator, ms(30)), 1U);
  EXPECT_EQ(accumulator.pending, ms(10));
  EXPECT_EQ(take_fixed_ticks(accumulator, ms(10)), 1U);
  EXPECT_EQ(accumulator.pending, Duration{});
}

// ---- advance_by_elapsed -----------------------------------------------------------------------

TEST(AdvanceByElapsed, AGapOfExactlyFiveSecondsStillCounts) {
  PacingState state;
  RecordingPacingHost host;
  // The credits and the running time treat the same gap differently. Credits go through the 250 ms
  // cap, so five seconds earn 12 ticks with 10 ms pending, while the running time receives the
  // full five seconds.
  advance_by_elapsed(state, host, Duration{5, 0});
  EXPECT_EQ(state.visit_credits, 12U);
  EXPECT_EQ(state.step_credits, 12U);
  EXPECT_EQ(state.running, (Duration{5, 0}));
  EXPECT_EQ(state.reference, (Duration{5, 0}));
  EXPECT_EQ(state.accumulator.pending, ms(10));
}

TEST(AdvanceByElapsed, ALongerGapOnlyMovesTheReference) {
  PacingState state;
  state.accumulator.pending = ms(7);
  RecordingPacingHost host;
  // One nanosecond past five seconds the whole gap is dropped instead of being capped. The 7 ms
  // already pending survive, since the accumulator is not touched on this path.
  advance_by_elapsed(state, host, Duration{5, 1});
  EXPECT_EQ(state.reference, (Duration{5, 1}));
  EXPECT_EQ(state.visit_credits, 0U);
  EXPECT_EQ(state.step_credits, 0U);
  EXPECT_EQ(state.running, Duration{});
  EXPECT_EQ(state.accumulator.pending, ms(7));

  // The gap is measured from the moved reference, so the next frame earns as usual.
  advance_by_elapsed(state, host, saturating_add(Duration{5, 1}, ms(40)));
  // The 7 ms kept from before and the new 40 ms make 47 ms, which is two ticks. The running time
  // grows by the 40 ms alone, because the pending remainder belongs to the credits.
  EXPECT_EQ(state.step_credits, 2U);
  EXPECT_EQ(state.running, ms(40));
}

TEST(AdvanceByElapsed, TimeGoingBackwardsChangesNothing) {
  PacingState state;
  RecordingPacingHost host;
  advance_by_elapsed(state, host, ms(1030));
  const PacingState before = state;
  advance_by_elapsed(state, host, ms(1029));
  // This is one nanosecond before the reference of 1030 ms, so the comparison must include the
  // nanoseconds and not just whole milliseconds.
  advance_by_elapsed(state, host, Duration{1, 29'999'999});
  EXPECT_EQ(state.reference, before.reference);
  EXPECT_EQ(state.running, before.running);
  EXPECT_EQ(state.accumulator, before.accumulator);
  EXPECT_EQ(state.step_credits, before.step_credits);
  EXPECT_EQ(state.visit_credits, before.visit_credits);
}

// 60 ms earn three credits for base visits even though the match stands still. The reference moves
// on as well; if it stayed behind, the end of the pause would hand the paused time to the running
// time in one lump.
TEST(AdvanceByElapsed, APauseEarnsCreditsButNoRunningTime) {
  PacingState state;
  state.requested_pause = true;
  RecordingPacingHost host;
  advance_by_elapsed(state, host, ms(60));
  EXPECT_EQ(state.step_credits, 3U);
  EXPECT_EQ(state.visit_credits, 3U);
  EXPECT_EQ(state.running, Duration{});
  EXPECT_EQ(state.reference, ms(60));
}

TEST(AdvanceByElapsed, InactiveStalledOrReplayingEarnsNoCredits) {
  for (int which = 0; which < 3; ++which) {
    PacingState state;
    // Pass 0 clears the input flag, pass 1 stalls the presentation and pass 2 replays a recording,
    // so each pass has exactly one reason to earn no credits.
    state.input_active = which != 0;
    state.presentation_stalled = which == 1;
    state.recorded_playback = which == 2;
    RecordingPacingHost host;
    advance_by_elapsed(state, host, ms(100));
    EXPECT_EQ(state.step_credits, 0U) << which;
    EXPECT_EQ(state.visit_credits, 0U) << which;
    EXPECT_EQ(state.reference, ms(100)) << which;
    // A recorded playback that runs still earns running time.
    EXPECT_EQ(state.running, which == 2 ? ms(100) : Duration{}) << which;
  }
}

// The running time takes all 45 ms, while the credits take the two whole ticks in it. Under this
// profile a requested pause does not hold back the running time, unlike the ordinary profile
// above.
TEST(AdvanceByElapsed, TheNetworkControllerRunsEvenWhilePaused) {
  PacingState state;
  state.requested_pause = true;
  RecordingPacingHost host;
  host.profile = ControllerProfile::kNetworkController;
  advance_by_elapsed(state, host, ms(45));
  EXPECT_EQ(state.running, ms(45));
  EXPECT_EQ(state.step_credits, 2U);
}

// 100 ms would add five credits, but both counters start within one of their maximum and must stop
// there instead of wrapping to a small number. The running time overflows through the carry: 999
// ms plus 100 ms needs one more second than the field can hold.
TEST(AdvanceByElapsed, CreditsAndRunningTimeSaturate) {
  PacingState state;
  state.step_credits = std::numeric_limits<std::uint64_t>::max() - 1;
  state.visit_credits = std::numeric_limits<std::uint64_t>::max();
  state.running = Duration{std::numeric_limits<std::uint64_t>::max(), 999'000'000};
  RecordingPacingHost host;
  advance_by_elapsed(state, host, ms(100));
  EXPECT_EQ(state.step_credits, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(state.visit_credits, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(state.running, Duration::largest());
}

// The stop error is checked before anything else. The reference stays at zero, and even the
// profile note, which this profile would otherwise set, is left empty.
TEST(AdvanceByElapsed, DoesNothingAfterAStopError) {
  PacingState state;
  state.stop_error = "engine failed";
  RecordingPacingHost host;
  host.profile = ControllerProfile::kNetworkController;
  advance_by_elapsed(state, host, ms(100));
  EXPECT_EQ(state.reference, Duration{});
  EXPECT_EQ(state.step_credits, 0U);
  EXPECT_FALSE(state.profile_note.has_value());
}

TEST(AdvanceByElapsed, VisitsRunHereOnlyOnceTheResultIsDecided) {
  PacingState state;
  RecordingPacingHost host;
  advance_by_elapsed(state, host, ms(100));
  EXPECT_TRUE(host.visits.empty());
  EXPECT_EQ(state.step_credits, 5U);

  // With the result decided, the catch-up itself spends step credits on visits. The 40 ms since
  // the last call add two credits to the 20, and twelve visits leave 10. The visit credits only
  // count what was earned, 5 + 2 = 7, and visits do not reduce them.
  host.result_open = false;
  state.step_credits = 20;
  advance_by_elapsed(state, host, ms(140));
  // Two more credits were earned; at most twelve visits run in one catch-up.
  EXPECT_EQ(host.visits.size(), 12U);
  EXPECT_EQ(state.step_credits, 10U);
  EXPECT_EQ(state.visit_credits, 7U);
}

// 60 ms earn three credits and the first visit is refused, so the loop ends with all three still
// there. A later run with a different refusal must leave the first message standing, since that
// one names the failure that stopped the match.
TEST(AdvanceByElapsed, AFailedVisitBecomesTheStopErrorOnce) {
  PacingState state;
  RecordingPacingHost host;
  host.result_open = false;
  host.visit_refusal = "Base visit refused.";
  advance_by_elapsed(state, host, ms(60));
  ASSERT_TRUE(state.stop_error.has_value());
  EXPECT_EQ(*state.stop_error, "Base visit refused.");
  EXPECT_EQ(state.step_credits, 3U);  // the refused visit consumed nothing

  host.visit_refusal = "Another failure.";
  run_credit_visits(state, host);
  EXPECT_EQ(*state.stop_error, "Base visit refused.");
}

TEST(ProfileNote, IsSetOnceOutsideTheOrdinaryProfile) {
  {
    PacingState state;
    RecordingPacingHost host;
    advance_by_elapsed(state, host, ms(20));
    EXPECT_FALSE(state.profile_note.has_value());
  }
  {
    PacingState state;
    RecordingPacingHost host;
    host.profile = ControllerProfile::kNetworkController;
    advance_by_elapsed(state, host, ms(20));
    ASSERT_TRUE(state.profile_note.has_value());
    EXPECT_EQ(*state.profile_note, kNetworkProfileNote);
    EXPECT_EQ(state.profile_note->size(), 86U);
    // It never changes once set.
    host.profile = ControllerProfile::kOrdinaryOffline;
    // Recorded playback without a retained handoff is the state that sets the playback note
    // further down. Here the network note is already present and must win.
    state.recorded_playback = true;
    host.handoff_retained = false;
    advance_by_elapsed(state, host, ms(40));
    EXPECT_EQ(*state.profile_note, kNetworkProfileNote);
  }
  {
    PacingState state;
    state.recorded_playback = true;
    RecordingPacingHost host;
    advance_by_elapsed(state, host, ms(20));
    EXPECT_FALSE(state.profile_note.has_value());  // the handoff is retained
    // Only the handoff changes between the two calls, which shows that playback alone does not
    // bring the note.
    host.handoff_retained = false;
    advance_by_elapsed(state, host, ms(40));
    ASSERT_TRUE(state.profile_note.has_value());
    EXPECT_EQ(*state.profile_note, kPlaybackProfileNote);
    EXPECT_EQ(state.profile_note->size(), 59U);
  }
}

// ---- base visits ------------------------------------------------------------------------------

TEST(BaseVisitCommand, CarriesTheSceneCallerOnlyWhenCheckedAndOutsideAScenePhase) {
  struct Case {
    BaseVisitScene scene;
    BaseVisitCommand command;
  };
  // The second word holds two values. The high half is the counter modulo 4, with 4 in place of 0.
  // The low half is the counter modulo 2432, times 65536, minus 16777216, wrapped to 32 bits.
  // Counter 1 gives 1 and 0xFF010000; counter 256 gives 4 and exactly 0. For 65535 the remainder
  // is 2303, so the high half is 3. Phase 0x8 passes and 0x9 does not, so bit 0 makes the
  // difference.
  const Case cases[] = {
      {{false, 0, 5}, {0, 0}},
      {{true, 0x9, 5}, {0, 0}},  // scene phase bits set
      {{true, 0x8, 1}, {1, (std::uint64_t{1} << 32) | 0xFF010000U}},
      {{true, 0, 0}, {1, (std::uint64_t{4} << 32) | 0xFF000000U}},
      {{true, 0, 2}, {1, (std::uint64_t{2} << 32) | 0xFF020000U}},
      {{true, 0, 256}, {1, (std::uint64_t{4} << 32) | 0x00000000U}},
      {{true, 0, 2433}, {1, (std::uint64_t{1} << 32) | 0xFF010000U}},  // the counter cycles at 2432
      {{true, 0, 65535}, {1, (std::uint64_t{3} << 32) | (((65535U % 2432U) * 65536U) - 16777216U)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base_visit_command(c.scene), c.command) << c.scene.scene_counter;
  }
}

// Having no credit is a success without a visit, not an error. A credit is spent only after the
// host has accepted the visit, so the refused one leaves the remaining credit in place.
TEST(VisitFromCredit, SpendsOneCreditPerAdmittedVisit) {
  PacingState state;
  RecordingPacingHost host;
  host.scene = {true, 0, 1};
  ASSERT_TRUE(visit_from_credit(state, host).has_value());
  EXPECT_TRUE(host.visits.empty());  // no credit, no visit

  state.step_credits = 2;
  ASSERT_TRUE(visit_from_credit(state, host).has_value());
  ASSERT_EQ(host.visits.size(), 1U);
  EXPECT_EQ(host.visits[0], base_visit_command(host.scene));
  EXPECT_EQ(state.step_credits, 1U);

  host.visit_refusal = "The match stopped.";
  const auto refused = visit_from_credit(state, host);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "The match stopped.");
  EXPECT_EQ(state.step_credits, 1U);
  EXPECT_FALSE(state.stop_error.has_value());  // the caller decides
}

// ---- step_match_once --------------------------------------------------------------------------

TEST(StepMatchOnce, StepsOnlyWhileTheMatchRuns) {
  // The result has three outcomes: true for a step taken, false when the match is not running, and
  // an error when the step fails. Each flag is put back before the next is tried, so every false
  // has a single cause.
  PacingState state;
  RecordingPacingHost host;
  EXPECT_EQ(step_match_once(state, host, false), true);
  EXPECT_EQ(host.steps, 1U);

  state.requested_pause = true;
  EXPECT_EQ(step_match_once(state, host, false), false);
  state.requested_pause = false;
  state.input_active = false;
  EXPECT_EQ(step_match_once(state, host, false), false);
  state.input_active = true;
  state.presentation_stalled = true;
  EXPECT_EQ(step_match_once(state, host, false), false);
  state.presentation_stalled = false;
  host.phase = kTurnPhaseMatchComplete;
  // Counting is requested here on purpose: the credit depends on a step really taking place, not
  // on the request.
  EXPECT_EQ(step_match_once(state, host, true), false);
  EXPECT_EQ(host.steps, 1U);
  EXPECT_EQ(state.step_credits, 0U);  // nothing counted without a step
}

TEST(StepMatchOnce, CountsACreditWhenAsked) {
  PacingState state;
  RecordingPacingHost host;
  // The credit is added to both counters and stays there, because stepping does not spend step
  // credits; visits do.
  EXPECT_EQ(step_match_once(state, host, true), true);
  EXPECT_EQ(state.step_credits, 1U);
  EXPECT_EQ(state.visit_credits, 1U);
  EXPECT_EQ(step_match_once(state, host, false), true);
  EXPECT_EQ(state.step_credits, 1U);
}

// A failed step is handed to the caller and not stored, so storing it as the stop error is left to
// the caller. A stop error that is already set is returned before the host is asked to step, which
// is why the step count stays at zero.
TEST(StepMatchOnce, ReturnsTheStepFailureAndTheStopError) {
  PacingState state;
  RecordingPacingHost host;
  host.step_failure = "movement session tick exhausted";
  const auto failed = step_match_once(state, host, false);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "movement session tick exhausted");
  EXPECT_FALSE(state.stop_error.has_value());

  host.step_failure.reset();
  state.stop_error = "Match input owner exhausted.";
  const auto stopped = step_match_once(state, host, false);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().message(), "Match input owner exhausted.");
  EXPECT_EQ(host.steps, 0U);
}

TEST(StepMatchOnce, ATimeAlarmStopsSteppingOncePassed) {
  struct Case {
    std::uint16_t alarm;
    std::optional<std::uint32_t> counter;
    bool result_open;
    bool steps;
  };
  // The alarm has passed only when the counter divided by 50, rounded down, is greater than the
  // alarm. An alarm of 10 therefore still lets the match step through counters 500 to 549.
  const Case cases[] = {
      {0, 100000, true, true},         // no alarm
      {10, 549, true, true},           // 549 / 50 = 10
      {10, 550, true, false},          // 550 / 50 = 11 > 10
      {10, std::nullopt, true, true},  // an unavailable counter is ignored
      {10, 550, false, true},          // the result is decided
  };
  for (const Case& c : cases) {
    PacingState state;
    state.time_alarm = c.alarm;
    RecordingPacingHost host;
    host.counter = c.counter;
    host.result_open = c.result_open;
    EXPECT_EQ(step_match_once(state, host, false), c.steps) << c.alarm << " " << c.counter.value_or(0);
  }
}

// A passed alarm blocks the visits but keeps the credits. Once the counter reads 549 again, all
// five are still there to be spent.
TEST(RunCreditVisits, StopAtAPassedAlarm) {
  PacingState state;
  state.time_alarm = 10;
  state.step_credits = 5;
  RecordingPacingHost host;
  host.counter = 550;
  run_credit_visits(state, host);
  EXPECT_TRUE(host.visits.empty());
  host.counter = 549;
  run_credit_visits(state, host);
  EXPECT_EQ(host.visits.size(), 5U);
  EXPECT_EQ(state.step_credits, 0U);
}

TEST(SetRequestedPause, CatchesTheClockUpFirst) {
  PacingState state;
  RecordingPacingHost host;
  FakeClock clock;
  clock.reading = ms(1000);
  restart_frame_clock(state, clock);
  clock.advance(ms(50));
  // The order matters: the 50 ms are booked while the match still counts as running. Setting the
  // flag first would lose them from the running time.
  set_requested_pause(state, host, clock, true);
  EXPECT_TRUE(state.requested_pause);
  EXPECT_EQ(state.running, ms(50));  // earned before the pause took effect
  EXPECT_EQ(state.step_credits, 2U);

  clock.reading.reset();  // unreadable time counts as zero: earlier than the reference
  set_requested_pause(state, host, clock, false);
  // The flag changes even though the clock could not be read; only the booking of time is skipped.
  EXPECT_FALSE(state.requested_pause);
  EXPECT_EQ(state.reference, ms(50));
}

// Credits already earned outlive the restart. Only the time measurements begin again, counted from
// the new start instant.
TEST(RestartFrameClock, ZeroesTheReferenceAndTheRunningTime) {
  PacingState state;
  state.reference = ms(300);
  state.running = ms(30);
  state.step_credits = 4;
  FakeClock clock;
  clock.reading = ms(9000);
  restart_frame_clock(state, clock);
  EXPECT_EQ(state.start_instant, ms(9000));
  EXPECT_EQ(state.reference, Duration{});
  EXPECT_EQ(state.running, Duration{});
  EXPECT_EQ(state.step_credits, 4U);
}

// ---- the per-frame advance --------------------------------------------------------------------

struct FrameFixture {
  // The clock starts at 500 ms, not zero, so a mix-up between clock readings and time since the
  // start shows up in the results.
  FrameFixture() {
    clock.reading = ms(500);
    restart_frame_clock(state, clock);
  }
  // Moves the clock, runs one frame and answers the number of steps taken. A wall time of zero
  // shows what the frame does with the running time it still owes.
  std::uint32_t frame(Duration wall) {
    clock.advance(wall);
    return advance_frame(state, host, clock, deadline, DisplayRefresh::k60);
  }
  PacingState state;
  RecordingPacingHost host;
  FakeClock clock;
  RepaintDeadline deadline;
};

// Steps are paid from the running time at 20 ms each. 30 ms pay one and leave 10 ms, half a tick,
// which becomes the interpolation factor of one half.
TEST(AdvanceFrame, StepsOncePerWholeTickAndKeepsTheRest) {
  FrameFixture f;
  EXPECT_EQ(f.frame(ms(30)), 1U);
  EXPECT_EQ(f.state.running, ms(10));
  EXPECT_EQ(f.host.factors.back(), base::Fixed::kRawOne / 2);
  EXPECT_EQ(f.frame(ms(10)), 1U);
  EXPECT_EQ(f.state.running, Duration{});
  EXPECT_EQ(f.host.factors.back(), 0);
  EXPECT_EQ(f.frame(ms(19)), 0U);
  EXPECT_EQ(f.host.steps, 2U);
}

TEST(AdvanceFrame, FurtherStepsOnlyWithinFourMillisecondsOfTheFrame) {
  FrameFixture f;
  // Each step takes one millisecond of wall time: steps start at 0, 1, 2 and 3 ms; at 4 ms the
  // frame is too old for another.
  f.host.on_step = [&] { f.clock.advance(ms(1)); };
  // 200 ms would pay ten steps, but the frame's age allows four, so 120 ms stay owed. That is more
  // than a whole tick, and the factor is held at one.
  EXPECT_EQ(f.frame(ms(200)), 4U);
  EXPECT_EQ(f.state.running, ms(120));
  EXPECT_EQ(f.host.factors.back(), base::kFixedOne.raw());
  // Time still owed asks for an immediate repaint.
  EXPECT_EQ(f.deadline.take(), Duration{});

  // A slow first step still runs; it is the only one of its frame.
  f.host.on_step = [&] { f.clock.advance(ms(30)); };
  // The owed time would still pay six steps. The first is taken without looking at the frame's
  // age, so a slow match keeps moving; after 30 ms no other may start.
  EXPECT_EQ(f.frame(Duration{}), 1U);
}

// Five ticks are owed, but without a clock the age of the frame cannot be measured, so the frame
// ends after the step that needs no such check.
TEST(AdvanceFrame, AnUnreadableClockAllowsOnlyTheFirstStep) {
  FrameFixture f;
  f.state.running = ms(100);
  f.clock.reading.reset();
  EXPECT_EQ(advance_frame(f.state, f.host, f.clock, f.deadline, DisplayRefresh::k60), 1U);
  EXPECT_EQ(f.state.running, ms(80));
  EXPECT_EQ(f.state.reference, Duration{});  // no time was read, so none was earned
}

// Twelve steps cost 240 ms. The rest is not thrown away: 1000 ms fall to 760 ms and then to 520
// ms, so later frames work off the backlog. The 250 ms cap limits the credits, not this running
// time.
TEST(AdvanceFrame, AtMostTwelveStepsAFrame) {
  FrameFixture f;
  EXPECT_EQ(f.frame(ms(1000)), 12U);
  EXPECT_EQ(f.state.running, ms(760));
  EXPECT_EQ(f.frame(Duration{}), 12U);
  EXPECT_EQ(f.state.running, ms(520));
}

TEST(AdvanceFrame, APausedMatchVisitsFromCreditsWithoutStepping) {
  FrameFixture f;
  f.state.requested_pause = true;
  EXPECT_EQ(f.frame(ms(100)), 0U);
  EXPECT_EQ(f.host.steps, 0U);
  EXPECT_EQ(f.host.visits.size(), 5U);
  EXPECT_EQ(f.state.step_credits, 0U);
  EXPECT_EQ(f.state.visit_credits, 5U);
  EXPECT_EQ(f.state.running, Duration{});
  // The factor is one although no running time is owed, so it is not taken from the running time
  // while the match stands still.
  EXPECT_EQ(f.host.factors.back(), base::kFixedOne.raw());
}

// A stalled presentation stops an offline match; the network controller's match always runs, so it
// goes on stepping from its running time while the stalled presentation earns no credits.
TEST(AdvanceFrame, AStalledPresentationStopsOnlyAnOfflineMatch) {
  FrameFixture offline;
  offline.state.presentation_stalled = true;
  EXPECT_EQ(offline.frame(ms(100)), 0U);
  EXPECT_EQ(offline.host.steps, 0U);
  EXPECT_TRUE(offline.host.visits.empty());
  EXPECT_EQ(offline.state.step_credits, 0U);
  EXPECT_EQ(offline.state.running, Duration{});
  EXPECT_EQ(offline.host.factors.back(), base::kFixedOne.raw());

  FrameFixture network;
  network.host.profile = ControllerProfile::kNetworkController;
  network.state.presentation_stalled = true;
  // The five steps are paid by 100 ms of running time and need no credits.
  EXPECT_EQ(network.frame(ms(100)), 5U);
  EXPECT_EQ(network.host.steps, 5U);
  EXPECT_EQ(network.state.step_credits, 0U);
  EXPECT_EQ(network.state.visit_credits, 0U);
  EXPECT_EQ(network.state.running, Duration{});
}

TEST(AdvanceFrame, WaitingCueEventsHoldTheStepsBack) {
  FrameFixture f;
  f.host.cues_waiting = true;
  EXPECT_EQ(f.frame(ms(50)), 0U);
  // The two credits earned by 50 ms go to visits in place of steps. The running time is kept
  // whole, so the next frame without waiting cues can take both steps at once.
  EXPECT_EQ(f.host.visits.size(), 2U);
  EXPECT_EQ(f.state.running, ms(50));
  EXPECT_EQ(f.host.factors.back(), base::kFixedOne.raw());  // running time of 20 ms or more
  f.host.cues_waiting = false;
  EXPECT_EQ(f.frame(Duration{}), 2U);
}

// The failed step is not counted, and the error is stored where every later advance finds it. The
// second frame moves the clock by 100 ms, yet the reference stays where it was.
TEST(AdvanceFrame, AFailedStepBecomesTheStopError) {
  FrameFixture f;
  f.host.step_failure = "movement session tick exhausted";
  EXPECT_EQ(f.frame(ms(100)), 0U);
  ASSERT_TRUE(f.state.stop_error.has_value());
  EXPECT_EQ(*f.state.stop_error, "movement session tick exhausted");
  EXPECT_FALSE(f.deadline.peek().has_value());

  // Nothing advances afterwards.
  f.host.step_failure.reset();
  const Duration reference = f.state.reference;
  EXPECT_EQ(f.frame(ms(100)), 0U);
  EXPECT_EQ(f.host.steps, 0U);
  EXPECT_EQ(f.state.reference, reference);
  EXPECT_FALSE(f.deadline.peek().has_value());
}

TEST(AdvanceFrame, StopsWhenTheMatchCompletes) {
  FrameFixture f;
  // The phase changes inside the first step, so it has to be read again before each further step.
  // The four ticks still owed are left unpaid.
  f.host.on_step = [&] { f.host.phase = kTurnPhaseMatchComplete; };
  EXPECT_EQ(f.frame(ms(100)), 1U);
  EXPECT_EQ(f.state.running, ms(80));
  EXPECT_FALSE(f.deadline.peek().has_value());  // a finished match needs no repaint deadline
}

TEST(AdvanceFrame, AnIdleFrameAsksForTheNextRefresh) {
  // The periods are one second divided by the refresh rate, rounded down to whole nanoseconds.
  const std::pair<DisplayRefresh, std::uint32_t> rates[] = {
      {DisplayRefresh::k60, 16'666'666},
      {DisplayRefresh::k120, 8'333'333},
      {DisplayRefresh::k144, 6'944'444},
      {DisplayRefresh::k240, 4'166'666},
  };
  for (const auto& [rate, period] : rates) {
    FrameFixture f;
    f.clock.advance(ms(10));
    EXPECT_EQ(advance_frame(f.state, f.host, f.clock, f.deadline, rate), 0U);
    // The deadline is a clock reading, not a time since the start: 500 ms at the start plus the 10
    // ms advance, then one refresh period. Ten milliseconds are less than a tick, so the frame
    // takes no step.
    EXPECT_EQ(f.deadline.peek(), saturating_add(ms(510), Duration{0, period}));
  }
}

// A later deadline cannot postpone an earlier one. Peeking leaves the deadline in place, while
// taking it clears it for the next frame.
TEST(RepaintDeadline, KeepsTheEarlierDeadline) {
  RepaintDeadline deadline;
  EXPECT_FALSE(deadline.peek().has_value());
  deadline.lower(ms(40));
  deadline.lower(ms(60));
  EXPECT_EQ(deadline.peek(), ms(40));
  deadline.lower(ms(20));
  EXPECT_EQ(deadline.take(), ms(20));
  EXPECT_FALSE(deadline.peek().has_value());
}

TEST(InterpolationFactor, IsTheFractionOfATickOwed) {
  EXPECT_EQ(interpolation_factor(Duration{}).raw(), 0);
  EXPECT_EQ(interpolation_factor(ms(5)).raw(), base::Fixed::kRawOne / 4);
  // One nanosecond short of a tick is rounded down, so the full factor is reached only when a
  // whole tick is owed. Anything longer is held at that same value.
  EXPECT_EQ(interpolation_factor(Duration{0, 19'999'999}).raw(), 65535);
  EXPECT_EQ(interpolation_factor(ms(20)).raw(), base::Fixed::kRawOne);
  EXPECT_EQ(interpolation_factor(Duration{3, 0}).raw(), base::Fixed::kRawOne);
}

// ---- durations and the clock ------------------------------------------------------------------

TEST(Duration, SaturatesAndCarries) {
  // Covers the carry and the borrow between the two fields: 1.6 s + 2.5 s = 4.1 s, and 4.1 s - 1.6
  // s borrows a second to give 2.5 s. When the carry no longer fits in the seconds, the sum
  // becomes the largest duration.
  EXPECT_EQ(saturating_add({1, 600'000'000}, {2, 500'000'000}), (Duration{4, 100'000'000}));
  EXPECT_EQ(saturating_add({std::numeric_limits<std::uint64_t>::max(), 600'000'000}, {0, 500'000'000}),
            Duration::largest());
  EXPECT_EQ(subtract({4, 100'000'000}, {1, 600'000'000}), (Duration{2, 500'000'000}));
  EXPECT_EQ(Duration::make(1, 2'500'000'000), (Duration{3, 500'000'000}));
}

TEST(DurationDeathTest, ImpossibleArithmeticIsABrokenInvariant) {
  // Subtraction does not saturate as addition does: a negative result ends the process, so callers
  // must compare first. Making a duration ends it too when the carried second does not fit.
  EXPECT_DEATH(static_cast<void>(subtract(ms(10), ms(11))), "overflow when subtracting durations");
  EXPECT_DEATH(static_cast<void>(Duration::make(std::numeric_limits<std::uint64_t>::max(), 1'000'000'000)),
               "overflow in Duration::new");
}

TEST(ElapsedSince, CountsUnreadableOrEarlierTimeAsZero) {
  FakeClock clock;
  clock.reading = ms(700);
  EXPECT_EQ(elapsed_since(clock, ms(200)), ms(500));
  // A start later than the reading gives zero, where a direct subtraction of the two would end the
  // process.
  EXPECT_EQ(elapsed_since(clock, ms(900)), Duration{});
  clock.reading.reset();
  EXPECT_EQ(elapsed_since(clock, ms(200)), Duration{});
}

TEST(SteadyMonotonicClock, NeverGoesBackwards) {
  const SteadyMonotonicClock clock;
  const std::optional<Duration> first = clock.now();
  const std::optional<Duration> second = clock.now();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  // Two readings taken close together may be equal, so the test asks only that the second is not
  // smaller.
  EXPECT_LE(*first, *second);
}

}  // namespace
}  // namespace zk::runtime
