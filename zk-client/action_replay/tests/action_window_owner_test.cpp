// The owner and the live runtime's action window: the window is the one source of the live match's
// actions (each clip it cuts becomes the latest completed action), it applies the prepared match's
// replay rules, a boundary request marks the current action as asked for, and a refused recording
// snapshot reaches the owner as the recording's incompatibility.
#include <gtest/gtest.h>

#include "action_replay_test_support.h"
#include "replay_texts.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/runtime/action_window.h"
#include "zk/runtime/match_step.h"

namespace zk::action_replay {
namespace {

using testing::OwnerMatch;

TEST(ActionWindowOwner, TheWindowsClipIsTheLatestCompletedAction) {
  OwnerMatch m;
  m.record_first_action();
  const runtime::ActionWindow& window = m.owner->live().state().window;
  ASSERT_TRUE(window.clip.has_value());
  const CompletedAction& action = *m.owner->latest_completed_action();
  EXPECT_EQ(action.first_tick, window.clip->start_tick);
  EXPECT_EQ(action.last_tick, window.clip->end_tick);
  // The completed action ends on the clip's own snapshot of the action's end, and holds no input
  // admitted after it.
  ASSERT_FALSE(action.replay->snapshots.empty());
  EXPECT_EQ(action.replay->snapshots.back(), window.clip->replay->snapshots.back());
  EXPECT_LT(action.replay->commands.back().tick, action.last_tick);
  // An opening that was not asked for at the boundary names no counts.
  ASSERT_TRUE(
      m.owner->request_action_replay(replay_request(ActionReplayRequestCode::kOpenCurrentAction), false)
          .has_value());
  EXPECT_EQ(m.owner->status_message(), kOpenedMessage);
}

TEST(ActionWindowOwner, TheLiveWindowAppliesThePreparedMatchsReplayRules) {
  struct Case {
    const char* name;
    runtime::ReplayRules rules;
    bool pending;
  };
  const Case cases[] = {
      // The setup's defaults: no automatic replays, so no clip is handed on.
      {"default", runtime::ReplayRules{}, false},
      // Automatic replays with a damage threshold every action reaches.
      {"automatic", replay_rules_of(0, 0xFF, true), true},
      {"thresholds without the switch", replay_rules_of(0, 0xFF, false), false},
      {"disabled", runtime::ReplayRules{0, 0xFF, runtime::ReplayRules::kDisabledMode}, false},
  };
  for (const Case& c : cases) {
    OwnerMatch m(true, testing::kInterval, false, c.rules);
    EXPECT_EQ(m.owner->live().state().window.rules, c.rules) << c.name;
    m.record_first_action();
    EXPECT_EQ(m.owner->live().state().window.clip_pending, c.pending) << c.name;
  }
  EXPECT_EQ(replay_rules_of(300, 2, true), (runtime::ReplayRules{300, 2, 1}));
  EXPECT_TRUE(replay_rules_of(300, 2, true).enabled());
  EXPECT_FALSE(replay_rules_of(300, 2, false).enabled());
  EXPECT_FALSE(replay_rules_of(300, 2, false).disabled());
}

TEST(ActionWindowOwner, ABoundaryRequestMarksTheCurrentActionAsAskedFor) {
  OwnerMatch m(true, testing::kInterval, true);
  ASSERT_GE(m.request_boundary_replays_until_open(), 1);
  ASSERT_TRUE(m.owner->replay_open()) << m.owner->status_message();
  // The requested action's clip served the request, which then marks no later action: the window
  // that closed at the turn change keeps its completion, so the release at the return to the live
  // match would not clear the mark.
  const runtime::ActionWindow& window = m.owner->live().state().window;
  EXPECT_EQ(window.state, runtime::ActionWindowState::kClosed);
  EXPECT_FALSE(window.replay_requested);
  EXPECT_FALSE(m.owner->replay_state().boundary_requested);
  ASSERT_TRUE(window.clip.has_value());
  EXPECT_EQ(m.owner->latest_completed_action()->first_tick, window.clip->start_tick);
  ASSERT_TRUE(m.owner->request_action_replay(replay_request(ActionReplayRequestCode::kReturnToLive), false)
                  .has_value());
  EXPECT_FALSE(window.replay_requested);
}

TEST(ActionWindowOwner, ARequestWhoseActionEndsWithoutAClipIsDropped) {
  OwnerMatch m(true, testing::kInterval, true);
  for (int f = 0; f < 4'000 && !m.owner->replay_state().boundary_request_available; ++f) m.frame();
  ASSERT_TRUE(m.owner->replay_state().boundary_request_available);
  const runtime::ActionWindow& window = m.owner->live().state().window;
  const std::uint64_t requested = window.start_tick;
  ASSERT_TRUE(
      m.owner->request_action_replay(replay_request(ActionReplayRequestCode::kRequestAtBoundary), false)
          .has_value());
  EXPECT_TRUE(window.replay_requested);
  // While the action is watched it is not replayable yet.
  EXPECT_FALSE(m.owner->replay_state().can_replay_now);
  // Every key let go while the Grenade is still being charged ends the action before anything of it
  // happened: its window closes without cutting a clip, and the request goes with it.
  const std::optional<runtime::LocalControlView> view = m.owner->local_control_view();
  ASSERT_TRUE(view.has_value());
  ASSERT_TRUE(m.owner
                  ->submit_control_input(runtime::ControlInput{
                      view->tick, view->epoch, ++m.ordinal,
                      static_cast<std::uint8_t>(runtime::ControlSubKind::kReleaseAll), 0})
                  .has_value());
  ASSERT_EQ(window.state, runtime::ActionWindowState::kClosed);
  m.frame();
  ASSERT_FALSE(window.clip.has_value() && window.clip->start_tick == requested);
  EXPECT_FALSE(m.owner->replay_state().boundary_requested);
  EXPECT_FALSE(window.replay_requested);
  // The next action that completes is only the latest completed action, not a due boundary replay.
  for (int f = 0; f < 4'000 && !m.owner->latest_completed_action(); ++f) m.frame();
  ASSERT_TRUE(m.owner->latest_completed_action().has_value());
  EXPECT_NE(m.owner->latest_completed_action()->first_tick, requested);
  for (int f = 0; f < 60; ++f) m.frame();
  EXPECT_FALSE(m.owner->replay_open());
}

TEST(ActionWindowOwner, ARefusedSnapshotStopsTheRecordingWithItsIncompatibility) {
  OwnerMatch m;
  ASSERT_FALSE(m.owner->recording_refusal().has_value());
  // The match step notes a snapshot that the live recording refused in this way.
  runtime::note_replay_incompatibility(m.owner->live().state().services.recorder,
                                       base::TextError("Limit { actual: 4097, maximum: 4096 }"));
  const std::string expected =
      std::string(runtime::kReplayIncompatiblePrefix) + "Limit { actual: 4097, maximum: 4096 }";
  EXPECT_EQ(m.owner->recording_refusal(), expected);
  EXPECT_EQ(m.owner->replay_state().message, expected);
  // A stopped recording keeps no more actions.
  for (int f = 0; f < 1'500; ++f) m.frame();
  EXPECT_FALSE(m.owner->latest_completed_action().has_value());
  EXPECT_EQ(m.owner->save_action_replay().error().message(), kNothingToSaveText);
}

}  // namespace
}  // namespace zk::action_replay
