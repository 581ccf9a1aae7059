// Cost of the match runtime's advance of one 16.7 ms frame of an 18-tumbet match (six teams of
// three) with the production tick and turn services, against the engine ticks that frame runs:
//  - frame: LocalMatchRuntime::advance of a 60 Hz frame (the clock catch-up, the base visit and
//    the match step with its input translation, cue translation and presentation bookkeeping, and
//    the engine ticks the frame pays for), then the audio side's drain of the cue queues;
//  - engine_ticks: the same number of engine ticks alone, called directly;
//  - paused_frame: a frame of a paused match, which runs only the runtime's own base visits.
// The runtime's share is frame − engine_ticks (goal: at most 100 µs a frame); "ticks_per_frame"
// shows how many ticks the frames ran. The match is rebuilt (outside the timing) every 1,500 frames
// so that every measured frame belongs to the first turn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/tick_testkit/tick_doubles.h"

namespace bench_runtime_frame {
namespace {

using namespace zk;

constexpr runtime::Duration kFrame{0, 16'666'667};
constexpr int kFramesPerMatch = 1500;

class BenchClock final : public runtime::MonotonicClock {
 public:
  [[nodiscard]] std::optional<runtime::Duration> now() const override { return reading; }
  runtime::Duration reading{};
};

// A running match of six teams of three behind the local runtime.
struct Match {
  masks::MatchFootprints footprints{};
  tick_testkit::EverySprite sprites{};
  std::vector<engine::InventoryWeaponDescriptor> descriptors{};
  std::unique_ptr<factory::EngineTurnSettlement> turns{};
  std::unique_ptr<factory::EngineTickServices> services{};
  BenchClock clock{};
  std::unique_ptr<runtime::LocalMatchRuntime> runtime{};
  runtime::RepaintDeadline deadline{};

  Match() {
    footprints = tick_testkit::tumbet_footprints();
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(6, 3));
    if (!prepared) return;
    runtime::MatchRuntimeState state;
    state.engine = engine::build_match_engine(std::move(*prepared));
    descriptors = factory::configured_weapon_descriptors(state.engine->configuration);
    factory::TurnServiceParts parts;
    parts.sprites = &sprites;
    parts.weapons.descriptors = descriptors;
    turns = std::make_unique<factory::EngineTurnSettlement>(parts);
    services = std::make_unique<factory::EngineTickServices>(footprints, sprites, *turns);
    state.services.tick = services.get();
    state.services.clock = &clock;
    runtime = std::make_unique<runtime::LocalMatchRuntime>(std::move(state));
    runtime->restart_presentation_clock(runtime::PresentationClockHandle{});
  }

  [[nodiscard]] engine::MatchEngine& engine() { return *runtime->state().engine; }

  // One frame; false when the match stopped.
  bool frame() {
    clock.reading = runtime::saturating_add(clock.reading, kFrame);
    runtime->advance(deadline);
    runtime->drain_cue_events([](const runtime::CueRecord&) {});
    runtime->drain_environment_audio([](std::span<const bool>, const runtime::EnvironmentAudioRecord&) {});
    return !runtime->state().pacing.stop_error;
  }
};

void BM_RuntimeFrame(benchmark::State& state) {
  auto match = std::make_unique<Match>();
  std::uint64_t ticks = 0;
  std::uint64_t frames = 0;
  int left = kFramesPerMatch;
  for (auto _ : state) {
    if (left-- == 0) {
      state.PauseTiming();
      match = std::make_unique<Match>();
      left = kFramesPerMatch - 1;
      state.ResumeTiming();
    }
    const std::uint64_t before = runtime::engine_next_tick(match->engine());
    if (!match->frame()) {
      state.SkipWithError("the match stopped");
      break;
    }
    ticks += runtime::engine_next_tick(match->engine()) - before;
    ++frames;
  }
  state.counters["ticks_per_frame"] =
      frames == 0 ? 0.0 : static_cast<double>(ticks) / static_cast<double>(frames);
}
BENCHMARK(BM_RuntimeFrame)->Unit(benchmark::kMicrosecond);

// The engine ticks of the same frames alone: a 60 Hz frame pays for 5 ticks in every 6 frames.
void BM_EngineTicksOfAFrame(benchmark::State& state) {
  auto match = std::make_unique<Match>();
  std::uint8_t carry = 0;
  int left = kFramesPerMatch;
  std::uint64_t frame = 0;
  for (auto _ : state) {
    if (left-- == 0) {
      state.PauseTiming();
      match = std::make_unique<Match>();
      carry = 0;
      left = kFramesPerMatch - 1;
      state.ResumeTiming();
    }
    if (frame++ % 6 == 5) continue;
    auto output = engine::advance_match_tick(match->engine(), {}, carry, *match->services);
    if (!output) {
      state.SkipWithError("the engine tick failed");
      break;
    }
    carry = output->marks.carry;
    benchmark::DoNotOptimize(output);
  }
}
BENCHMARK(BM_EngineTicksOfAFrame)->Unit(benchmark::kMicrosecond);

// A paused match: the runtime's base visits and catch-up alone, no engine tick.
void BM_RuntimePausedFrame(benchmark::State& state) {
  Match match;
  match.runtime->state().pacing.requested_pause = true;
  for (auto _ : state) {
    if (!match.frame()) {
      state.SkipWithError("the match stopped");
      break;
    }
  }
}
BENCHMARK(BM_RuntimePausedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_runtime_frame
