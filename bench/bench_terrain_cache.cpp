// Cost of rebuilding a shared terrain whose record was rebuilt just before, as the host's match
// preparation does after its own check: the generator revision, the theme's digest (its file opened
// and found unchanged since it last loaded), the record's digest and the cache's answer, with no
// generation. Goal: at most 100 µs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_terrain/terrain_sharing.h"
#include "zk/terrain/theme_archive.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/theme_builder.h"

namespace bench_terrain_cache {
namespace {

void BM_RegenerateFromTheCache(benchmark::State& state) {
  zk::testkit::GameFolder folder;
  folder.add_match_data(zk::testkit::match_data_fixture());
  auto store = zk::assets::build_asset_index(folder.root(), zk::assets::standard_asset_source_limits());
  if (!store) {
    state.SkipWithError("the fixture folder does not index");
    return;
  }
  zk::network_lobby::TerrainRecord record;
  record.shape_seed = 0x1E240;
  record.request_word_1 = 77;
  record.percentage_1 = 60;
  record.percentage_2 = 50;
  record.percentage_3 = 30;
  record.theme_name = std::string(zk::testkit::kFixtureThemeFolder);
  record.water_name = "Data/Water/Blue";
  const zk::terrain::ThemeArchiveReader reader =
      [&](std::string_view path) -> std::expected<std::vector<std::uint8_t>, zk::assets::AssetError> {
    auto file = zk::assets::read_asset_file(*store, path);
    if (!file) return std::unexpected(file.error());
    return file->bytes;
  };
  const auto theme = zk::terrain::load_terrain_theme(reader, record.theme_name);
  if (!theme) {
    state.SkipWithError("the fixture theme does not load");
    return;
  }
  record.theme_digest = *theme;
  auto first = zk::network_terrain::regenerate_terrain(record, *store);
  if (!first) {
    state.SkipWithError(first.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto landscape = zk::network_terrain::regenerate_terrain(record, *store);
    benchmark::DoNotOptimize(landscape);
  }
}
BENCHMARK(BM_RegenerateFromTheCache)->Unit(benchmark::kMicrosecond);

// A full load of the theme's archive, which a rebuild makes only when the theme file is new to it.
void BM_LoadTheFixtureTheme(benchmark::State& state) {
  const std::vector<std::uint8_t> archive = zk::testkit::match_data_fixture().level.build();
  const zk::terrain::ThemeArchiveReader reader =
      [&](std::string_view) -> std::expected<std::vector<std::uint8_t>, zk::assets::AssetError> {
    return archive;
  };
  for (auto _ : state) {
    auto digest = zk::terrain::load_terrain_theme(reader, zk::testkit::kFixtureThemeFolder);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archive.size()));
}
BENCHMARK(BM_LoadTheFixtureTheme)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_terrain_cache
