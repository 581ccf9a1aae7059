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
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"
#include "terrain_stroke.h"

namespace {

using namespace zk;

class TerrainPageApp final : public ui::DesktopApp {
 public:
  TerrainPageApp() {
    desktop_->shell().page = shell::ShellPage::SetupEditor;
    desktop_->shell().sub_page = 3;
    terrain_editor::TerrainEditorState& editor = desktop_->terrain_editor();
    editor.drawing_tab_chosen = true;
    editor.files_panel_open = true;
    editor.named_library.load_requested = true;
    editor.named_library.loaded = true;
    bench_terrain::start_blank_drawing(editor);
  }
  void load_backdrop(const ui::UiContext& context) {
    ui::ColorImage image;
    image.size = {640, 480};
    image.source_size = {640.0F, 480.0F};
    image.pixels.assign(640U * 480U, ui::Color32::rgba(20, 40, 80, 255));
    bitmaps_.insert_or_assign(227, ui::load_ui_texture(context, "bitmap 227", std::move(image), {}));
  }
  void stroke() { bench_terrain::paint_stroke(desktop_->terrain_editor()); }
  [[nodiscard]] std::uint64_t shown_revision() const {
    return bench_terrain::shown_revision(desktop_->terrain_editor());
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    (void)terrain_frontend::original_terrain_page(
        *desktop_, root, resources_, terrain_frontend::terrain_page_sections(*desktop_, resources_));
  }

 private:
  std::unique_ptr<shell::DesktopState> desktop_ =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  dialog_geometry::FrontendBitmaps bitmaps_;
  frontend_menu::FrontendStringTables strings_;
  terrain_frontend::TerrainPageResources resources_{&strings_, nullptr, &bitmaps_, {}};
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
