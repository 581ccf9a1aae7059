// One frame of the scene preview page with a walking step: the step, the textures' upload (which
// sends nothing for a step: the landscape keeps its size and the atlas its scene) and the page drawn
// through a headless UI, the tumbet as quads from the atlas over the landscape. The goal is at most
// 2 ms a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "zk/data_source/data_source_state.h"
#include "zk/data_source/preview_jobs.h"
#include "zk/data_source/walk_scene.h"
#include "zk/formats/spr.h"
#include "zk/scene_preview/scene_preview.h"
#include "zk/scene_preview_jobs/scene_preview_jobs.h"
#include "zk/scene_preview_page/scene_preview_page.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/spr_writer.h"
#include "zk/ui_testkit/harness.h"

namespace bench_scene_preview_frame {
namespace {

using namespace zk;

constexpr std::uint16_t kWidth = 1920;
constexpr std::uint16_t kHeight = 696;

// Flat ground from row 400.
std::vector<std::uint8_t> landscape() {
  testkit::ImgSpec colours;
  colours.width = kWidth;
  colours.height = kHeight;
  colours.has_palette = true;
  colours.palette = {150, 96, 48, 60, 170, 70};
  colours.pixels.assign(std::size_t{kWidth} * kHeight, 0);
  std::fill(colours.pixels.begin() + std::ptrdiff_t{kWidth} * 400, colours.pixels.end(), 1);
  testkit::ImgSpec plane;
  plane.eight_bits = false;
  plane.width = kWidth;
  plane.height = kHeight;
  const std::size_t row = testkit::img_row_bytes_for(kWidth, false);
  plane.pixels.assign(row * kHeight, 0);
  std::fill(plane.pixels.begin() + static_cast<std::ptrdiff_t>(row * 400), plane.pixels.end(), 0xFF);
  testkit::LndSpec spec = testkit::full_size_lnd_spec();
  spec.images[0] = testkit::write_img(colours);
  spec.images[1] = testkit::write_img(plane);
  return testkit::write_lnd(spec);
}

std::vector<std::uint8_t> walk_sprite() {
  std::vector<testkit::SprFrameImage> frames;
  for (std::uint16_t i = 0; i < 15; ++i) frames.push_back({0, 0, 10, 16, std::vector<std::uint8_t>(160, 1)});
  return testkit::write_spr(
      testkit::packed_spr_spec(formats::SprProfile::Packed80, 10, 16, formats::kSprFlagWrap, frames, 4));
}

std::vector<std::uint8_t> footprint() {
  testkit::ImgSpec spec;
  spec.width = 22;
  spec.height = 26;
  spec.pixels.assign(22u * 26u, 0);
  for (int y = 10; y < 26; ++y)
    for (int x = 13; x < 22; ++x) spec.pixels[std::size_t(y) * 22 + std::size_t(x)] = 1;
  return testkit::write_img(spec);
}

void BM_ScenePreviewFrame(benchmark::State& state) {
  auto scene = scene_preview::build_walk_preview_scene(landscape(), walk_sprite(), footprint(), 900, 393);
  if (!scene) {
    state.SkipWithError(scene.error().message().c_str());
    return;
  }
  auto loaded = std::make_shared<scene_preview_jobs::LoadedScenePreview>();
  loaded->scene = std::move(*scene);
  data_source::PreparedWalkScene prepared;
  prepared.frames = loaded;
  scene_preview_page::ScenePreviewView view;
  scene_preview_page::accept_walk_scene(view, prepared);
  data_source::DataSourceState data;
  data_source::keep_walk_scene(data, std::make_shared<data_source::PreparedWalkScene>(prepared));
  data_source::RecordPreviewJobs jobs(data);
  scene_preview_page::ScenePreviewSources sources{"Data/land.dat", "Data/Gfx/Gfx.dir",
                                                  "data\\spr\\wwalk.spr"};
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) { scene_preview_page::scene_preview_window(view, data, jobs, sources, {}, ui); },
      {1280.0F, 800.0F});
  harness.frame();
  std::int32_t direction = 1;
  int steps = 0;
  for (auto _ : state) {
    // Back and forth along the flat ground.
    if (++steps % 200 == 0) direction = -direction;
    scene_preview_page::step_scene_preview_walk(view, direction);
    benchmark::DoNotOptimize(harness.frame());
  }
}
BENCHMARK(BM_ScenePreviewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_scene_preview_frame
