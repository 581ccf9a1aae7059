// Match preparation in place: a hotseat match from the fixture folder with its engine, services and
// speech banks, the refusals with their sentences, the speech bank names, the mission checks and the
// weapon slots the computer players' planner offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "preparation_fixture.h"
#include "zk/base/sha256.h"
#include "zk/capabilities/match_capabilities.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/resource_fields.h"
#include "zk/formats/img.h"
#include "zk/preparation/match_preparation.h"
#include "zk/preparation/resource_fields.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"

namespace zk::preparation {
namespace {

TEST(MatchPreparation, PreparesHotseatMatchFromTheGameFolder) {
  test::PreparationFolder folder;
  const MatchPreparationInputs inputs = test::hotseat_inputs(folder);
  auto prepared = prepare_local_match(inputs);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  EXPECT_EQ(prepared->engine().configuration.teams.size(), 2u);
  EXPECT_EQ(prepared->identity().seed, 0x5EEDu);
  EXPECT_EQ(prepared->identity().schema, start_order::ProjectionSchemaId{});
  EXPECT_FALSE(unconfigured_carried_slot(prepared->configuration()).has_value());
  // Three tumbets of each team with the team's bank, in the shuffled team order.
  ASSERT_EQ(prepared->speech_banks().size(), 6u);
  for (const SpeechBankBinding& binding : prepared->speech_banks())
    EXPECT_EQ(binding.name, "Bank" + std::to_string(binding.team));
  // The booby-trap bag arms one entry per percent of the setup's chance.
  const engine::BoobyTrapBag& bag = prepared->engine().crates.booby_bag;
  EXPECT_TRUE(prepared->engine().crates.booby_bag_defined);
  EXPECT_EQ(bag.available_len, bag.available.size());
  const auto armed = static_cast<std::size_t>(std::count(bag.available.begin(), bag.available.end(), 1));
  EXPECT_EQ(armed, std::min<std::size_t>(100, inputs.setup.option_projection.fields.booby_trap_chance));
}

// The turn-end crates take the option scheme's crate words (the default scheme: chance 15, health
// check 25, gap unit 25, secret weapons on), the weapon scheme's crate tables and each team's initial
// stock; none is due before a turn has been played, and the no-contents bag holds five zeros and a one.
TEST(MatchPreparation, TheTurnEndCratesTakeTheSchemesAndTheTeamsStock) {
  test::PreparationFolder folder;
  const MatchPreparationInputs inputs = test::hotseat_inputs(folder);
  auto prepared = prepare_local_match(inputs);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const engine::MatchEngine& engine = prepared->engine();
  const engine::CrateRecord& crates = engine.turn_crates;
  EXPECT_EQ(crates.settings, 0x0119'190Fu);
  EXPECT_EQ(crates.pending, 0);
  EXPECT_EQ(crates.crate_counters.bag, engine::kNewCrateBag);
  EXPECT_EQ(crates.tables, capabilities::crate_setting_tables(*inputs.setup.weapon_scheme->words));
  for (std::size_t t = 0; t < crates.team_records.size(); ++t) {
    const sim::TeamCrateRecord& record = crates.team_records[t];
    if (t >= engine.configuration.teams.size()) {
      EXPECT_EQ(record, sim::TeamCrateRecord{}) << t;
      continue;
    }
    EXPECT_EQ(record.present, 1) << t;
    for (std::size_t w = 1; w <= record.bytes.size(); ++w)
      EXPECT_EQ(record.bytes[w - 1], engine.configuration.initial_inventory[t][w]) << t << " " << w;
  }
}

// The engine carries the identity fields of the match resources it was prepared with, shared and
// complete: the sources, the body masks and every sprite of the sprite table with its bytes' digest
// and the loader's timing.
TEST(MatchPreparation, TheEngineCarriesTheResourceFieldsOfItsResources) {
  test::PreparationFolder folder;
  auto prepared = prepare_local_match(test::hotseat_inputs(folder));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const resources::MatchResources& held = prepared->resources();
  ASSERT_NE(prepared->engine().resource_fields, nullptr);
  const engine::MatchResourceFields& fields = *prepared->engine().resource_fields;
  EXPECT_EQ(fields.landscape_source, held.source.landscape_digest);
  EXPECT_EQ(fields.sprites_source, held.source.sprites_digest);
  EXPECT_EQ(fields.decoder, held.source.decoder);
  EXPECT_EQ(fields.cluster_terrain.has_value(), held.cluster_landscape.has_value());
  EXPECT_EQ(fields.melee_masks.has_value(), held.melee_masks.has_value());
  EXPECT_EQ(fields.fire_masks.has_value(), held.fire_masks.has_value());
  EXPECT_EQ(fields.tool_masks.has_value(), held.tool_masks.has_value());
  EXPECT_EQ(fields.girder_sources.has_value(), held.girder_bank != nullptr);
  EXPECT_EQ(fields.world_holders.has_value(), held.world_holders.has_value());
  EXPECT_EQ(fields.tumbet.rows, held.tumbet_footprint.rows);
  EXPECT_EQ(fields.tumbet.width, held.tumbet_footprint.width());
  EXPECT_EQ(fields.tumbet.offset_x, held.tumbet_footprint.offset_x);
  EXPECT_EQ(fields.projectile.rows, held.projectile_footprint.rows);
  EXPECT_EQ(fields.projectile.offset_y, held.projectile_footprint.offset_y);
  ASSERT_FALSE(held.sprites.empty());
  ASSERT_EQ(fields.sprites.size(), held.sprites.size());
  for (std::size_t i = 0; i < held.sprites.size(); ++i) {
    SCOPED_TRACE(held.sprites[i].resource);
    EXPECT_EQ(fields.sprites[i].resource, held.sprites[i].resource);
    EXPECT_EQ(fields.sprites[i].bytes_digest, base::sha256(held.sprites[i].bytes));
    const auto animation = resources::lookup_match_sprite(held, held.sprites[i].resource, 0);
    ASSERT_EQ(fields.sprites[i].timing.has_value(), animation.has_value());
    if (animation) {
      EXPECT_EQ(*fields.sprites[i].timing,
                (engine::SpriteTiming{animation->rate, animation->loop, animation->divisor}));
    } else {
      EXPECT_EQ(fields.sprites[i].timing.error(), animation.error().message());
    }
  }
  // The builder gives the same record again.
  const engine::MatchResourceFields again = match_resource_fields(held);
  EXPECT_EQ(again.tumbet, fields.tumbet);
  EXPECT_EQ(again.sprites.size(), fields.sprites.size());
}

// The scene keeps the theme's presentation palette that the preparation builds (the prefix of the
// palette fonts, the interface sprites, the theme's files and the landscape's own palette, whose
// colours join the terrain's group); a folder that lacks one of them, or whose landscape brings more
// colours than the terrain's group holds, keeps the failure as the scene's theme palette, and the
// match is still prepared.
TEST(MatchPreparation, TheSceneKeepsTheThemePaletteOrItsFailure) {
  const auto theme_palette = [](const test::PreparationFolder& folder)
      -> std::expected<std::shared_ptr<const resources::ResourcePart>, std::string> {
    auto prepared = prepare_local_match(test::hotseat_inputs(folder));
    if (!prepared) return std::unexpected("not prepared: " + prepared.error());
    const auto& scene = prepared->resources().scene;
    if (scene == nullptr || !scene->has_value()) return std::unexpected(std::string("no scene"));
    const auto& palette = (*scene)->theme_palette;
    if (!palette) return std::unexpected(palette.error().message());
    return *palette;
  };
  testkit::MatchDataFixture full = test::preparation_data();
  testkit::add_palette_prefix_files(full, presentation::palette_prefix_fonts());
  testkit::use_colourless_water_sprites(full);
  // The fixture's landscape is painted in 200 colours, more than the terrain's group of 112 slots.
  const test::PreparationFolder too_colourful(full);
  const auto exhausted = theme_palette(too_colourful);
  ASSERT_FALSE(exhausted.has_value());
  EXPECT_EQ(exhausted.error(), "The original scene palette group is exhausted.");

  // The same flat ground painted in eight shades.
  testkit::LndSpec spec = testkit::full_size_lnd_spec();
  spec.text0 = "data\\level\\Fixture";
  spec.text1 = "data\\water\\Blue";
  spec.images[0] = testkit::write_sample_img8(1920, 696, 8);
  std::vector<std::uint8_t> solid(std::size_t{1920} * 696, 0);
  std::fill(solid.begin() + std::size_t{1920} * start_order::test::kGroundRow, solid.end(), std::uint8_t{1});
  testkit::ImgSpec plane;
  plane.name = "mask";
  plane.eight_bits = false;
  plane.width = 1920;
  plane.height = 696;
  plane.pixels = testkit::pack_img_bits(1920, 696, solid);
  spec.images[1] = testkit::write_img(plane);
  full.landscape = testkit::write_lnd(spec);
  const test::PreparationFolder with_prefix(full);
  const auto built = theme_palette(with_prefix);
  ASSERT_TRUE(built.has_value()) << built.error();
  const auto palette = std::dynamic_pointer_cast<const presentation::PresentationPalette>(*built);
  ASSERT_NE(palette, nullptr);
  EXPECT_FALSE(palette->registrations.empty());
  const auto shades = formats::read_img_exact(base::Bytes(spec.images[0]));
  ASSERT_TRUE(shades.has_value() && shades->palette.has_value());
  const auto slots = presentation::resolve_group_slots(palette->groups, 3, *shades->palette);
  ASSERT_TRUE(slots.has_value()) << slots.error().message();
  EXPECT_EQ(slots->size(), 8u);

  const test::PreparationFolder plain;
  const auto missing = theme_palette(plain);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "Palette prefix requires data\\fnt\\smlred1.fnt.");
}

TEST(MatchPreparation, RefusesWithItsSentences) {
  test::PreparationFolder folder;
  struct Case {
    const char* name;
    void (*change)(MatchPreparationInputs&);
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"no folder", [](MatchPreparationInputs& i) { i.store = nullptr; }, std::string(kChooseFolderText)},
      // The configuration refuses the unprojected scheme before the replay settings are read.
      {"no option projection",
       [](MatchPreparationInputs& i) {
         i.setup.option_projection.status = configuration::SetupOptionProjection::kUnavailable;
       },
       "The selected option scheme is unavailable."},
      {"no team pool", [](MatchPreparationInputs& i) { i.setup.team_pool.reset(); },
       "Import the selected teams before starting."},
      {"no option scheme", [](MatchPreparationInputs& i) { i.setup.option_scheme.reset(); },
       std::string(start_order::kSelectOptionSchemeText)},
  };
  for (const Case& c : cases) {
    MatchPreparationInputs inputs = test::hotseat_inputs(folder);
    c.change(inputs);
    const auto prepared = prepare_local_match(inputs);
    ASSERT_FALSE(prepared.has_value()) << c.name;
    EXPECT_EQ(prepared.error(), c.sentence) << c.name;
  }
}

TEST(MatchPreparation, RefusesGameFolderWithoutTheLandscape) {
  testkit::MatchDataFixture data = test::preparation_data();
  test::PreparationFolder folder(data);
  folder.folder.remove(testkit::kMatchLandscape);
  folder.open();
  const auto prepared = prepare_local_match(test::hotseat_inputs(folder));
  ASSERT_FALSE(prepared.has_value());
  EXPECT_NE(prepared.error().find("Fixture.lnd"), std::string::npos) << prepared.error();
}

// Slots 35, 36, 39, 40, 43 and 44 are left out of the setup's configuration; the initial world gives
// every slot a team carries its profile, so the planner, which offers only stocked slots, always
// finds one.
TEST(MatchPreparation, CarriedSlotsOutsideTheConfigurationOrderAreConfigured) {
  test::PreparationFolder folder;
  const MatchPreparationInputs inputs = test::hotseat_inputs(folder, 2, 3, true);
  auto prepared = prepare_local_match(inputs);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const configuration::MatchConfiguration& config = prepared->configuration();
  for (const std::uint8_t slot : std::array<std::uint8_t, 6>{35, 36, 39, 40, 43, 44}) {
    EXPECT_NE(config.initial_inventory[0][slot], 0) << int{slot};
    EXPECT_TRUE(std::any_of(config.weapons.begin(), config.weapons.end(), [slot](const auto& weapon) {
      return weapon.id == slot;
    })) << int{slot};
  }
  EXPECT_FALSE(unconfigured_carried_slot(config).has_value());
}

TEST(MatchPreparation, UnconfiguredCarriedSlotIsFound) {
  configuration::MatchConfiguration config;
  config.initial_inventory[1][36] = 2;
  EXPECT_EQ(unconfigured_carried_slot(config), std::optional<std::uint8_t>(36));
}

TEST(SpeechBanks, NamesAreOneFolderOfAtMost32Bytes) {
  struct Case {
    std::string name;
    std::expected<std::string, std::string> expected;
  };
  const std::vector<Case> cases = {
      {"", std::string()},
      {"Bank1", std::string("Bank1")},
      {std::string(32, 'a'), std::string(32, 'a')},
      {std::string(33, 'a'), std::unexpected(std::string(kSpeechBankLengthText))},
      {"voices\\english", std::unexpected(std::string(kSpeechBankFolderText))},
      {"voices/english", std::unexpected(std::string(kSpeechBankFolderText))},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes(c.name.begin(), c.name.end());
    const auto binding = resolve_speech_bank_name(2, 5, bytes);
    if (c.expected) {
      ASSERT_TRUE(binding.has_value()) << c.name << ": " << binding.error();
      EXPECT_EQ(*binding, (SpeechBankBinding{*c.expected, 2, 5}));
    } else {
      ASSERT_FALSE(binding.has_value()) << c.name;
      EXPECT_EQ(binding.error(), c.expected.error());
    }
  }
  // A Windows-1252 byte is kept as its character, not as the byte.
  const std::vector<std::uint8_t> accented = {'C', 'a', 'f', 0xE9};
  EXPECT_EQ(resolve_speech_bank_name(1, 1, accented)->name, "Caf\xC3\xA9");
}

TEST(MissionPreparation, MissionSeedOfItsNumber) {
  EXPECT_EQ(mission_seed(1), 4'171'510'507u);
  EXPECT_EQ(mission_seed(2), 4'171'510'507u + kMissionSeedStep);
}

TEST(MissionPreparation, RefusesChangedInputs) {
  test::PreparationFolder folder;
  MatchPreparationInputs inputs = test::hotseat_inputs(folder);
  inputs.fixed_seed = mission_seed(1);
  PreparedMission mission;
  mission.setup = inputs.setup;
  mission.fixed_seed = inputs.fixed_seed;
  mission.record.number = 1;

  PreparedMission other_seed = mission;
  other_seed.record.number = 2;
  PreparedMission other_first_team = mission;
  other_first_team.setup.options.first_team = 2;
  PreparedMission no_terrain = mission;
  for (const PreparedMission* changed : {&other_seed, &other_first_team}) {
    const auto prepared = prepare_mission_match(inputs, *changed);
    ASSERT_FALSE(prepared.has_value());
    EXPECT_EQ(prepared.error(), kMissionChangedText);
  }
  const auto prepared = prepare_mission_match(inputs, no_terrain);
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error(), kMissionTerrainText);
}

TEST(LocalPreparation, AMissionNeedsItsTerrainAndEveryMatchItsFolder) {
  test::PreparationFolder folder;
  MatchPreparationInputs inputs = test::hotseat_inputs(folder);
  start_order::MissionRecord mission;
  mission.number = 1;
  // A preloaded landscape stands for the mission's terrain only under the landscape path.
  inputs.preloaded_landscape.emplace("Data/Land/Other.lnd",
                                     std::make_shared<const std::vector<std::uint8_t>>(4));
  const auto no_terrain = prepare_local_match(inputs, &mission);
  ASSERT_FALSE(no_terrain.has_value());
  EXPECT_EQ(no_terrain.error(), kMissionTerrainText);

  inputs.store = nullptr;
  for (const start_order::MissionRecord* record :
       {static_cast<const start_order::MissionRecord*>(nullptr),
        static_cast<const start_order::MissionRecord*>(&mission)}) {
    const auto prepared = prepare_local_match(inputs, record);
    ASSERT_FALSE(prepared.has_value());
    EXPECT_EQ(prepared.error(), kChooseFolderText);
  }
}

}  // namespace
}  // namespace zk::preparation
