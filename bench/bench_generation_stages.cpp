// The in-memory generation stages on one 1920 × 696 landscape: the outline of a fixed request, the
// texture and grass painting of that outline and the starting positions of the painted landscape,
// each on preallocated planes (the copies that reset the planes are not timed).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zk/terrain/outline.h"
#include "zk/terrain/paint.h"
#include "zk/terrain/starting_positions.h"
#include "zk/terrain/terrain_objects.h"

namespace bench_generation_stages {
namespace {

using namespace zk::terrain;

// Zeroed pixels at the full outline size: 1920 × 696 gives 1,336,320 bytes, one per pixel.
IndexedImage blank_plane() {
  return IndexedImage{std::vector<std::uint8_t>(std::size_t{kOutlineWidth} * kOutlineHeight, 0),
                      kOutlineWidth, kOutlineHeight};
}

// Pixel values cycle through base to base + 4 in storage order, so base 1 gives 1 to 5 and base 20
// gives 20 to 24. With a width of 256 each row starts one step later in the cycle, since 256 % 5
// is 1; widths 160 and 40 divide by 5, so their rows are all alike. A base above 251 would wrap
// past 255.
IndexedImage picture(std::uint16_t width, std::uint16_t height, std::uint8_t base) {
  IndexedImage image{std::vector<std::uint8_t>(std::size_t{width} * height), width, height};
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<std::uint8_t>(base + i % 5);
  return image;
}

// Uses the same parameters as BM_GenerateOutline, so the later stages start from the outline which
// that benchmark generates.
IndexedImage outline_plane() {
  IndexedImage plane = blank_plane();
  (void)generate_outline(plane, shape_parameters(0x1E240, 50, 7), 0, nullptr);
  return plane;
}

void BM_GenerateOutline(benchmark::State& state) {
  const ShapeParameters parameters = shape_parameters(0x1E240, 50, 7);
  for (auto _ : state) {
    IndexedImage plane = blank_plane();
    auto result = generate_outline(plane, parameters, 0, nullptr);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_GenerateOutline)->Unit(benchmark::kMillisecond);

void BM_PaintTerrainTexture(benchmark::State& state) {
  const IndexedImage outline = outline_plane();
  const IndexedImage texture = picture(256, 256, 1);
  const IndexedImage grass = picture(160, 16, 20);
  IndexedImage plane = outline;
  for (auto _ : state) {
    state.PauseTiming();
    // Painting writes into the plane, so each pass must start again from the bare outline;
    // otherwise the second pass would paint over painted ground.
    plane.pixels = outline.pixels;
    state.ResumeTiming();
    auto painted = paint_terrain_texture(plane, texture, grass);
    benchmark::DoNotOptimize(painted);
  }
}
BENCHMARK(BM_PaintTerrainTexture)->Unit(benchmark::kMillisecond);

void BM_PlaceStartingPositions(benchmark::State& state) {
  IndexedImage painted = outline_plane();
  (void)paint_terrain_texture(painted, picture(256, 256, 1), picture(160, 16, 20));
  // Must follow the painting: both the solid plane and the cell grid are derived from the painted
  // pixels.
  const OneBitPlane solid = indexed_to_plane(painted);
  TerrainCellGrid cells = new_cell_grid();
  (void)classify_cells(cells, painted, CellRect{}, nullptr);
  const IndexedImage grass = picture(160, 16, 20);
  const IndexedImage bridge = picture(40, 10, 30);
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass gets its own copies, so nothing one placement changes reaches the next. The two
    // planes start equal but are separate objects.
    IndexedImage colour = painted;
    OneBitPlane terrain_plane = solid;
    OneBitPlane second_plane = solid;
    TerrainCellGrid grid = cells;
    // Seeded anew in each pass, so every placement starts from the same random state.
    TerrainRandom random{77};
    state.ResumeTiming();
    auto positions =
        place_starting_positions(colour, terrain_plane, second_plane, grid, grass, bridge, random, nullptr);
    benchmark::DoNotOptimize(positions);
  }
}
BENCHMARK(BM_PlaceStartingPositions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_generation_stages
