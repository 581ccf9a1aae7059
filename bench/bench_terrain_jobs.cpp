// The terrain jobs' heavy steps: a 240 × 87 monochrome BMP imported and enlarged to the 1920 × 696
// drawing, the mission landscape catalogue over 45 fixture missions, and one radius-80 brush stroke
// committed to the terrain editor document.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "../zk-client/terrain_generation/chooser/tests/start_library_double.h"
#include "zk/assets/asset_store.h"
#include "zk/chooser/chooser_import.h"
#include "zk/chooser/mission_catalogue.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/legacy_terrain_writer.h"
#include "zk/testkit/mission_writer.h"

namespace bench_terrain_jobs {

using namespace zk;

namespace {

// Only the import call is repeated in the loop; the fixture, the index and the encoded file are
// made once before it. The enlargement is by 8 both ways: 240 × 8 = 1920 and 87 × 8 = 696.
void BM_ImportEnlargedBmp(benchmark::State& state) {
  testkit::GameFolder folder;
  const assets::AssetStore store =
      *assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  testkit::MonoBmpSpec spec;
  spec.width = 240;
  spec.height = 87;
  // BMP rows are padded to a multiple of four bytes, so 240 one-bit pixels take 30 bytes plus 2 of
  // padding, and the buffer must be sized by the stride, not the width.
  spec.pixels.resize(static_cast<std::size_t>(testkit::mono_bmp_stride(240)) * 87);
  // The product wraps at 256 (i = 7 gives 259, stored as 3); as 37 is odd, 256 successive bytes
  // all differ, which keeps the picture from being uniform.
  for (std::size_t i = 0; i < spec.pixels.size(); ++i) spec.pixels[i] = static_cast<std::uint8_t>(i * 37);
  const std::vector<std::uint8_t> file = testkit::write_mono_bmp(spec);
  const chooser::StartLibraryDouble services;
  // Nothing was added to the folder, so the picture exists only in memory and its bytes are passed
  // beside this request.
  const chooser::ChooserImportRequest request{"picture.bmp", 1, chooser::ChooserImportKind::MonoBitmap};
  for (auto _ : state) {
    // A new token for each import, so no iteration starts with the state an earlier one left.
    terrain::TerrainCancelToken token;
    auto imported = chooser::import_chooser_file(store, request, file, token, services);
    if (!imported) state.SkipWithError(imported.error().message().c_str());
    benchmark::DoNotOptimize(imported);
  }
}
BENCHMARK(BM_ImportEnlargedBmp)->Unit(benchmark::kMillisecond);

// Odd missions carry their complete drawing, even ones are generated from their seeds.
void BM_MissionCatalogue(benchmark::State& state) {
  testkit::GameFolder folder;
  folder.add_match_data(testkit::match_data_fixture());
  for (std::uint32_t mission = 1; mission <= 45; ++mission) {
    testkit::LevelPayloadSpec spec;
    spec.generator_words = {mission * 7919u, mission, 40, 60, 25};
    spec.names = {"Mission", "", "", "Fixture", "Blue"};
    spec.graphic_flag = mission % 2;
    if (spec.graphic_flag != 0) {
      // One bit per pixel: 1920 / 8 = 240 bytes a row, times 696 rows, is 167040.
      spec.mask.assign(167040, 0);
      // Filled from row 300 + mission to the bottom, so each odd mission has its own edge: mission
      // 1 starts at byte 240 × 301 = 72240.
      for (std::size_t i = 240u * (300 + mission); i < spec.mask.size(); ++i) spec.mask[i] = 0xFF;
    }
    folder.add_file(fmt::format("Data/Mission/{}/MISSION.LEV", mission),
                    testkit::write_stored_lev(testkit::write_level_payload(spec)));
  }
  // Indexed only after the loop has written every mission, because the index is built from the
  // folder's contents.
  const assets::AssetStore store =
      *assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  const chooser::StartLibraryDouble services;
  for (auto _ : state) {
    std::size_t entries = 0;
    chooser::catalogue_mission_landscapes(
        [&](chooser::MissionCatalogueOutcome outcome) {
          // Only successes count, so one failed mission leaves the total below 45 and the check
          // after the call reports it. That number must follow the loop bound above.
          entries += outcome.has_value() ? 1 : 0;
          return true;
        },
        store, services);
    if (entries != 45) state.SkipWithError("a fixture mission failed");
  }
}
BENCHMARK(BM_MissionCatalogue)->Unit(benchmark::kMillisecond);

// Paints and erases in turn, so that every stroke changes pixels; the commit makes the undo entry.
void BM_BrushStrokeCommitted(benchmark::State& state) {
  terrain_document::TerrainDocument document;
  terrain::SavedTerrain terrain;
  terrain.request.theme = "Data/Level/Fixture";
  terrain.request.water = "Data/Water/Blue";
  terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, 0);
  terrain_document::replace_terrain_document(document, terrain);
  bool erase = false;
  for (auto _ : state) {
    // The document outlives the iteration, so each stroke works on the result of the one before.
    auto painted = terrain_document::paint_terrain_brush(document, {200, 200}, {260, 240}, 80, erase);
    auto ticket = terrain_document::next_terrain_request_id(document);
    benchmark::DoNotOptimize(painted);
    benchmark::DoNotOptimize(ticket);
    erase = !erase;
  }
}
BENCHMARK(BM_BrushStrokeCommitted)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_terrain_jobs
