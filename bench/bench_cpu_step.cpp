// Cost of one computer-player step of the tick on a prepared match of two teams of three on a
// generated 1,920 x 696 landscape:
// - BM_CpuStepDecision: the step's own work (owner checks, the world view of six tumbets, the
//   output stage and the conversion of a weapon-and-fuse decision into two commands);
// - BM_CpuStepSearch: the search and re-evaluation of a turn, whose cost is one full route search
//   from the acting tumbet (every probe the tumbet footprint tested against the terrain plane);
//   the evaluation of a weapon answers "no option" at once, so its own cost is not part of the
//   figure. The counter `probes` is the number of terrain probes of one step.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "zk/engine/actor_access.h"
#include "zk/engine/cpu_modes.h"
#include "zk/engine/cpu_step.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick_world.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/contact_registry.h"

namespace bench_cpu_step {
namespace {

using namespace zk;
using base::TextError;

class TerrainProbe final : public sim::NavigationProbe {
 public:
  explicit TerrainProbe(const terrain_source::TerrainSource& terrain) : terrain_(terrain) {}
  std::expected<bool, TextError> blocked(std::int32_t x, std::int32_t y) override {
    ++probes;
    return match_testkit::tumbet_blocked_at(terrain_, x, y);
  }
  std::uint64_t probes = 0;

 private:
  const terrain_source::TerrainSource& terrain_;
};

class TerrainAiWorld final : public engine::CpuAiWorld {
 public:
  TerrainAiWorld(TerrainProbe& probe, std::int32_t gravity)
      : probe_(probe), navigation_{probe, gravity, 696, 200, {}} {}
  const sim::NavigationWorld& navigation() override { return navigation_; }
  std::uint32_t probe_flags() const override { return 0; }
  std::expected<bool, TextError> terrain_blocked(std::int32_t x, std::int32_t y, std::uint32_t) override {
    return probe_.blocked(x, y);
  }
  std::expected<std::optional<engine::CpuPoint>, TextError> find_weapon32_target(
      sim::EngineRandom&) override {
    return std::optional<engine::CpuPoint>{};
  }
  std::optional<std::size_t> plan_ai_route(std::span<const sim::RouteEntry>, engine::CpuPoint,
                                           std::int32_t) override {
    return std::nullopt;
  }
  std::array<std::int32_t, 2> height_pair(std::int32_t, std::int32_t) override { return {0, 0}; }
  std::expected<engine::CpuEvaluation, TextError> evaluate_cpu_turn(std::uint8_t, std::uint8_t, std::uint8_t,
                                                                    sim::EngineRandom, sim::EngineRandom&,
                                                                    sim::NavigationRecord&) override {
    return engine::CpuEvaluation{};
  }
  std::span<const std::int32_t, engine::kCpuWeaponTableSize> weapon_counts() const override {
    return counts_;
  }
  std::span<const std::int32_t, engine::kCpuWeaponTableSize> weapon_preferences() const override {
    return counts_;
  }

 private:
  TerrainProbe& probe_;
  sim::NavigationWorld navigation_;
  std::array<std::int32_t, engine::kCpuWeaponTableSize> counts_{};
};

class NoBodies final : public engine::HolderConstraintBuilder {
 public:
  std::expected<sim::ContactRegistry, TextError> build_holder_constraints(
      const sim::ActorSlotArray&, const terrain_source::TerrainSource&, std::span<const std::uint8_t>,
      std::uint64_t) override {
    return sim::ContactRegistry{};
  }
};

class BenchServices final : public engine::CpuStepServices {
 public:
  BenchServices(TerrainProbe& probe, std::int32_t gravity) : probe_(probe), gravity_(gravity) {}
  std::expected<std::unique_ptr<engine::CpuAiWorld>, TextError> form_ai_world(
      const engine::CpuWorldView&) override {
    return std::make_unique<TerrainAiWorld>(probe_, gravity_);
  }
  engine::HolderConstraintBuilder& holder_constraints() override { return holders_; }
  const engine::GirderStamper* girder_stamper() override { return nullptr; }

 private:
  TerrainProbe& probe_;
  std::int32_t gravity_;
  NoBodies holders_;
};

std::unique_ptr<engine::MatchEngine> computer_turn() {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
  auto engine = engine::build_match_engine(std::move(*prepared));
  auto settings = std::make_shared<configuration::CpuSettings>();
  settings->descriptor.resize(23);
  settings->teams[0].is_computer = 1;
  engine->configuration.cpu = settings;
  configuration::ConfiguredWeapon grenade;
  grenade.id = 5;
  engine->configuration.weapons.push_back(grenade);
  engine->turn.owner_present = 1;
  engine->turn.owner_team = 1;
  engine->turn.owner_member = 1;
  engine->inventory.active_tumbet[0] = 1;
  engine->inventory.team_planning[0] = 1;
  engine->cpu.active = 1;
  engine->cpu.record = std::make_shared<engine::CpuPlayerRecord>();
  engine->cpu.record->output.wanted_weapon = 5;
  engine->cpu.record->output.accuracy = 100;
  return engine;
}

std::unique_ptr<engine::TickWorld> tick_world(engine::MatchEngine& e) {
  auto w = std::make_unique<engine::TickWorld>();
  w->configuration = &e.configuration;
  w->terrain = &e.terrain;
  *w->cpu.borrow_mut() = e.cpu;
  w->cpu.borrow_mut()->record = std::make_shared<engine::CpuPlayerRecord>(*e.cpu.record);
  *w->statistics.borrow_mut() = e.statistics;
  w->inventory.borrow_mut()->inventory = e.inventory;
  *w->turn.borrow_mut() = engine::TickTurn{e.turn, e.turn_control};
  {
    auto objects = w->world_objects.borrow_mut();
    objects->projectile = e.projectile;
    objects->grave = e.grave;
  }
  w->journal.borrow_mut()->registry = e.common_registry;
  *w->sudden_death.borrow_mut() = e.sudden_death;
  return w;
}

void run_steps(benchmark::State& state, std::uint8_t mode, std::uint8_t pending_change) {
  auto engine = computer_turn();
  engine->cpu.record->output.mode = mode;
  engine->cpu.record->output.pending_change = pending_change;
  engine->cpu.record->output.hold = 0;
  // The search of a turn plans only for a team whose planning byte is set.
  engine->inventory.team_planning[0] = mode == '{' ? 1 : 0;
  TerrainProbe probe(engine->terrain);
  BenchServices services(probe, engine->trailer.entry_context.force_y);
  std::uint64_t probes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = tick_world(*engine);
    probe.probes = 0;
    state.ResumeTiming();
    auto commands = engine::step_computer_player(*world, engine->actors, engine->trailer, services);
    if (!commands) state.SkipWithError(commands.error().message().c_str());
    benchmark::DoNotOptimize(commands);
    probes = probe.probes;
  }
  state.counters["probes"] = static_cast<double>(probes);
}

void BM_CpuStepDecision(benchmark::State& state) {
  run_steps(state, 'o', 0);
}
BENCHMARK(BM_CpuStepDecision);

void BM_CpuStepSearch(benchmark::State& state) {
  run_steps(state, '{', 1);
}
BENCHMARK(BM_CpuStepSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_cpu_step
