// A scripted hotseat match for the replay tests: two human teams whose turns each select the
// Grenade, aim, set its fuse, charge and let go, and end the turn; recorded through the runtime with a
// snapshot every 100 ticks, and verified on a second runtime built from the same recipe.
#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/replay_file.h"
#include "zk/replay/replay_verification.h"
#include "zk/replay/runtime_recording.h"
#include "zk/runtime/repaint_deadline.h"

namespace zk::replay::testing {

using runtime::ControlInput;
using runtime::ControlSubKind;
using runtime::GameplayAction;
using runtime::GameplayKind;
using runtime::testing::kGrenadeCode;
using runtime::testing::TestMatch;

constexpr runtime::Duration kFrame{0, 16'666'667};
constexpr std::uint64_t kInterval = 100;
constexpr int kTurns = 1;
constexpr std::uint8_t kChargeCode = 9;

struct Step {
  std::uint64_t tick;
  int kind;  // 0 action, 1 press, 2 release, 3 shortcut
  std::uint8_t code;
  GameplayKind action = GameplayKind::kSelectWeapon;
};

inline const std::vector<Step> kTurnScript = {
    {40, 0, kGrenadeCode, GameplayKind::kSelectWeapon},
    {60, 1, 4},
    {75, 2, 4},
    {80, 3, 1},
    {90, 1, kChargeCode},
    {110, 2, kChargeCode},
    {160, 0, 0, GameplayKind::kSkipTurn},
};

// The script's steps due `elapsed` ticks into the turn, applied to `target` (a runtime or an owner
// of one): gameplay actions as they are, presses, releases and shortcut keys as control inputs
// numbered from `ordinal`.
template <typename Target>
void apply_due_steps(Target& target, const runtime::LocalControlView& view, std::uint64_t elapsed,
                     std::size_t& next, std::uint64_t& ordinal) {
  while (next < kTurnScript.size() && elapsed >= kTurnScript[next].tick) {
    const Step& s = kTurnScript[next++];
    if (s.kind == 0) {
      const auto submitted = target.submit_gameplay_action(GameplayAction{s.action, s.code});
      EXPECT_TRUE(submitted.has_value()) << "step at tick " << s.tick << ": " << submitted.error().message();
    } else {
      const auto sub = s.kind == 1   ? ControlSubKind::kPress
                       : s.kind == 2 ? ControlSubKind::kRelease
                                     : ControlSubKind::kShortcutKey;
      const auto submitted = target.submit_control_input(
          ControlInput{view.tick, view.epoch, ++ordinal, static_cast<std::uint8_t>(sub), s.code});
      EXPECT_TRUE(submitted.has_value()) << "step at tick " << s.tick << ": " << submitted.error().message();
    }
  }
}

struct Recorded {
  ReplayHeader header;
  Replay replay;
};

inline Recorded record_match() {
  TestMatch match(runtime::testing::armed_recipe(2), false);
  Recorded out;
  out.header = project_configuration_fields(match.engine()).value();
  auto recording = RuntimeReplayRecording::create(out.header, kInterval).value();
  match.state().services.recorder = recording.get();
  runtime::LocalMatchRuntime& rt = *match.runtime;
  runtime::RepaintDeadline deadline;
  std::uint64_t ordinal = 0;
  std::optional<std::uint64_t> epoch;
  std::uint64_t owner_tick = 0;
  std::size_t next = 0;
  int turns = 0;
  for (int frame = 0; frame < 4'000 && turns <= kTurns; ++frame) {
    match.clock.advance(kFrame);
    const auto view = rt.local_control_view();
    const bool owned =
        match.engine().turn.owner_present != 0 && match.engine().turn.phase == sim::TurnPhase::Active;
    if (owned && epoch != view->epoch) {
      epoch = view->epoch;
      owner_tick = view->tick;
      next = 0;
      ++turns;
    }
    if (owned) apply_due_steps(rt, *view, view->tick - owner_tick, next, ordinal);
    rt.advance(deadline);
    rt.drain_cue_events([](const runtime::CueRecord&) {});
    rt.drain_environment_audio([](std::span<const bool>, const runtime::EnvironmentAudioRecord&) {});
    EXPECT_FALSE(match.state().pacing.stop_error.has_value());
  }
  EXPECT_FALSE(recording->refusal().has_value()) << *recording->refusal();
  EXPECT_FALSE(match.state().replay_check_failure.has_value()) << *match.state().replay_check_failure;
  EXPECT_GT(turns, kTurns) << runtime::engine_next_tick(match.engine()) << " commands "
                           << recording->replay().commands.size() << " paused "
                           << match.state().pacing.requested_pause << " stalled "
                           << match.state().pacing.presentation_stalled;
  out.replay = recording->replay();
  return out;
}

// A replay cut at its last snapshot, which verification needs as its final state.
inline Replay cut_at_final_snapshot(Replay replay) {
  const std::uint64_t last = replay.snapshots.back().tick;
  std::erase_if(replay.commands, [&](const ReplayCommand& c) { return c.tick > last; });
  return replay;
}

struct Verified {
  VerificationState state = VerificationState::kRunning;
  std::uint64_t verified = 0;
  std::uint64_t tick = 0;
  Sha256Digest digest{};
  std::optional<DivergenceReport> report;
};

// Verified playback of `replay` on a fresh runtime of the recipe, to its end.
inline Verified verify(const Replay& replay) {
  TestMatch match(runtime::testing::armed_recipe(2), false);
  match.state().services.clock = nullptr;
  std::expected<ReplayVerification, std::string> v = begin_replay_verification(*match.runtime, replay);
  EXPECT_TRUE(v.has_value()) << v.error();
  if (!v) return {};
  EXPECT_TRUE(match.state().pacing.recorded_playback);
  for (int i = 0; i < 20'000 && v->state() == VerificationState::kRunning; ++i) {
    std::expected<void, std::string> advanced = advance_replay_verification(*v, v->final_tick());
    EXPECT_TRUE(advanced.has_value()) << advanced.error();
    if (!advanced) break;
  }
  // An ended verification does nothing more.
  const std::uint64_t tick = runtime::engine_next_tick(match.engine());
  EXPECT_TRUE(advance_replay_verification(*v, v->final_tick() + 100).has_value());
  EXPECT_EQ(runtime::engine_next_tick(match.engine()), tick);
  return Verified{v->state(), v->verified_count(), v->divergence_tick(), v->last_digest(), v->divergence()};
}

inline const Recorded& recorded() {
  static const Recorded r = record_match();
  return r;
}

// Turns the first press of aim up (control 4) in a written replay into aim down (control 5): the
// press's value is the last byte of its record. Returns the changed command's tick, or none without
// such a press.
inline std::optional<std::uint64_t> flip_first_aim_press(std::vector<std::uint8_t>& bytes,
                                                         const Replay& replay) {
  std::size_t at = static_cast<std::size_t>(kReplayHeaderBytes);
  for (const ReplayCommand& command : replay.commands) {
    const std::size_t body = 25 + (command.input_ordinal ? 8 : 0) + recorded_input_size(command.input);
    if (command.input.kind == 0 && command.input.value == 4) {
      bytes[at + 4 + body - 1] = 5;
      return command.tick;
    }
    at += 4 + body;
  }
  return std::nullopt;
}

}  // namespace zk::replay::testing
