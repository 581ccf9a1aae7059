// Cost of building an 18-tumbet engine from a prepared match on a generated 1,920 x 696 landscape:
// the roster draw, spawn placement (every tumbet dropped pixel by pixel onto the ground) and the
// engine's construction. The landscape is generated once; each iteration starts from a fresh copy
// of its plane (a 167,040-byte copy, included in the figure).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "zk/engine/match_engine.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/terrain_source/terrain_source.h"

namespace bench_engine_build {
namespace {

using namespace zk;

void BM_EngineBuild(benchmark::State& state) {
  const auto terrain = match_testkit::generated_terrain(0x1E240);
  if (!terrain) {
    state.SkipWithError(terrain.error().c_str());
    return;
  }
  const std::vector<std::uint8_t> plane(terrain->plane().begin(), terrain->plane().end());
  const match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(
      static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    auto source = terrain_source::TerrainSource::from_plane(plane, terrain->layout());
    auto prepared = match_testkit::build_prepared_match(recipe, std::move(*source));
    if (!prepared) {
      state.SkipWithError(prepared.error().c_str());
      return;
    }
    auto engine = engine::build_match_engine(std::move(*prepared));
    benchmark::DoNotOptimize(engine.get());
  }
}
// Six teams of three and three teams of six: 18 tumbets each way.
BENCHMARK(BM_EngineBuild)->Args({6, 3})->Args({3, 6})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_engine_build
