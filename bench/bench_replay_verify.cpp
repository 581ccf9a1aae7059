// Cost of verifying a recorded action replay: a two-team hotseat match left to run its turns out is
// recorded through the runtime (outside the timing) for the given number of ticks, with a snapshot
// every 500 ticks, cut at its last snapshot (the final state), then verified on a fresh runtime built
// from the same recipe: every recorded input is applied at its tick, every tick is stepped, and at
// every snapshot tick the fresh projection is digested and compared byte for byte. Goal: a
// 100,000-tick replay verifies in at most 6 s.
//
// BM_PrepareReplay measures the same verification as the action replay owner runs it: the
// preparation worker's catch-up of a fresh runtime (built by a replay runtime source) through every
// tick, with the snapshot check consulted at every tick and comparing at each recorded one.
//
// BM_PrepareAction measures the preparation of one completed action of a live match recorded behind
// the action replay owner: its turns time out until the given tick, then one turn throws a Grenade,
// which the match cuts into a clip with its anchor. The catch-up to the action's first tick runs from
// the match's first tick under verification (argument 0: the owner's recording, with its snapshots)
// or from the clip's anchor (argument 1: the anchor's accepted commands played unchecked). An action
// whose clip has no usable anchor is reported as such.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "runtime_test_support.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/action_replay/replay_preparation.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/replay/replay_verification.h"
#include "zk/replay/runtime_recording.h"
#include "zk/runtime/action_window.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/tick_testkit/tick_doubles.h"

namespace bench_replay_verify {
namespace {

using namespace zk;

constexpr runtime::Duration kFrame{0, 16'666'667};
constexpr std::uint64_t kInterval = 500;

// The recorded match cut at its final snapshot, that snapshot's tick and, when the match stopped
// early, why.
struct Recorded {
  replay::Replay replay;
  std::uint64_t ticks = 0;
  std::string stop;
};

Recorded record_ticks(std::uint64_t ticks) {
  runtime::testing::TestMatch match(runtime::testing::armed_recipe(2), false);
  const replay::ReplayHeader header = replay::project_configuration_fields(match.engine()).value();
  auto recording = replay::RuntimeReplayRecording::create(header, kInterval).value();
  match.state().services.recorder = recording.get();
  runtime::RepaintDeadline deadline;
  while (runtime::engine_next_tick(match.engine()) < ticks && !match.state().pacing.stop_error) {
    match.clock.advance(kFrame);
    match.runtime->advance(deadline);
    match.runtime->drain_cue_events([](const runtime::CueRecord&) {});
    match.runtime->drain_environment_audio(
        [](std::span<const bool>, const runtime::EnvironmentAudioRecord&) {});
  }
  replay::Replay cut = recording->replay();
  const std::uint64_t last = cut.snapshots.empty() ? 0 : cut.snapshots.back().tick;
  std::erase_if(cut.commands, [&](const replay::ReplayCommand& c) { return c.tick > last; });
  return Recorded{std::move(cut), last,
                  match.state().pacing.stop_error.value_or(recording->refusal().value_or(""))};
}

const Recorded& recorded(std::uint64_t ticks) {
  static std::map<std::uint64_t, Recorded> cache;
  auto it = cache.find(ticks);
  if (it == cache.end()) it = cache.emplace(ticks, record_ticks(ticks)).first;
  return it->second;
}

// The verified ticks, the time per tick, and what 100,000 ticks take at this rate (for a recording
// that stopped short of them).
void report_ticks(benchmark::State& state, const Recorded& recording) {
  state.counters["ticks"] = static_cast<double>(recording.ticks);
  state.counters["per_tick"] =
      benchmark::Counter(static_cast<double>(recording.ticks),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["s_per_100k"] =
      benchmark::Counter(static_cast<double>(recording.ticks) / 100'000.0,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (!recording.stop.empty()) state.SetLabel("the live match stopped early: " + recording.stop);
}

void BM_VerifyReplay(benchmark::State& state) {
  const auto ticks = static_cast<std::uint64_t>(state.range(0));
  const Recorded& recording = recorded(ticks);
  const replay::Replay& r = recording.replay;
  for (auto _ : state) {
    state.PauseTiming();
    auto match = std::make_unique<runtime::testing::TestMatch>(runtime::testing::armed_recipe(2), false);
    match->state().services.clock = nullptr;
    std::expected<replay::ReplayVerification, std::string> begun =
        replay::begin_replay_verification(*match->runtime, r);
    if (!begun) {
      state.SkipWithError(begun.error().c_str());
      break;
    }
    state.ResumeTiming();
    while (begun->state() == replay::VerificationState::kRunning) {
      if (!replay::advance_replay_verification(*begun, begun->final_tick())) break;
    }
    if (begun->state() != replay::VerificationState::kCompleted)
      state.SkipWithError("the replay did not verify");
    state.PauseTiming();
    // The verification lets go of the runtime before the runtime goes.
    begun = std::unexpected(std::string{});
    match.reset();
    state.ResumeTiming();
  }
  state.counters["snapshots"] = static_cast<double>(r.snapshots.size());
  state.counters["commands"] = static_cast<double>(r.commands.size());
  report_ticks(state, recording);
}
BENCHMARK(BM_VerifyReplay)->Arg(2'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A fresh runtime of the recorded recipe, as the owner's replay runtime source builds it.
class BenchHost final : public action_replay::ReplayRuntimeHost {
 public:
  BenchHost() : match_(runtime::testing::armed_recipe(2), false) {}
  [[nodiscard]] runtime::LocalMatchRuntime& runtime() noexcept override { return *match_.runtime; }

 private:
  runtime::testing::TestMatch match_;
};

class BenchSource final : public action_replay::ReplayRuntimeSource {
 public:
  [[nodiscard]] std::expected<std::unique_ptr<action_replay::ReplayRuntimeHost>, std::string>
  build_replay_runtime(const action_replay::RetainedPresentationAtlas*) const override {
    return std::make_unique<BenchHost>();
  }
};

void BM_PrepareReplay(benchmark::State& state) {
  const auto ticks = static_cast<std::uint64_t>(state.range(0));
  const Recorded& recording = recorded(ticks);
  const replay::Replay& r = recording.replay;
  const BenchSource source;
  const std::uint64_t end = recording.ticks;
  for (auto _ : state) {
    auto prepared = action_replay::prepare_replay_runtime(source, r, end, nullptr, nullptr);
    if (!prepared || !*prepared) {
      state.SkipWithError(prepared ? prepared->error().c_str() : "cancelled");
      break;
    }
    if ((**prepared)->tick() < end) state.SkipWithError("the replay did not reach its end");
    state.PauseTiming();
    prepared.reset();
    state.ResumeTiming();
  }
  report_ticks(state, recording);
}
BENCHMARK(BM_PrepareReplay)->Arg(2'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One scripted turn: select the Grenade, aim, set its fuse, charge and let go, end the turn (ticks
// into the turn; kinds 0 action, 1 press, 2 release, 3 shortcut key).
struct TurnStep {
  std::uint64_t tick;
  int kind;
  std::uint8_t code;
  runtime::GameplayKind action = runtime::GameplayKind::kSelectWeapon;
};
constexpr std::uint8_t kChargeCode = 9;
const TurnStep kThrow[] = {
    {40, 0, runtime::testing::kGrenadeCode, runtime::GameplayKind::kSelectWeapon},
    {60, 1, 4},
    {75, 2, 4},
    {80, 3, 1},
    {90, 1, kChargeCode},
    {110, 2, kChargeCode},
    {160, 0, 0, runtime::GameplayKind::kSkipTurn},
};

// The runtime only passes the match area's Ui through to its presentation, a double here: an opaque
// stand-in takes its place.
ui::Ui& stand_in_ui() {
  alignas(std::max_align_t) static unsigned char storage[256] = {};
  return *reinterpret_cast<ui::Ui*>(storage);
}

// The first action completed after `from_tick` of a match recorded behind the owner, or why none was.
struct RecordedAction {
  std::optional<action_replay::CompletedAction> action;
  std::string stop;
};

RecordedAction record_action_after(std::uint64_t from_tick) {
  auto match = std::make_unique<runtime::testing::TestMatch>(runtime::testing::armed_recipe(2), false);
  action_replay::ActionReplayOptions options;
  options.source = std::make_shared<BenchSource>();
  action_replay::ActionReplayOwner owner(std::move(match->runtime), options);
  runtime::RepaintDeadline deadline;
  std::optional<std::uint64_t> epoch;
  std::uint64_t turn_tick = 0;
  std::size_t next = std::size(kThrow);
  std::uint64_t ordinal = 0;
  const auto tick = [&] { return runtime::engine_next_tick(*owner.live().state().engine); };
  while (tick() < from_tick + 20'000 && !owner.live().state().pacing.stop_error) {
    match->clock.advance(kFrame);
    if (const std::optional<runtime::LocalControlView> view = owner.local_control_view()) {
      const engine::MatchEngine& engine = *owner.live().state().engine;
      const bool owned = engine.turn.owner_present != 0 && engine.turn.phase == sim::TurnPhase::Active;
      if (owned && epoch != view->epoch) {
        epoch = view->epoch;
        turn_tick = view->tick;
        // Only the first turn that begins after `from_tick` is played; the others time out.
        next = view->tick >= from_tick && !owner.latest_completed_action() ? 0 : std::size(kThrow);
      }
      // The steps are the player's only while the turn is active, as in the owner's tests: a skip
      // admitted after the throw (while the Grenade is still in flight) would end the turn before the
      // action settles, and the Grenade's blast would then open a window of its own, without an anchor.
      for (; owned && next < std::size(kThrow) && view->tick - turn_tick >= kThrow[next].tick; ++next) {
        const TurnStep& s = kThrow[next];
        if (s.kind == 0) {
          static_cast<void>(owner.submit_gameplay_action(runtime::GameplayAction{s.action, s.code}));
        } else {
          const auto sub = s.kind == 1   ? runtime::ControlSubKind::kPress
                           : s.kind == 2 ? runtime::ControlSubKind::kRelease
                                         : runtime::ControlSubKind::kShortcutKey;
          static_cast<void>(owner.submit_control_input(runtime::ControlInput{
              view->tick, view->epoch, ++ordinal, static_cast<std::uint8_t>(sub), s.code}));
        }
      }
    }
    owner.advance(deadline);
    owner.present_frame(stand_in_ui());
    owner.drain_cue_events([](const runtime::CueRecord&) {});
    owner.drain_environment_audio([](std::span<const bool>, const runtime::EnvironmentAudioRecord&) {});
    if (owner.latest_completed_action() && owner.latest_completed_action()->first_tick >= from_tick) break;
  }
  RecordedAction out;
  if (owner.latest_completed_action() && owner.latest_completed_action()->first_tick >= from_tick) {
    out.action = *owner.latest_completed_action();
  } else {
    out.stop = owner.live().state().pacing.stop_error.value_or(
        owner.recording_refusal().value_or("no action completed"));
  }
  return out;
}

const RecordedAction& recorded_action_after(std::uint64_t from_tick) {
  static std::map<std::uint64_t, RecordedAction> cache;
  auto it = cache.find(from_tick);
  if (it == cache.end()) it = cache.emplace(from_tick, record_action_after(from_tick)).first;
  return it->second;
}

void BM_PrepareAction(benchmark::State& state) {
  const bool from_anchor = state.range(0) != 0;
  const RecordedAction& recorded = recorded_action_after(static_cast<std::uint64_t>(state.range(1)));
  if (!recorded.action) {
    state.SkipWithError(recorded.stop.c_str());
    return;
  }
  const action_replay::CompletedAction& action = *recorded.action;
  const action_replay::PreparedReplay prepared{action.replay,    nullptr,     action.first_tick,
                                               action.last_tick, action.clip, action.anchor};
  if (from_anchor && !action_replay::anchor_start_available(prepared)) {
    state.SkipWithError("the action has no usable anchor");
    return;
  }
  const BenchSource source;
  for (auto _ : state) {
    auto runtime = from_anchor
                       ? action_replay::prepare_replay_runtime_from_anchor(
                             source, *action.anchor, *action.clip, action.first_tick, nullptr, nullptr)
                       : action_replay::prepare_replay_runtime(source, *action.replay, action.first_tick,
                                                               nullptr, nullptr);
    if (!runtime || !*runtime) {
      state.SkipWithError(runtime ? runtime->error().c_str() : "cancelled");
      break;
    }
    if ((**runtime)->tick() != action.first_tick) state.SkipWithError("the replay did not reach the action");
    state.PauseTiming();
    runtime.reset();
    state.ResumeTiming();
  }
  state.counters["first_tick"] = static_cast<double>(action.first_tick);
  state.counters["snapshots"] = static_cast<double>(action.replay->snapshots.size());
  state.counters["anchor_commands"] =
      static_cast<double>(action.anchor ? action.anchor->accepted_history.size() : 0);
}
BENCHMARK(BM_PrepareAction)
    ->ArgNames({"from_anchor", "after"})
    ->ArgsProduct({{0, 1}, {0, 30'000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace bench_replay_verify
