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
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "../zk-client/hotseat_match/runtime/tests/runtime_test_support.h"
#include "zk/action_replay/replay_preparation.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/replay/replay_verification.h"
#include "zk/replay/runtime_recording.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/tick_testkit/tick_doubles.h"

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
  build_replay_runtime() const override {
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

}  // namespace
