// The original-style terrain page's three tabs: one whole UI frame of the page on a 1280 x 800 window
// with the accessibility tree on, over a loaded family of five cards with thumbnails and a 1920 x 696
// appearance: Select landscape (the five cards with their descriptions, theme, water and type), Preview
// (the generation controls, the small preview and the full landscape viewport with its overview) and
// Edit drawing (the brush, the seven actions, the preview and the canvas); and the files page's list of
// 128 landscapes from a game-data index of 16,384 entries. The goals are 2 ms per tab frame and 1 ms
// per listing.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_math.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_frontend/original_terrain_page.h"
#include "zk/terrain_frontend/terrain_page_sections.h"
#include "zk/terrain_frontend_files/terrain_files_page.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"

#include "classic_terrain_page_app.h"
#include "frame_runner.h"
#include "terrain_stroke.h"

namespace bench_terrain_tabs {
namespace {

using namespace zk;

class TerrainTabsApp final : public bench_terrain::ClassicTerrainPageApp {
 public:
  TerrainTabsApp() {
    editor().family_load_requested = true;
    terrain_editor::TerrainChoice terrain;
    terrain.request = terrain_editor::initial_request_draft();
    terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, 0);
    editor().document.current = std::move(terrain);
  }
  void load_textures(const ui::UiContext& context) {
    load_backdrop(context);
    bench_terrain::load_appearance_and_family(editor(), context);
  }
  void show(bool select, bool drawing) {
    editor().select_tab_open = select;
    editor().drawing_tab_chosen = drawing;
  }
};

// range(0): 0 Select landscape, 1 Preview, 2 Edit drawing.
void BM_TerrainTabFrame(benchmark::State& state) {
  TerrainTabsApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  app.load_textures(frames.context());
  app.show(state.range(0) == 0, state.range(0) == 2);
  // The first frames upload the textures and settle the tab's fields.
  (void)frames.run();
  (void)frames.run();
  frames.measure(state, {});
}
BENCHMARK(BM_TerrainTabFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// An index of 16,384 entries in which every 64th is a landscape: the listing walks about 8,200 of
// them before it holds 128.
void BM_ListOriginalLandscapes(benchmark::State& state) {
  assets::AssetStore store;
  for (int k = 0; k < 16384; ++k) {
    assets::AssetIndexEntry entry;
    entry.path = "Data/Files/F" + std::to_string(100000 + k) + (k % 64 == 0 ? ".lnd" : ".img");
    entry.length = 100;
    store.index.emplace(assets::asset_key_lower_case(entry.path), entry);
  }
  for (auto _ : state) {
    const std::vector<std::string> rows = terrain_frontend_files::list_original_landscapes(store);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_ListOriginalLandscapes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_terrain_tabs
