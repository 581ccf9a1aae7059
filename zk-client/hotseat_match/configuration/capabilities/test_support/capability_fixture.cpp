// The capability tests' shared game folder, stand-ins and setups (capability_fixture.h).
#include "capability_fixture.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/formats/game_config.h"
#include "zk/formats/palette_registry.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/terrain_tools/girder_bank.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::capabilities::test {

namespace {

resources::ResourcePartOutcome named(std::string name) {
  return std::make_shared<const NamedPart>(std::move(name));
}

// The request's path becomes the entry name in the water archive and its id generates the content,
// so the entries follow the request tables the loaders use.
void add_profiles(testkit::ThemeBuilder& water, std::span<const resources::SpriteRequest> group) {
  for (const resources::SpriteRequest& r : group) water.set(r.path, testkit::fixture_sprite(r.id));
}

}  // namespace

resources::ResourcePartOutcome FakeParts::load_theme_object_images(preparation_reads::AssetFileReader&,
                                                                   const terrain::LandscapeTerrain&,
                                                                   resources::MatchArchiveCache&) {
  // Counted before the failure switch is tested, so a load told to fail still shows up in the
  // count.
  ++theme_object_loads;
  if (fail_theme_objects) return std::unexpected(base::TextError("theme objects failed."));
  return named("theme objects");
}

// Ignores the part it is given and builds fresh objects on each call: 65536 soil bytes, all 1, and
// a new palette registry.
std::expected<resources::ClusterLandscapeParts, base::TextError> FakeParts::cluster_landscape_of(
    const resources::ResourcePart&) {
  resources::ClusterLandscapeParts made;
  made.landscape.soil = std::make_shared<const std::vector<std::uint8_t>>(65536, 1);
  made.terrain_palette =
      std::make_shared<const PreparedTerrainPalette>(*formats::new_terrain_palette_registry());
  return made;
}

resources::ResourcePartOutcome FakeParts::load_team_fonts(const formats::OwnedDirArchive&) {
  return named("team fonts");
}

resources::ResourcePartOutcome FakeParts::load_match_hud_resources(const formats::OwnedDirArchive&) {
  return named("hud");
}

resources::ResourcePartOutcome FakeParts::walking_scene(const terrain::LandscapeTerrain&, base::Bytes,
                                                        const resources::MatchSourceIdentity&) {
  return named("walking scene");
}

resources::ResourcePartOutcome FakeParts::read_original_captions(preparation_reads::AssetFileReader&) {
  return named("captions");
}

resources::ResourcePartOutcome FakeParts::prepare_scene_palette(const formats::OwnedDirArchive&,
                                                                const formats::OwnedDirArchive&,
                                                                const formats::OwnedDirArchive&,
                                                                const terrain::LandscapeTerrain&) {
  return named("scene palette");
}

testkit::MatchDataFixture make_complete_match_data() {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  for (std::uint32_t id = 0; id < 1024; ++id) {
    const auto path = resources::sprite_file_path(id);
    // Fills gaps only: ids without a path are skipped, and a sprite the base fixture already wrote
    // keeps its content.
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
  // Runs through slots 0 to 48, the same 49 slots an inventory row has.
  for (std::uint32_t slot = 0; slot <= 48; ++slot) add_profiles(data.water, projectile_profile_group(slot));
  // These ids and names repeat the world-object profile table in resource_capabilities.cpp and
  // have to follow it. The first element spells out std::pair so that the type of the other braced
  // ones can be deduced.
  for (const auto& [id, name] :
       {std::pair{532u, "wcrate1.spr"}, {533u, "mcrate1.spr"}, {513u, "oildrum.spr"}})
    data.water.set(name, testkit::fixture_sprite(id));
  return data;
}

// Built on the first call and kept until the program ends. It is const because tests in the same
// binary share it.
const testkit::MatchDataFixture& shared_complete_match_data() {
  static const testkit::MatchDataFixture data = make_complete_match_data();
  return data;
}

testkit::MatchDataFixture complete_match_data() {
  return shared_complete_match_data();
}

// The files must be written before open(), which indexes the folder as it stands.
MatchFolder::MatchFolder(const testkit::MatchDataFixture& data) {
  folder.add_match_data(data);
  open();
}

// Separate from the constructor because ASSERT_TRUE returns from its function, which a constructor
// doesn't allow. Calling it again indexes the folder anew, with a fresh read count and a fresh
// cache. The order matters, as each object is built on the one before. If indexing fails on the
// first call, disk, reads and reader stay null.
void MatchFolder::open() {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value()) << store.error().message();
  disk = std::make_shared<CountingReader>(std::make_shared<const assets::AssetStore>(std::move(*store)));
  reads = std::make_unique<preparation_reads::PreparationReads>(disk);
  reader = std::make_unique<resources::PreparationResourceReader>(*reads);
}

resources::MatchResourceRequest MatchFolder::request() {
  return resources::MatchResourceRequest{std::string(testkit::kMatchLandscape),
                                         std::string(testkit::kMatchSpriteArchive)};
}

// Holds plain pointers into this folder, so the result must not outlive it or be used after
// another open(), which replaces reads. No landscape bytes are passed, so the landscape has to be
// read by path.
CapabilitySources MatchFolder::sources() {
  return CapabilitySources{reads.get(), request(), std::nullopt, &parts};
}

resources::MatchResources MatchFolder::load(bool theme_objects) {
  auto loaded = resources::load_match_resources(*reader, request(), std::nullopt, theme_objects, parts);
  EXPECT_TRUE(loaded.has_value()) << loaded.error().message();
  // EXPECT_TRUE doesn't stop the test; after a failed load, value() throws here.
  resources::MatchResources match = std::move(loaded).value();
  if (match.landscape.second_plane.empty()) match.landscape.second_plane.assign(16, 0);
  return match;
}

// A scheme that doesn't decode marks the test as failed but still yields default words, so callers
// can carry on.
weapons::GameWords playable_words() {
  const std::vector<std::uint8_t> image = testkit::write_playable_weapon_scheme();
  auto words = formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(image)));
  EXPECT_TRUE(words.has_value());
  return words.value_or(weapons::GameWords{});
}

configuration::ConfigurationSetup capability_setup() {
  configuration::ConfigurationSetup setup;
  // The scheme has to exist before its words can be assigned through the arrow below.
  setup.weapon_scheme = configuration::SetupWeaponScheme{};
  setup.weapon_scheme->words = playable_words();
  return setup;
}

configuration::MatchConfiguration capability_config(std::size_t teams,
                                                    const std::array<std::uint8_t, 49>& inventory,
                                                    std::initializer_list<std::uint8_t> slots) {
  configuration::MatchConfiguration config;
  config.teams.resize(teams);
  // Only teams is resized, so the team count must fit the rows initial_inventory already has. The
  // rows are filled before the weapons are built because both builders take them as input.
  for (std::size_t t = 0; t < teams; ++t) config.initial_inventory[t] = inventory;
  const weapons::GameWords words = playable_words();
  for (const std::uint8_t slot : slots) {
    // Slots 29 to 32 go to the mobility builder, the rest to the general one: of 28, 29, 32 and
    // 33, the middle two are mobility weapons.
    auto built = slot >= 29 && slot <= 32
                     ? weapons::build_mobility_weapon(slot, words, config.initial_inventory, 0)
                     : weapons::build_configured_weapon(slot, words, config.initial_inventory);
    EXPECT_TRUE(built.has_value()) << built.error().message();
    // A slot that can't be built fails the test and is left out, so weapons can be shorter than
    // slots and a position in one need not match the other.
    if (built) config.weapons.push_back(std::move(*built));
  }
  return config;
}

}  // namespace zk::capabilities::test
