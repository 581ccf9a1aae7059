// The initial world tests' shared setup, stand-ins and game folder (initial_world_fixture.h).
#include "initial_world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "zk/assets/asset_store.h"
#include "zk/base/try.h"
#include "zk/engine/projectile_record.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/spr_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::start_order::test {

// Turns the slot selection into pool records, keeping for each both its slot and its pool index.
// The selection 2, -1, 0 followed by negatives gives two teams: slot 0 with record 2, and slot 2
// with record 0.
std::expected<std::vector<configuration::SelectedPoolTeam>, std::string>
ScriptedSetupServices::select_pool_teams(
    const formats::TeamPool& pool, std::span<const std::int32_t, configuration::kMaxTeams> selection) const {
  std::vector<configuration::SelectedPoolTeam> teams;
  for (std::size_t slot = 0; slot < configuration::kMaxTeams; ++slot) {
    // A negative number marks an empty slot; it must be skipped before the cast, which would make
    // it a huge index.
    if (selection[slot] < 0) continue;
    const auto index = static_cast<std::uint32_t>(selection[slot]);
    auto record = formats::team_pool_record(pool.bytes(), index);
    if (!record) return std::unexpected(record.error().message());
    teams.push_back(configuration::SelectedPoolTeam{*record, static_cast<std::uint8_t>(slot), index});
  }
  return teams;
}

// Sets the scheme and the fields projected from it together, so that code reading either sees the
// same options. It returns void because ASSERT_TRUE needs that; a failed assertion leaves this
// helper only, and the calling test goes on.
void set_option_scheme(configuration::ConfigurationSetup& setup, const std::vector<std::uint8_t>& bytes) {
  auto scheme = formats::read_option_scheme(bytes);
  ASSERT_TRUE(scheme.has_value());
  setup.option_scheme = *scheme;
  auto view = scheme->view();
  ASSERT_TRUE(view.has_value());
  setup.option_projection.fields = formats::project_option_scheme(*view, 0);
}

// Works out the rule effects from the setup's own two schemes, both of which must already be set.
// Since it returns a value it uses EXPECT_TRUE, as the ASSERT form would not compile here.
formats::SetupRuleEffects setup_rules(const configuration::ConfigurationSetup& setup, bool all_unlimited) {
  auto view = setup.option_scheme->view();
  EXPECT_TRUE(view.has_value());
  const formats::WeaponInventory base =
      formats::weapon_scheme_inventory(base::Bytes(setup.weapon_scheme->image), all_unlimited);
  return formats::apply_setup_rule_effects(*view, {}, base);
}

// Builds a setup whose parts agree with each other: team t has record t in the pool, is selected
// in slot t and has `members` tumbets. Tests start from it and change the one thing they are
// about.
configuration::ConfigurationSetup valid_setup(std::size_t teams, std::uint8_t members,
                                              ScriptedSetupServices& services,
                                              const std::vector<std::uint32_t>& control_words) {
  configuration::ConfigurationSetup setup;
  std::vector<testkit::TeamRecordContent> contents;
  for (std::size_t t = 0; t < teams; ++t) {
    testkit::TeamRecordContent team = testkit::numbered_team_content(t);
    // The list may be shorter than the team count; teams past its end keep the control word of
    // their numbered content.
    if (t < control_words.size()) team.control_word = control_words[t];
    contents.push_back(team);
    setup.team_entries.push_back(1000 + t);
    setup.team_selection[t] = static_cast<std::int32_t>(t);
    setup.options.tumbets_per_team[t] = members;
  }
  auto pool = formats::retain_team_pool(testkit::write_team_pool(contents));
  EXPECT_TRUE(pool.has_value());
  setup.team_pool = std::move(*pool);
  set_option_scheme(setup, testkit::write_default_option_scheme());
  // The draft gets the same identity as the projection, just as the weapon scheme and its draft do
  // below, so a test can create a mismatch by changing one of them.
  setup.option_projection.scheme_identity = kOptionIdentity;
  setup.draft_option_scheme = kOptionIdentity;
  configuration::SetupWeaponScheme scheme;
  const std::vector<std::uint8_t> image = testkit::write_playable_weapon_scheme();
  std::copy(image.begin(), image.end(), scheme.image.begin());
  scheme.identity = kWeaponIdentity;
  // Decoded from the same image that was copied above, so raw bytes and decoded words describe one
  // scheme.
  auto words = formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(image)));
  EXPECT_TRUE(words.has_value());
  // The fallback lets the helper finish after a failed expectation, which has then already been
  // recorded.
  scheme.words = words.value_or(weapons::GameWords{});
  setup.weapon_scheme = scheme;
  setup.draft_weapon_scheme = kWeaponIdentity;
  // Comes last because it reads both schemes. A test that replaces a scheme afterwards has to set
  // the rules again to keep them in step.
  services.rules = setup_rules(setup);
  return setup;
}

namespace {

// Makes a part that holds nothing but a name, which is enough to tell which loader a resource came
// from.
resources::ResourcePartOutcome named(const std::string& part) {
  return std::make_shared<const NamedPart>(part);
}

}  // namespace

resources::ResourcePartOutcome FakeParts::load_theme_object_images(preparation_reads::AssetFileReader&,
                                                                   const terrain::LandscapeTerrain&,
                                                                   resources::MatchArchiveCache&) {
  return named("theme objects");
}

// Ignores its input and makes new objects on each call: 65536 soil bytes, all 1, and a named
// palette.
std::expected<resources::ClusterLandscapeParts, base::TextError> FakeParts::cluster_landscape_of(
    const resources::ResourcePart&) {
  resources::ClusterLandscapeParts made;
  made.landscape.soil = std::make_shared<const std::vector<std::uint8_t>>(65536, 1);
  made.terrain_palette = std::make_shared<const NamedPart>("terrain palette");
  return made;
}

resources::ResourcePartOutcome FakeParts::load_team_fonts(const formats::OwnedDirArchive&) {
  return named("fonts");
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

std::expected<void, std::string> RecordingServices::check_resource_capabilities(resources::MatchResources&) {
  return stage("resource checks");
}

// Notes the fresh flag and the weapon ids before the stage can fail, so a test can inspect them
// even after a scripted refusal. The ids show which profiles were configured by this step,
// including those added for carried weapons.
std::expected<std::uint64_t, std::string> RecordingServices::prepare_match_capabilities(
    const configuration::ConfigurationSetup&, configuration::MatchConfiguration& config,
    resources::MatchResources&, preparation_reads::AssetFileReader&, bool is_fresh) {
  fresh.push_back(is_fresh);
  for (const auto& weapon : config.weapons) configured_at_capabilities.push_back(weapon.id);
  ZK_TRY(stage("capabilities"));
  return options;
}

std::expected<void, std::string> RecordingServices::prepare_world_object_capabilities(
    const configuration::MatchConfiguration&, resources::MatchResources&, preparation_reads::AssetFileReader&,
    std::uint64_t world_object_options, bool) {
  // Keeps the options as received, which lets a test see whether the mission's byte had been put
  // in by then.
  seen_world_object_options = world_object_options;
  return stage("world objects");
}

std::expected<RosterResult, std::string> RecordingServices::init_roster(const RosterStepInputs& inputs) {
  // The stage name depends on the mission pointer, so the call list shows which kind of roster was
  // asked for. Unlike the steps above, a failure here comes before the options are noted.
  ZK_TRY(stage(inputs.mission != nullptr ? "mission roster" : "match roster"));
  seen_roster_options = inputs.world_object_options;
  RosterResult result;
  result.world = engine::initial_projectile_table();
  // Replaces the first world_entries records with default ones. When that number exceeds the
  // initial table, each extra round appends a record and then overwrites it, so the table grows by
  // exactly what is missing.
  for (std::size_t i = 0; i < world_entries; ++i) {
    if (i >= result.world.size()) result.world.push_back(engine::vacant_projectile_record());
    result.world[i] = engine::ProjectileRecord{};
  }
  // A recognisable value by which a test can follow these words into the prepared match.
  result.configuration_words.lead[0] = 9;
  return result;
}

// Writes the name down before deciding on failure, so a refused stage still appears in `calls`.
// With fail_stage set to "capabilities", that step returns "capabilities failed.".
std::expected<void, std::string> RecordingServices::stage(const std::string& name) {
  calls.push_back(name);
  if (fail_stage == name) return std::unexpected(name + " failed.");
  return {};
}

// Writes a full-size landscape whose mask is 0 above kGroundRow and 1 from that row down, which
// gives tumbets level ground. Without `records`, the placement records of the standard spec stay
// in place.
std::vector<std::uint8_t> flat_landscape(std::optional<std::vector<std::uint8_t>> records) {
  testkit::LndSpec spec = testkit::full_size_lnd_spec();
  spec.text0 = "data\\level\\Fixture";
  spec.text1 = "data\\water\\Blue";
  if (records) spec.records_a = *records;
  // One byte per pixel, 1920 * 696 = 1336320 in all, later packed into single bits. Filling from
  // 1920 * kGroundRow starts exactly at the first pixel of that row.
  std::vector<std::uint8_t> values(std::size_t{1920} * 696, 0);
  std::fill(values.begin() + std::size_t{1920} * kGroundRow, values.end(), std::uint8_t{1});
  testkit::ImgSpec plane;
  plane.name = "mask";
  plane.eight_bits = false;
  plane.width = 1920;
  plane.height = 696;
  plane.pixels = testkit::pack_img_bits(1920, 696, values);
  spec.images[1] = testkit::write_img(plane);
  return testkit::write_lnd(spec);
}

// Writes each point as x and then y, both as four bytes with the lowest first. The point (300, 5)
// becomes 2C 01 00 00 05 00 00 00.
std::vector<std::uint8_t> placement_records(std::span<const std::pair<std::uint32_t, std::uint32_t>> points) {
  std::vector<std::uint8_t> bytes;
  for (const auto& [x, y] : points) {
    for (const std::uint32_t word : {x, y})
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
  }
  return bytes;
}

// Supplies a sprite for each id that load_common_scene_resources asks for. The ids and water file
// names repeat the lists in common_scene.cpp, so an id added there needs an entry here, or the
// load finds no sprite for it.
testkit::MatchDataFixture common_scene_fixture() {
  testkit::MatchDataFixture data = testkit::match_data_fixture();
  data.landscape = flat_landscape();
  std::vector<std::uint32_t> ids = {471, 482, 593, 629, 635, 636, 637, 639, 640, 641, 653,
                                    654, 655, 656, 657, 658, 661, 662, 663, 664, 665};
  // Adds these 18 ids whole, because the crosshair ids requested vary with the team count of the
  // test.
  for (std::uint32_t id = 575; id <= 592; ++id) ids.push_back(id);
  for (const std::uint32_t id : ids) {
    const auto path = resources::sprite_file_path(id);
    EXPECT_TRUE(path.has_value()) << id;
    data.sprites.set(*path, testkit::fixture_sprite(id));
  }
  for (const auto& [id, name] :
       {std::pair<std::uint32_t, const char*>{17, "wdrown.spr"}, {545, "missile.spr"}, {554, "grenade.spr"}})
    data.water.set(name, testkit::fixture_sprite(id));
  return data;
}

// The files must be written before open, which builds its index from what the folder holds at that
// moment.
MatchFolder::MatchFolder(const testkit::MatchDataFixture& data) {
  folder.add_match_data(data);
  open();
}

// Builds a new index and new reads, replacing any earlier ones, so files changed since are picked
// up. It is separate from the constructor because ASSERT_TRUE returns on failure, which a
// constructor does not allow.
void MatchFolder::open() {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value()) << store.error().message();
  reads = std::make_unique<preparation_reads::PreparationReads>(
      std::make_shared<preparation_reads::StoreFileReader>(
          std::make_shared<const assets::AssetStore>(std::move(*store))));
}

}  // namespace zk::start_order::test
