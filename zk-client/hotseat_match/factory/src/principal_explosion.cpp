// The explosion of a principals' step call (principal_explosion.h).
#include "principal_explosion.h"

#include "zk/base/crash.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/terrain_changes.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::factory {

// Builds the explosion over the borrowed records once and returns the same parts from then on;
// their bursts gather in blasts_ until record_craters() drains them into the step's change log.
world_steps_detail::MatchExplosionParts& PrincipalExplosion::parts() {
  if (parts_) return *parts_;
  const PrincipalExplosionRecords& r = records_;
  ZK_CHECK(r.tick != nullptr && r.resources != nullptr && r.world != nullptr && r.journal != nullptr &&
               r.actors != nullptr && r.terrain != nullptr && r.terrain->source != nullptr,
           "principal explosion holds its records");
  // Copied at the first build only; later parts() calls return early and do not refresh it.
  if (r.terrain->changed != nullptr) staged_ = terrain_source::copy_terrain_checkpoint(*r.terrain->changed);
  world_steps_detail::ExplosionInputs inputs = world_steps_detail::actor_step_explosion_inputs(
      *r.tick, *r.resources, *r.world, *r.journal, *r.actors, *r.terrain, r.cells);
  inputs.staged = &staged_;
  inputs.blasts = &blasts_;
  inputs.sprite_list = &burst_sprites_;
  return parts_.emplace(inputs);
}

void PrincipalExplosion::record_craters() {
  // Returning before the check lets a call without bursts pass even when there is no change log.
  if (blasts_.empty()) return;
  ZK_CHECK(records_.world != nullptr && records_.world->changes != nullptr,
           "principal explosion holds the step's change log");
  world_steps_detail::record_craters(*records_.world->changes, blasts_);
  // Emptied in place because the parts still point at this vector; a repeated call then records no
  // crater twice.
  blasts_.clear();
}

}  // namespace zk::factory
