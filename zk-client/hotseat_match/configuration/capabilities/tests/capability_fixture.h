// Shared by the tests of the match capabilities: a game folder holding the match data fixture widened
// to everything a match can ask for (every sprite of the sprite file table and the water archive's
// profile sprites; the fixture brings the girder images and the masks image), the
// preparation reads over it, the stand-ins for the parts of later subsystems, and a setup with the
// playable weapon scheme.
#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/capabilities/match_capabilities.h"
#include "zk/capabilities/resource_capabilities.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/configuration/match_configuration.h"
#include "zk/formats/game_config.h"
#include "zk/formats/palette_registry.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/resources/sprite_groups.h"
#include "zk/terrain_tools/girder_bank.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/scheme_writer.h"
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
                                                          resources::MatchArchiveCache&) override {
    ++theme_object_loads;
    if (fail_theme_objects) return std::unexpected(base::TextError("theme objects failed."));
    return named("theme objects");
  }
  std::expected<resources::ClusterLandscapeParts, base::TextError> cluster_landscape_of(
      const resources::ResourcePart&) override {
    resources::ClusterLandscapeParts made;
    made.landscape.soil = std::make_shared<const std::vector<std::uint8_t>>(65536, 1);
    made.terrain_palette =
        std::make_shared<const PreparedTerrainPalette>(*formats::new_terrain_palette_registry());
    return made;
  }
  resources::ResourcePartOutcome load_team_fonts(const formats::OwnedDirArchive&) override {
    return named("team fonts");
  }
  resources::ResourcePartOutcome load_match_hud_resources(const formats::OwnedDirArchive&) override {
    return named("hud");
  }
  resources::ResourcePartOutcome walking_scene(const terrain::LandscapeTerrain&, base::Bytes,
                                               const resources::MatchSourceIdentity&) override {
    return named("walking scene");
  }
  resources::ResourcePartOutcome read_original_captions(preparation_reads::AssetFileReader&) override {
    return named("captions");
  }
  resources::ResourcePartOutcome prepare_scene_palette(const formats::OwnedDirArchive&,
                                                       const formats::OwnedDirArchive&,
                                                       const formats::OwnedDirArchive&,
                                                       const terrain::LandscapeTerrain&) override {
    return named("scene palette");
  }

  int theme_object_loads = 0;
  bool fail_theme_objects = false;

 private:
  static resources::ResourcePartOutcome named(std::string name) {
    return std::make_shared<const NamedPart>(std::move(name));
  }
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

inline void add_profiles(testkit::ThemeBuilder& water, std::span<const resources::SpriteRequest> group) {
  for (const resources::SpriteRequest& r : group) water.set(r.path, testkit::fixture_sprite(r.id));
}

// The match data fixture with everything a match can ask for (see complete_match_data).
inline testkit::MatchDataFixture make_complete_match_data() {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  for (std::uint32_t id = 0; id < 1024; ++id) {
    const auto path = resources::sprite_file_path(id);
    if (path && data.sprites.find(*path) == nullptr) data.sprites.set(*path, testkit::fixture_sprite(id));
  }
  // The oil drum's later frames are not in the sprite file table.
  data.sprites.set("data\\spr\\oildrum3.spr", testkit::fixture_sprite(454));
  data.sprites.set("data\\spr\\oildrum4.spr", testkit::fixture_sprite(455));
  add_profiles(data.water, resources::animal_profile_group());
  for (std::uint8_t strike = 0; strike < 8; ++strike)
    add_profiles(data.water, resources::strike_profile_group(strike));
  for (const std::uint32_t slot : {17u, 18u, 34u, 38u, 48u}) {
    add_profiles(data.water, resources::special_weapon_profile_group(slot));
    add_profiles(data.water, resources::placed_explosive_profile_group(slot));
  }
  for (std::uint32_t slot = 0; slot <= 48; ++slot) add_profiles(data.water, projectile_profile_group(slot));
  for (const auto& [id, name] :
       {std::pair{532u, "wcrate1.spr"}, {533u, "mcrate1.spr"}, {513u, "oildrum.spr"}})
    data.water.set(name, testkit::fixture_sprite(id));
  return data;
}

// The same, written once per test binary (its thousand sprites take seconds under the sanitizers).
inline const testkit::MatchDataFixture& shared_complete_match_data() {
  static const testkit::MatchDataFixture data = make_complete_match_data();
  return data;
}

// A copy of it, for a caller that changes it.
inline testkit::MatchDataFixture complete_match_data() {
  return shared_complete_match_data();
}

// A game folder with the match data, the preparation reads over it and the stand-ins.
struct MatchFolder {
  testkit::GameFolder folder;
  std::shared_ptr<CountingReader> disk;
  std::unique_ptr<preparation_reads::PreparationReads> reads;
  std::unique_ptr<resources::PreparationResourceReader> reader;
  FakeParts parts;
  CountingLayout layout;

  explicit MatchFolder(const testkit::MatchDataFixture& data = shared_complete_match_data()) {
    folder.add_match_data(data);
    open();
  }
  void open() {
    auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    ASSERT_TRUE(store.has_value()) << store.error().message();
    disk = std::make_shared<CountingReader>(std::make_shared<const assets::AssetStore>(std::move(*store)));
    reads = std::make_unique<preparation_reads::PreparationReads>(disk);
    reader = std::make_unique<resources::PreparationResourceReader>(*reads);
  }
  [[nodiscard]] static resources::MatchResourceRequest request() {
    return resources::MatchResourceRequest{std::string(testkit::kMatchLandscape),
                                           std::string(testkit::kMatchSpriteArchive)};
  }
  [[nodiscard]] CapabilitySources sources() {
    return CapabilitySources{reads.get(), request(), std::nullopt, &parts};
  }
  // Freshly loaded match resources (an indexed terrain plane, as the girder bank needs).
  [[nodiscard]] resources::MatchResources load(bool theme_objects = false) {
    auto loaded = resources::load_match_resources(*reader, request(), std::nullopt, theme_objects, parts);
    EXPECT_TRUE(loaded.has_value()) << loaded.error().message();
    resources::MatchResources match = std::move(loaded).value();
    if (match.landscape.second_plane.empty()) match.landscape.second_plane.assign(16, 0);
    return match;
  }
};

inline weapons::GameWords playable_words() {
  const std::vector<std::uint8_t> image = testkit::write_playable_weapon_scheme();
  auto words = formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(image)));
  EXPECT_TRUE(words.has_value());
  return words.value_or(weapons::GameWords{});
}

// A setup whose only parts the capabilities read: the weapon scheme's words and the option fields.
inline configuration::ConfigurationSetup capability_setup() {
  configuration::ConfigurationSetup setup;
  setup.weapon_scheme = configuration::SetupWeaponScheme{};
  setup.weapon_scheme->words = playable_words();
  return setup;
}

// A configuration of `teams` teams starting with `inventory` (the same row for every team) and the
// weapons of the given slots.
inline configuration::MatchConfiguration capability_config(std::size_t teams,
                                                           const std::array<std::uint8_t, 49>& inventory,
                                                           std::initializer_list<std::uint8_t> slots) {
  configuration::MatchConfiguration config;
  config.teams.resize(teams);
  for (std::size_t t = 0; t < teams; ++t) config.initial_inventory[t] = inventory;
  const weapons::GameWords words = playable_words();
  for (const std::uint8_t slot : slots) {
    auto built = slot >= 29 && slot <= 32
                     ? weapons::build_mobility_weapon(slot, words, config.initial_inventory, 0)
                     : weapons::build_configured_weapon(slot, words, config.initial_inventory);
    EXPECT_TRUE(built.has_value()) << built.error().message();
    if (built) config.weapons.push_back(std::move(*built));
  }
  return config;
}

}  // namespace zk::capabilities::test
