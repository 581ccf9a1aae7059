// The owner's replay session over a scripted match: the session record from the start of the worker
// to the close, the cancelled handle that holds a new opening back until its worker has finished,
// the caption of an opening with and without the action's summary, and the latency spans of a
// presented frame.
#include <gtest/gtest.h>

#include <string>

#include "action_replay_test_support.h"
#include "replay_texts.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/action_replay/frame_latency.h"

namespace zk::action_replay {
namespace {

using runtime::Duration;
using runtime::GameplayAction;
using testing::OwnerMatch;

std::string session_request(ActionReplayOwner& owner, ActionReplayRequestCode code) {
  auto answered = owner.request_action_replay(replay_request(code), false);
  return answered ? std::string("ok") : answered.error().message();
}

TEST(ActionReplaySession, EachStartHandsItsWorkerAFreshCopyOfTheLiveAtlas) {
  int copies = 0;
  std::vector<std::shared_ptr<const RetainedPresentationAtlas>> made;
  OwnerMatch m(true, testing::kInterval, false, {}, [&] {
    ++copies;
    made.push_back(std::make_shared<const RetainedPresentationAtlas>());
    return made.back();
  });
  // A refused opening takes no copy.
  EXPECT_EQ(session_request(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), kNoCompletedActionText);
  EXPECT_EQ(copies, 0);
  m.record_first_action();
  ASSERT_EQ(session_request(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
  ASSERT_EQ(copies, 1);
  m.wait_until_ready();
  ASSERT_NE(m.owner->replay_runtime(), nullptr);
  EXPECT_EQ(m.source->atlas_seen.load(), made[0].get());
  // The worker has ended and let go of its copy; the session keeps none.
  m.wait_for_workers();
  EXPECT_EQ(made[0].use_count(), 1);

  // The next start takes a new copy.
  ASSERT_EQ(session_request(*m.owner, ActionReplayRequestCode::kReturnToLive), "ok");
  m.wait_for_workers();
  for (int f = 0; f < 200 && !m.owner->replay_state().can_replay_now; ++f) m.frame(testing::kFrame, false);
  ASSERT_EQ(session_request(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
  EXPECT_EQ(copies, 2);
  m.wait_until_ready();
  EXPECT_EQ(m.source->atlas_seen.load(), made[1].get());
}

TEST(ActionReplayCaption, NamesTheActionsDamageAndKillsWhenKnown) {
  const std::string plain = action_replay_caption(std::nullopt);
  EXPECT_EQ(plain, "Action replay \xC2\xB7 live match frozen");
  EXPECT_EQ(plain.size(), 34u);
  EXPECT_EQ(action_replay_caption(ActionSummary{45, 2}),
            "Action replay \xC2\xB7 45 damage \xC2\xB7 2 kills \xC2\xB7 live match frozen");
  EXPECT_EQ(action_replay_caption(ActionSummary{0, 0}),
            "Action replay \xC2\xB7 0 damage \xC2\xB7 0 kills \xC2\xB7 live match frozen");
}

TEST(ActionReplaySession, OpensSeekingWithTheHandleAndClosesIntoTheCancelledSlot) {
  OwnerMatch m;
  m.record_first_action();
  const CompletedAction action = *m.owner->latest_completed_action();
  EXPECT_FALSE(m.owner->session().has_value());
  m.owner->set_completed_action_summary(ActionSummary{30, 1});
  m.source->hold.store(true);
  const int snaps_before = m.match->presentation.snaps;
  ASSERT_EQ(session_request(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
  ASSERT_TRUE(m.owner->session().has_value());
  // The live presentation is snapped before and after its step records are dropped.
  EXPECT_EQ(m.match->presentation.snaps, snaps_before + 2);
  EXPECT_TRUE(m.owner->live().state().cues.cue_events.empty());
  const ActionReplaySession& session = *m.owner->session();
  EXPECT_EQ(session.prepared, nullptr);
  EXPECT_TRUE(session.handle.has_value());
  EXPECT_EQ(session.start_tick, action.first_tick);
  EXPECT_EQ(session.end_tick, action.last_tick);
  EXPECT_EQ(session.clip.replay, action.replay);
  EXPECT_TRUE(session.seeking);
  EXPECT_FALSE(session.paused || session.quarter_speed || session.run_to_end || session.hold_fast_forward);
  EXPECT_EQ(m.owner->status_message(),
            "Action replay \xC2\xB7 30 damage \xC2\xB7 1 kills \xC2\xB7 live match frozen");
  // The live match stays frozen behind the preparing replay, whatever time passes.
  const std::uint64_t frozen = m.live_tick();
  for (int f = 0; f < 30; ++f) m.frame(testing::kFrame, false);
  EXPECT_EQ(m.live_tick(), frozen);

  // Closing cancels the running worker: its handle waits in the cancelled slot, and a new opening
  // is refused until the worker has set its finished flag.
  const int snaps_open = m.match->presentation.snaps;
  ASSERT_EQ(session_request(*m.owner, ActionReplayRequestCode::kReturnToLive), "ok");
  EXPECT_FALSE(m.owner->session().has_value());
  EXPECT_TRUE(m.owner->replay_state().returned_to_live);
  EXPECT_GT(m.match->presentation.snaps, snaps_open);
  EXPECT_TRUE(m.owner->retired_preparation_busy());
  EXPECT_EQ(session_request(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), kRetiredPreparationText);
  EXPECT_FALSE(m.owner->session().has_value());
  m.source->hold.store(false);
  m.wait_for_workers();
  ASSERT_FALSE(m.owner->retired_preparation_busy());
  ASSERT_EQ(session_request(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
  // The answered worker's handle leaves the session when its message is taken.
  m.wait_until_ready();
  ASSERT_TRUE(m.owner->session().has_value());
  EXPECT_NE(m.owner->session()->prepared, nullptr);
  EXPECT_FALSE(m.owner->session()->handle.has_value());
  ASSERT_EQ(session_request(*m.owner, ActionReplayRequestCode::kReturnToLive), "ok");
  EXPECT_FALSE(m.owner->session().has_value());
}

TEST(ActionReplaySession, ABoundaryReplayIsNamedByTheCountsOfTheWindowsClip) {
  // A summary noted before the action completed is not carried over to it: the opening names the
  // damage and kills that the runtime's action window counted for the clip it cut.
  OwnerMatch m(true, testing::kInterval, true);
  for (int f = 0; f < 4'000 && !m.owner->replay_state().boundary_request_available; ++f) m.frame();
  ASSERT_TRUE(m.owner->replay_state().boundary_request_available);
  m.owner->set_completed_action_summary(ActionSummary{12, 0});
  ASSERT_EQ(session_request(*m.owner, ActionReplayRequestCode::kRequestAtBoundary), "ok");
  static_cast<void>(m.request_boundary_replays_until_open());
  ASSERT_TRUE(m.owner->replay_open()) << m.owner->status_message();
  const runtime::ActionWindow& window = m.owner->live().state().window;
  ASSERT_TRUE(window.clip.has_value());
  EXPECT_EQ(m.owner->latest_completed_action()->first_tick, window.clip->start_tick);
  EXPECT_EQ(m.owner->latest_completed_action()->last_tick, window.clip->end_tick);
  EXPECT_EQ(m.owner->status_message(),
            action_replay_caption(ActionSummary{window.armed_value, window.armed_count}));
  EXPECT_NE(m.owner->status_message(), action_replay_caption(ActionSummary{12, 0}));
}

TEST(FrameLatency, AFrameWithoutAnInputStampLeavesBothSpansAsTheyWere) {
  FrameLatency latency;
  latency.work_stamp = Duration{5, 0};
  latency.input_to_work = Duration{0, 1'000'000};
  latency.work_to_frame = Duration{0, 2'000'000};
  record_frame_latency(latency, Duration{9, 0});
  EXPECT_EQ(latency.input_to_work, (Duration{0, 1'000'000}));
  EXPECT_EQ(latency.work_to_frame, (Duration{0, 2'000'000}));
}

TEST(FrameLatency, SpansAreExactWithABorrowAndAbsentWhenNegative) {
  struct Case {
    const char* what;
    Duration input;
    Duration work;
    Duration now;
    std::optional<Duration> input_to_work;
    std::optional<Duration> work_to_frame;
  };
  const Case cases[] = {
      {"borrow of one second",
       {1, 900'000'000},
       {2, 100'000'000},
       {2, 104'500'000},
       Duration{0, 200'000'000},
       Duration{0, 4'500'000}},
      {"work stamp before the input",
       {3, 0},
       {2, 500'000'000},
       {2, 600'000'000},
       std::nullopt,
       Duration{0, 100'000'000}},
      {"frame before the work stamp", {1, 0}, {2, 0}, {1, 500'000'000}, Duration{1, 0}, std::nullopt},
      {"all at one instant", {4, 7}, {4, 7}, {4, 7}, Duration{}, Duration{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameLatency latency;
    latency.input_stamp = c.input;
    latency.work_stamp = c.work;
    record_frame_latency(latency, c.now);
    EXPECT_FALSE(latency.input_stamp.has_value());
    EXPECT_EQ(latency.input_to_work, c.input_to_work);
    EXPECT_EQ(latency.work_to_frame, c.work_to_frame);
  }
}

TEST(FrameLatency, TheTextShowsBothSpansInMillisecondsWithTwoDecimals) {
  FrameLatency latency;
  latency.input_to_work = Duration{0, 1'234'567};
  latency.work_to_frame = Duration{1, 5'000'000};
  EXPECT_EQ(frame_latency_text(latency),
            "Input \xE2\x86\x92 work 1.23 ms \xC2\xB7 work \xE2\x86\x92 frame 1005.00 ms (CPU; excludes "
            "GPU/display)");
  latency.input_to_work.reset();
  EXPECT_EQ(frame_latency_text(latency), std::nullopt);
}

TEST(FrameLatency, AFramePresentedAfterAnAcceptedInputShowsItsSpans) {
  OwnerMatch m;
  // Frames without the script until the first turn is the player's.
  const auto owned = [&] {
    return m.owner->local_control_view().has_value() && m.engine().turn.owner_present != 0 &&
           m.engine().turn.phase == sim::TurnPhase::Active;
  };
  for (int f = 0; f < 400 && !owned(); ++f) m.frame(testing::kFrame, false);
  ASSERT_TRUE(owned());
  m.frame(testing::kFrame, false);
  const std::size_t shown = m.presenter.latency_texts.size();
  ASSERT_GT(shown, 0u);

  // The input arrives 4 ms into a frame; the step that takes it runs 20 ms later, and the frame that
  // shows that step 3.25 ms after it.
  m.match->clock.advance(Duration{0, 4'000'000});
  ASSERT_TRUE(m.owner
                  ->submit_gameplay_action(
                      GameplayAction{runtime::GameplayKind::kSelectWeapon, runtime::testing::kGrenadeCode})
                  .has_value());
  m.match->clock.advance(Duration{0, 20'000'000});
  const std::uint64_t before = m.live_tick();
  m.owner->advance(m.deadline);
  ASSERT_GT(m.live_tick(), before);
  m.match->clock.advance(Duration{0, 3'250'000});
  m.owner->present_frame(testing::stand_in_ui());
  const std::string expected =
      "Input \xE2\x86\x92 work 20.00 ms \xC2\xB7 work \xE2\x86\x92 frame 3.25 ms (CPU; excludes GPU/display)";
  ASSERT_EQ(m.presenter.latency_texts.size(), shown + 1);
  EXPECT_EQ(m.presenter.latency_texts.back(), expected);
  EXPECT_FALSE(m.owner->live_frame_latency().input_stamp.has_value());
  EXPECT_EQ(m.owner->live_frame_latency().input_to_work, (Duration{0, 20'000'000}));
  EXPECT_EQ(m.owner->live_frame_latency().work_to_frame, (Duration{0, 3'250'000}));
  // The live runtime's own drawing side still hears of the input.
  EXPECT_FALSE(m.match->presentation.first_inputs.empty());

  // Later frames without a new input keep showing the same spans.
  m.frame(testing::kFrame, false);
  m.frame(testing::kFrame, false);
  EXPECT_EQ(m.presenter.latency_texts.back(), expected);
}

}  // namespace
}  // namespace zk::action_replay
