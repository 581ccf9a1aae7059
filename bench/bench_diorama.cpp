// The menu diorama's share of a menu frame at 1280 x 800 (cells of 2 points, a 640 x 400 grid): one
// simulation tick of the tumbets, debris and effects (goal: at most 0.3 ms of CPU), the layered
// meshes of one frame (sky, clouds, strip, waves, island, tumbets, effects, debris), and the island
// rebuild that a window resize costs. The theme and the sprites are made here: a 32 x 32 soil, a grass
// strip, a 24 x 32 object, and 16 x 16 sprites of four frames with their textures standing in.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/diorama_scene/diorama_scene.h"

namespace bench_diorama {
namespace {

using namespace zk;
using diorama_scene::DioramaScene;

theme::ThemePicture solid(std::uint32_t width, std::uint32_t height, std::uint8_t grey) {
  return theme::ThemePicture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, grey)};
}

menu_sprites::MenuSpriteAtlas sheet(std::uint32_t frames) {
  menu_sprites::MenuSpriteAtlas atlas;
  atlas.cell_width = 16;
  atlas.cell_height = 16;
  atlas.columns = frames;
  atlas.atlas_width = 16U * frames;
  atlas.atlas_height = 16;
  atlas.anchor_x = 8;
  atlas.anchor_y = 8;
  atlas.frames.assign(frames, menu_sprites::FrameBox{0, 0, 16, 16});
  return atlas;
}

diorama_scene::DioramaTexture stand_in(std::uint64_t index) {
  return diorama_scene::DioramaTexture{nullptr,
                                       menu_sprites::AtlasTexture{ui::TextureId{0, index}, 64.0F, 16.0F}};
}

DioramaScene bench_scene() {
  DioramaScene scene;
  menu_sprites::MenuSpriteCatalogue catalogue;
  diorama_scene::DioramaSpriteTextures textures;
  std::uint64_t index = 1;
  for (const auto& row : menu_sprites::kCreatureSprites) {
    catalogue.creatures.emplace(std::string(row.animation), sheet(4));
    textures.animations.emplace(std::string(row.animation), stand_in(index++));
  }
  for (const auto& row : menu_sprites::kEffectSprites) {
    catalogue.effects.emplace(std::string(row.animation), sheet(4));
    textures.effects.emplace(std::string(row.animation), stand_in(index++));
  }
  scene.catalogue = std::make_shared<const menu_sprites::MenuSpriteCatalogue>(std::move(catalogue));
  scene.sprite_textures = std::move(textures);
  diorama_scene::DioramaShown shown;
  shown.assets.soil = solid(32, 32, 120);
  shown.assets.grass = solid(160, 16, 60);
  shown.assets.objects = {solid(24, 32, 200)};
  shown.assets.background = sheet(1);
  shown.assets.debris = sheet(4);
  shown.assets.waves = sheet(4);
  shown.picks = {0, 0, 0, 0};
  shown.layers = diorama_scene::DioramaLayerTextures{
      stand_in(index), stand_in(index + 1), stand_in(index + 2), stand_in(index + 3), stand_in(index + 4)};
  shown.island_texture = stand_in(index + 5);
  shown.seed = 123456789;
  shown.running.state = shown.seed + 4U * diorama_scene::kMulberryIncrement;
  scene.shown = std::move(shown);
  scene.grid_size = diorama_scene::diorama_grid(1280.0F, 800.0F, diorama_scene::diorama_cell_size(800.0F));
  scene.placement = diorama_scene::DioramaPlacement{ui::Rect{{0.0F, 0.0F}, {1280.0F, 800.0F}}, 2.0};
  diorama_scene::build_diorama_island(scene);
  for (int i = 0; i < 200; ++i) diorama_scene::run_diorama_tick(scene);
  diorama_scene::blast_diorama(scene, 640.0, 520.0, 30.0F);
  return scene;
}

void BM_DioramaTick(benchmark::State& state) {
  const DioramaScene start = bench_scene();
  DioramaScene scene = start;
  std::int64_t ticks = 0;
  for (auto _ : state) {
    diorama_scene::run_diorama_tick(scene);
    // A long run starts again from the same island, so the tumbets never all drown.
    if (++ticks % 5000 == 0) {
      state.PauseTiming();
      scene = start;
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(scene.tick_count);
}
BENCHMARK(BM_DioramaTick);

void BM_DioramaFrameMeshes(benchmark::State& state) {
  const DioramaScene scene = bench_scene();
  for (auto _ : state) {
    auto meshes = diorama_scene::diorama_scene_meshes(scene, ui::Rect{{0.0F, 0.0F}, {1280.0F, 800.0F}}, 1.0F);
    benchmark::DoNotOptimize(meshes.data());
  }
}
BENCHMARK(BM_DioramaFrameMeshes);

void BM_DioramaIslandRebuild(benchmark::State& state) {
  DioramaScene scene = bench_scene();
  for (auto _ : state) {
    diorama_scene::build_diorama_island(scene);
    benchmark::DoNotOptimize(scene.shown->island.pixels.data());
  }
}
BENCHMARK(BM_DioramaIslandRebuild);

}  // namespace
}  // namespace bench_diorama
