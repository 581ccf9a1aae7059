// Cost of the computer player's decision of a whole turn with its complete world model: an 18-tumbet
// match (three computer teams of six) on a generated 1,920 x 696 landscape, played through the
// production tick and turn services. One iteration is the first turn of a fresh match from its first
// tick until the computer has decided (its mode leaves the search, the tumbet choice and the taking
// up of the option, or the turn ends), or in the second case three whole turns; the time is that of
// the computer-player steps only, summed over the iteration. Reported: the summed time (the
// benchmark's time), the worst single step as the counter "worst_step_ms" with the computer's mode
// after it as "worst_mode", and the ticks of one iteration as "steps". The goal is at most 5 ms for
// the whole decision and at most 1 ms for any single step of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "zk/engine/cpu_step.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/forwarding_tick_services.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/tick_testkit/tick_doubles.h"

namespace bench_cpu_player {
namespace {

using namespace zk;

// The production services with a clock around the computer-player step.
class TimedServices final : public match_testkit::ForwardingTickServices {
 public:
  explicit TimedServices(factory::EngineTickServices& inner) : ForwardingTickServices(inner), inner_(inner) {}
  std::expected<std::vector<engine::MatchCommand>, base::TextError> step_computer_player(
      engine::TickWorld& world, const engine::SlotTable& actors,
      const sim::ActorTableTrailer& trailer) override {
    const auto start = std::chrono::steady_clock::now();
    auto commands = inner_.step_computer_player(world, actors, trailer);
    last_step = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return commands;
  }

  double last_step = 0;  // seconds

 private:
  factory::EngineTickServices& inner_;
};

std::unique_ptr<engine::MatchEngine> computer_match() {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(3, 6);
  recipe.turn_seconds = 45;
  recipe.computer_difficulty = {-100, -100, -100, 0, 0, 0};
  for (const std::size_t weapon : {1, 5, 9, 13, 17, 21, 32}) recipe.starting_inventory[weapon] = 3;
  auto prepared = match_testkit::build_prepared_match(recipe);
  if (!prepared) return nullptr;
  return engine::build_match_engine(std::move(*prepared));
}

// Whether the computer's mode is one of the decision's: the search, the tumbet choice, taking up
// the option, and the drop back to a search.
bool deciding(const engine::MatchEngine& engine) {
  if (engine.cpu.record == nullptr) return true;
  const std::uint8_t mode = engine.cpu.record->output.mode;
  return mode == '{' || mode == '|' || mode == '}' || mode == 'd' || mode == 0;
}

constexpr int kTickLimit = 12'000;  // more than three turns of 45 seconds with their retreats

// Plays from a fresh match until the computer has decided (`whole_turns` 0) or until `whole_turns` turns have
// started after the first, timing the computer-player steps only.
void run_computer(benchmark::State& state, int whole_turns) {
  masks::MatchFootprints footprints = tick_testkit::tumbet_footprints();
  tick_testkit::EverySprite sprites;
  factory::TurnServiceParts parts;
  parts.sprites = &sprites;
  double worst = 0;
  double steps = 0;
  std::uint8_t worst_mode = 0;  // the computer's mode after the worst step
  for (auto _ : state) {
    auto engine = computer_match();
    if (engine == nullptr) {
      state.SkipWithError("the prepared match was refused");
      return;
    }
    const std::vector<engine::InventoryWeaponDescriptor> descriptors =
        factory::configured_weapon_descriptors(engine->configuration);
    parts.weapons.descriptors = descriptors;
    factory::EngineTurnSettlement turns(parts);
    factory::EngineTickServices production(footprints, sprites, turns);
    TimedServices services(production);
    std::uint8_t carry = 0;
    double total = 0;
    int counted = 0;
    bool started = false;
    std::uint8_t last_team = 0;
    int turn_starts = 0;
    for (int tick = 0; tick < kTickLimit; ++tick) {
      auto output = engine::advance_match_tick(*engine, {}, carry, services);
      if (!output) {
        state.SkipWithError(output.error().message().c_str());
        return;
      }
      carry = output->marks.carry;
      total += services.last_step;
      if (services.last_step > worst) {
        worst = services.last_step;
        worst_mode = engine->cpu.record != nullptr ? engine->cpu.record->output.mode : 0;
      }
      ++counted;
      if (engine->cpu.record != nullptr) started = true;
      if (whole_turns == 0 && started && (engine->cpu.record == nullptr || !deciding(*engine))) break;
      if (engine->turn.owner_team != 0 && engine->turn.owner_team != last_team) {
        last_team = engine->turn.owner_team;
        if (++turn_starts > whole_turns + 1 && whole_turns != 0) break;
      }
    }
    steps = counted;
    state.SetIterationTime(total);
  }
  state.counters["worst_step_ms"] = worst * 1000.0;
  state.counters["steps"] = steps;
  state.counters["worst_mode"] = worst_mode;
}
void BM_CpuPlayerDecision(benchmark::State& state) {
  run_computer(state, 0);
}
BENCHMARK(BM_CpuPlayerDecision)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Every computer-player step of three whole turns (the decisions, the walks and the endings), for
// the worst single step.
void BM_CpuPlayerThreeTurns(benchmark::State& state) {
  run_computer(state, 3);
}
BENCHMARK(BM_CpuPlayerThreeTurns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace bench_cpu_player
