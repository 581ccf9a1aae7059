// The menu artwork bundle: building it from the fixture executable and reading it back (goal
// 150 ms on the worker), and installing a full set, every bitmap, strip and preview registered as a
// texture with the multiplayer cells cut (goal 8 ms in one frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/frontend_artwork.h"
#include "zk/menu_bundle/menu_bundle.h"
#include "zk/testkit/menu_bundle_writer.h"
#include "zk/ui/ui_context.h"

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

void BM_InstallFullSet(benchmark::State& state) {
  const auto bundle = zk::menu_bundle::build_menu_artwork_bundle(fixture_exe());
  const auto set = zk::menu_bundle::read_menu_artwork_bundle(*bundle);
  zk::data_source::DataSourceState desk;
  zk::ui::UiContext context;
  for (auto _ : state) {
    zk::data_source::install_frontend_artwork(desk, context, *set, "Imported.");
    benchmark::DoNotOptimize(desk.artwork.menu_textures.size());
  }
}
BENCHMARK(BM_InstallFullSet)->Unit(benchmark::kMillisecond);

}  // namespace
