// Match resource loading speed from the fixture game folder (the files in the system's file cache):
// a first load that reads every file from the folder, a second load whose files come from the
// preparation read cache (what an equal preparation reuses), and the sprite group loader over the
// match's archive cache (what every on-demand loader pays once the archive is parsed). The parts of
// later subsystems answer empty parts here, so the figures are this library's own work.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/sprite_groups.h"
#include "zk/testkit/game_folder.h"

namespace {

using namespace zk;

class EmptyParts final : public resources::MatchResourceParts {
 public:
  resources::ResourcePartOutcome load_theme_object_images(preparation_reads::AssetFileReader&,
                                                          const terrain::LandscapeTerrain&,
                                                          resources::MatchArchiveCache&) override {
    return resources::SharedResourcePart{};
  }
  std::expected<resources::ClusterLandscapeParts, base::TextError> cluster_landscape_of(
      const resources::ResourcePart&) override {
    return resources::ClusterLandscapeParts{};
  }
  resources::ResourcePartOutcome load_team_fonts(const formats::OwnedDirArchive&) override {
    return resources::SharedResourcePart{};
  }
  resources::ResourcePartOutcome load_match_hud_resources(const formats::OwnedDirArchive&) override {
    return resources::SharedResourcePart{};
  }
  resources::ResourcePartOutcome walking_scene(const terrain::LandscapeTerrain&, base::Bytes,
                                               const resources::MatchSourceIdentity&) override {
    return resources::SharedResourcePart{};
  }
  resources::ResourcePartOutcome read_original_captions(preparation_reads::AssetFileReader&) override {
    return resources::SharedResourcePart{};
  }
  resources::ResourcePartOutcome prepare_scene_palette(const formats::OwnedDirArchive&,
                                                       const formats::OwnedDirArchive&,
                                                       const formats::OwnedDirArchive&,
                                                       const terrain::LandscapeTerrain&) override {
    return resources::SharedResourcePart{};
  }
};

struct Fixture {
  testkit::GameFolder folder;
  std::shared_ptr<preparation_reads::StoreFileReader> disk;
  resources::MatchResourceRequest request{std::string(testkit::kMatchLandscape),
                                          std::string(testkit::kMatchSpriteArchive)};
  EmptyParts parts;
  Fixture() {
    folder.add_match_data(testkit::match_data_fixture());
    auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    disk = std::make_shared<preparation_reads::StoreFileReader>(
        std::make_shared<const assets::AssetStore>(std::move(*store)));
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_LoadMatchResources(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    preparation_reads::PreparationReads reads(f.disk);
    resources::PreparationResourceReader reader(reads);
    auto loaded = resources::load_match_resources(reader, f.request, std::nullopt, false, f.parts);
    if (!loaded || !(*loaded->scene)) state.SkipWithError("the fixture did not load");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadMatchResources)->Unit(benchmark::kMillisecond);

void BM_SecondLoadFromReadCache(benchmark::State& state) {
  Fixture& f = fixture();
  preparation_reads::PreparationReads reads(f.disk);
  resources::PreparationResourceReader reader(reads);
  (void)resources::load_match_resources(reader, f.request, std::nullopt, false, f.parts);
  for (auto _ : state) {
    auto loaded = resources::load_match_resources(reader, f.request, std::nullopt, false, f.parts);
    if (!loaded) state.SkipWithError("the fixture did not load");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_SecondLoadFromReadCache)->Unit(benchmark::kMillisecond);

void BM_SpriteGroupThroughArchiveCache(benchmark::State& state) {
  Fixture& f = fixture();
  preparation_reads::PreparationReads reads(f.disk);
  resources::PreparationResourceReader reader(reads);
  auto loaded = resources::load_match_resources(reader, f.request, std::nullopt, false, f.parts);
  if (!loaded) {
    state.SkipWithError("the fixture did not load");
    return;
  }
  std::vector<resources::SpriteRequest> requests;
  for (std::size_t t = 0; t < resources::kBuiltInTableCount; ++t) {
    for (const auto& sprite : resources::built_in_sprites(static_cast<resources::BuiltInTable>(t))) {
      requests.push_back(sprite);
    }
  }
  for (auto _ : state) {
    loaded->sprites.clear();
    loaded->companions.clear();
    auto group = resources::load_sprite_group(*loaded, reader, f.request.sprite_archive, requests);
    if (!group) state.SkipWithError(group.error().message().c_str());
    benchmark::DoNotOptimize(loaded->sprites.data());
  }
}
BENCHMARK(BM_SpriteGroupThroughArchiveCache)->Unit(benchmark::kMillisecond);

}  // namespace
