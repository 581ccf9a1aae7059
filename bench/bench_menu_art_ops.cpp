// Menu art speed: a disc dilation of radius 8 over a 630 × 360 mask (the size of the largest menu
// picture), whose cost grows with width × height × radius². Goal: under 30 ms. An erosion of the
// same mask and the small-region pass run beside it for comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zk/menu_art/image_ops.h"

namespace bench_menu_art_ops {
namespace {

constexpr std::size_t kWidth = 630;
constexpr std::size_t kHeight = 360;

// Scattered blobs and specks, as a background-difference mask of a picture looks before clean-up.
const zk::menu_art::MenuArtMask& sample_mask() {
  static const zk::menu_art::MenuArtMask mask = [] {
    std::vector<std::uint8_t> values(kWidth * kHeight, 0);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < values.size(); ++i) {
      state = state * 1103515245U + 12345U;
      const std::size_t x = i % kWidth;
      const std::size_t y = i / kWidth;
      const bool blob = ((x / 40) + (y / 30)) % 3 == 0;
      values[i] = blob || (state >> 24) < 8 ? 1 : 0;
    }
    return *zk::menu_art::menu_art_mask_from_values(kWidth, kHeight, std::move(values));
  }();
  return mask;
}

void BM_DiscDilationRadius8(benchmark::State& state) {
  const auto& mask = sample_mask();
  for (auto _ : state) benchmark::DoNotOptimize(zk::menu_art::morph_mask_disc(mask, 8, true));
}
BENCHMARK(BM_DiscDilationRadius8)->Unit(benchmark::kMillisecond);

void BM_DiscErosionRadius8(benchmark::State& state) {
  const auto& mask = sample_mask();
  for (auto _ : state) benchmark::DoNotOptimize(zk::menu_art::morph_mask_disc(mask, 8, false));
}
BENCHMARK(BM_DiscErosionRadius8)->Unit(benchmark::kMillisecond);

void BM_FlipSmallRegions(benchmark::State& state) {
  const auto& mask = sample_mask();
  for (auto _ : state) benchmark::DoNotOptimize(zk::menu_art::flip_small_mask_regions(mask, 64));
}
BENCHMARK(BM_FlipSmallRegions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_menu_art_ops
