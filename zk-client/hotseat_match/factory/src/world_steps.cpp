// The projectile step of a running match.
#include "world_steps.h"

#include <optional>
#include <string>
#include <vector>

#include "match_step_resources.h"
#include "world_steps_parts.h"
#include "zk/base/crash.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/projectile_step.h"
#include "zk/engine/staged_collision.h"
#include "zk/engine/tick_world.h"
#include "zk/masks/footprints.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/spawn_placement.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::factory {

namespace world_steps_detail {

// The label of a refused footprint check; its text is the step's stored failure.
constexpr std::string_view kCollisionFootprintsLabel = "match collision footprints";

// The plane the step's bodies see: the changed terrain when the step has one, else the source's.
sim::BitPlane step_plane(const engine::StepTerrain& terrain) {
  ZK_CHECK(terrain.source != nullptr, "world phase holds its terrain");
  sim::BitPlane plane = terrain_source::terrain_layout_view(*terrain.source).plane;
  if (terrain.changed != nullptr) {
    ZK_CHECK(terrain.changed->plane.size() == plane.valid_len,
             "changed terrain keeps the layout of its source");
    plane.data = terrain.changed->plane.data();
    plane.data_len = terrain.changed->plane.size();
  }
  return plane;
}

bool any_live_body(const engine::TickWorldObjects& objects) noexcept {
  for (const engine::ProjectileRecord& record : objects.projectile) {
    if (!record.vacant()) return true;
  }
  for (const engine::GraveRecord& grave : objects.grave) {
    if (!grave.vacant()) return true;
  }
  return false;
}

}  // namespace world_steps_detail

std::expected<void, engine::MovementSessionError> step_match_projectiles(
    engine::ActorStepWorld& world, engine::ActorTable& actors, const engine::StepTerrain& terrain,
    engine::TickWorld& tick, const MatchStepResources& resources) {
  using namespace world_steps_detail;
  ZK_CHECK(resources.footprints != nullptr && resources.holder_footprints != nullptr,
           "match step resources hold the footprints");
  ZK_CHECK(world.trailer != nullptr && world.random != nullptr && world.changes != nullptr &&
               world.inventory != nullptr && world.last_failure != nullptr && actors.slots != nullptr,
           "actor step world holds its tick words");
  ZK_CHECK(tick.configuration != nullptr, "tick world holds the configuration");

  // Nothing moves by itself in a world without bodies; such a world is only looked at, so that what
  // was computed from it stays valid.
  if (!any_live_body(*tick.world_objects.borrow())) return {};
  // The actor step lends its journal to its scenes only; the projectile step journals there too.
  if (world.death_scenes == nullptr || world.death_scenes->journal == nullptr) {
    return std::unexpected(engine::MovementSessionError::invalid(kProjectileJournalUnavailable));
  }
  engine::RequestJournal& journal = *world.death_scenes->journal;
  // The bursts' falling sprites, the blast list and the staged terrain copy live for this step.
  ActorStepExplosionScope scope(tick, resources, world, journal, actors, terrain);
  auto& objects = scope.objects;

  const sim::ActorTableTrailer& trailer = *world.trailer;
  const sim::BitPlane plane = step_plane(terrain);

  // The staged collision context: the tumbets' rows and the terrain plane of the step.
  engine::StagedCollisionContext staged;
  staged.footprints = resources.holder_footprints;
  {
    auto checked = masks::checked_collision_footprints(*resources.footprints, actors.slots->slots(), plane);
    if (!checked) {
      *world.last_failure = std::string(checked.error().message());
      return std::unexpected(engine::MovementSessionError::invalid(kCollisionFootprintsLabel));
    }
    staged.actor_rows = checked->rows;
    staged.terrain = checked->terrain;
  }

  // The weapon words no configuration record holds take their defaults.
  const std::span<const weapons::ConfiguredWeapon> descriptors = tick.configuration->weapons;
  const std::vector<engine::ProjectileWeaponWords> weapon_words(descriptors.size());

  // The lists the engine keeps no field for live for this step: the pending velocities (nothing hands
  // any over yet) and the push words.
  const engine::PendingVelocityList pending{};
  ActorPushWords pushes;
  StagedAnimalMoves animals;

  sim::EngineRandomSet& random = *world.random;
  MatchExplosionParts& parts = scope.parts;

  engine::ExplosionContext explosion;
  explosion.world_objects = &objects->projectile;
  explosion.terrain = terrain.source;
  if (terrain.changed != nullptr)
    explosion.changed_terrain = std::span<const std::uint8_t>(terrain.changed->plane);
  explosion.journal = &journal;
  explosion.services = &parts;

  engine::ProjectileStepContext context;
  context.gravity = trailer.entry_context.force_y;
  context.wind = trailer.entry_context.force_x;
  context.water_level = trailer.entry_context.world_height;
  context.tick = static_cast<std::uint32_t>(trailer.tick_counter);
  context.random = &random.play;
  context.projectiles = &objects->projectile;
  context.graves = &objects->grave;
  context.staged = &staged;
  context.pending = &pending;
  context.footprints = resources.holder_footprints;
  context.journal = &journal;
  context.actors = &actors;
  context.pushes = &pushes;
  context.descriptors = descriptors;
  context.weapon_words = weapon_words;
  context.animals = &animals;
  context.explosion = &explosion;
  if (auto stepped = engine::step_projectiles(context); !stepped) return stepped;
  // The craters of the bursts join the change log, for the rest of the tick and the rebuild.
  record_craters(*world.changes, scope.blasts);
  return {};
}

}  // namespace zk::factory
