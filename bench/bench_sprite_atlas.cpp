// The per-match presentation resources: building the sprite atlas of every match sprite of the
// fixture game folder (loaded as match resources with the real palette prefix), and the normal
// terrain palette image and texture of a 1,920 x 696 landscape.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "../zk-client/hotseat_match/runtime/presentation/tests/atlas_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/frame_services/preview_frame_services.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/camera_step.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/terrain_palette.h"
#include "zk/resources/match_resources.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui_context.h"

namespace bench_sprite_atlas {
namespace {

using namespace zk;

void BM_BuildMatchSpriteAtlas(benchmark::State& state) {
  // The fixture is loaded once, ahead of the timed loop, so reading the game folder does not count
  // towards the build time.
  auto resources = presentation::test::load_atlas_fixture_resources();
  if (!resources) {
    state.SkipWithError(resources.error().message().c_str());
    return;
  }
  const presentation::AtlasSources sources = presentation::atlas_sources_from(*resources);
  const frame_services::PreviewFrameServices services;
  for (auto _ : state) {
    // Every iteration builds the whole atlas anew from the same sources; the previous one is
    // destroyed at the end of its iteration, inside the timing.
    auto atlas = presentation::build_match_sprite_atlas(sources, services);
    if (!atlas) {
      state.SkipWithError(atlas.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(atlas->sprites.data());
  }
  // The number of sprites offered to the build, to set the time against; it is not multiplied by
  // the iterations.
  state.counters["sprites"] = static_cast<double>(sources.sprites.size());
}
BENCHMARK(BM_BuildMatchSpriteAtlas)->Unit(benchmark::kMillisecond);

// Takes no input and draws nothing, so a frame run with it does little beyond the pass itself,
// which the terrain benchmark needs for its texture changes.
class IdleApp final : public ui::DesktopApp {
 public:
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui&, const ui::FrameEnvironment&) override {}
};

// Every index of the terrain in use, each registered in group 3: the slowest path of the build.
void BM_NormalTerrainPaletteAndTexture(benchmark::State& state) {
  std::vector<std::uint8_t> indices(presentation::kNormalTerrainBytes);
  // Cycles through 1 to 100 and never yields 0, matching the entries filled in below.
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(1 + i % 100);
  std::vector<std::uint8_t> palette(768);
  // A grey ramp: colour n takes bytes 3n to 3n + 2, all equal to n. Bytes 300 to 302, for example,
  // hold 100.
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i / 3);
  presentation::PaletteGroups groups = presentation::new_palette_groups();
  std::array<std::optional<presentation::TerrainColour>, 256> retained{};
  // Index i gets the same grey (i, i, i) in the group and in the retained colours, equal to its
  // entry in the palette above. Entry 0 and those above 100 stay empty. This has to come before
  // the groups are moved into the colour table.
  for (std::uint8_t i = 1; i <= 100; ++i) {
    (void)formats::palette_index_for(groups[2], formats::colour_key(i, i, i));
    retained[i] = presentation::TerrainColour{i, i, i};
  }
  const presentation::PresentationPalette prefix =
      presentation::build_presentation_colour_table(std::move(groups));
  presentation::NormalTerrainInputs inputs;
  inputs.plane = presentation::IndexedTerrainPlane{presentation::kNormalTerrainWidth, indices};
  inputs.terrain_palette = palette;
  inputs.retained_colours = retained;
  // Held by pointer, so prefix must outlive every use of inputs.
  inputs.scene = &prefix;
  const presentation::CameraView camera = presentation::new_camera_view(1920, 696, 1280, 720, 1.0);
  ui::UiContext context;
  IdleApp app;
  bool first_pass = true;
  const ui::FrameEnvironment environment;
  for (auto _ : state) {
    auto image = presentation::build_normal_terrain_palette(inputs);
    // Two things are checked: the build may fail, or it may succeed without an image. The line
    // after needs both levels filled.
    if (!image || !*image) {
      state.SkipWithError("the terrain palette image failed");
      return;
    }
    auto shaded = presentation::shade_palette_image(**image, 0x4000, 0x2000);
    if (!shaded) {
      state.SkipWithError(shaded.error().message().c_str());
      return;
    }
    // Starts empty each time, so no iteration finds the texture of the one before.
    std::optional<ui::TextureHandle> slot;
    presentation::ensure_match_terrain_texture(slot, context, 1920, 696, {}, *shaded, camera);
    benchmark::DoNotOptimize(slot);
    // The frame hands the queued texture changes to the GPU side, as every drawn frame does.
    state.PauseTiming();
    // The handle is dropped before the frame runs, so its release also comes before the pass that
    // hands the changes over. Without a frame per iteration the queued changes would pile up in
    // the context.
    slot.reset();
    (void)ui::run_ui_frame(context, ui::FrameInput{}, ui::AppBundle{first_pass, app, environment});
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NormalTerrainPaletteAndTexture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_sprite_atlas
