// The charged launch of a running match.
#include "launch_services.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "command_services.h"
#include "match_step_resources.h"
#include "world_steps_parts.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/controls/control_lifecycle.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/explosion_roots.h"
#include "zk/engine/homing_explosion.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_settlement.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/launched_body.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::factory {

namespace launch_services_detail {

// The launch power of the weapon's body (the percentage its launch settings scale): a charged shot
// leaves at the full setting, its speed being the launch record's own.
constexpr std::uint8_t kChargedLaunchPower = 100;
// The fire-children refusal of the emission; the launch always has the tick's fire owner.
constexpr std::string_view kChargedLaunchFireRefusal = "The charged launch lost its fire owner.";
// The children tag of a weapon whose fragments steer toward the target.
constexpr std::int32_t kSteeredChildrenTag = 1;

engine::RequestJournal& launch_journal(engine::ActorStepWorld& world) {
  ZK_CHECK(world.death_scenes != nullptr && world.death_scenes->journal != nullptr,
           "actor step world lends the journal through its death scenes");
  return *world.death_scenes->journal;
}

// Builds the flying weapon of the launch: the root body of the slot's selected weapon, emitted by the
// engine's explosion-root constructor over the tick world's records.
std::expected<void, base::TextError> emit_charged_root(engine::ActorStepWorld& world,
                                                       engine::ActorTable& actors, std::uint64_t slot,
                                                       const engine::StepTerrain& terrain,
                                                       engine::TickWorld& tick,
                                                       const MatchStepResources& resources,
                                                       const controls::ChargedLaunchStep& step) {
  using namespace world_steps_detail;
  ZK_CHECK(resources.footprints != nullptr && resources.holder_footprints != nullptr,
           "match step resources hold the footprints");
  engine::RequestJournal& journal = launch_journal(world);
  ActorStepExplosionScope scope(tick, resources, world, journal, actors, terrain);
  auto& objects = scope.objects;
  auto& sequence = scope.sequence;
  const std::optional<terrain_source::TerrainCheckpoint>& staged_terrain = scope.staged_terrain;
  MatchExplosionParts& parts = scope.parts;

  RootEmissionInputs inputs;
  inputs.resources = &resources;
  inputs.configuration = tick.configuration;
  inputs.table = &objects->projectile;
  inputs.sequence = &sequence->sequence;
  inputs.journal = &journal;
  inputs.terrain = tick.terrain;
  inputs.staged_terrain = &staged_terrain;
  inputs.actors = &actors;
  inputs.random = world.random;
  inputs.parts = &parts;
  inputs.inventory = world.inventory;
  inputs.turn = &scope.turn->turn;
  inputs.changes = world.changes;
  inputs.girders = world.girders;
  RootEmissionWorld emission(inputs);
  const std::vector<engine::EmittedRoot>& emitted = emission.emitted;

  engine::ConstructorLaunch launch;
  launch.owner = sim::LaunchOwner{step.launch.x,  step.launch.y,          step.launch.vx,
                                  step.launch.vy, step.launch.life_ticks, step.launch.fuse_ms};
  launch.power = kChargedLaunchPower;
  launch.team = step.team;
  launch.member = step.member;
  ZK_TRY(
      engine::emit_actor_explosion_root(emission.root, actors, slot, 0, launch, kChargedLaunchFireRefusal));

  // A homing weapon steers toward the tumbet's target. A weapon whose fragments steer (the Homing
  // Cluster) flies unsteered itself but carries the target, which its fragments take when it bursts.
  if (step.target && !emitted.empty()) {
    engine::ProjectileRecord& body = objects->projectile[emitted.front().index];
    const std::vector<configuration::ConfiguredWeapon>& weapons = tick.configuration->weapons;
    const bool steered_children =
        body.weapon < weapons.size() && weapons[body.weapon].children.present_tag == kSteeredChildrenTag;
    if (!body.vacant() && (body.homing.present != 0 || steered_children)) {
      body.homing.target_x = step.target->x;
      body.homing.target_y = step.target->y;
    }
  }
  record_craters(*world.changes, scope.blasts);
  tick.settlement.borrow_mut()->weapon_fired = true;
  return {};
}

}  // namespace launch_services_detail

std::expected<void, engine::MovementSessionError> step_match_charged_launch(
    engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot,
    const engine::StepTerrain& terrain, engine::TickWorld& tick, const MatchStepResources& resources,
    MatchControlState& controls) {
  ZK_CHECK(tick.configuration != nullptr && tick.terrain != nullptr && resources.sprites != nullptr &&
               world.inventory != nullptr && world.random != nullptr && world.last_failure != nullptr &&
               actors.slots != nullptr,
           "charged launch holds its records");
  // A tumbet without a selected weapon runs no charged launch, which the step finds first of all
  // (after its slot check): most tumbets select nothing while the turn is another's.
  if (slot < sim::kActorSlots && world.inventory->actor_controls[slot].selection_present == 0 &&
      engine::slot_holds_actor(*actors.slots, slot)) {
    return {};
  }
  const configuration::MatchConfiguration& configuration = *tick.configuration;
  controls::ControlTables tables;
  tables.catalogue = configuration.descriptor;
  tables.sprites = resources.sprites;
  tables.armed = &controls.armed;
  controls::LaunchStepContext context;
  context.slots = actors.slots;
  context.inventory = world.inventory;
  context.weapons = configuration.weapons;
  context.tables = &tables;
  context.aims = controls.aims;
  context.random = world.random;
  const controls::ChargedLaunchStep step = ZK_TRY(controls::step_charged_launch(context, slot));
  if (step.outcome != controls::ChargedLaunchOutcome::kLaunch) return {};
  return engine::convert_visit_result(
      *world.last_failure,
      launch_services_detail::emit_charged_root(world, actors, slot, terrain, tick, resources, step),
      kChargedLaunchLabel);
}

}  // namespace zk::factory
