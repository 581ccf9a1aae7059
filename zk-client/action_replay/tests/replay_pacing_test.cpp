// Replay pacing: a ready replay of the scripted match's first action paced by the owner's advance at
// normal and quarter speed, after a stall, behind a closing curtain and with the window inactive.
#include <gtest/gtest.h>

#include "action_replay_test_support.h"
#include "replay_texts.h"
#include "worker_wait.h"
#include "zk/engine/match_engine.h"
#include "zk/sim/roster.h"

namespace zk::action_replay {
namespace {

using runtime::Duration;
using testing::OwnerMatch;

bool request(ActionReplayOwner& owner, ActionReplayRequestCode code, bool flag = false) {
  return owner.request_action_replay(replay_request(code), flag).has_value();
}

// A ready replay at its first played tick, the curtain open over it and the pace restarted.
struct ReadyReplay : OwnerMatch {
  ReadyReplay() {
    record_first_action();
    EXPECT_TRUE(request(*owner, ActionReplayRequestCode::kOpenCurrentAction));
    wait_until_ready();
    EXPECT_NE(owner->replay_runtime(), nullptr);
    // Paused while the curtain closes and opens, so that no replay tick is spent on it.
    EXPECT_TRUE(request(*owner, ActionReplayRequestCode::kSetPaused, true));
    for (int f = 0; f < 200 && owner->live_handoff().curtain_phase != CurtainPhase::kOpen; ++f) {
      frame(testing::kFrame, false);
    }
    EXPECT_EQ(owner->live_handoff().curtain_phase, CurtainPhase::kOpen);
    EXPECT_TRUE(owner->live_handoff().replay_visible);
    EXPECT_TRUE(request(*owner, ActionReplayRequestCode::kSetPaused, false));
    first = replay_tick();
  }
  void step(Duration elapsed) { frame(elapsed, false); }
  std::uint64_t first = 0;
};

TEST(ReplayPacing, AtQuarterSpeedAHundredMillisecondsTakeOneTickAndKeepTwenty) {
  ReadyReplay r;
  ASSERT_TRUE(request(*r.owner, ActionReplayRequestCode::kSetQuarterSpeed, true));
  r.step(Duration::from_millis(100));
  EXPECT_EQ(r.replay_tick(), r.first + 1);
  EXPECT_EQ(r.owner->pace_credit(), Duration::from_millis(20));
  EXPECT_TRUE(r.owner->replay_state().quarter_speed);
}

TEST(ReplayPacing, TenMillisecondsAtNormalSpeedTakeNoTickAndStayCredited) {
  ReadyReplay r;
  r.step(Duration::from_millis(10));
  EXPECT_EQ(r.replay_tick(), r.first);
  EXPECT_EQ(r.owner->pace_credit(), Duration::from_millis(10));
  r.step(Duration::from_millis(10));
  EXPECT_EQ(r.replay_tick(), r.first + 1);
  EXPECT_EQ(r.owner->pace_credit(), Duration{});
}

TEST(ReplayPacing, AFiveSecondStallIsCappedAtSixtyFourTicks) {
  ReadyReplay r;
  const std::uint64_t left = r.owner->latest_completed_action()->last_tick + 1 - r.first;
  r.step(Duration{5, 0});
  if (r.owner->replay_open()) {
    EXPECT_EQ(r.replay_tick(), r.first + 64);
    // 1.28 s credited, 64 ticks of 20 ms spent.
    EXPECT_EQ(r.owner->pace_credit(), Duration{});
  } else {
    EXPECT_LE(left, 64u);
    EXPECT_EQ(r.owner->status_message(), kFinishedText);
  }
}

TEST(ReplayPacing, PausedTakesNoTicksAndRunToEndFinishes) {
  ReadyReplay r;
  ASSERT_TRUE(request(*r.owner, ActionReplayRequestCode::kSetPaused, true));
  r.step(Duration{1, 0});
  EXPECT_EQ(r.replay_tick(), r.first);
  EXPECT_EQ(r.owner->pace_credit(), Duration{});
  EXPECT_EQ(r.owner->audio_pause_state(), 1);
  ASSERT_TRUE(request(*r.owner, ActionReplayRequestCode::kSetPaused, false));
  ASSERT_TRUE(request(*r.owner, ActionReplayRequestCode::kRunToEnd));
  int frames = 0;
  while (r.owner->replay_open() && frames < 1'000) {
    r.step(testing::kFrame);
    ++frames;
  }
  EXPECT_EQ(r.owner->status_message(), kFinishedText);
}

TEST(ReplayPacing, AReadyReplayWaitsWhileTheCurtainIsStillClosing) {
  OwnerMatch m;
  m.record_first_action();
  ASSERT_TRUE(request(*m.owner, ActionReplayRequestCode::kOpenCurrentAction));
  m.wait_until_ready();
  ASSERT_NE(m.owner->replay_runtime(), nullptr);
  ASSERT_EQ(m.owner->live_handoff().curtain_phase, CurtainPhase::kClosing);
  const std::uint64_t first = m.replay_tick();
  for (int f = 0; f < 20; ++f) {
    m.frame(testing::kFrame, false);
    ASSERT_EQ(m.owner->live_handoff().curtain_phase, CurtainPhase::kClosing);
    EXPECT_EQ(m.replay_tick(), first);
    EXPECT_EQ(m.owner->pace_credit(), Duration{});
  }
  // Until the curtain has covered the live scene the live match is shown, frozen.
  EXPECT_EQ(m.presenter.views.back(), 'L');
}

// Once the live round has ended the curtain stands still, so it never closes over the live scene:
// the ready replay is shown at once, with the curtain open, and plays to its end.
TEST(ReplayPacing, OverAnEndedRoundTheReadyReplayIsShownAtOnce) {
  OwnerMatch m;
  m.record_first_action();
  ASSERT_TRUE(request(*m.owner, ActionReplayRequestCode::kOpenCurrentAction));
  m.engine().turn.phase = sim::TurnPhase::MatchOver;
  ASSERT_EQ(m.owner->live().round_end_flag(), 1);
  m.wait_until_ready();
  ASSERT_NE(m.owner->replay_runtime(), nullptr);
  EXPECT_TRUE(m.owner->live_handoff().replay_visible);
  EXPECT_EQ(m.owner->live_handoff().curtain_phase, CurtainPhase::kOpen);
  EXPECT_EQ(m.owner->live_handoff().curtain_level, 0);
  const std::uint64_t first = m.replay_tick();
  for (int f = 0; f < 10; ++f) m.frame(testing::kFrame, false);
  EXPECT_GT(m.replay_tick(), first);
  EXPECT_EQ(m.presenter.views.back(), 'R');
  m.play_until_closed();
  EXPECT_EQ(m.owner->status_message(), kFinishedText);
}

TEST(ReplayPacing, WithTheWindowInactiveAReplayNeitherReceivesNorTicks) {
  OwnerMatch m;
  m.record_first_action();
  m.owner->set_input_active(false);
  ASSERT_TRUE(request(*m.owner, ActionReplayRequestCode::kOpenCurrentAction));
  EXPECT_EQ(m.owner->audio_pause_state(), 1);
  // The worker answers, but the inactive window does not take the answer.
  ASSERT_TRUE(platform::testing::run_until([&] { return m.source->builds.load() > 0; }, {},
                                           "the preparation's build"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int f = 0; f < 30; ++f) m.frame(testing::kFrame, false);
  EXPECT_EQ(m.owner->replay_runtime(), nullptr);
  EXPECT_TRUE(m.owner->preparing());
  EXPECT_EQ(m.owner->live_handoff().curtain_level, 0);  // nor does the curtain move
  // Each inactive frame still asks for the next repaint, 16 ms on while preparing.
  const Duration at = *m.match->clock.now();
  runtime::RepaintDeadline deadline;
  m.owner->advance(deadline);
  EXPECT_EQ(deadline.peek(), runtime::saturating_add(at, kPreparingRepaint));
  m.owner->set_input_active(true);
  m.wait_until_ready();
  EXPECT_NE(m.owner->replay_runtime(), nullptr);
}

TEST(ReplayPacing, LosingFocusClearsTheHeldFastForward) {
  ReadyReplay r;
  ASSERT_TRUE(request(*r.owner, ActionReplayRequestCode::kHoldFastForward, true));
  EXPECT_TRUE(r.owner->replay_state().fast_forwarding);
  r.owner->set_input_active(false);
  EXPECT_FALSE(r.owner->replay_state().fast_forwarding);
  // While inactive the key cannot set it again.
  ASSERT_TRUE(request(*r.owner, ActionReplayRequestCode::kHoldFastForward, true));
  EXPECT_FALSE(r.owner->replay_state().fast_forwarding);
  r.step(Duration{1, 0});
  EXPECT_EQ(r.replay_tick(), r.first);
}

TEST(ReplayPacing, TheReplaySceneTakesCameraCommandsOnceVisible) {
  ReadyReplay r;
  EXPECT_TRUE(r.owner->camera_command(3).has_value());
  const ActionReplayState state = r.owner->replay_state();
  EXPECT_TRUE(state.replay_open);
  EXPECT_FALSE(state.preparing);
  EXPECT_EQ(state.progress, 0u);
  r.step(Duration::from_millis(40));
  EXPECT_EQ(r.owner->replay_state().progress, 2u);
  EXPECT_EQ(r.presenter.views.back(), 'R');
}

}  // namespace
}  // namespace zk::action_replay
