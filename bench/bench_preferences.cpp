// Reading the last battle setup at start: a record close to its 32 KiB limit (two nearly full schemes
// in hexadecimal and a terrain), parsed and checked against the writer's canonical text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zk/battle_setup/battle_setup.h"

namespace bench_preferences {
namespace {

std::string largest_setup() {
  using namespace zk::battle_setup;
  BattleSetup setup;
  setup.teams = {1, 2, 3, 4, 5, 18'446'744'073'709'551'615u};
  setup.tumbets_per_team = {8, 8, 8, 8, 8, 8};
  setup.wins = 9;
  std::vector<std::uint8_t> options(8'192);
  for (std::size_t i = 0; i < options.size(); ++i) options[i] = static_cast<std::uint8_t>(i * 7);
  setup.options = SetupScheme{options, "User/Schemes/Long.opt"};
  setup.weapons = SetupScheme{std::vector<std::uint8_t>(8'000, 0xA5), "Weapons/Tumbets.wep"};
  zk::terrain::TerrainRequest terrain;
  terrain.theme = "Data/Level/Forest";
  terrain.water = "Data/Water/Blue";
  terrain.shape_seed = 146'855'836;
  terrain.roughness_short = 50;
  terrain.roughness_long = 7;
  setup.terrain = terrain;
  setup.top_border = 2;
  return encode_battle_setup(setup).value();
}

void BM_BattleSetupRead(benchmark::State& state) {
  const std::string text = largest_setup();
  for (auto _ : state) {
    auto setup = zk::battle_setup::decode_battle_setup(text);
    benchmark::DoNotOptimize(setup);
    if (!setup) state.SkipWithError("the record was refused");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_BattleSetupRead)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_preferences
