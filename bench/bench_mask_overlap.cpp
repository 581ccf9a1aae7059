// Cost of one mask-against-plane test: a 64 x 64 mask on a 1,920 x 696 terrain plane, placed where
// it overlaps terrain only in its last rows (so most of the window is scanned).
#include <benchmark/benchmark.h>

#include <vector>

#include "zk/sim/bit_plane.h"

namespace bench_mask_overlap {
namespace {

struct Planes {
  std::vector<std::uint8_t> terrain;
  std::vector<std::uint8_t> mask;
  zk::sim::BitPlane plane{};
  zk::sim::BodyMask body{};
  Planes() {
    const zk::sim::PlaneLayout tl = *zk::sim::monochrome_plane_layout(1920, 696);
    terrain.assign(tl.valid_len, 0);
    for (std::size_t y = 400; y < 696; ++y)
      for (std::size_t b = 0; b < 240; ++b) terrain[y * tl.stride + b] = 0xFF;
    plane = zk::sim::BitPlane{terrain.data(), terrain.size(), 0, 0, 1920, 696, tl.stride, tl.valid_len};
    const zk::sim::PlaneLayout ml = *zk::sim::monochrome_plane_layout(64, 64);
    mask.assign(ml.valid_len, 0);
    for (std::size_t y = 0; y < 64; ++y)
      for (std::size_t x = 0; x < 64; ++x)
        if ((x - 32) * (x - 32) + (y - 32) * (y - 32) < 32 * 32)
          mask[y * ml.stride + x / 8] |= static_cast<std::uint8_t>(1u << (x % 8));
    zk::sim::FootprintView f{
        zk::sim::BitPlane{mask.data(), mask.size(), 0, 0, 64, 64, ml.stride, ml.valid_len}, 64, 64, 0};
    body = zk::sim::BodyMask::of(f);
  }
};

void BM_MaskOverlapsPlane(benchmark::State& state) {
  const Planes p;
  std::int32_t x = 901;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        zk::sim::mask_overlaps_plane(p.plane, p.body, x, 338));  // touches at the bottom edge
    x = x == 901 ? 903 : 901;
  }
}
BENCHMARK(BM_MaskOverlapsPlane);

void BM_MaskMissesPlane(benchmark::State& state) {
  const Planes p;
  for (auto _ : state) benchmark::DoNotOptimize(zk::sim::mask_overlaps_plane(p.plane, p.body, 901, 300));
}
BENCHMARK(BM_MaskMissesPlane);

}  // namespace
}  // namespace bench_mask_overlap
