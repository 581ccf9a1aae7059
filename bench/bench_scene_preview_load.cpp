// The scene preview's loading job on the test kit's match data fixture: the fixture landscape and a
// sprite archive beside it with a flat-walk sprite of fifteen frames and the footprint image (the
// fixture's own walk sprite plays back and forth), read, checked and prepared into the walking scene
// with its identity, as the data worker runs it. The goal is at most 150 ms a load.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/formats/spr.h"
#include "zk/scene_preview_jobs/scene_preview_jobs.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"

namespace bench_scene_preview_load {
namespace {

constexpr std::string_view kWalkArchive = "Data/Gfx/Walk.dir";

std::vector<std::uint8_t> walk_archive() {
  std::vector<zk::testkit::SprFrameImage> frames;
  for (std::uint16_t i = 0; i < 15; ++i) frames.push_back({0, 0, 10, 16, std::vector<std::uint8_t>(160, 1)});
  const auto walk = zk::testkit::write_spr(zk::testkit::packed_spr_spec(
      zk::formats::SprProfile::Packed80, 10, 16, zk::formats::kSprFlagWrap, frames, 4));
  zk::testkit::ImgSpec footprint;
  footprint.width = 22;
  footprint.height = 26;
  footprint.pixels.assign(22u * 26u, 0);
  for (int y = 10; y < 26; ++y)
    for (int x = 13; x < 22; ++x) footprint.pixels[std::size_t(y) * 22 + std::size_t(x)] = 1;
  return zk::testkit::DirWriter()
      .add("data\\spr\\wwalk.spr", walk)
      .add("data\\img\\masks.img", zk::testkit::write_img(footprint))
      .bytes();
}

void BM_ScenePreviewLoad(benchmark::State& state) {
  zk::testkit::GameFolder folder;
  folder.add_match_data(zk::testkit::match_data_fixture());
  folder.add_file(std::string(kWalkArchive), walk_archive());
  auto indexed = zk::assets::build_asset_index(folder.root(), zk::assets::standard_asset_source_limits());
  if (!indexed) {
    state.SkipWithError(indexed.error().message().c_str());
    return;
  }
  const auto store = std::make_shared<const zk::assets::AssetStore>(*std::move(indexed));
  const zk::data_source::DataJobContext context;
  for (auto _ : state) {
    auto message =
        zk::scene_preview_jobs::run_scene_preview_load_job({std::string(zk::testkit::kMatchLandscape),
                                                            std::string(kWalkArchive),
                                                            "data\\spr\\wwalk.spr",
                                                            store,
                                                            {960, 300}},
                                                           context);
    if (!std::holds_alternative<zk::data_source::WalkScenePrepared>(message)) {
      const auto* failed = std::get_if<zk::data_source::Failed>(&message);
      state.SkipWithError(failed != nullptr ? failed->text.c_str() : "the load did not prepare a scene");
      return;
    }
    benchmark::DoNotOptimize(message);
  }
}
BENCHMARK(BM_ScenePreviewLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_scene_preview_load
