// Shared by the tests of the match resources: the stand-in for the resource parts of later
// subsystems, and a game folder holding the match data fixture with a preparation read cache over
// it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/sprite_groups.h"
#include "zk/testkit/game_folder.h"

namespace zk::resources::test {

// A part that only says which loader made it.
struct NamedPart final : ResourcePart {
  explicit NamedPart(std::string n) : name(std::move(n)) {}
  std::string name;
};

// Answers every part with a named part, or with the text set for it; counts the calls.
class FakeParts final : public MatchResourceParts {
 public:
  ResourcePartOutcome load_theme_object_images(preparation_reads::AssetFileReader&,
                                               const terrain::LandscapeTerrain&,
                                               MatchArchiveCache&) override {
    return answer("theme objects");
  }
  std::expected<ClusterLandscapeParts, base::TextError> cluster_landscape_of(
      const ResourcePart& images) override {
    calls.push_back("cluster landscape");
    if (fail_part == "cluster landscape")
      return std::unexpected(base::TextError("cluster landscape failed."));
    ClusterLandscapeParts made;
    made.landscape.soil = std::make_shared<const std::vector<std::uint8_t>>(65536, 1);
    made.terrain_palette = std::make_shared<const NamedPart>("terrain palette of " +
                                                             dynamic_cast<const NamedPart&>(images).name);
    return made;
  }
  ResourcePartOutcome load_team_fonts(const formats::OwnedDirArchive&) override {
    return answer("team fonts");
  }
  ResourcePartOutcome load_match_hud_resources(const formats::OwnedDirArchive&) override {
    return answer("hud");
  }
  ResourcePartOutcome walking_scene(const terrain::LandscapeTerrain&, base::Bytes movement,
                                    const MatchSourceIdentity& source) override {
    movement_sprite.assign(movement.begin(), movement.end());
    scene_source = source;
    return answer("walking scene");
  }
  ResourcePartOutcome read_original_captions(preparation_reads::AssetFileReader&) override {
    return answer("captions");
  }
  ResourcePartOutcome prepare_scene_palette(const formats::OwnedDirArchive&, const formats::OwnedDirArchive&,
                                            const formats::OwnedDirArchive&,
                                            const terrain::LandscapeTerrain&) override {
    return answer("scene palette");
  }

  std::optional<std::string> fail_part;  // the part that answers with "{part} failed."
  std::vector<std::string> calls;
  std::vector<std::uint8_t> movement_sprite;
  MatchSourceIdentity scene_source;

 private:
  ResourcePartOutcome answer(const std::string& part) {
    calls.push_back(part);
    if (fail_part == part) return std::unexpected(base::TextError(part + " failed."));
    return std::make_shared<const NamedPart>(part);
  }
};

[[nodiscard]] inline std::string part_name(const SharedResourcePart& part) {
  const auto* named = dynamic_cast<const NamedPart*>(part.get());
  return named != nullptr ? named->name : std::string();
}

// The store's reader, counting the reads that reach the disk.
class CountingReader final : public preparation_reads::AssetFileReader {
 public:
  explicit CountingReader(std::shared_ptr<const assets::AssetStore> store) : inner_(std::move(store)) {}
  std::expected<assets::AssetFile, assets::AssetError> read_file(std::string_view path) override {
    ++reads;
    return inner_.read_file(path);
  }
  int reads = 0;

 private:
  preparation_reads::StoreFileReader inner_;
};

// A game folder with the match data (as given, the fixture by default) and the preparation reads
// over it.
struct MatchFolder {
  testkit::GameFolder folder;
  std::shared_ptr<CountingReader> disk;
  std::unique_ptr<preparation_reads::PreparationReads> reads;
  std::unique_ptr<PreparationResourceReader> reader;
  FakeParts parts;

  explicit MatchFolder(const testkit::MatchDataFixture& data = testkit::match_data_fixture()) {
    folder.add_match_data(data);
    open();
  }
  // Indexes the folder again (after a test changed it) and starts with an empty read cache.
  void open() {
    auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    ASSERT_TRUE(store.has_value()) << store.error().message();
    disk = std::make_shared<CountingReader>(std::make_shared<const assets::AssetStore>(std::move(*store)));
    reads = std::make_unique<preparation_reads::PreparationReads>(disk);
    reader = std::make_unique<PreparationResourceReader>(*reads);
  }
  [[nodiscard]] static MatchResourceRequest request() {
    return MatchResourceRequest{std::string(testkit::kMatchLandscape),
                                std::string(testkit::kMatchSpriteArchive)};
  }
  [[nodiscard]] std::expected<MatchResources, base::TextError> load(bool theme_objects = false) {
    return load_match_resources(*reader, request(), std::nullopt, theme_objects, parts);
  }
};

}  // namespace zk::resources::test
