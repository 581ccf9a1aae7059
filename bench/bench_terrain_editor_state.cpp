// The terrain editor block's per-change work: the field refresh with the family's centre card over a
// drawn terrain (goal: at most 50 µs), whose drawing is compared with the card's rather than copied
// when it did not change, and an appearance upload of a 1920 × 696 image (goal: at most 5 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_family.h"
#include "zk/ui/context.h"

namespace bench_terrain_editor_state {
namespace {

using namespace zk::terrain_editor;

TerrainEditorState drawn_editor() {
  TerrainEditorState editor;
  TerrainChoice terrain;
  terrain.request = initial_request_draft();
  terrain.request.shape_seed = 0x12345678;
  terrain.request.drawing_mode = 1;
  std::vector<std::uint8_t> drawing(zk::terrain::kDrawingBytes);
  for (std::size_t i = 0; i < drawing.size(); ++i) drawing[i] = static_cast<std::uint8_t>(i * 31U);
  terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(std::move(drawing));
  terrain.landscape_type = 1;
  editor.document.current = terrain;
  editor.terrain_family = TerrainFamily{};
  return editor;
}

void BM_RefreshTerrainFieldsWithFamilyCentre(benchmark::State& state) {
  TerrainEditorState editor = drawn_editor();
  refresh_terrain_fields(editor);
  for (auto _ : state) {
    refresh_terrain_fields(editor);
    benchmark::DoNotOptimize(editor.shape_code_text.data());
  }
}
BENCHMARK(BM_RefreshTerrainFieldsWithFamilyCentre)->Unit(benchmark::kMicrosecond);

void BM_AppearanceUpload1920x696(benchmark::State& state) {
  const zk::ui::UiContext context;
  TerrainEditorState editor = drawn_editor();
  const auto rgba = std::make_shared<const std::vector<std::uint8_t>>(std::size_t{4} * 1920 * 696, 128);
  AppearanceFingerprint fingerprint{};
  for (auto _ : state) {
    ++fingerprint[0];  // a new image every time, so that every iteration uploads
    auto uploaded =
        upload_terrain_appearance(editor, context, TerrainPreview{rgba, 1920, 696}, fingerprint, 0);
    benchmark::DoNotOptimize(uploaded);
  }
}
BENCHMARK(BM_AppearanceUpload1920x696)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_terrain_editor_state
