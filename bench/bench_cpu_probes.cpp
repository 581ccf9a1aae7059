// Cost of the computer player's terrain probes on a 1,920 x 696 world: the drop danger of a long
// safe walk (256 ground probes), of a staircase that drops 6 rows on every column (the most drop
// measures a walk can make), and of a point with no ground below; and one ground probe handed the
// largest step count over open air.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "zk/sim/bit_plane.h"
#include "zk/sim/cpu_probes.h"

namespace bench_cpu_probes {
namespace {

struct World {
  std::vector<std::uint8_t> bytes;
  zk::sim::AiTerrainPlane plane{};
  zk::sim::PlaneLayout layout{};
  World() {
    layout = *zk::sim::monochrome_plane_layout(1920, 696);
    bytes.assign(layout.valid_len, 0);
    plane = zk::sim::AiTerrainPlane{
        zk::sim::BitPlane{bytes.data(), bytes.size(), 0, 0, 1920, 696, layout.stride, layout.valid_len}, 696};
  }
  void set(std::size_t x, std::size_t y) {
    bytes[y * layout.stride + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
  }
};

World flat_world() {
  World w;
  for (std::size_t y = 600; y < 696; ++y)
    for (std::size_t x = 0; x < 1920; ++x) w.set(x, y);
  return w;
}

// Column x has ground from row 40 + 6 (x - 100) for x from 100 on, until row 690.
World staircase_world() {
  World w;
  for (std::size_t x = 0; x < 1920; ++x) {
    const std::size_t top = x < 100 ? 40 : std::min<std::size_t>(40 + 6 * (x - 100), 690);
    for (std::size_t y = top; y < 696; ++y) w.set(x, y);
  }
  return w;
}

void BM_DropDangerSafeWalk(benchmark::State& state) {
  const World w = flat_world();
  for (auto _ : state) benchmark::DoNotOptimize(zk::sim::drop_danger(w.plane, 500, 597, 1));
}
BENCHMARK(BM_DropDangerSafeWalk);

void BM_DropDangerStaircase(benchmark::State& state) {
  const World w = staircase_world();
  for (auto _ : state) benchmark::DoNotOptimize(zk::sim::drop_danger(w.plane, 100, 37, 1));
}
BENCHMARK(BM_DropDangerStaircase);

void BM_DropDangerNoGround(benchmark::State& state) {
  const World w;
  for (auto _ : state) benchmark::DoNotOptimize(zk::sim::drop_danger(w.plane, 900, 0, 1));
}
BENCHMARK(BM_DropDangerNoGround);

void BM_GroundProbeLargestCount(benchmark::State& state) {
  const World w;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zk::sim::ai_ground_probe(w.plane, 900, std::numeric_limits<std::int32_t>::min(),
                                                      1, std::numeric_limits<std::int32_t>::max()));
  }
}
BENCHMARK(BM_GroundProbeLargestCount);

}  // namespace
}  // namespace bench_cpu_probes
