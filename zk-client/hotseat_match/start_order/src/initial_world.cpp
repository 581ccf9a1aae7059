// The initial world, step by step: resources, option scheme, terrain friction, configuration, the
// mission's rules, start order, weapons the teams carry, common scene resources, capabilities,
// placement keys, tumbet placement, actor slots, roster, the registry bound and the turn
// configuration. Each step works on values this call owns, so a refusal leaves nothing behind.
#include "zk/start_order/initial_world.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/engine/match_engine.h"
#include "zk/formats/option_scheme.h"
#include "zk/masks/footprints.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/sprite_groups.h"
#include "zk/sim/bit_plane.h"
#include "zk/start_order/terrain_friction.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::start_order {

namespace {

using configuration::ConfigurationSetup;
using configuration::MatchConfiguration;

// Index of the option scheme word that spawn_settings turns into a flag of 0 or 1.
constexpr std::size_t kArtilleryWord = 29;
// Both ends of this slot range are included: 29, 30, 31 and 32 are built by build_mobility_weapon,
// other slots by build_configured_weapon.
constexpr std::uint8_t kFirstMobilitySlot = 29;
constexpr std::uint8_t kLastMobilitySlot = 32;
constexpr std::size_t kMissionTeams = 2;

// Takes the error by value so that its message can be moved out; it also serves as the error
// mapper of ZK_TRY_WITH.
std::string text_of(base::TextError error) {
  return std::move(error).message();
}

// The spawn error written by the variant of the spawn step it belongs to.
std::string spawn_error_text(const sim::SpawnError& error) {
  // Only InsideTerrain adds the details of the error itself; the other causes give a bare word.
  std::string variant;
  switch (error.cause) {
    case sim::SpawnError::Cause::WorldHeight:
      variant = "InvalidProfile";
      break;
    case sim::SpawnError::Cause::InsideTerrain:
      variant = fmt::format("BlockedPlacement({})", error.debug_string());
      break;
    case sim::SpawnError::Cause::Probe:
      variant = "Terrain";
      break;
    case sim::SpawnError::Cause::IdleSprite:
      variant = "Resource";
      break;
  }
  return fmt::format("Could not initialize tumbets on this terrain: {}", variant);
}

// Joins the terrain plane and the tumbet footprint, both held by `resources`, into one collision
// view. It is meant for immediate use: prepare_initial_world passes it straight to place_roster,
// before the resources are moved into the result.
sim::MoverCollisionView tumbet_probe(const resources::MatchResources& resources) {
  sim::MoverCollisionView view;
  view.terrain = terrain_source::terrain_layout_view(resources.landscape).plane;
  view.footprint = masks::owned_footprint_view(resources.tumbet_footprint);
  view.offset_x = resources.tumbet_footprint.offset_x;
  view.offset_y = resources.tumbet_footprint.offset_y;
  return view;
}

// Needs a setup whose option scheme is present, because it is dereferenced here without a test;
// check_setup_option_scheme has to run first. Gravity comes from the finished configuration, while
// friction arrives as the full 32-bit value and not as the byte given to the configuration.
sim::SpawnSettings spawn_settings(const ConfigurationSetup& setup, const MatchConfiguration& config,
                                  const resources::MatchResources& resources, std::int32_t friction) {
  sim::SpawnSettings settings;
  settings.resources = resources.movement_metadata;
  settings.entry_context.world_height = kMatchTerrainHeight;
  settings.entry_context.force_y = config.gravity;
  settings.percentage = friction;
  settings.slot_word = 0;
  const base::Bytes scheme = setup.option_scheme->bytes();
  // A word that cannot be read counts as 0, and any nonzero word gives exactly 1.
  settings.slot_byte = formats::option_word(scheme, kArtilleryWord).value_or(0) != 0 ? 1 : 0;
  return settings;
}

}  // namespace

// Has to pass before settle_terrain_friction and spawn_settings, which both read the scheme's
// bytes without asking whether there is a scheme. An absent scheme and one with values out of
// range give different texts.
std::expected<void, std::string> check_setup_option_scheme(const ConfigurationSetup& setup) {
  if (!setup.option_scheme) return std::unexpected(std::string(kSelectOptionSchemeText));
  auto checked = formats::check_option_scheme_ranges(setup.option_scheme->bytes());
  if (!checked) return std::unexpected(checked.error().message());
  return {};
}

// Confirms that the chosen options still agree with the mission, then applies the mission's scope
// and health. It must run before apply_start_order: here index t still means the team as set up,
// and the health written to roster[t] then moves along with its team.
std::expected<void, std::string> apply_mission_rules(MatchConfiguration& config,
                                                     const configuration::SupportedMatchOptions& options,
                                                     const MissionRecord& mission) {
  // The unused entries stay 0, so the comparison also demands that no further team has members.
  // For mission sizes 4 and 3, the options must read 4, 3 and then zeros.
  std::array<std::uint8_t, configuration::kMaxTeams> sizes{};
  sizes[0] = mission.team_sizes[0];
  sizes[1] = mission.team_sizes[1];
  const std::uint8_t first_team = mission.start_flag ? 1 : 0;
  if (config.teams.size() != kMissionTeams || options.tumbets_per_team != sizes ||
      options.first_team != first_team)
    return std::unexpected(std::string(kMissionChangedText));
  // Holds 0 or 1 for each team and later serves as the index into mission.health. Without CPU
  // settings both teams get 0; a value above 1 is refused before it can be used as an index.
  std::array<std::uint8_t, kMissionTeams> identity{};
  for (std::size_t t = 0; t < kMissionTeams; ++t) {
    identity[t] = config.cpu != nullptr ? config.cpu->teams[t].is_computer : std::uint8_t{0};
    if (identity[t] > 1) return std::unexpected(std::string(kMissionIdentityText));
  }
  // Nothing in the configuration changes before this point, so each refusal above leaves it as it
  // was.
  config.match_menu_scope = kMissionMenuScope;
  for (std::size_t t = 0; t < kMissionTeams; ++t) config.roster[t].health.fill(mission.health[identity[t]]);
  return {};
}

// Builds a weapon profile for each slot that some team holds at the start but the configuration
// does not describe yet. New profiles are gathered in a separate list and appended at the end, so
// a failure halfway leaves config.weapons unchanged.
std::expected<void, std::string> configure_carried_weapons(MatchConfiguration& config,
                                                           const ConfigurationSetup& setup) {
  std::array<bool, configuration::kWeaponSlots> described{};
  for (const configuration::ConfiguredWeapon& weapon : config.weapons) {
    // Guards the write into `described`, whose size is kWeaponSlots.
    ZK_CHECK(weapon.id < configuration::kWeaponSlots, "a configured weapon's slot is at most 48");
    described[weapon.id] = true;
  }
  std::vector<configuration::ConfiguredWeapon> added;
  // Slot 0 is never considered here; the search begins at 1.
  for (std::uint8_t slot = 1; slot < configuration::kWeaponSlots; ++slot) {
    if (described[slot]) continue;
    // One team with a nonzero count is enough, because a profile serves all teams and keeps its
    // ammo per team.
    const bool carried = std::any_of(config.initial_inventory.begin(), config.initial_inventory.end(),
                                     [slot](const auto& row) { return row[slot] != 0; });
    if (!carried) continue;
    // The weapon scheme is needed only once a profile is actually missing, so a setup without one
    // passes when no undescribed slot is carried.
    if (!setup.weapon_scheme || !setup.weapon_scheme->words)
      return std::unexpected(std::string("Crate weapons are unavailable."));
    const weapons::GameWords& words = *setup.weapon_scheme->words;
    // Slots 29 to 32 also depend on the additional shots of the option scheme. Slot 29 therefore
    // takes the first builder and slot 33 the second.
    auto built = slot >= kFirstMobilitySlot && slot <= kLastMobilitySlot
                     ? weapons::build_mobility_weapon(slot, words, config.initial_inventory,
                                                      setup.option_projection.fields.additional_shots)
                     : weapons::build_configured_weapon(slot, words, config.initial_inventory);
    if (!built) return std::unexpected(text_of(std::move(built.error())));
    added.push_back(std::move(*built));
  }
  // The loop adds a slot at most once and skips described ones, so 40 distinct profiles and 5
  // missing ones make 45.
  ZK_CHECK(config.weapons.size() + added.size() <= weapons::kMaxConfiguredWeapons,
           "a weapon configuration holds at most 48 profiles");
  for (configuration::ConfiguredWeapon& weapon : added) config.weapons.push_back(std::move(weapon));
  return {};
}

// Treats two kinds of bad input differently: more than kMaxPlacementKeys keys breaks a rule of the
// program and fails a check, while keys that check_spawn_points rejects come back as an error
// text.
std::expected<sim::SpawnPointPool, std::string> check_placement_keys(std::span<const std::uint32_t> keys) {
  ZK_CHECK(keys.size() <= resources::kMaxPlacementKeys, "a landscape has at most 64 placement keys");
  auto pool = sim::check_spawn_points(keys);
  if (!pool)
    return std::unexpected(
        fmt::format("Terrain placement keys are unavailable: {}", pool.error().debug_string()));
  return *pool;
}

// Actors and projectile records share one limit, so neither count alone is enough. Free actor
// slots and vacant records are not counted, and a sum equal to kSharedRegistryEntries still
// passes.
std::expected<void, std::string> check_registry_bound(const sim::ActorSlotArray& slots,
                                                      const engine::ProjectileTable& world) {
  const auto actors = static_cast<std::size_t>(
      std::count_if(slots.begin(), slots.end(), [](const sim::MatchActorSlot& s) { return s.occupied(); }));
  const auto entries = static_cast<std::size_t>(std::count_if(
      world.begin(), world.end(), [](const engine::ProjectileRecord& r) { return !r.vacant(); }));
  if (actors + entries > kSharedRegistryEntries) return std::unexpected(std::string(kRegistryBoundText));
  return {};
}

// Refuses a turn of zero seconds and a previous team at or above kPreviousTeamLimit. Both values
// are later copied into the turn state of the prepared world.
std::expected<void, std::string> check_turn_configuration(const MatchConfiguration& config) {
  if (config.turn_seconds == 0 || config.previous_team >= kPreviousTeamLimit)
    return std::unexpected(std::string(kTurnConfigurationText));
  return {};
}

// Values settled early feed the later steps: friction goes into the configuration and the spawn
// settings, the seed into start order and placement, and the team order into weapons and roster.
// Resources passed in are moved into this call, so they are dropped with it when a step refuses.
std::expected<PreparedInitialWorld, std::string> prepare_initial_world(InitialWorldInputs inputs) {
  ZK_CHECK(inputs.setup != nullptr && inputs.setup_services != nullptr && inputs.reads != nullptr &&
               inputs.services != nullptr,
           "the initial world has its setup, reads and services");
  const ConfigurationSetup& setup = *inputs.setup;
  resources::PreparationResourceReader reader(*inputs.reads);

  // Resources: reused as they are, or loaded with the theme objects.
  const bool fresh = !inputs.resources.has_value();
  resources::MatchResources resources;
  // This choice also governs later steps: reused resources skip the common scene load, and the
  // capability steps are told which case applies.
  if (fresh) {
    ZK_CHECK(inputs.parts != nullptr, "a fresh load has its resource parts");
    resources = ZK_TRY_WITH(
        resources::load_match_resources(reader, inputs.archives, inputs.landscape_bytes, true, *inputs.parts),
        text_of);
  } else {
    resources = std::move(*inputs.resources);
  }

  ZK_TRY(check_setup_option_scheme(setup));
  // Settled before the configuration is built because that takes friction as a byte; the full
  // value is kept for spawning and for the result.
  const std::int32_t friction = ZK_TRY(settle_terrain_friction(
      setup.option_scheme->bytes(), setup.option_projection.fields.friction, resources, *inputs.reads));

  MatchConfiguration config = ZK_TRY(configuration::build_configuration_core(
      setup, configuration_friction_byte(friction), *inputs.setup_services));

  // Points into `inputs`, which lives until this call returns; null means an ordinary match.
  const MissionRecord* mission = inputs.mission ? &*inputs.mission : nullptr;
  if (mission != nullptr) {
    ZK_TRY(apply_mission_rules(config, setup.options, *mission));
  } else if (config.match_menu_scope == 0 && !resources.text_slot) {
    // The default is used only without a mission, with menu scope 0 and with no slot set, so a
    // text slot that reused resources bring along is kept.
    resources.text_slot = std::string(kDefaultTextSlot);
  }

  const std::uint32_t seed = effective_match_seed(inputs.fixed_seed, inputs.match_seed);
  ZK_TRY(apply_start_order(config, inputs.start_order_override, seed));
  // Follows the start order because the inventory rows have been rearranged by then. Built
  // earlier, the ammo of a new profile would be in setup order unless permute_teams moved it too.
  ZK_TRY(configure_carried_weapons(config, setup));

  // The team count decides how many crosshair sprites are loaded, so this step needs the
  // configuration.
  if (fresh) {
    ZK_CHECK(inputs.parts != nullptr, "a fresh load has its resource parts");
    ZK_TRY(load_common_scene_resources(resources, reader, inputs.archives, inputs.landscape_bytes,
                                       config.teams.size(), *inputs.services, *inputs.parts));
  }
  // Not const, because a mission replaces bits 56 to 63 below and leaves the other 56 bits alone:
  // 0x1122334455667788 with a mission byte of 0x05 becomes 0x0522334455667788.
  std::uint64_t options =
      ZK_TRY(inputs.services->prepare_match_capabilities(setup, config, resources, reader, fresh));
  // A mission brings its own byte 7 of the world-object options.
  if (mission != nullptr)
    options = (options & ~(std::uint64_t{0xFF} << 56)) | (std::uint64_t{mission->world_object_byte} << 56);
  // Runs after the mission byte is in place, so this step and init_roster receive the same
  // options.
  ZK_TRY(inputs.services->prepare_world_object_capabilities(config, resources, reader, options, fresh));

  sim::SpawnPointPool pool = ZK_TRY(check_placement_keys(resources.placement_keys));
  // Filled in playing order from the rearranged roster; the entries after the last team keep their
  // initial values.
  std::array<sim::TeamSetup, sim::kRosterTeams> teams{};
  for (std::size_t t = 0; t < config.teams.size(); ++t) {
    teams[t].count = config.roster[t].count;
    teams[t].health = config.roster[t].health;
  }
  // Uses the effective match seed even when an override gave the start order a seed of its own.
  // The same set goes to both placement calls.
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(seed);
  auto placements = sim::build_match_roster(teams, pool, random);
  if (!placements)
    return std::unexpected(
        fmt::format("Could not place the selected tumbets: {}", placements.error().debug_string()));

  auto actors = sim::place_roster(*placements, random, tumbet_probe(resources),
                                  spawn_settings(setup, config, resources, friction));
  if (!actors) return std::unexpected(spawn_error_text(actors.error()));

  // Carries the addresses of locals, two of which are moved into the result further down, so these
  // pointers are good only for the init_roster call.
  RosterStepInputs roster_inputs;
  roster_inputs.setup = &setup;
  roster_inputs.configuration = &config;
  roster_inputs.resources = &resources;
  roster_inputs.actors = actors->get();
  roster_inputs.placements = &*placements;
  roster_inputs.mission = mission;
  roster_inputs.world_object_options = options;
  RosterResult roster = ZK_TRY(inputs.services->init_roster(roster_inputs));

  // Can run only now, since the projectile table it counts comes from init_roster.
  ZK_TRY(check_registry_bound((*actors)->slots, roster.world));
  ZK_TRY(check_turn_configuration(config));

  // Dropped after the last step that receives the resources, so the returned world does not carry
  // these working data. Clearing them sooner would take them away from the capability and roster
  // steps.
  resources.archive_cache.clear();
  resources.cluster_terrain.reset();
  resources.theme_objects_requested = false;

  PreparedInitialWorld world;
  // The turn values are copied first because the configuration is moved from just below.
  world.turn.turn_seconds = config.turn_seconds;
  world.turn.retreat_seconds = config.retreat_seconds;
  world.turn.current_team = config.previous_team;
  world.configuration = std::move(config);
  world.resources = std::move(resources);
  world.roster = std::move(roster);
  world.placements = *placements;
  world.seed = seed;
  world.seed_origin = seed_origin(inputs.fixed_seed);
  world.actors = std::move(*actors);
  world.terrain_friction = friction;
  return world;
}

// Makes a match from the prepared world by copying, not moving, so the world keeps its own
// configuration, roster and actors and can serve as the source again.
engine::PreparedMatch prepared_match_of(PreparedInitialWorld& world) {
  engine::PreparedMatch prepared;
  prepared.configuration = world.configuration;
  // The terrain is cloned so that the match gets a landscape of its own.
  prepared.terrain = terrain_source::clone_terrain_source(world.resources.landscape);
  prepared.projectiles = world.roster.world;
  prepared.registrations = world.roster.registrations;
  ZK_CHECK(world.actors != nullptr, "a prepared initial world holds its actor slots");
  // Copies the object behind the pointer, so changes to the match's actor slots do not reach those
  // of the prepared world.
  prepared.actors = std::make_unique<sim::SpawnedWorld>(*world.actors);
  prepared.world_configuration = world.roster.configuration_words;
  prepared.turn = world.turn;
  prepared.seed = world.seed;
  prepared.seed_provenance = world.seed_origin;
  prepared.projectile_sequence = world.roster.projectile_sequence;
  prepared.team_count = world.configuration.teams.size();
  return prepared;
}

}  // namespace zk::start_order
