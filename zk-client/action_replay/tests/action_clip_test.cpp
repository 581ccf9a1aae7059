// The clips the live recording cuts. A scripted turn throws a Grenade; when the next turn begins the
// match step cuts the action into a clip. The clip with its anchor is a replay in its own right: the
// anchor's accepted commands up to the action's start and the clip's inputs from there play on a
// second runtime, built from the same recipe, to the action's end, where the clip's snapshot must
// match the state that runtime reached.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "../../../zk-replay/tests/recorded_match.h"
#include "action_recording.h"
#include "zk/replay/recorded_inputs.h"
#include "zk/replay/replay_verification.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/action_window.h"
#include "zk/runtime/match_step.h"

namespace zk::action_replay {
namespace {

using replay::testing::apply_due_steps;
using replay::testing::kFrame;
using replay::testing::kInterval;
using runtime::testing::TestMatch;

struct CutClip {
  replay::ReplayHeader header{};
  std::optional<runtime::ActionClip> clip{};
  std::optional<std::string> error{};
};

// Plays the scripted first turn on a recorded match until its action has been cut into a clip.
CutClip cut_first_clip() {
  TestMatch match(runtime::testing::armed_recipe(2), false);
  CutClip out;
  out.header = replay::project_configuration_fields(match.engine()).value();
  std::unique_ptr<ActionRecording> recording = ActionRecording::create(out.header, kInterval).value();
  match.state().services.recorder = recording.get();
  runtime::LocalMatchRuntime& rt = *match.runtime;
  runtime::RepaintDeadline deadline;
  std::uint64_t ordinal = 0;
  std::optional<std::uint64_t> epoch;
  std::uint64_t owner_tick = 0;
  std::size_t next = 0;
  for (int frame = 0; frame < 4'000 && !match.state().window.clip && !match.state().window.clip_error;
       ++frame) {
    match.clock.advance(kFrame);
    const auto view = rt.local_control_view();
    const bool owned =
        match.engine().turn.owner_present != 0 && match.engine().turn.phase == sim::TurnPhase::Active;
    if (owned && epoch != view->epoch) {
      epoch = view->epoch;
      owner_tick = view->tick;
      next = 0;
    }
    if (owned) apply_due_steps(rt, *view, view->tick - owner_tick, next, ordinal);
    rt.advance(deadline);
    rt.drain_cue_events([](const runtime::CueRecord&) {});
    rt.drain_environment_audio([](std::span<const bool>, const runtime::EnvironmentAudioRecord&) {});
    EXPECT_FALSE(match.state().pacing.stop_error.has_value());
  }
  EXPECT_FALSE(recording->refusal().has_value()) << *recording->refusal();
  out.clip = match.state().window.clip;
  out.error = match.state().window.clip_error;
  return out;
}

// The replay from the match's first tick that the clip and its anchor stand for.
replay::Replay replay_from_first_tick(const CutClip& cut) {
  replay::Replay whole;
  whole.header = cut.header;
  const runtime::ReplayAnchor& anchor = *cut.clip->anchor;
  for (const runtime::AcceptedCommand& record : anchor.accepted_history) {
    if (record.tick >= anchor.tick) break;
    whole.commands.push_back(replay::record_runtime_input(record).value());
  }
  whole.commands.insert(whole.commands.end(), cut.clip->replay->commands.begin(),
                        cut.clip->replay->commands.end());
  whole.snapshots = cut.clip->replay->snapshots;
  return whole;
}

const CutClip& first_clip() {
  static const CutClip cut = cut_first_clip();
  return cut;
}

TEST(ActionClips, AThrownGrenadeIsCutIntoABoundedClipFromItsAnchor) {
  const CutClip& cut = first_clip();
  ASSERT_FALSE(cut.error.has_value()) << *cut.error;
  ASSERT_TRUE(cut.clip.has_value());
  const runtime::ActionClip& clip = *cut.clip;
  ASSERT_NE(clip.replay, nullptr);
  ASSERT_NE(clip.anchor, nullptr);
  EXPECT_EQ(clip.anchor->tick, clip.start_tick);
  EXPECT_GT(clip.end_tick, clip.start_tick);
  EXPECT_LT(clip.end_tick - clip.start_tick, runtime::kClipWindowTicks);
  // The clip starts with the charge that started the action and ends on one snapshot.
  ASSERT_FALSE(clip.replay->commands.empty());
  EXPECT_EQ(clip.replay->commands.front().tick, clip.start_tick);
  for (const replay::ReplayCommand& command : clip.replay->commands) {
    EXPECT_GE(command.tick, clip.start_tick);
    EXPECT_LT(command.tick, clip.end_tick);
  }
  ASSERT_EQ(clip.replay->snapshots.size(), 1u);
  EXPECT_EQ(clip.replay->snapshots[0].tick, clip.end_tick);
  EXPECT_EQ(clip.replay->header, cut.header);
  EXPECT_TRUE(replay::validate_replay(*clip.replay, replay::kReplayCeilings).has_value());
}

TEST(ActionClips, TheClipAndItsAnchorReplayToTheSnapshotOfTheActionsEnd) {
  const CutClip& cut = first_clip();
  ASSERT_TRUE(cut.clip.has_value() && cut.clip->replay != nullptr && cut.clip->anchor != nullptr);
  replay::Replay whole = replay_from_first_tick(cut);
  const replay::testing::Verified verified = replay::testing::verify(whole);
  EXPECT_EQ(verified.state, replay::VerificationState::kCompleted)
      << (verified.report && verified.report->path ? *verified.report->path : std::string{});
  EXPECT_EQ(verified.tick, cut.clip->end_tick);
  // The end snapshot is really checked: one changed byte makes the playback diverge at the end.
  whole.snapshots.back().bytes.back() ^= 0x01;
  const replay::testing::Verified changed = replay::testing::verify(whole);
  EXPECT_EQ(changed.state, replay::VerificationState::kDiverged);
  EXPECT_EQ(changed.tick, cut.clip->end_tick);
  ASSERT_TRUE(changed.report.has_value());
  EXPECT_EQ(changed.report->offset, whole.snapshots.back().bytes.size() - 1);
}

TEST(ActionClips, TheRecordingCutsFromTheGivenTickAndNamesAnAssemblyRefusal) {
  const replay::ReplayHeader header = replay::ReplayHeader{};
  std::unique_ptr<ActionRecording> recording = ActionRecording::create(header, kInterval).value();
  for (std::uint64_t tick = 0; tick < 5; ++tick) {
    runtime::AcceptedCommand record;
    record.command = runtime::RuntimeCommand::release_all();
    record.tick = tick;
    record.receipt = tick;
    recording->record_command(record);
  }
  const auto cut = recording->cut_action_clip(3, 6, std::vector<std::uint8_t>{1, 2, 3});
  ASSERT_TRUE(cut.has_value()) << cut.error().text;
  ASSERT_EQ((*cut)->commands.size(), 2u);
  EXPECT_EQ((*cut)->commands.front().tick, 3u);
  EXPECT_EQ((*cut)->snapshots, (std::vector<replay::ReplaySnapshot>{{6, {1, 2, 3}}}));
  // A snapshot one byte over its limit is the assembly's refusal, in its own words.
  const auto refused =
      recording->cut_action_clip(0, 6, std::vector<std::uint8_t>(runtime::kClipSnapshotBytes + 1, 0));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, runtime::ClipCutError::Kind::kAssembly);
  EXPECT_FALSE(refused.error().text.starts_with(replay::kReplayErrorPrefix)) << refused.error().text;
  EXPECT_NE(refused.error().text.find("2097153"), std::string::npos) << refused.error().text;
  // The incompatibility note replaces the recording's refusal.
  runtime::note_replay_incompatibility(recording.get(), base::TextError("snapshot 3 differs"));
  EXPECT_EQ(recording->refusal(), "invalid or incompatible Ostrel replay: snapshot 3 differs");
}

TEST(ActionClips, ASnapshotTheRecordingRefusesIsNotedAsItsIncompatibilityAndTheMatchGoesOn) {
  TestMatch match(runtime::testing::armed_recipe(2), false);
  match.state().services.clock = nullptr;
  const replay::ReplayHeader header = replay::project_configuration_fields(match.engine()).value();
  std::unique_ptr<ActionRecording> recording = ActionRecording::create(header, 4).value();
  // A snapshot far ahead puts every later one out of order, which the recorder refuses.
  ASSERT_TRUE(recording->append_snapshot(1'000'000, std::vector<std::uint8_t>{1}).has_value());
  match.state().services.recorder = recording.get();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(runtime::run_match_step(match.state()).has_value());
  ASSERT_TRUE(recording->refusal().has_value());
  EXPECT_TRUE(recording->refusal()->starts_with(runtime::kReplayIncompatiblePrefix)) << *recording->refusal();
  EXPECT_FALSE(recording->refusal()
                   ->substr(runtime::kReplayIncompatiblePrefix.size())
                   .starts_with(runtime::kReplayIncompatiblePrefix))
      << *recording->refusal();
  // The match is not stopped and keeps no replay-check failure of its own; the stopped recording
  // takes nothing more.
  EXPECT_FALSE(match.state().replay_check_failure.has_value());
  const std::size_t commands = recording->replay().commands.size();
  runtime::AcceptedCommand record;
  record.command = runtime::RuntimeCommand::release_all();
  record.tick = runtime::engine_next_tick(match.engine());
  runtime::record_command(match.state(), record);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(runtime::run_match_step(match.state()).has_value());
  EXPECT_EQ(recording->replay().commands.size(), commands);
  EXPECT_EQ(recording->replay().snapshots.size(), 1u);
  EXPECT_FALSE(match.state().pacing.stop_error.has_value());
  match.state().services.recorder = nullptr;
}

}  // namespace
}  // namespace zk::action_replay
