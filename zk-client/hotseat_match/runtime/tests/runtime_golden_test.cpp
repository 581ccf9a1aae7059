// Determinism golden of a hotseat match driven only through the runtime interface: two human teams,
// a fake clock advanced by 60 Hz frames, and a script of gameplay actions and control inputs that, in
// each of three whole turns, selects the Grenade, aims, sets its fuse, charges it and lets the charge
// go (the Grenade is thrown and goes off on its fuse), and ends the turn. The engine's digest after
// the script must match the committed value in every build type, and two runs must agree all along
// (compared every 100 frames).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/runtime/repaint_deadline.h"

namespace zk::runtime {
namespace {

using testing::kGrenadeCode;
using testing::TestMatch;

constexpr std::uint64_t kMatchDigest = 0x6df3980b69dfad1dull;
constexpr Duration kFrame{0, 16'666'667};
constexpr int kTurnsPlayed = 3;
constexpr int kFrameLimit = 20'000;
constexpr std::uint8_t kChargeCode = 9;

// The script of one turn, by the ticks since the turn's input owner took over.
struct Scripted {
  std::uint64_t tick = 0;
  enum class Kind : std::uint8_t { kAction, kPress, kRelease, kShortcut } kind = Kind::kAction;
  GameplayKind action = GameplayKind::kSelectWeapon;
  std::uint8_t code = 0;
};

const std::vector<Scripted>& turn_script() {
  static const std::vector<Scripted> script{
      {40, Scripted::Kind::kAction, GameplayKind::kSelectWeapon, kGrenadeCode},
      {60, Scripted::Kind::kPress, {}, 4},  // aim up while held
      {75, Scripted::Kind::kRelease, {}, 4},
      {80, Scripted::Kind::kShortcut, {}, 1},            // a two-second fuse
      {90, Scripted::Kind::kPress, {}, kChargeCode},     // charge
      {110, Scripted::Kind::kRelease, {}, kChargeCode},  // let go
      {160, Scripted::Kind::kAction, GameplayKind::kSkipTurn, 0},
  };
  return script;
}

struct Played {
  std::vector<std::uint64_t> digests;  // every 100 frames and the last
  int turns = 0;
  int inputs = 0;
  int refusals = 0;
  std::vector<std::uint8_t> ready{};  // the ready weapon when the fuse key is pressed
  std::vector<std::uint8_t> fuses{};  // the fuse when the charge starts
  std::optional<std::string> stop{};
  std::uint64_t ticks = 0;
  std::uint64_t accepted = 0;
  std::vector<std::int32_t> grenades{};  // each team's Grenades left at the end
};

void play(Played& run) {
  TestMatch match(testing::armed_recipe(3));
  LocalMatchRuntime& runtime = *match.runtime;
  RepaintDeadline deadline;
  std::uint64_t ordinal = 0;
  std::optional<std::uint64_t> epoch;
  std::uint64_t owner_tick = 0;
  std::size_t next = 0;
  for (int frame = 0; frame < kFrameLimit && run.turns <= kTurnsPlayed; ++frame) {
    match.clock.advance(kFrame);
    const std::optional<LocalControlView> view = runtime.local_control_view();
    ASSERT_TRUE(view.has_value());
    const bool owned =
        match.engine().turn.owner_present != 0 && match.engine().turn.phase == sim::TurnPhase::Active;
    if (owned && epoch != view->epoch) {
      epoch = view->epoch;
      owner_tick = view->tick;
      next = 0;
      ++run.turns;
    }
    while (owned && next < turn_script().size() && view->tick - owner_tick >= turn_script()[next].tick) {
      const Scripted& s = turn_script()[next++];
      if (s.kind == Scripted::Kind::kShortcut) run.ready.push_back(runtime.ready_weapon_slot().value_or(0));
      if (s.code == kChargeCode && s.kind == Scripted::Kind::kPress) {
        const std::uint64_t slot = *active_slot(match.engine());
        run.fuses.push_back(match.engine().inventory.actor_controls[slot].shooting.fuse);
      }
      std::expected<void, base::TextError> result;
      switch (s.kind) {
        case Scripted::Kind::kAction:
          result = runtime.submit_gameplay_action(GameplayAction{s.action, s.code});
          break;
        case Scripted::Kind::kPress:
        case Scripted::Kind::kRelease:
        case Scripted::Kind::kShortcut: {
          const auto kind = s.kind == Scripted::Kind::kPress     ? ControlSubKind::kPress
                            : s.kind == Scripted::Kind::kRelease ? ControlSubKind::kRelease
                                                                 : ControlSubKind::kShortcutKey;
          result = runtime.submit_control_input(
              ControlInput{view->tick, view->epoch, ++ordinal, static_cast<std::uint8_t>(kind), s.code});
          break;
        }
      }
      ++run.inputs;
      if (!result) ++run.refusals;
    }
    runtime.advance(deadline);
    runtime.drain_cue_events([](const CueRecord&) {});
    runtime.drain_environment_audio([](std::span<const bool>, const EnvironmentAudioRecord&) {});
    if (match.state().pacing.stop_error) {
      run.stop = match.state().pacing.stop_error;
      break;
    }
    if (frame % 100 == 99) run.digests.push_back(match_testkit::engine_digest(match.engine()).whole);
  }
  run.digests.push_back(match_testkit::engine_digest(match.engine()).whole);
  run.ticks = engine_next_tick(match.engine());
  const auto& rows = match.engine().configuration.weapons;
  std::size_t row = 0;
  while (row < rows.size() && rows[row].id != kGrenadeCode) ++row;
  for (std::size_t team = 0; team < 2; ++team)
    run.grenades.push_back(match.engine().inventory.ammo[row][team]);
  run.accepted = match.state().accepted_history_len;
}

TEST(RuntimeGolden, ThreeScriptedTurnsThroughTheRuntimeInterface) {
  Played first;
  ASSERT_NO_FATAL_FAILURE(play(first));
  EXPECT_FALSE(first.stop.has_value()) << *first.stop;
  Played second;
  ASSERT_NO_FATAL_FAILURE(play(second));
  EXPECT_EQ(first.digests, second.digests);
  EXPECT_GT(first.turns, kTurnsPlayed);
  EXPECT_EQ(first.refusals, 0);
  EXPECT_EQ(first.ready, (std::vector<std::uint8_t>{kGrenadeCode, kGrenadeCode, kGrenadeCode}));
  EXPECT_EQ(first.fuses, (std::vector<std::uint8_t>{1, 1, 1}));
  // Every scripted shot was thrown: the first team threw two of its five Grenades, the second one.
  EXPECT_EQ(first.grenades, (std::vector<std::int32_t>{3, 4}));
  EXPECT_EQ(first.digests.back(), kMatchDigest)
      << std::hex << "0x" << first.digests.back() << std::dec << " ticks " << first.ticks << " inputs "
      << first.inputs << " accepted " << first.accepted;
}

}  // namespace
}  // namespace zk::runtime
