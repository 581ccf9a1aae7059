// The original-style terrain page on Edit drawing: one whole UI frame of the page with its files
// window open over it (the named terrain list inside) on a 1280 x 800 window with the accessibility
// tree on, after a pending stroke of 100 pointer samples at brush radius 45, which the stroke paints
// into its own drawing in place, so that the frame uploads the mask's changed rectangle only; and
// the same frame with the drawing unchanged, which uploads nothing. The goal is 2 ms per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_frontend/drawing_canvas.h"
#include "zk/terrain_frontend/original_terrain_page.h"
#include "zk/terrain_frontend/terrain_page_sections.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

#include "classic_terrain_page_app.h"
#include "frame_runner.h"
#include "terrain_stroke.h"

namespace bench_terrain_page {
namespace {

using namespace zk;

class TerrainPageApp final : public bench_terrain::ClassicTerrainPageApp {
 public:
  TerrainPageApp() {
    editor().drawing_tab_chosen = true;
    editor().files_panel_open = true;
    bench_terrain::start_blank_drawing(editor());
  }
  void stroke() { bench_terrain::paint_stroke(editor()); }
  [[nodiscard]] std::uint64_t shown_revision() const { return bench_terrain::shown_revision(editor()); }
};

void BM_TerrainPageFrameAfterStroke(benchmark::State& state) {
  TerrainPageApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  app.load_backdrop(frames.context());
  (void)frames.run();
  std::uint64_t uploads = 0;
  std::uint64_t pixels = 0;
  for (auto _ : state) {
    const std::uint64_t before = app.shown_revision();
    app.stroke();
    const ui::FrameOutput output = frames.run();
    benchmark::DoNotOptimize(output.shapes.size());
    uploads += app.shown_revision() != before ? 1U : 0U;
    for (const auto& [id, changes] : output.texture_changes.changes) {
      for (const ui::TextureChange& change : changes) {
        const std::array<std::uint64_t, 2> size = ui::image_source_size(change.image);
        pixels += size[0] * size[1];
      }
    }
  }
  const auto per_frame = [&state](std::uint64_t total) {
    return benchmark::Counter(static_cast<double>(total) / static_cast<double>(state.iterations()));
  };
  state.counters["mask_uploads_per_frame"] = per_frame(uploads);
  // The texels the frame hands the renderer: the stroke's rectangle, not the whole 1920 x 696.
  state.counters["uploaded_pixels_per_frame"] = per_frame(pixels);
}
BENCHMARK(BM_TerrainPageFrameAfterStroke)->Unit(benchmark::kMicrosecond);

void BM_TerrainPageFrameUnchanged(benchmark::State& state) {
  TerrainPageApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  app.load_backdrop(frames.context());
  (void)frames.run();
  const std::uint64_t shown = app.shown_revision();
  frames.measure(state, {});
  // No upload without a change of the revision.
  state.counters["mask_uploaded"] = app.shown_revision() != shown ? 1.0 : 0.0;
}
BENCHMARK(BM_TerrainPageFrameUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_terrain_page
