// Instruction counts of the engine tick under callgrind: the same match and phases as
// bench_engine_tick, 100 untimed lead ticks, then 300 ticks counted between callgrind's collection
// toggles. Run it as
//   valgrind --tool=callgrind --collect-atstart=no bench_tick_instructions --benchmark_filter=Idle
// and divide the collected instructions by 300. Outside callgrind it only runs the ticks once.
#include <benchmark/benchmark.h>

// Without valgrind's headers the toggles do nothing and the benchmark only runs the ticks.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <cstdint>
#include <memory>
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

namespace {

using namespace zk;

constexpr int kLeadTicks = 100;
constexpr int kCountedTicks = 300;
constexpr int kWalkLegTicks = 40;

std::vector<engine::MatchCommand> walk_commands(const engine::MatchEngine& engine, std::uint32_t code) {
  const sim::TurnRecord& turn = engine.turn;
  if (turn.owner_present == 0 || turn.owner_team == 0 || turn.owner_member == 0) return {};
  const std::uint64_t slot = std::uint64_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u);
  engine::MatchCommand c =
      engine::MatchCommand::make(static_cast<std::uint8_t>(engine::CommandTag::Control), slot);
  for (std::size_t i = 0; i < 4; ++i) c.bytes[4 + i] = static_cast<std::uint8_t>(code >> (8 * i));
  return {c};
}

void count_ticks(benchmark::State& state, bool walking) {
  masks::MatchFootprints footprints = tick_testkit::tumbet_footprints();
  tick_testkit::EverySprite sprites;
  factory::TurnServiceParts parts;
  parts.sprites = &sprites;
  factory::EngineTurnSettlement turns(parts);
  factory::EngineTickServices services(footprints, sprites, turns);
  for (auto _ : state) {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(6, 3));
    if (!prepared) {
      state.SkipWithError("the prepared match was refused");
      return;
    }
    std::unique_ptr<engine::MatchEngine> engine = engine::build_match_engine(std::move(*prepared));
    std::uint8_t carry = 0;
    for (int t = 0; t < kLeadTicks + kCountedTicks; ++t) {
      std::vector<engine::MatchCommand> commands;
      const int walked = t - kLeadTicks;
      if (walking && walked >= 0)
        commands = walk_commands(*engine, (walked / kWalkLegTicks) % 2 == 0 ? 1024 : 1023);
      if (t == kLeadTicks) CALLGRIND_TOGGLE_COLLECT;
      auto output = engine::advance_match_tick(*engine, commands, carry, services);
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
