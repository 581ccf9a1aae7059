// Cost of asking for the changed terrain of a 1,920 x 696 match with its cluster terrain staged, after
// 40 recorded blasts of power 100 spread over the landscape: the call that finds its cache current,
// the call that resumes from the cache after one more blast, and the rebuild of all 40 from the
// source that a changed record forces.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "zk/engine/terrain_changes.h"
#include "zk/terrain_source/cluster_terrain.h"

namespace bench_terrain_changes {
namespace {

using zk::engine::CraterRecord;
using zk::engine::TerrainChangeLog;
using zk::terrain_source::TerrainSource;

constexpr int kCraters = 40;

TerrainSource solid_source() {
  const auto layout = *zk::terrain::monochrome_plane_layout(1920, 696);
  return std::move(*TerrainSource::from_plane(std::vector<std::uint8_t>(layout.valid_len, 0xFF), layout));
}

TerrainSource match_terrain() {
  TerrainSource source = solid_source();
  auto staged = std::make_unique<TerrainSource>(solid_source());
  staged->second_plane.assign(1920 * 696, 7);
  staged->resources =
      std::make_shared<const zk::terrain_source::TerrainResources>(zk::terrain_source::TerrainResources{
          std::vector<std::uint8_t>(zk::terrain_source::kSoilTileBytes, 3), 9});
  staged->flag = 9;
  source.staged = std::move(staged);
  return source;
}

CraterRecord crater(int i) {
  return CraterRecord{(100 + (i % 8) * 220) * 65536, (100 + (i / 8) * 120) * 65536, 100, i, 0};
}

TerrainChangeLog log_of(int count) {
  TerrainChangeLog log;
  for (int i = 0; i < count; ++i) log.craters.push_back(crater(i));
  return log;
}

void BM_ChangedTerrainCurrentCache(benchmark::State& state) {
  const TerrainSource source = match_terrain();
  TerrainChangeLog log = log_of(kCraters);
  (void)zk::engine::terrain_with_changes(log, source, nullptr);
  for (auto _ : state) {
    auto view = zk::engine::terrain_with_changes(log, source, nullptr);
    benchmark::DoNotOptimize(view->plane().data());
  }
}
BENCHMARK(BM_ChangedTerrainCurrentCache);

void BM_ChangedTerrainResumeOneBlast(benchmark::State& state) {
  const TerrainSource source = match_terrain();
  TerrainChangeLog base = log_of(kCraters - 1);
  (void)zk::engine::terrain_with_changes(base, source, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    TerrainChangeLog log = base;
    log.craters.push_back(crater(kCraters - 1));
    state.ResumeTiming();
    auto view = zk::engine::terrain_with_changes(log, source, nullptr);
    benchmark::DoNotOptimize(view->plane().data());
  }
}
BENCHMARK(BM_ChangedTerrainResumeOneBlast)->Unit(benchmark::kMicrosecond);

void BM_ChangedTerrainRebuildFromSource(benchmark::State& state) {
  const TerrainSource source = match_terrain();
  TerrainChangeLog log = log_of(kCraters);
  std::uint8_t flag = 0;
  for (auto _ : state) {
    // A different flag byte on the first record invalidates the cache.
    log.craters[0].flag = ++flag;
    auto view = zk::engine::terrain_with_changes(log, source, nullptr);
    benchmark::DoNotOptimize(view->plane().data());
  }
}
BENCHMARK(BM_ChangedTerrainRebuildFromSource)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_terrain_changes
