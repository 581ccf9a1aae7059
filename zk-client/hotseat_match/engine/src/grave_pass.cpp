// The grave pass of the projectile step.
#include "zk/engine/grave_pass.h"

#include <cstdint>
#include <limits>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/contact_rules.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/staged_collision.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/random.h"

namespace zk::engine {

// Moves the occupied graves one tick with the shared body physics, colliding them against the
// staged bodies and one common footprint. The bodies and the footprint are put in place first,
// since every step reads them through the same staged context. Graves then go in table order and
// share one random stream, so what one draws shifts the numbers the next one gets. The first
// failure ends the pass, and graves stepped before it keep their new state.
bool stage_body_footprint(StagedCollisionContext& staged, const HolderFootprint& footprint) {
  const std::uint64_t width = footprint.footprint.width;
  const std::uint64_t height = footprint.footprint.height;
  // A footprint with zero width or height, such as 0 by 12, skips both checks, so its plane may be
  // null.
  if (width != 0 && height != 0) {
    if (width * height > sim::kMaxFootprintPixels) return false;
    ZK_CHECK(footprint.footprint.plane.data != nullptr, "checked owned footprint");
  }
  staged.body_footprint = footprint;
  staged.initial_overlaps.fill(0);
  return true;
}

std::expected<void, MovementSessionError> run_grave_pass(GravePassContext& context) {
  ZK_CHECK(context.staged != nullptr && context.footprints != nullptr && context.projectiles != nullptr &&
               context.graves != nullptr && context.random != nullptr && context.journal != nullptr &&
               context.actors != nullptr,
           "grave pass has its context");
  StagedCollisionContext& staged = *context.staged;
  // Every live record takes part: no slot is left out.
  if (!context.bodies_staged) {
    staged.bodies = collect_staged_bodies(*context.projectiles, std::numeric_limits<std::size_t>::max(),
                                          kDefaultFootprintSelector)
                        .bodies;
  }
  const auto footprint = context.footprints->select_projectile_footprint(kDefaultFootprintSelector);
  ZK_CHECK(footprint.has_value(), "checked owned footprint");
  if (!stage_body_footprint(staged, *footprint)) {
    return std::unexpected(MovementSessionError::invalid(kGraveFootprintLabel));
  }
  GraveTable& graves = *context.graves;
  for (std::size_t k = 0; k < graves.size(); ++k) {
    if (graves[k].vacant()) continue;
    // Body and random state are stepped as copies, so a failed step leaves this grave and the
    // stream as they were.
    sim::PhysicalBody body = graves[k].body;
    sim::EngineRandom random = *context.random;
    BodyTickEnvironment environment = context.environment;
    // Only the local copy loses its wind; the caller's environment keeps it.
    environment.wind = 0;
    environment.rest_stagger = grave_entity_id(k);
    RecordingPlainContactRule rule(kGraveContactCue);
    if (!step_body_physics(body, environment, staged, random, rule)) {
      return std::unexpected(MovementSessionError::invalid(kGravePhysicsLabel));
    }
    // Cues recorded during the step are raised only once the physics has succeeded, and a grave
    // with none opens no transaction.
    if (rule.cues().count != 0) {
      ZK_TRY(run_actor_transaction(*context.journal, *context.actors, [&] {
        return raise_recorded_cues(*context.journal, *context.actors, grave_entity_id(k), 0, 0,
                                   rule.cues().entries());
      }));
    }
    // Written back last, because an error while raising cues returns above and must not leave the
    // grave moved.
    graves[k].body = body;
    *context.random = random;
  }
  return {};
}

}  // namespace zk::engine
