#include "zk/start_order/initial_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "initial_world_fixture.h"
#include "zk/base/bytes.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/engine/match_engine.h"
#include "zk/testkit/lnd_writer.h"

#include <fmt/format.h>

namespace zk::start_order {
namespace {

using test::MatchFolder;
using test::RecordingServices;
using test::ScriptedSetupServices;

// Sets option word `word` of the setup's scheme and projects the scheme again.
void set_option_word(configuration::ConfigurationSetup& setup, std::size_t word, std::uint32_t value) {
  // The scheme's bytes are edited in a copy and handed to set_option_scheme, so the setup's
  // projected options follow the change. Words are little-endian and start at byte 7: word 8
  // covers bytes 39 to 42.
  std::vector<std::uint8_t> bytes(setup.option_scheme->bytes().begin(), setup.option_scheme->bytes().end());
  base::put_u32_le(bytes, 7 + 4 * word, value);
  test::set_option_scheme(setup, bytes);
}

std::string team_name(const configuration::ConfigTeam& team) {
  return std::string(team.name.begin(), team.name.end());
}

// Counts over the whole slot array, not team by team, so a tumbet in a slot where none belongs
// also changes the number.
std::size_t occupied_slots(const sim::SpawnedWorld& world) {
  return static_cast<std::size_t>(std::count_if(world.slots.begin(), world.slots.end(),
                                                [](const sim::MatchActorSlot& s) { return s.occupied(); }));
}

// One preparation of a hotseat setup over the fixture folder.
struct Preparation {
  // The inputs hold raw pointers to the members beside them, so a Preparation has to stay where it
  // was built: a copied or moved one would still point into the old object.
  ScriptedSetupServices setup_services;
  configuration::ConfigurationSetup setup;
  test::FakeParts parts;
  RecordingServices services;
  InitialWorldInputs inputs;

  // The reads pointer is taken from the folder here. A test that adds files must therefore call
  // the folder's open() before it builds the Preparation, and the folder must outlive the run.
  Preparation(MatchFolder& folder, std::size_t teams, std::uint8_t members) {
    setup = test::valid_setup(teams, members, setup_services);
    set_option_word(setup, 8, 0);  // the friction comes from the theme
    inputs.setup = &setup;
    inputs.setup_services = &setup_services;
    inputs.reads = folder.reads.get();
    inputs.archives = resources::MatchResourceRequest{std::string(testkit::kMatchLandscape),
                                                      std::string(testkit::kMatchSpriteArchive)};
    inputs.parts = &parts;
    inputs.services = &services;
  }
  // Moves the inputs out, so one Preparation serves one run. The services stay in the Preparation,
  // and a test can still read their records afterwards.
  [[nodiscard]] std::expected<PreparedInitialWorld, std::string> run() {
    inputs.setup = &setup;
    return prepare_initial_world(std::move(inputs));
  }
};

TEST(PrepareInitialWorld, BuildsAHotseatWorldFromTheFixtureFolder) {
  MatchFolder folder;
  Preparation p(folder, 3, 2);
  auto world = p.run();
  ASSERT_TRUE(world.has_value()) << world.error();

  // Seed 0 shuffles three teams into [1, 2, 0].
  const configuration::MatchConfiguration& config = world->configuration;
  ASSERT_EQ(config.teams.size(), 3u);
  EXPECT_EQ(team_name(config.teams[0]), "Team 2");
  EXPECT_EQ(team_name(config.teams[1]), "Team 3");
  EXPECT_EQ(team_name(config.teams[2]), "Team 1");
  EXPECT_EQ(config.teams[0].raw_team, 1);
  // Entry i is the setup index of the team that plays in place i, so the leading 1 puts "Team 2"
  // first. The array has six entries whatever the team count: the last three zeros are unused
  // places, not team 0.
  EXPECT_EQ(config.start_order_constructor, (std::array<std::uint8_t, 6>{1, 2, 0, 0, 0, 0}));
  EXPECT_EQ(config.frontend_seed, 0u);
  // Teams count from one here, and this is the team before the one that starts. The first team
  // starts, so the value wraps round to the last of three. The turn below begins with the same
  // number as its current team.
  EXPECT_EQ(config.previous_team, 3);

  // The stages ran in their order, on freshly loaded resources.
  EXPECT_EQ(p.services.calls,
            (std::vector<std::string>{"resource checks", "capabilities", "world objects", "match roster"}));
  EXPECT_EQ(p.services.fresh, std::vector<bool>{true});
  // A hotseat match passes the capabilities' option word to the roster unchanged; a mission
  // replaces its top byte.
  EXPECT_EQ(p.services.seen_roster_options, p.services.options);

  // Two tumbets of each of the three teams stand in their slots.
  ASSERT_NE(world->actors, nullptr);
  EXPECT_EQ(occupied_slots(*world->actors), 6u);
  // Each team owns a block of eight slots: member m of team t sits in slot 8 * t + m, so the third
  // team's two tumbets are in 16 and 17.
  for (const std::size_t slot : {0u, 1u, 8u, 9u, 16u, 17u})
    EXPECT_TRUE(world->actors->slots[slot].occupied()) << slot;
  EXPECT_EQ(world->placements.team_sizes, (sim::TeamSizes{2, 2, 2, 0, 0, 0}));

  // The tail: turn words, schema, seed and its origin.
  EXPECT_EQ(world->turn.turn_seconds, config.turn_seconds);
  EXPECT_EQ(world->turn.retreat_seconds, config.retreat_seconds);
  EXPECT_EQ(world->turn.current_team, 3);
  EXPECT_EQ(world->schema, (ProjectionSchemaId{2, 0x5A4B4853}));
  EXPECT_EQ(world->seed, 0u);
  // No fixed seed was given here, and the origin is 2; the tests that set fixed_seed get origin 0.
  EXPECT_EQ(world->seed_origin, 2);

  // No FRICTION.TXT beside the theme: 96.
  EXPECT_EQ(world->terrain_friction, 96);
  EXPECT_EQ(config.friction, 96);

  // The resources: the common scene is loaded, and what only preparation needed is dropped.
  const resources::MatchResources& r = world->resources;
  EXPECT_TRUE(r.drowning_animation.has_value());
  EXPECT_TRUE(r.cluster_landscape.has_value());
  EXPECT_TRUE(resources::holds_match_sprite(r, 471));
  EXPECT_TRUE(resources::holds_match_sprite(r, 665));
  EXPECT_TRUE(resources::holds_match_sprite(r, 577));  // green, size 1: colour 2 of three teams
  EXPECT_EQ(r.text_slot, std::optional<std::string>("Sec"));
  // Absent after a successful run: the cluster terrain and the theme object request serve the
  // loading and are not carried into the match.
  EXPECT_FALSE(r.cluster_terrain.has_value());
  EXPECT_FALSE(r.theme_objects_requested);

  // The engine's prepared match of the world.
  const engine::PreparedMatch prepared = prepared_match_of(*world);
  EXPECT_EQ(prepared.team_count, 3u);
  EXPECT_EQ(prepared.turn.current_team, 3);
  EXPECT_EQ(prepared.seed_provenance, 2);
  EXPECT_EQ(prepared.world_configuration.lead[0], 9);
  ASSERT_NE(prepared.actors, nullptr);
  // Compares the slots by value, so the prepared match may hold its own array or share the
  // world's.
  EXPECT_EQ(*prepared.actors, *world->actors);
}

TEST(PrepareInitialWorld, KeepsTheThemeFrictionWhole) {
  MatchFolder folder;
  // The file is added first, then open() runs, and only then does the Preparation take its reads
  // pointer. The line ending after the number must not spoil the parse.
  folder.folder.add_file("Data/Level/Fixture/FRICTION.TXT", "300\r\n");
  folder.open();
  Preparation p(folder, 2, 1);
  auto world = p.run();
  ASSERT_TRUE(world.has_value()) << world.error();
  // 300 stays 300 for the tumbets (not its low byte 44); the configuration's byte holds 255.
  EXPECT_EQ(world->terrain_friction, 300);
  EXPECT_EQ(world->configuration.friction, 255);
  // The scale is 16.16 fixed point of friction / 100: 300 gives 3.0, or 196608. A value cut to the
  // configuration's byte, 255, would give 2.55 instead. Slots 0 and 8 are the first tumbets of the
  // two teams.
  EXPECT_EQ(world->actors->slots[0].movement.tangent_scale, 3 * 65536);
  EXPECT_EQ(world->actors->slots[8].movement.tangent_scale, 3 * 65536);
}

TEST(PrepareInitialWorld, TheOptionSchemesFrictionComesFirst) {
  MatchFolder folder;
  folder.folder.add_file("Data/Level/Fixture/FRICTION.TXT", "300");
  folder.open();
  Preparation p(folder, 2, 1);
  // Replaces the 0 the Preparation wrote, which leaves the friction to the theme. Selection 5
  // stands for 91, and the 300 in the theme's file is then ignored for the world and the
  // configuration alike.
  set_option_word(p.setup, 8, 5);
  auto world = p.run();
  ASSERT_TRUE(world.has_value()) << world.error();
  EXPECT_EQ(world->terrain_friction, 91);
  EXPECT_EQ(world->configuration.friction, 91);
}

TEST(PrepareInitialWorld, AnOversizedFrictionFileFailsThePreparation) {
  MatchFolder folder;
  // One byte over the limit of 4096. The content is all digits, so the length is what gets it
  // refused.
  folder.folder.add_file("Data/Level/Fixture/FRICTION.TXT", std::string(4097, '1'));
  folder.open();
  Preparation p(folder, 2, 1);
  const auto world = p.run();
  ASSERT_FALSE(world.has_value());
  // The text spells the folders in lower case although the file was added under Data/Level, so the
  // comparison must keep this spelling.
  EXPECT_EQ(world.error(),
            "Selected terrain friction data/level/Fixture/FRICTION.TXT exceeds the 4096-byte sidecar limit.");
  EXPECT_TRUE(p.services.calls.empty());
}

TEST(PrepareInitialWorld, AFixedSeedShufflesSixTeams) {
  MatchFolder folder;
  Preparation p(folder, 6, 3);
  // Both seeds are set to show which one wins: the world reports 5, not 1234.
  p.inputs.fixed_seed = 5;
  p.inputs.match_seed = 1234;
  auto world = p.run();
  ASSERT_TRUE(world.has_value()) << world.error();
  // A full permutation, since six teams leave no unused places. Its first entry, 5, is the setup
  // index of "Team 6".
  EXPECT_EQ(world->configuration.start_order_constructor, (std::array<std::uint8_t, 6>{5, 4, 0, 2, 3, 1}));
  EXPECT_EQ(team_name(world->configuration.teams[0]), "Team 6");
  EXPECT_EQ(world->seed, 5u);
  EXPECT_EQ(world->seed_origin, 0);
  EXPECT_EQ(occupied_slots(*world->actors), 18u);
  // Every crosshair colour of six teams is loaded.
  for (std::uint32_t id = 575; id <= 592; ++id)
    EXPECT_TRUE(resources::holds_match_sprite(world->resources, id)) << id;
}

TEST(PrepareInitialWorld, FewerTeamsLoadFewerCrosshairs) {
  // The ids form three runs of six colours, starting at 575, 581 and 587, and each team takes one
  // colour from every run. Two teams therefore need 575 and 576, 581 and 582, 587 and 588. A count
  // of zero still yields the first id instead of an empty list.
  EXPECT_EQ(crosshair_sprites(2), (std::vector<std::uint32_t>{575, 576, 581, 582, 587, 588}));
  EXPECT_EQ(crosshair_sprites(6).size(), 18u);
  EXPECT_EQ(crosshair_sprites(0), std::vector<std::uint32_t>{575});
}

TEST(PrepareInitialWorld, AnExplicitFirstTeamKeepsTheSetupOrder) {
  MatchFolder folder;
  Preparation p(folder, 3, 2);
  // A chosen first team switches the shuffle off: there is no frontend seed, and the teams keep
  // the setup's order. The choice shows in the previous team, which is the one before it: 2 - 1 =
  // 1.
  p.setup.options.first_team = 2;
  auto world = p.run();
  ASSERT_TRUE(world.has_value()) << world.error();
  EXPECT_FALSE(world->configuration.frontend_seed.has_value());
  EXPECT_EQ(world->configuration.previous_team, 1);
  EXPECT_EQ(world->turn.current_team, 1);
  EXPECT_EQ(team_name(world->configuration.teams[0]), "Team 1");
  EXPECT_EQ(world->configuration.start_order_constructor, (std::array<std::uint8_t, 6>{0, 1, 2, 0, 0, 0}));
}

TEST(PrepareInitialWorld, ReusedResourcesSkipTheCommonScene) {
  MatchFolder folder;
  Preparation first(folder, 2, 2);
  auto earlier = first.run();
  ASSERT_TRUE(earlier.has_value()) << earlier.error();

  Preparation again(folder, 2, 2);
  // The resources are cloned because the earlier world is compared with the new one at the end of
  // the test.
  again.inputs.resources = resources::clone_match_resources(earlier->resources);
  // Null is allowed here because reused resources skip the loading that asks for the parts. The
  // "resource checks" stage is skipped with it, and the capabilities are told that the resources
  // are not fresh.
  again.inputs.parts = nullptr;
  auto world = again.run();
  ASSERT_TRUE(world.has_value()) << world.error();
  EXPECT_EQ(again.services.calls,
            (std::vector<std::string>{"capabilities", "world objects", "match roster"}));
  EXPECT_EQ(again.services.fresh, std::vector<bool>{false});
  // Both runs use the same setup and the same seeding, so reuse must not change the outcome in any
  // field.
  EXPECT_EQ(world->configuration, earlier->configuration);
  EXPECT_EQ(*world->actors, *earlier->actors);
}

TEST(PrepareInitialWorld, AStartingIndexOfTheTeamCountIsRefused) {
  MatchFolder folder;
  Preparation p(folder, 3, 2);
  // With three teams the valid indexes are 0 to 2, so 3 is the first one past the end. It is
  // refused before any stage runs.
  p.inputs.start_order_override = StartOrderOverride{1, 7, 3};
  const auto world = p.run();
  ASSERT_FALSE(world.has_value());
  EXPECT_EQ(world.error(), "The retained starting-team index exceeds the registered roster.");
  EXPECT_TRUE(p.services.calls.empty());
}

TEST(PrepareInitialWorld, EachStageFailureEndsThePreparationWithItsText) {
  for (const std::string stage : {"resource checks", "capabilities", "world objects", "match roster"}) {
    // Folder and Preparation are rebuilt for each stage, because a run uses up its inputs and the
    // recorded calls would otherwise pile up.
    MatchFolder folder;
    Preparation p(folder, 2, 1);
    p.services.fail_stage = stage;
    const auto world = p.run();
    ASSERT_FALSE(world.has_value()) << stage;
    EXPECT_EQ(world.error(), stage + " failed.");
    // The failing stage is the last one recorded, which shows that the stages after it were not
    // started.
    EXPECT_EQ(p.services.calls.back(), stage);
  }
}

TEST(PrepareInitialWorld, WithoutAnOptionSchemeNothingIsBuilt) {
  MatchFolder folder;
  Preparation p(folder, 2, 1);
  p.setup.option_scheme.reset();
  const auto world = p.run();
  ASSERT_FALSE(world.has_value());
  EXPECT_EQ(world.error(), "Select an option scheme before starting.");
  EXPECT_TRUE(p.services.calls.empty());
}

TEST(PrepareInitialWorld, AnOptionSchemeOfAnotherLengthIsRefused) {
  MatchFolder folder;
  Preparation p(folder, 2, 1);
  std::vector<std::uint8_t> bytes(p.setup.option_scheme->bytes().begin(),
                                  p.setup.option_scheme->bytes().end());
  // The reader accepts the extra byte, so the refusal has to come from the range check that the
  // preparation makes. The expected text is taken from that same check.
  bytes.push_back(0);
  auto longer = formats::read_option_scheme(bytes);
  ASSERT_TRUE(longer.has_value());
  p.setup.option_scheme = *longer;
  const auto world = p.run();
  ASSERT_FALSE(world.has_value());
  EXPECT_EQ(world.error(), formats::check_option_scheme_ranges(bytes).error().message());
  EXPECT_TRUE(p.services.calls.empty());
}

TEST(PrepareInitialWorld, AnOptionWordOutOfRangeIsRefused) {
  MatchFolder folder;
  Preparation p(folder, 2, 1);
  // One above the highest selection. The reader takes the word as it is, and the range check
  // refuses it during the preparation.
  set_option_word(p.setup, 8, 6);  // friction selection is 0 ..= 5
  const auto world = p.run();
  ASSERT_FALSE(world.has_value());
  EXPECT_EQ(world.error(),
            formats::check_option_scheme_ranges(p.setup.option_scheme->bytes()).error().message());
}

TEST(PrepareInitialWorld, AMissingSpriteOfTheCommonSceneIsReported) {
  testkit::MatchDataFixture data = test::common_scene_fixture();
  // Removing one sprite is enough to fail the common scene, and that happens before the resource
  // checks, so no stage is recorded.
  data.water.remove("wdrown.spr");
  MatchFolder folder(data);
  Preparation p(folder, 2, 1);
  const auto world = p.run();
  ASSERT_FALSE(world.has_value());
  EXPECT_NE(world.error().find("Common scene"), std::string::npos) << world.error();
  EXPECT_TRUE(p.services.calls.empty());
}

TEST(CheckPlacementKeys, RefusesARepeatedKey) {
  // The landscape's key collection skips repeated keys, so this check guards the key set.
  const std::uint32_t keys[] = {100u * 65536 + 300, 200u * 65536 + 300, 100u * 65536 + 300};
  const auto pool = check_placement_keys(keys);
  ASSERT_FALSE(pool.has_value());
  EXPECT_EQ(pool.error(), fmt::format("Terrain placement keys are unavailable: DuplicateKey({})", keys[0]));
  // The same array without its third key: two distinct keys pass and are counted.
  const auto distinct = check_placement_keys(std::span<const std::uint32_t>(keys, 2));
  ASSERT_TRUE(distinct.has_value());
  EXPECT_EQ(distinct->count, 2u);
}

TEST(PrepareInitialWorld, TooFewPlacementKeysCannotPlaceTheTumbets) {
  testkit::MatchDataFixture data = test::common_scene_fixture();
  // Two teams of two need four points, and the landscape offers three.
  const std::pair<std::uint32_t, std::uint32_t> points[] = {{100, 300}, {200, 300}, {300, 300}};
  data.landscape = test::flat_landscape(test::placement_records(points));
  MatchFolder folder(data);
  Preparation p(folder, 2, 2);
  const auto world = p.run();
  ASSERT_FALSE(world.has_value());
  EXPECT_EQ(world.error(), "Could not place the selected tumbets: MissingPlacements");
}

TEST(PrepareInitialWorld, ATumbetInsideTheTerrainIsABlockedPlacement) {
  testkit::MatchDataFixture data = test::common_scene_fixture();
  // The ground begins at row 500, so y = 600 lies inside it. There are as many points as tumbets,
  // which lets the placement itself succeed and leaves the failure to the tumbets' initialization.
  const std::pair<std::uint32_t, std::uint32_t> points[] = {{100, 600}, {200, 600}};
  data.landscape = test::flat_landscape(test::placement_records(points));
  MatchFolder folder(data);
  Preparation p(folder, 2, 1);
  const auto world = p.run();
  ASSERT_FALSE(world.has_value());
  EXPECT_TRUE(world.error().starts_with(
      "Could not initialize tumbets on this terrain: BlockedPlacement(InsideTerrain"))
      << world.error();
}

TEST(PrepareInitialWorld, TheSharedRegistryHoldsAtMost256Entries) {
  // Tumbets and world entries share the registry: 6 + 250 = 256 just fits, and 6 + 251 = 257 does
  // not.
  for (const auto& [entries, passes] : {std::pair<std::size_t, bool>{250, true}, {251, false}}) {
    MatchFolder folder;
    Preparation p(folder, 3, 2);  // six tumbets
    p.services.world_entries = entries;
    const auto world = p.run();
    EXPECT_EQ(world.has_value(), passes) << entries;
    if (!passes) {
      EXPECT_EQ(world.error(),
                "The original 256-entry shared physical registry cannot contain this initial world.");
    }
  }
}

TEST(CheckRegistryBound, CountsOccupiedSlotsAndLiveEntries) {
  sim::ActorSlotArray slots{};
  // A value-initialized slot counts as occupied, so the array must be filled with vacant slots
  // first. The projectile records below behave the same way.
  slots.fill(sim::vacant_actor_slot());
  engine::ProjectileTable world(300, engine::vacant_projectile_record());
  EXPECT_TRUE(check_registry_bound(slots, world).has_value());
  // The table has 300 records, more than the bound: what counts is how many are live, not how long
  // the table is.
  for (std::size_t i = 0; i < 256; ++i) world[i] = engine::ProjectileRecord{};
  EXPECT_TRUE(check_registry_bound(slots, world).has_value());  // exactly 256
  world[256] = engine::ProjectileRecord{};
  EXPECT_EQ(check_registry_bound(slots, world).error(),
            "The original 256-entry shared physical registry cannot contain this initial world.");
  // Occupied actor slots count as well.
  world[255] = engine::vacant_projectile_record();
  // Records 0 to 254 stay live, which makes 255. Slot 47 brings the sum to 256 and passes; slot 46
  // brings it to 257 and is refused.
  world[256] = engine::vacant_projectile_record();
  EXPECT_TRUE(check_registry_bound(slots, world).has_value());
  slots[47] = sim::MatchActorSlot{};
  EXPECT_TRUE(check_registry_bound(slots, world).has_value());
  slots[46] = sim::MatchActorSlot{};
  EXPECT_FALSE(check_registry_bound(slots, world).has_value());
}

TEST(CheckTurnConfiguration, NeedsATurnTimeAndAPreviousTeamBelowSeven) {
  configuration::MatchConfiguration config;
  config.turn_seconds = 45;
  config.previous_team = 6;
  EXPECT_TRUE(check_turn_configuration(config).has_value());
  config.previous_team = 7;
  EXPECT_EQ(check_turn_configuration(config).error(),
            "Could not initialize the selected turn configuration.");
  // The previous team goes back to a valid value, so that the zero turn time alone causes the
  // second refusal.
  config.previous_team = 2;
  config.turn_seconds = 0;
  EXPECT_EQ(check_turn_configuration(config).error(),
            "Could not initialize the selected turn configuration.");
}

TEST(CheckPlacementKeysDeathTest, MoreThan64KeysEndTheProgram) {
  // The 65 keys are all different, so it is their number and not a repeated key that is at fault.
  // Too many keys end the program instead of returning an error, hence the death test.
  std::vector<std::uint32_t> keys(65);
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<std::uint32_t>(i);
  EXPECT_DEATH((void)check_placement_keys(keys), "64 placement keys");
}

// A mission of two teams: three human tumbets against two computer tumbets.
struct MissionPreparation : Preparation {
  explicit MissionPreparation(MatchFolder& folder) : Preparation(folder, 2, 3) {
    // Assigning a new setup keeps the object's address, so the inputs still point at it. The
    // second control word makes the second team a computer team. The new setup also drops the
    // friction word the base class wrote, so it is set again on the next line.
    setup = test::valid_setup(2, 3, setup_services, {0, 50});
    set_option_word(setup, 8, 0);
    // These sizes and the first team must agree with the mission record below, its team sizes and
    // its start flag; otherwise the preparation refuses the mission.
    setup.options.tumbets_per_team = {3, 2, 0, 0, 0, 0};
    setup.options.first_team = 1;
    MissionRecord mission;
    mission.number = 1;
    mission.team_sizes = {3, 2};
    mission.start_flag = true;
    mission.health = {150, 80};
    mission.world_object_byte = 0xAB;
    inputs.mission = mission;
    inputs.fixed_seed = mission_seed(1);
  }
};

TEST(PrepareInitialWorld, AMissionSetsItsHealthAndScope) {
  MatchFolder folder;
  MissionPreparation p(folder);
  auto world = p.run();
  ASSERT_TRUE(world.has_value()) << world.error();
  const configuration::MatchConfiguration& config = world->configuration;
  EXPECT_EQ(config.match_menu_scope, 2);
  for (const std::uint16_t h : config.roster[0].health) EXPECT_EQ(h, 150);
  for (const std::uint16_t h : config.roster[1].health) EXPECT_EQ(h, 80);
  // The mission's start flag names the first team: the setup order stays.
  EXPECT_EQ(team_name(config.teams[0]), "Team 1");
  // The first of two teams starts, so the previous team wraps round to 2.
  EXPECT_EQ(config.previous_team, 2);
  EXPECT_FALSE(world->resources.text_slot.has_value());
  EXPECT_EQ(p.services.calls.back(), "mission roster");
  // The mission's byte replaces the top byte of the option word and leaves the rest:
  // 0x1122334455667788 becomes 0xAB22334455667788. The world object and roster stages must both
  // see the changed word.
  const std::uint64_t mission_options = (p.services.options & 0x00FFFFFFFFFFFFFFu) | (0xABull << 56);
  EXPECT_EQ(p.services.seen_world_object_options, mission_options);
  EXPECT_EQ(p.services.seen_roster_options, mission_options);
  EXPECT_EQ(world->seed, 4'171'510'507u);
  EXPECT_EQ(world->seed_origin, 0);
  EXPECT_EQ(occupied_slots(*world->actors), 5u);
}

TEST(PrepareInitialWorld, AMissionRefusesAChangedRosterOrStartOrder) {
  {
    MatchFolder folder;
    MissionPreparation p(folder);
    // The setup still has 3 and 2 tumbets, so the second team's size no longer matches.
    p.inputs.mission->team_sizes = {3, 3};
    const auto world = p.run();
    ASSERT_FALSE(world.has_value());
    EXPECT_EQ(world.error(), "The retained mission roster or starting-order override changed.");
  }
  {
    MatchFolder folder;
    MissionPreparation p(folder);
    p.inputs.mission->start_flag = false;  // the setup's first team 1 no longer matches
    const auto world = p.run();
    ASSERT_FALSE(world.has_value());
    EXPECT_EQ(world.error(), "The retained mission roster or starting-order override changed.");
  }
}

TEST(ApplyMissionRules, AControllerIdentityAboveOneIsRefused) {
  configuration::MatchConfiguration config;
  config.teams.resize(2);
  configuration::CpuSettings cpu;
  // The sizes agree with the options, so the value 2 is what gets refused: a team's controller is
  // 0 or 1.
  cpu.teams[1].is_computer = 2;
  config.cpu = std::make_shared<const configuration::CpuSettings>(cpu);
  configuration::SupportedMatchOptions options;
  options.tumbets_per_team = {1, 1, 0, 0, 0, 0};
  MissionRecord mission;
  mission.team_sizes = {1, 1};
  const configuration::MatchConfiguration before = config;
  const auto applied = apply_mission_rules(config, options, mission);
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(applied.error(), "The mission team lost its selected human/CPU identity.");
  // A refusal must leave the configuration as it was, with no mission rule half applied.
  EXPECT_EQ(config, before);
}

TEST(PrepareInitialWorld, EveryWeaponATeamCarriesIsConfigured) {
  // With every weapon unlimited the teams carry the six slots the hotseat list never visits; the
  // computer players choose among carried weapons, so each gets its profile before the capabilities.
  MatchFolder folder;
  Preparation p(folder, 2, 1);
  // Replaces the rules after the Preparation has built its setup and before run() asks for them.
  p.setup_services.rules = test::setup_rules(p.setup, true);
  auto world = p.run();
  ASSERT_TRUE(world.has_value()) << world.error();
  const std::vector<std::uint8_t>& seen = p.services.configured_at_capabilities;
  for (const int slot : {35, 36, 39, 40, 43, 44})
    EXPECT_NE(std::find(seen.begin(), seen.end(), slot), seen.end()) << slot;
  for (std::uint8_t slot = 1; slot <= 48; ++slot) {
    const auto& weapons = world->configuration.weapons;
    // Exactly one profile for each of the 48 slots: adding the carried weapons must not repeat
    // those the hotseat list has already configured.
    EXPECT_EQ(std::count_if(weapons.begin(), weapons.end(), [slot](const auto& w) { return w.id == slot; }),
              1)
        << int{slot};
  }
}

TEST(ConfigureCarriedWeapons, AppendsTheMissingSlotsInSlotOrder) {
  ScriptedSetupServices services;
  const configuration::ConfigurationSetup setup = test::valid_setup(2, 1, services);
  configuration::MatchConfiguration config;
  config.teams.resize(2);
  configuration::ConfiguredWeapon bazooka;
  bazooka.id = 1;
  config.weapons.push_back(bazooka);
  // The inventory is indexed by team, then by weapon slot. Slot 1 is carried but already
  // configured, so it must not be added again. The others are filled in the order 44, 36, 30,
  // which shows that the result is sorted by slot and not by when or by whom it was carried.
  config.initial_inventory[0][1] = 3;
  config.initial_inventory[1][44] = 1;
  config.initial_inventory[0][36] = 2;
  config.initial_inventory[1][30] = 255;
  ASSERT_TRUE(configure_carried_weapons(config, setup).has_value());
  ASSERT_EQ(config.weapons.size(), 4u);
  EXPECT_EQ(config.weapons[0].id, 1);
  EXPECT_EQ(config.weapons[1].id, 30);
  EXPECT_EQ(config.weapons[2].id, 36);
  EXPECT_EQ(config.weapons[3].id, 44);
  // The ammo comes from the inventory of the carrying team: slot 36 gets team 0's 2, slot 44 team
  // 1's 1.
  EXPECT_EQ(config.weapons[2].ammo[0], 2);
  EXPECT_EQ(config.weapons[3].ammo[1], 1);
  EXPECT_EQ(config.weapons[1].ammo[1], 255);
  // Nothing carried and missing: nothing changes.
  const configuration::MatchConfiguration before = config;
  ASSERT_TRUE(configure_carried_weapons(config, setup).has_value());
  EXPECT_EQ(config, before);
}

// A reader that must not be asked.
class NoReads final : public preparation_reads::AssetFileReader {
 public:
  // ADD_FAILURE marks the test as failed without stopping it, and the missing-file error lets the
  // caller return in its normal way.
  std::expected<assets::AssetFile, assets::AssetError> read_file(std::string_view path) override {
    ADD_FAILURE() << "read " << path;
    return std::unexpected(assets::AssetError::missing(std::string(path)));
  }
};

TEST(LoadCommonSceneResources, RefusesATeamCountOutsideTwoToSixBeforeReading) {
  resources::MatchResources r;
  NoReads reader;
  RecordingServices checks;
  test::FakeParts parts;
  // The nearest counts on either side of the allowed 2 to 6. The request is left empty, since the
  // count must be refused before it is used.
  for (const std::size_t n : {1u, 7u}) {
    const auto loaded = load_common_scene_resources(r, reader, resources::MatchResourceRequest{},
                                                    std::nullopt, n, checks, parts);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), "Common scene preparation requires the admitted team count.");
  }
  EXPECT_TRUE(checks.calls.empty());
}

}  // namespace
}  // namespace zk::start_order
