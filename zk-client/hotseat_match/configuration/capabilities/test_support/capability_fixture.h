// Shared by the tests of the match capabilities and of the preparation's test-support library: a
// game folder holding the match data fixture widened to everything a match can ask for (every sprite
// of the sprite file table and the water archive's profile sprites; the fixture brings the girder
// images and the masks image), the preparation reads over it, the stand-ins for the parts of later
// subsystems, and a setup with the playable weapon scheme. Compiled once in the capabilities'
// test-support library.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "zk/capabilities/match_capabilities.h"
#include "zk/capabilities/resource_capabilities.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/configuration/match_configuration.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/sprite_groups.h"
#include "zk/testkit/game_folder.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::capabilities::test {

// A part that only says which loader made it.
struct NamedPart final : resources::ResourcePart {
  explicit NamedPart(std::string n) : name(std::move(n)) {}
  std::string name;
};

// Theme object images and their cluster landscape (with a terrain palette the girder bank accepts);
// every other part is a named part. Counts the theme object loads.
class FakeParts final : public resources::MatchResourceParts {
 public:
  resources::ResourcePartOutcome load_theme_object_images(preparation_reads::AssetFileReader&,
                                                          const terrain::LandscapeTerrain&,
                                                          resources::MatchArchiveCache&) override;
  std::expected<resources::ClusterLandscapeParts, base::TextError> cluster_landscape_of(
      const resources::ResourcePart&) override;
  resources::ResourcePartOutcome load_team_fonts(const formats::OwnedDirArchive&) override;
  resources::ResourcePartOutcome load_match_hud_resources(const formats::OwnedDirArchive&) override;
  resources::ResourcePartOutcome walking_scene(const terrain::LandscapeTerrain&, base::Bytes,
                                               const resources::MatchSourceIdentity&) override;
  resources::ResourcePartOutcome read_original_captions(preparation_reads::AssetFileReader&) override;
  resources::ResourcePartOutcome prepare_scene_palette(const formats::OwnedDirArchive&,
                                                       const formats::OwnedDirArchive&,
                                                       const formats::OwnedDirArchive&,
                                                       const terrain::LandscapeTerrain&) override;

  int theme_object_loads = 0;
  bool fail_theme_objects = false;
};

// Counts the terrain layout steps.
class CountingLayout final : public TerrainLayoutPreparation {
 public:
  void prepare_terrain_layout(resources::MatchResources&, const configuration::MatchConfiguration&) override {
    ++calls;
  }
  int calls = 0;
};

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

// The match data fixture with everything a match can ask for (see complete_match_data).
[[nodiscard]] testkit::MatchDataFixture make_complete_match_data();

// The same, written once per test binary (its thousand sprites take seconds under the sanitizers).
[[nodiscard]] const testkit::MatchDataFixture& shared_complete_match_data();

// A copy of it, for a caller that changes it.
[[nodiscard]] testkit::MatchDataFixture complete_match_data();

// A game folder with the match data, the preparation reads over it and the stand-ins.
struct MatchFolder {
  testkit::GameFolder folder;
  std::shared_ptr<CountingReader> disk;
  std::unique_ptr<preparation_reads::PreparationReads> reads;
  std::unique_ptr<resources::PreparationResourceReader> reader;
  FakeParts parts;
  CountingLayout layout;

  explicit MatchFolder(const testkit::MatchDataFixture& data = shared_complete_match_data());
  void open();
  [[nodiscard]] static resources::MatchResourceRequest request();
  [[nodiscard]] CapabilitySources sources();
  // Freshly loaded match resources (an indexed terrain plane, as the girder bank needs).
  [[nodiscard]] resources::MatchResources load(bool theme_objects = false);
};

[[nodiscard]] weapons::GameWords playable_words();

// A setup whose only parts the capabilities read: the weapon scheme's words and the option fields.
[[nodiscard]] configuration::ConfigurationSetup capability_setup();

// A configuration of `teams` teams starting with `inventory` (the same row for every team) and the
// weapons of the given slots.
[[nodiscard]] configuration::MatchConfiguration capability_config(
    std::size_t teams, const std::array<std::uint8_t, 49>& inventory,
    std::initializer_list<std::uint8_t> slots);

}  // namespace zk::capabilities::test
