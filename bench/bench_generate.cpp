// Landscape generation on the fixture theme: a complete landscape (kind 0) and a thumbnail
// (kind 4), single-threaded, and the delay from setting a build's cancellation flag to the moment
// the build returns.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/theme_builder.h"

namespace bench_generate {

using namespace zk::terrain;

namespace {

TerrainBuildRequest bench_request(std::uint32_t kind, std::uint32_t seed) {
  TerrainBuildRequest request;
  request.theme = "Data/Level/Fixture";
  request.water = "Data/Water/Blue";
  request.kind = kind;
  request.shape_seed = seed;
  request.decoration_seed = seed ^ 0x5A5A5A5Au;
  request.roughness_short = 50;
  request.roughness_long = 30;
  request.object_amount = 60;
  return request;
}

const ThemeArchiveReader& fixture_reader() {
  static const std::vector<std::uint8_t> archive = zk::testkit::fixture_theme_archive();
  static const ThemeArchiveReader reader =
      [](std::string_view path) -> std::expected<std::vector<std::uint8_t>, zk::assets::AssetError> {
    if (path == "Data/Level/Fixture/Level.dir") return archive;
    return std::unexpected(zk::assets::AssetError::missing(std::string(path)));
  };
  return reader;
}

void run_kind(benchmark::State& state, std::uint32_t kind) {
  std::uint32_t seed = 0x0001E240;
  for (auto _ : state) {
    auto built = build_terrain(fixture_reader(), bench_request(kind, seed));
    if (!built) state.SkipWithError(built.error().message().c_str());
    benchmark::DoNotOptimize(built);
    seed = seed * 1664525u + 1013904223u;
  }
}

void BM_GenerateCompleteLandscape(benchmark::State& state) {
  run_kind(state, 0);
}
void BM_GenerateThumbnail(benchmark::State& state) {
  run_kind(state, 4);
}

// One build on a worker; the flag is set after a delay that walks through the whole build, and
// the measured time runs from setting the flag to the worker's return. The walk spans the length of
// one uncancelled build, and a build that finished before its flag was set is run again with no
// delay, so every measured iteration is a build that was really cancelled.
void BM_CancellationDelay(benchmark::State& state) {
  static zk::testkit::GameFolder folder;
  static const auto store = [] {
    zk::testkit::fixture_theme().write_theme_folder(folder, "Data/Level/Fixture");
    return zk::assets::build_asset_index(folder.root(), zk::assets::standard_asset_source_limits());
  }();
  if (!store) {
    state.SkipWithError("the fixture folder could not be indexed");
    return;
  }
  using Clock = std::chrono::steady_clock;
  // The warm-up builds run on workers like the measured ones, so that the worker's allocator has
  // its memory in place before the first measurement.
  Clock::duration build_length{};
  for (int warm = 0; warm < 5; ++warm) {
    bool built = false;
    std::thread worker([&] {
      TerrainCancelToken token;
      const auto start = Clock::now();
      built = build_terrain(*store, bench_request(0, 0x0001E240), token).has_value();
      build_length = Clock::now() - start;
    });
    worker.join();
    if (!built) {
      state.SkipWithError("the fixture landscape could not be built");
      return;
    }
  }
  // Cancelled build: the delay in seconds from setting the flag to the return; nothing when the
  // build returned first.
  const auto cancelled_build = [&](Clock::duration delay) -> std::optional<double> {
    TerrainCancelToken token;
    std::atomic<Clock::rep> returned{0};
    bool finished = false;
    std::thread worker([&] {
      auto built = build_terrain(*store, bench_request(0, 0x0001E240), token);
      finished = built.has_value();
      benchmark::DoNotOptimize(built);
      returned.store(Clock::now().time_since_epoch().count());
    });
    const auto until = Clock::now() + delay;
    while (Clock::now() < until) {
    }
    const auto set = Clock::now();
    token.request_cancel();
    worker.join();
    if (finished) return std::nullopt;
    const double seconds =
        std::chrono::duration<double>(Clock::duration(returned.load()) - set.time_since_epoch()).count();
    return seconds > 0 ? seconds : 0.0;
  };
  double worst = 0;
  double total = 0;
  std::int64_t step = 0;
  for (auto _ : state) {
    // 97 delays spread evenly over the build, visited in a scattered order.
    const auto delay = build_length * ((step * 37) % 97) / 97;
    ++step;
    std::optional<double> seconds = cancelled_build(delay);
    while (!seconds) seconds = cancelled_build(Clock::duration::zero());
    state.SetIterationTime(*seconds);
    worst = std::max(worst, *seconds);
    total += *seconds;
  }
  state.counters["build_ms"] = std::chrono::duration<double, std::milli>(build_length).count();
  state.counters["worst_ms"] = worst * 1000.0;
  state.counters["mean_ms"] =
      state.iterations() == 0 ? 0.0 : total * 1000.0 / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_GenerateCompleteLandscape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CancellationDelay)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace bench_generate
