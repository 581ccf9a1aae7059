// The match scene's batch on a 1920 x 696 terrain image with a 60 x 60 tumbet frame: a frame that
// moves the tumbet by one pixel patches only the union of its old and new rectangle, and a frame
// that shows the same state touches no pixel at all, so both stay far below a full-image copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zk/scene_batch/scene_batch.h"

namespace bench_scene_batch {
namespace {

zk::scene_batch::MatchScene bench_scene() {
  zk::scene_batch::MatchScene scene;
  scene.width = 1920;
  scene.height = 696;
  scene.base_image.assign(std::size_t{scene.width} * scene.height * 4, 40);
  scene.composed_image = scene.base_image;
  constexpr std::uint16_t kSide = 60;
  scene.atlas.width = kSide + 2;
  scene.atlas.height = kSide + 2;
  scene.atlas.rgba.assign(std::size_t{scene.atlas.width} * scene.atlas.height * 4, 255);
  zk::presentation::SceneAtlasPlacement at;
  at.x = 1;
  at.y = 1;
  at.width = kSide;
  at.height = kSide;
  at.geometry.hotspot_x = kSide / 2;
  at.geometry.hotspot_y = kSide / 2;
  scene.atlas.frames.push_back(at);
  scene.pose_x = 400;
  scene.pose_y = 300;
  return scene;
}

void BM_SceneBatchMovingTumbet(benchmark::State& state) {
  zk::scene_batch::MatchScene scene = bench_scene();
  std::uint16_t x = 100;
  for (auto _ : state) {
    scene.pose_x = x;
    x = x >= 1800 ? 100 : static_cast<std::uint16_t>(x + 1);
    zk::scene_batch::prepare_scene_batch(scene);
    benchmark::DoNotOptimize(scene.composed_image.data());
  }
}
BENCHMARK(BM_SceneBatchMovingTumbet);

void BM_SceneBatchUnchangedState(benchmark::State& state) {
  zk::scene_batch::MatchScene scene = bench_scene();
  zk::scene_batch::prepare_scene_batch(scene);
  for (auto _ : state) {
    zk::scene_batch::prepare_scene_batch(scene);
    benchmark::DoNotOptimize(scene.composed_image.data());
  }
}
BENCHMARK(BM_SceneBatchUnchangedState);

// The full-image copy the batch avoids, for comparison.
void BM_SceneBatchFullImageCopy(benchmark::State& state) {
  zk::scene_batch::MatchScene scene = bench_scene();
  for (auto _ : state) {
    scene.composed_image = scene.base_image;
    benchmark::DoNotOptimize(scene.composed_image.data());
  }
}
BENCHMARK(BM_SceneBatchFullImageCopy);

}  // namespace
}  // namespace bench_scene_batch
