/*
 * Routes one actor row to the step for its deferred kind. The shared parts are packed into a
 * context, and the switch passes that context on, with the extra service the kind needs where
 * there is one. Each service pointer is checked inside its own case, so a caller may leave the
 * pointers of other kinds null.
 */
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/animal_step.h"
#include "zk/engine/deferred_constructors.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/weapon_flight.h"
#include "zk/engine/zorudi_vado.h"

namespace zk::engine {

KindStepResult run_deferred_kind_step(DeferredKindStepParts& parts, DeferredKind kind, ActorTable& actors,
                                      std::size_t index, ProjectileRecord& record) {
  KindStepContext context;
  context.shared = parts.shared;
  context.actors = &actors;
  context.tail = parts.tail;
  context.removal_row = parts.removal_row;
  context.projectiles = parts.projectiles;
  context.craters = parts.craters;
  context.index = index;
  context.record = &record;
  context.bounds = parts.bounds;

  switch (kind) {
    case DeferredKind::mine_or_object:
      ZK_CHECK(parts.world_objects != nullptr, "checked deferred world-object services");
      return step_world_record(context, *parts.world_objects);
    case DeferredKind::strike_carrier:
      return strike_carrier_kind_step(context);
    case DeferredKind::flame:
      return flame_kind_step(context);
    case DeferredKind::zorudi_vado:
      ZK_CHECK(parts.melee != nullptr, "checked deferred melee world");
      return zorudi_vado_kind_step(context, *parts.melee, DragonBallRange{parts.narrow_zorudi_range});
    case DeferredKind::animal:
      ZK_CHECK(parts.animals != nullptr, "checked deferred animal services");
      return step_animal(context, *parts.animals);
    case DeferredKind::weapon_flight:
      ZK_CHECK(parts.flight != nullptr && parts.flight_services != nullptr,
               "checked deferred flight services");
      // The flight step's success value is dropped: a failure returns through ZK_TRY, and success
      // becomes an outcome of true.
      ZK_TRY(weapon_flight_kind_step(context, *parts.flight, *parts.flight_services));
      return KindStepOutcome{true};
    // A skipped kind runs no step and still reports true, just like a finished flight.
    case DeferredKind::skipped:
      break;
  }
  return KindStepOutcome{true};
}

}  // namespace zk::engine
