// The terrain editor panel: one whole UI frame of the panel on a 1280 x 800 window with the
// accessibility tree on, over a terrain with a game-data folder of 200 terrain files for the import
// browser's list, a family of five cards with thumbnails for its browser card and a complete
// appearance below the state lines, after a pending stroke of 100 pointer samples at brush radius 45 (not
// timed), so that the frame uploads the changed mask; and the same frame with nothing changed. The goal is 2
// ms per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell_arrangement.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_source_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_panel/editor_panel.h"
#include "zk/terrain_frontend/drawing_canvas.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"
#include "terrain_stroke.h"

namespace bench_terrain_panel {
namespace {

using namespace zk;

constexpr int kTerrainFiles = 200;

std::shared_ptr<const assets::AssetStore> terrain_files() {
  auto store = std::make_shared<assets::AssetStore>();
  for (int i = 0; i < kTerrainFiles; ++i) {
    for (const char* suffix : {".lnd", ".txt"}) {
      assets::AssetIndexEntry entry;
      entry.path = "Maps/Landscape" + std::to_string(i) + suffix;
      store->index.emplace(assets::asset_key_lower_case(entry.path), entry);
    }
  }
  return store;
}

class TerrainPanelApp final : public ui::DesktopApp {
 public:
  TerrainPanelApp() {
    shell::testing::arrange_shell(*desktop_).page = shell::ShellPage::SetupEditor;
    shell::testing::arrange_shell(*desktop_).sub_page = 3;
    desktop_->use_indexed_game_data(terrain_files());
    terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*desktop_);
    editor.named_library.load_requested = true;
    editor.named_library.loaded = true;
    bench_terrain::start_blank_drawing(editor);
  }
  void load_textures(const ui::UiContext& context) {
    bench_terrain::load_appearance_and_family(shell::testing::arrange_terrain_editor(*desktop_), context);
  }
  void stroke() { bench_terrain::paint_stroke(shell::testing::arrange_terrain_editor(*desktop_)); }
  [[nodiscard]] std::uint64_t shown_revision() const {
    return bench_terrain::shown_revision(desktop_->terrain_editor());
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    terrain_editor_panel::draw_terrain_editor_panel(*desktop_, root);
  }

 private:
  std::unique_ptr<shell::DesktopState> desktop_ =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
};

void BM_TerrainPanelFrameAfterStroke(benchmark::State& state) {
  TerrainPanelApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  app.load_textures(frames.context());
  (void)frames.run();
  std::uint64_t uploads = 0;
  for (auto _ : state) {
    const std::uint64_t before = app.shown_revision();
    // The stroke is the brush's own cost, measured with the page's benchmark; this one times the
    // frame that shows it.
    state.PauseTiming();
    app.stroke();
    state.ResumeTiming();
    const ui::FrameOutput output = frames.run();
    benchmark::DoNotOptimize(output.shapes.size());
    uploads += app.shown_revision() != before ? 1U : 0U;
  }
  state.counters["mask_uploads_per_frame"] =
      benchmark::Counter(static_cast<double>(uploads) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TerrainPanelFrameAfterStroke)->Unit(benchmark::kMicrosecond);

void BM_TerrainPanelFrameUnchanged(benchmark::State& state) {
  TerrainPanelApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  app.load_textures(frames.context());
  (void)frames.run();
  frames.measure(state, {});
}
BENCHMARK(BM_TerrainPanelFrameUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_terrain_panel
