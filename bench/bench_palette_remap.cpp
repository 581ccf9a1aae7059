// Remapping a 1920 × 696 indexed picture with its own 200-colour palette into registry slots and
// expanding it to RGBA through the registry's colour table: the work a landscape's colour picture
// takes before it can be shown. The goal is under 3 ms a picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zk/formats/img.h"
#include "zk/formats/palette.h"
#include "zk/formats/palette_registry.h"
#include "zk/testkit/img_writer.h"

namespace bench_palette_remap {
namespace {

using namespace zk::formats;

const std::vector<std::uint8_t>& picture_bytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    zk::testkit::ImgSpec spec;
    spec.name = "landscape";
    spec.has_palette = true;
    for (unsigned k = 0; k < 200; ++k) {
      spec.palette.insert(spec.palette.end(),
                          {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                           static_cast<std::uint8_t>(k * 3)});
    }
    spec.width = 1920;
    spec.height = 696;
    spec.pixels.resize(1920u * 696u);
    for (std::size_t i = 0; i < spec.pixels.size(); ++i) {
      const std::size_t x = i % 1920;
      const std::size_t y = i / 1920;
      spec.pixels[i] =
          y < 200 ? 0 : static_cast<std::uint8_t>(1 + (x / 3 + y * 7 + (i * 2654435761u >> 13)) % 200);
    }
    return zk::testkit::write_img(spec);
  }();
  return bytes;
}

void BM_RemapAndExpandLandscapePicture(benchmark::State& state) {
  const auto record = read_img_exact(picture_bytes());
  if (!record) {
    state.SkipWithError(record.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    auto registry = new_terrain_palette_registry();
    const auto slots = build_theme_palette(*registry, *record);
    if (!slots) {
      state.SkipWithError(slots.error().message().c_str());
      return;
    }
    const auto rgba = indexed_to_rgba(*slots, registry_colour_table(*registry));
    if (!rgba) {
      state.SkipWithError(rgba.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(rgba->data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1920 * 696);
}
BENCHMARK(BM_RemapAndExpandLandscapePicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_palette_remap
