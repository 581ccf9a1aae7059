// The presentation handoff: its tick, the catch-up's 88-tick limit and fixed point, and the curtain
// lifting once the handoff cannot be kept.
#include "zk/action_replay/presentation_handoff.h"

#include <gtest/gtest.h>

#include "zk/runtime/match_runtime_state.h"

namespace zk::action_replay {
namespace {

// Builds a handoff with only the retained flag set and the rest at its defaults. Without that flag
// catch_up_handoff records kNoRetainedHandoffText, so each test that expects another result, or no
// error, starts from here.
PresentationHandoff retained() {
  PresentationHandoff h;
  h.handoff_retained = true;
  return h;
}

TEST(PresentationHandoff, ManyPendingTicksAtRestGoToTheIdleCountAtOnce) {
  PresentationHandoff h = retained();
  h.pending_ticks = 1'500;
  // A zero duration earns no ticks of its own, so the catch-up spends just the pending ones.
  catch_up_handoff(h, false, runtime::Duration{});
  EXPECT_EQ(h.pending_ticks, 0u);
  EXPECT_EQ(h.idle_ticks, 1'500u);  // 88 one by one, then the remaining 1,412
  EXPECT_FALSE(h.handoff_error.has_value());
}

TEST(PresentationHandoff, AClosedCurtainWithTheSwapReadyMissesTheFixedPoint) {
  PresentationHandoff h = retained();
  h.curtain_phase = CurtainPhase::kClosed;
  h.curtain_level = kHandoffOne;
  h.swap_ready = true;
  h.pending_ticks = 200;
  // The catch-up applies 88 ticks one by one and then needs a state that further ticks leave at
  // rest. This one is not, so it records the error and keeps the rest pending: 200 - 88 = 112.
  catch_up_handoff(h, false, runtime::Duration{});
  EXPECT_EQ(h.handoff_error, kMissedFixedPointText);
  EXPECT_EQ(h.pending_ticks, 112u);
}

TEST(PresentationHandoff, ThirtySecondsEarnOnlyTwelveTicks) {
  PresentationHandoff h = retained();
  // Elapsed time is capped before it becomes ticks: 30 seconds give 12, all spent in this call.
  // The cap does not touch ticks that are already pending, as the 1,500 in the first test show.
  catch_up_handoff(h, false, runtime::Duration{30, 0});
  EXPECT_EQ(h.idle_ticks, 12u);
  EXPECT_EQ(h.pending_ticks, 0u);
}

TEST(PresentationHandoff, AClosingCurtainNeedsThirtyFourTicks) {
  PresentationHandoff h = retained();
  h.curtain_phase = CurtainPhase::kClosing;
  // The phase changes on the very tick that brings the level to kHandoffOne, so 33 steps must
  // still leave it closing.
  for (int i = 0; i < 33; ++i) step_handoff(h, false);
  EXPECT_EQ(h.curtain_phase, CurtainPhase::kClosing);
  EXPECT_EQ(h.curtain_level, 33 * kCurtainStep);
  step_handoff(h, false);
  EXPECT_EQ(h.curtain_phase, CurtainPhase::kClosed);
  EXPECT_EQ(h.curtain_level, kHandoffOne);
  // With the replay installed, the closed curtain that finishes closing opens on it.
  PresentationHandoff ready = retained();
  ready.curtain_phase = CurtainPhase::kClosing;
  ready.swap_ready = true;
  for (int i = 0; i < 34; ++i) step_handoff(ready, false);
  EXPECT_EQ(ready.curtain_phase, CurtainPhase::kOpening);
  EXPECT_TRUE(ready.replay_visible);
}

TEST(PresentationHandoff, TheDuckTargetOvershootsItsCeilingThenFallsBack) {
  PresentationHandoff h = retained();
  h.replay_visible = true;
  h.dim_level = kHandoffOne;
  // The target rises 1,638 a tick: 18 x 1,638 = 29,484, and the 19th tick gives 31,122, which is
  // past the ceiling. The 20th then takes kDuckFall off, while the level, moving by its own step,
  // is still rising.
  for (int i = 0; i < 18; ++i) step_handoff(h, false);
  EXPECT_EQ(h.duck_target, 29'484);
  EXPECT_EQ(h.duck_level, 18 * kDuckLevelRise);
  step_handoff(h, false);
  EXPECT_EQ(h.duck_target, 31'122);
  step_handoff(h, false);
  EXPECT_EQ(h.duck_target, 31'122 - kDuckFall);
  EXPECT_EQ(h.duck_level, 20 * kDuckLevelRise);
}

TEST(PresentationHandoff, TheDuckAtTheFixedPointEqualsEveryTickApplied) {
  for (const bool visible : {true, false}) {
    PresentationHandoff fast = retained();
    fast.replay_visible = visible;
    // The dim starts at the end that belongs to the visibility, so it is the duck that has a way
    // to go.
    fast.dim_level = visible ? kHandoffOne : 0;
    fast.duck_level = 40'000;
    // The copy is taken before the pending ticks are set, so both start equal and only the fast
    // one has ticks to catch up.
    PresentationHandoff slow = fast;
    // After 88 single ticks, 99,915 are left to apply at once. The target rises past its ceiling
    // and falls back, so the jump must end at the same point of that movement as single steps do.
    fast.pending_ticks = 100'003;
    catch_up_handoff(fast, true, runtime::Duration{});
    for (int i = 0; i < 100'003; ++i) step_handoff(slow, true);
    EXPECT_EQ(fast.duck_target, slow.duck_target) << visible;
    EXPECT_EQ(fast.duck_level, slow.duck_level) << visible;
    EXPECT_EQ(fast.pending_ticks, 0u);
  }
}

TEST(PresentationHandoff, WithoutARetainedHandoffTheErrorIsRecordedOnceAndTheCurtainLifts) {
  PresentationHandoff h;
  h.curtain_phase = CurtainPhase::kClosed;
  h.curtain_level = kHandoffOne;
  catch_up_handoff(h, false, runtime::Duration::from_millis(20));
  EXPECT_EQ(h.handoff_error, kNoRetainedHandoffText);
  // The curtain does not stay down for ever: it opens, and then the catch-up rests again.
  EXPECT_EQ(h.curtain_phase, CurtainPhase::kOpening);
  // Enough ticks to finish the opening. The curtain then rests at level 0, so the pending count
  // can drain to zero although the error stays set.
  h.pending_ticks = 500;
  catch_up_handoff(h, false, runtime::Duration{});
  EXPECT_EQ(h.curtain_phase, CurtainPhase::kOpen);
  EXPECT_EQ(h.curtain_level, 0);
  EXPECT_EQ(h.pending_ticks, 0u);
  EXPECT_EQ(h.handoff_error, kNoRetainedHandoffText);
}

TEST(PresentationHandoff, TheRoundEndHoldsTheCurtainButNotTheDim) {
  PresentationHandoff h = retained();
  h.curtain_phase = CurtainPhase::kClosing;
  h.dim_level = kHandoffOne;
  // With true as the second argument the closing curtain gains no kCurtainStep, but the dim still
  // falls in the same tick.
  step_handoff(h, true);
  EXPECT_EQ(h.curtain_level, 0);
  EXPECT_EQ(h.dim_level, kHandoffOne - kDimFall);
}

// Commits nothing and returns an empty record. The hand-off test compares only the addresses of
// these objects.
class SilentAudio final : public runtime::MatchCueAudio {
 public:
  [[nodiscard]] runtime::EnvironmentAudioRecord commit_match_cues(const runtime::CueRecord&) override {
    return {};
  }
};

// Resolves each cue to source 0, so a lookup would not fail.
class NoSounds final : public runtime::CueSoundRegistry {
 public:
  [[nodiscard]] std::expected<std::uint64_t, base::TextError> resolve_sound_source(
      const runtime::CommonCue&) const override {
    return 0;
  }
};

TEST(AudioHandOff, TheReplayPlaysThroughTheLiveOutputAndDropsWhatItQueued) {
  // Declared before the runtimes, whose services hold only their addresses, so the outputs outlive
  // them.
  SilentAudio live_audio;
  SilentAudio replay_audio;
  NoSounds live_sounds;
  NoSounds replay_sounds;
  runtime::MatchRuntimeState live;
  runtime::MatchRuntimeState replay;
  live.services.audio = &live_audio;
  live.services.sounds = &live_sounds;
  live.cues.cue_events.emplace_back();
  replay.services.audio = &replay_audio;
  replay.services.sounds = &replay_sounds;
  replay.cues.cue_events.emplace_back();
  // The contents do not matter; the queue only has to be non-empty for its clearing to show.
  replay.cues.environment.push_back(runtime::EnvironmentAudioRecord{3, {1, 2}});

  // The first argument receives the output and loses its queued cues; the second gives the output
  // and stays as it was.
  hand_off_audio_output(replay, live);
  EXPECT_EQ(replay.services.audio, &live_audio);
  EXPECT_EQ(replay.services.sounds, &live_sounds);
  EXPECT_TRUE(replay.cues.cue_events.empty());
  EXPECT_TRUE(replay.cues.environment.empty());
  // The live runtime keeps its output and its queue.
  EXPECT_EQ(live.services.audio, &live_audio);
  EXPECT_EQ(live.cues.cue_events.size(), 1u);

  // A live runtime without an output leaves the replay without one too.
  runtime::MatchRuntimeState silent;
  replay.services.audio = &replay_audio;
  replay.services.sounds = &replay_sounds;
  hand_off_audio_output(replay, silent);
  EXPECT_EQ(replay.services.audio, nullptr);
  EXPECT_EQ(replay.services.sounds, nullptr);
}

}  // namespace
}  // namespace zk::action_replay
