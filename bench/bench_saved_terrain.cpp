// Encoding and decoding one full saved terrain: a 1920 × 696 drawing and a complete generated
// landscape, the pair the terrain editor writes and reads for every save and load.
#include <benchmark/benchmark.h>

#include "zk/terrain/landscape_writer.h"
#include "zk/terrain/saved_terrain.h"

namespace bench_saved_terrain {

using namespace zk::terrain;

namespace {

// Builds the one terrain that all three benchmarks share. The colour image is drawn first, the
// one-bit terrain plane is derived from it, and the finished landscape is encoded and imported
// into a request, so the benchmarks work on bytes from the real writer.
SavedTerrain full_terrain() {
  GeneratedTerrain generated;
  for (std::uint32_t i = 0; i < 64; ++i) {
    generated.palette.push_back(static_cast<std::uint8_t>(i * 3));
    generated.palette.push_back(static_cast<std::uint8_t>(255 - i * 3));
    generated.palette.push_back(static_cast<std::uint8_t>(i));
  }
  IndexedImage colour{std::vector<std::uint8_t>(1920u * 696u, 0), 1920, 696};
  for (std::size_t y = 250; y < 696; ++y) {
    // Ground pixels run from 1 to 64, one value for each of the 64 palette entries, while the rows
    // above 250 keep 0.
    for (std::size_t x = 0; x < 1920; ++x)
      colour.pixels[y * 1920 + x] = static_cast<std::uint8_t>(1 + (x + y) % 64);
  }
  // Must come before colour is moved into colour_plane below, since the plane is computed from its
  // pixels.
  generated.terrain_plane = indexed_to_plane(colour);
  // One bit per pixel: 1920 * 696 / 8 = 167040 bytes.
  generated.second_plane = OneBitPlane{std::vector<std::uint8_t>(167040, 0), 1920, 696};
  generated.cell_bitmap = OneBitPlane{std::vector<std::uint8_t>(30u * 87u, 0), 240, 87};
  generated.colour_plane = std::move(colour);
  // The last position is 40 + 23 * 75 = 1765, still inside the 1920 width, and row 240 lies ten
  // rows above the ground.
  for (std::int32_t i = 0; i < 24; ++i) generated.starting_positions.push_back({40 + i * 75, 240});
  TerrainBuildRequest build;
  build.theme = "Data/Level/Forest";
  build.water = "Data/Water/Blue";
  TerrainRequest request;
  request.theme = build.theme;
  request.water = build.water;
  request.shape_seed = 0x0001E240;
  request.roughness_short = 50;
  request.roughness_long = 7;
  auto landscape =
      std::make_shared<const std::vector<std::uint8_t>>(*encode_generated_landscape(generated, build));
  SavedTerrain terrain = *import_lnd_into_request(request, landscape);
  // The digits agree with the request: 0001E240 is its shape seed, hex 32 is 50 and 07 is 7.
  // Change them together.
  terrain.source_code = *parse_canonical_terrain_code("0001E2403207");
  terrain.landscape_type = 0;
  return terrain;
}

void BM_SavedTerrainEncodeDecode(benchmark::State& state) {
  const SavedTerrain terrain = full_terrain();
  for (auto _ : state) {
    auto bytes = encode_saved_terrain(terrain);
    auto decoded = decode_saved_terrain(*bytes);
    benchmark::DoNotOptimize(decoded);
  }
}
BENCHMARK(BM_SavedTerrainEncodeDecode)->Unit(benchmark::kMillisecond);

void BM_SavedTerrainEncode(benchmark::State& state) {
  const SavedTerrain terrain = full_terrain();
  for (auto _ : state) benchmark::DoNotOptimize(encode_saved_terrain(terrain));
}
BENCHMARK(BM_SavedTerrainEncode)->Unit(benchmark::kMillisecond);

void BM_SavedTerrainDecode(benchmark::State& state) {
  // Encoded once before the loop, so only decoding is timed.
  const auto bytes = *encode_saved_terrain(full_terrain());
  for (auto _ : state) benchmark::DoNotOptimize(decode_saved_terrain(bytes));
}
BENCHMARK(BM_SavedTerrainDecode)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_saved_terrain
