// Match resource loading speed from the fixture game folder (the files in the system's file cache):
// a first load that reads every file from the folder, with the team fonts, the executable's captions
// and the girder bank, a second load whose files come from the preparation read cache (what an equal
// preparation reuses), and the sprite group loader over the match's archive cache (what every
// on-demand loader pays once the archive is parsed). The parts of later subsystems answer empty parts
// here, so the figures are the match resources' own work.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/formats/palette_registry.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/sprite_groups.h"
#include "zk/root_captions/root_captions.h"
#include "zk/team_fonts/team_fonts.h"
#include "zk/testkit/game_folder.h"

namespace bench_match_resources {
namespace {

using namespace zk;

struct TeamFontsPart final : resources::ResourcePart {
  explicit TeamFontsPart(team_fonts::TeamFonts loaded) : fonts(std::move(loaded)) {}
  team_fonts::TeamFonts fonts;
};

struct CaptionsPart final : resources::ResourcePart {
  explicit CaptionsPart(std::optional<root_captions::OriginalCaptions> read) : captions(std::move(read)) {}
  std::optional<root_captions::OriginalCaptions> captions;
};

// The girder bank over the loaded resources, on an empty terrain palette, as the capabilities build it
// for a match that carries the girder.
bool build_girders(resources::MatchResources& loaded, preparation_reads::PreparationReads& reads,
                   const std::string& sprite_archive) {
  loaded.prepared_terrain_palette =
      std::make_shared<const capabilities::PreparedTerrainPalette>(*formats::new_terrain_palette_registry());
  if (loaded.landscape.second_plane.empty()) loaded.landscape.second_plane.assign(16, 0);
  return capabilities::prepare_girder_bank(loaded, reads, sprite_archive).has_value();
}

// The team fonts and the captions are read for real; every other part is empty.
class FixtureParts final : public resources::MatchResourceParts {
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
  resources::ResourcePartOutcome load_team_fonts(const formats::OwnedDirArchive& sprites) override {
    return std::make_shared<const TeamFontsPart>(team_fonts::load_team_fonts(sprites));
  }
  resources::ResourcePartOutcome load_match_hud_resources(const formats::OwnedDirArchive&) override {
    return resources::SharedResourcePart{};
  }
  resources::ResourcePartOutcome walking_scene(const terrain::LandscapeTerrain&, base::Bytes,
                                               const resources::MatchSourceIdentity&) override {
    return resources::SharedResourcePart{};
  }
  resources::ResourcePartOutcome read_original_captions(preparation_reads::AssetFileReader& reader) override {
    auto captions =
        root_captions::original_captions_from_read(reader.read_file(root_captions::kCaptionExecutable));
    if (!captions) return std::unexpected(std::move(captions).error());
    return std::make_shared<const CaptionsPart>(std::move(*captions));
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
  FixtureParts parts;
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
    if (!loaded || !(*loaded->scene) || !loaded->captions ||
        !build_girders(*loaded, reads, f.request.sprite_archive))
      state.SkipWithError("the fixture did not load");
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
}  // namespace bench_match_resources
