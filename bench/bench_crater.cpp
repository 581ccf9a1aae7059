// Cost of one crater of power 100 cut into the blast planes of a 1,920 x 696 world whose terrain is
// solid everywhere and whose backdrop covers every other band of rows, so that the cut meets both
// the texture and the emptiness. Each crater lands on untouched ground: the craters walk over a
// grid of spots that do not overlap, and the planes are restored (outside the timing) once the grid
// is used up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "zk/sim/crater.h"

namespace bench_crater {
namespace {

struct World {
  zk::sim::PlaneLayout layout = *zk::sim::monochrome_plane_layout(1920, 696);
  std::vector<std::uint8_t> terrain, backdrop, colour;
  std::vector<std::uint8_t> terrain0, backdrop0, colour0;
  std::array<std::uint8_t, zk::sim::kBackdropTextureBytes> texture{};

  World() {
    terrain0.assign(layout.valid_len, 0xFF);
    backdrop0.assign(layout.valid_len, 0);
    for (std::size_t y = 0; y < 696; ++y) {
      if ((y / 32) % 2 == 0) {
        for (std::size_t b = 0; b < 240; ++b) backdrop0[y * layout.stride + b] = 0xFF;
      }
    }
    colour0.assign(1920 * 696, 7);
    for (std::size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<std::uint8_t>(i * 13 + 1);
    restore();
  }

  void restore() {
    // Copied in place, so that the plane views keep pointing at the same storage.
    terrain.resize(terrain0.size());
    backdrop.resize(backdrop0.size());
    colour.resize(colour0.size());
    std::copy(terrain0.begin(), terrain0.end(), terrain.begin());
    std::copy(backdrop0.begin(), backdrop0.end(), backdrop.begin());
    std::copy(colour0.begin(), colour0.end(), colour.begin());
  }

  [[nodiscard]] zk::sim::BlastPlanes planes() {
    return zk::sim::BlastPlanes{zk::sim::WritableBitPlane::over(layout, terrain),
                                zk::sim::WritableBitPlane::over(layout, backdrop),
                                zk::sim::ColourPlane{colour.data(), colour.size(), 0, 0, 1920, 696, 1920},
                                std::span<const std::uint8_t, zk::sim::kBackdropTextureBytes>(texture), 0xEE};
  }
};

void BM_ProceduralCraterPower100(benchmark::State& state) {
  World world;
  zk::sim::BlastPlanes planes = world.planes();
  // 9 x 3 spots 212 pixels apart hold craters of 211 pixels across their rims without overlap.
  constexpr int kColumns = 9, kRows = 3;
  int spot = 0;
  for (auto _ : state) {
    if (spot == kColumns * kRows) {
      state.PauseTiming();
      world.restore();
      spot = 0;
      state.ResumeTiming();
    }
    const std::int32_t x = (106 + 212 * (spot % kColumns)) << 16;
    const std::int32_t y = (106 + 212 * (spot / kColumns)) << 16;
    benchmark::DoNotOptimize(zk::sim::procedural_crater(planes, x, y, 100));
    benchmark::ClobberMemory();
    ++spot;
  }
}
BENCHMARK(BM_ProceduralCraterPower100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_crater
