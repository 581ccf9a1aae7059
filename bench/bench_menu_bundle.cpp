// The menu artwork bundle: building it from the fixture executable and reading it back (goal
// 150 ms on the worker), and installing a full set, every bitmap, strip and preview registered as a
// texture with the multiplayer cells cut (goal 8 ms in one frame). The textures are uploaded over a
// few frames; each frame's share is measured beside the whole.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/frontend_artwork.h"
#include "zk/menu_bundle/menu_bundle.h"
#include "zk/testkit/menu_bundle_writer.h"
#include "zk/ui/ui_context.h"

namespace bench_menu_bundle {
namespace {

const std::vector<std::uint8_t>& fixture_exe() {
  static const std::vector<std::uint8_t> exe = zk::testkit::write_full_frontend_exe();
  return exe;
}

void BM_BuildAndReadBundle(benchmark::State& state) {
  for (auto _ : state) {
    auto bundle = zk::menu_bundle::build_menu_artwork_bundle(fixture_exe());
    if (!bundle) state.SkipWithError(bundle.error().message().c_str());
    auto set = zk::menu_bundle::read_menu_artwork_bundle(*bundle);
    if (!set) state.SkipWithError(set.error().message().c_str());
    benchmark::DoNotOptimize(set);
  }
}
BENCHMARK(BM_BuildAndReadBundle)->Unit(benchmark::kMillisecond);

std::shared_ptr<const zk::menu_bundle::FrontendResourceSet> fixture_set() {
  const auto bundle = zk::menu_bundle::build_menu_artwork_bundle(fixture_exe());
  return std::make_shared<const zk::menu_bundle::FrontendResourceSet>(
      *zk::menu_bundle::read_menu_artwork_bundle(*bundle));
}

// The frame of the installation: resources, cells and the first share of the texture upload.
void BM_InstallFrame(benchmark::State& state) {
  const auto set = fixture_set();
  zk::data_source::DataSourceState desk;
  zk::ui::UiContext context;
  for (auto _ : state) {
    zk::data_source::install_frontend_artwork(desk, context, set, "Imported.");
    state.PauseTiming();
    while (zk::data_source::continue_artwork_upload(desk, context)) {
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InstallFrame)->Unit(benchmark::kMillisecond);

// Each later frame of the upload, one iteration a frame.
void BM_UploadFrame(benchmark::State& state) {
  const auto set = fixture_set();
  zk::data_source::DataSourceState desk;
  zk::ui::UiContext context;
  for (auto _ : state) {
    state.PauseTiming();
    if (!desk.artwork().upload) zk::data_source::install_frontend_artwork(desk, context, set, "Imported.");
    state.ResumeTiming();
    benchmark::DoNotOptimize(zk::data_source::continue_artwork_upload(desk, context));
  }
}
BENCHMARK(BM_UploadFrame)->Unit(benchmark::kMillisecond);

// The whole installation with every texture registered at once, for comparison with the goal.
void BM_InstallFullSet(benchmark::State& state) {
  const auto set = fixture_set();
  zk::data_source::DataSourceState desk;
  zk::ui::UiContext context;
  for (auto _ : state) {
    zk::data_source::install_frontend_artwork(desk, context, set, "Imported.");
    while (zk::data_source::continue_artwork_upload(desk, context)) {
    }
    benchmark::DoNotOptimize(desk.artwork().menu_textures.size());
  }
}
BENCHMARK(BM_InstallFullSet)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_menu_bundle
