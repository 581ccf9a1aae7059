// Terrain theme loading speed: the fixture theme, and the largest theme the bounds allow (objects of
// 1912 × 688 up to the 16,777,216-pixel decoding budget). The load runs once per build before any
// generation stage, so the figure to watch is the large theme: it bounds the delay a theme adds to
// every complete landscape build.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zk/terrain/theme_archive.h"
#include "zk/testkit/theme_builder.h"

namespace bench_theme_archive {
namespace {

const std::vector<std::uint8_t>& largest_theme() {
  static const std::vector<std::uint8_t> bytes = [] {
    zk::testkit::ThemeBuilder theme = zk::testkit::fixture_theme();
    const auto big = zk::testkit::solid_theme_picture(1912, 688);
    std::string index;
    // Six names decode to twelve copies, about 15.8 million pixels: just within the budget.
    for (int i = 0; i < 6; ++i) {
      const std::string name = "big" + std::to_string(i);
      theme.set_settings(name, "1 0 0 0 0 3");
      theme.set_object_image(name, big);
      index += name + " ";
    }
    theme.set_index(index + "!");
    return theme.build();
  }();
  return bytes;
}

void BM_LoadFixtureTheme(benchmark::State& state) {
  const auto archive = zk::testkit::fixture_theme_archive();
  for (auto _ : state) {
    auto theme = zk::terrain::load_theme_archive_bytes(archive);
    benchmark::DoNotOptimize(theme);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archive.size()));
}
BENCHMARK(BM_LoadFixtureTheme)->Unit(benchmark::kMicrosecond);

void BM_LoadLargestTheme(benchmark::State& state) {
  const auto& archive = largest_theme();
  for (auto _ : state) {
    auto theme = zk::terrain::load_theme_archive_bytes(archive);
    if (!theme) state.SkipWithError(theme.error().message().c_str());
    benchmark::DoNotOptimize(theme);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archive.size()));
}
BENCHMARK(BM_LoadLargestTheme)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_theme_archive
