// Cost of one engine tick of an 18-tumbet match (six teams of three) on a generated 1,920 x 696
// landscape, with the production tick and turn services, in two phases of the first turn:
//  - idle: every tumbet stands and the turn clock runs;
//  - walking: the turn's tumbet walks, right for 40 ticks and left for 40 ticks, over and over
//    (the walk commands go in from the turn's 100th tick on; the first 100 ticks run untimed).
// The engine is rebuilt (outside the timing) every 2,000 measured ticks so that every measured tick
// belongs to the first turn. Reported: the average tick, the worst tick seen as the counter
// "worst_us", and how far the turn's tumbet moved per tick as "moved_px" (which shows the walk took).
// The same match and phases give the tick's instruction counts under callgrind: 100 untimed lead
// ticks, then 300 ticks counted between callgrind's collection toggles. Run it as
//   valgrind --tool=callgrind --collect-atstart=no bench_engine_tick --benchmark_filter=IdleTickInstructions
// and divide the collected instructions by 300. Outside callgrind those benchmarks only run the ticks.
#include <benchmark/benchmark.h>

// Without valgrind's headers the toggles do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/tick_testkit/tick_doubles.h"

namespace bench_engine_tick {
namespace {

using namespace zk;

std::unique_ptr<engine::MatchEngine> new_engine() {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(6, 3));
  if (!prepared) return nullptr;
  return engine::build_match_engine(std::move(*prepared));
}

// The x position (16.16) of the turn's tumbet, or 0 while the turn has no owner.
std::int64_t owner_x(const engine::MatchEngine& engine) {
  const sim::TurnRecord& turn = engine.turn;
  if (turn.owner_present == 0 || turn.owner_team == 0 || turn.owner_member == 0) return 0;
  return engine.actors[std::uint64_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u)].movement.x;
}

// The walk command of the turn's tumbet (slot (team - 1) * 8 + member - 1), or none while the turn
// has no owner.
std::vector<engine::MatchCommand> walk_commands(const engine::MatchEngine& engine, std::uint32_t code) {
  const sim::TurnRecord& turn = engine.turn;
  if (turn.owner_present == 0 || turn.owner_team == 0 || turn.owner_member == 0) return {};
  const std::uint64_t slot = std::uint64_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u);
  engine::MatchCommand c =
      engine::MatchCommand::make(static_cast<std::uint8_t>(engine::CommandTag::Control), slot);
  for (std::size_t i = 0; i < 4; ++i) c.bytes[4 + i] = static_cast<std::uint8_t>(code >> (8 * i));
  return {c};
}

constexpr int kUntimedLeadTicks = 100;  // the walking case starts walking at the turn's 100th tick
constexpr int kWalkLegTicks = 40;

// The untimed first ticks of the walking case; kept out of line so that a profile of the benchmark
// tells them from the measured ticks.
[[gnu::noinline]] bool lead_in(engine::MatchEngine& engine, std::uint8_t& carry,
                               factory::EngineTickServices& services) {
  for (int t = 0; t < kUntimedLeadTicks; ++t) {
    auto output = engine::advance_match_tick(engine, {}, carry, services);
    if (!output) return false;
    carry = output->marks.carry;
  }
  return true;
}

// The production tick and turn services over the test kit's footprints and sprites.
struct TickServices {
  masks::MatchFootprints footprints = tick_testkit::tumbet_footprints();
  tick_testkit::EverySprite sprites;
  factory::TurnServiceParts parts{.sprites = &sprites};
  factory::EngineTurnSettlement turns{parts};
  factory::EngineTickServices services{footprints, sprites, turns};
};

// The walk command of the measured tick `t` of the walking case: right for a leg, then left.
std::vector<engine::MatchCommand> leg_commands(const engine::MatchEngine& engine, int t) {
  return walk_commands(engine, (t / kWalkLegTicks) % 2 == 0 ? 1024 : 1023);
}

void run_ticks(benchmark::State& state, bool walking) {
  TickServices kept;
  factory::EngineTickServices& services = kept.services;
  std::unique_ptr<engine::MatchEngine> engine;
  std::uint8_t carry = 0;
  int ticks = 2000;  // forces the first build
  double worst = 0;
  std::int64_t walked = 0;  // 16.16
  std::int64_t last_x = 0;
  const auto fresh = [&]() -> bool {
    engine = new_engine();
    carry = 0;
    ticks = 0;
    if (engine == nullptr) return false;
    return !walking || lead_in(*engine, carry, services);
  };
  std::vector<engine::MatchCommand> commands;
  for (auto _ : state) {
    if (ticks == 2000) {
      state.PauseTiming();
      if (!fresh()) {
        state.SkipWithError("the prepared match was refused or a lead tick failed");
        return;
      }
      state.ResumeTiming();
    }
    if (walking) commands = leg_commands(*engine, ticks);
    const auto start = std::chrono::steady_clock::now();
    auto output = engine::advance_match_tick(*engine, commands, carry, services);
    const auto end = std::chrono::steady_clock::now();
    if (!output) {
      state.SkipWithError("a tick failed");
      return;
    }
    carry = output->marks.carry;
    const std::int64_t x = owner_x(*engine);
    if (ticks > 0) walked += std::abs(x - last_x);
    last_x = x;
    ++ticks;
    worst = std::max(worst, std::chrono::duration<double, std::micro>(end - start).count());
    benchmark::DoNotOptimize(output);
  }
  state.counters["worst_us"] = worst;
  // How far the turn's tumbet moved, in pixels per tick (0 in the idle case).
  state.counters["moved_px"] =
      benchmark::Counter(static_cast<double>(walked) / 65536.0, benchmark::Counter::kAvgIterations);
}

void BM_IdleTurnTick(benchmark::State& state) {
  run_ticks(state, false);
}
BENCHMARK(BM_IdleTurnTick)->Unit(benchmark::kMicrosecond);

void BM_WalkingTurnTick(benchmark::State& state) {
  run_ticks(state, true);
}
BENCHMARK(BM_WalkingTurnTick)->Unit(benchmark::kMicrosecond);

constexpr int kCountedTicks = 300;

// One fresh match: the lead ticks, then kCountedTicks ticks between callgrind's collection toggles.
void count_ticks(benchmark::State& state, bool walking) {
  TickServices kept;
  for (auto _ : state) {
    std::unique_ptr<engine::MatchEngine> engine = new_engine();
    if (engine == nullptr) {
      state.SkipWithError("the prepared match was refused");
      return;
    }
    std::uint8_t carry = 0;
    for (int t = 0; t < kUntimedLeadTicks + kCountedTicks; ++t) {
      std::vector<engine::MatchCommand> commands;
      const int walked = t - kUntimedLeadTicks;
      if (walking && walked >= 0) commands = leg_commands(*engine, walked);
      if (t == kUntimedLeadTicks) CALLGRIND_TOGGLE_COLLECT;
      auto output = engine::advance_match_tick(*engine, commands, carry, kept.services);
      if (!output) {
        state.SkipWithError("a tick failed");
        return;
      }
      carry = output->marks.carry;
      benchmark::DoNotOptimize(output);
    }
    CALLGRIND_TOGGLE_COLLECT;
  }
}

void BM_IdleTickInstructions(benchmark::State& state) {
  count_ticks(state, false);
}
BENCHMARK(BM_IdleTickInstructions)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WalkingTickInstructions(benchmark::State& state) {
  count_ticks(state, true);
}
BENCHMARK(BM_WalkingTickInstructions)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_engine_tick
