// The world-object layer's engine receivers and hosts (receivers.h).
#include "zk/world_objects/receivers.h"

#include <tuple>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/request_journal.h"
#include "zk/masks/footprints.h"
#include "zk/sim/spawn_placement.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/world_objects/effects.h"

namespace zk::world_objects {

using base::TextError;

namespace {

// Both velocity pairs must be exactly zero. A leftover of a single raw fixed-point unit in either
// still counts as movement.
bool rc_at_rest(const engine::ProjectileRecord& r) noexcept {
  return r.body.vx == 0 && r.body.vy == 0 && r.body.motion.vx == 0 && r.body.motion.vy == 0;
}

// Names the event so that one function can build the context and then branch. The three events
// need the same borrowed parts and differ in the final call alone.
enum class rc_WorldEvent : std::uint8_t { kCrate, kOilDrum, kAnonymousBurst };

// Runs the event with the kind step's journal and fire parts borrowed for the call.
std::expected<void, TextError> rc_run_world_event(const WorldStepParts& parts,
                                                  engine::KindStepContext& context, rc_WorldEvent event) {
  // An event can put a new object into the world, and that object takes its order number from this
  // counter, so the check comes before anything is borrowed.
  ZK_CHECK(parts.appearance != nullptr, "world-object receivers hold the appearance order");
  engine::KindStepShared& shared = *context.shared;
  // The three borrowed parts are declared before the lending and the effects, which point into
  // them. Locals are destroyed in reverse order, so the borrows end last; moving them below would
  // leave dangling pointers during cleanup.
  auto staged = shared.terrain_copy.borrow();
  auto journal = shared.journal.borrow();
  auto fire = shared.fire.borrow();
  // The lending is not mentioned again but has to stay a named local: a temporary would end at its
  // semicolon, before the event runs.
  const engine::FireContextLending lending(*fire, context, *journal, *staged);
  EngineWorldObjectEffects effects(EngineEffectParts{&*journal, context.actors, context.projectiles,
                                                     shared.terrain, parts.footprints, &*fire, parts.roster});
  // This context points at locals of this call, so nothing may keep it after the return. The grant
  // list and the drop record are not set here.
  WorldObjectContext objects;
  objects.table = context.projectiles;
  objects.appearance = parts.appearance;
  objects.effects = &effects;
  // Draws advance the play stream held in the step's tail. One draw more or less in an event
  // shifts every later result from that stream.
  objects.random = &context.tail->random.play;
  objects.friction_percent = parts.friction_percent;
  objects.creatures = parts.creatures;
  objects.creature_crates = parts.creature_crates;
  switch (event) {
    case rc_WorldEvent::kCrate:
      return explode_crate(objects, *context.record, context.index);
    case rc_WorldEvent::kOilDrum:
      return explode_oil_drum(objects, *context.record, context.index);
    case rc_WorldEvent::kAnonymousBurst:
      return burst_anonymous_object(objects, *context.record, context.index);
  }
  // Each enumerator returns above, so only a value outside the enum gets here.
  base::crash("world event of a world record");
}

}  // namespace

// Asks about the given x and y, not the record's own position; the record only selects the
// footprint class.
std::expected<bool, TextError> WorldObjectEventReceivers::footprint_touches_terrain(
    engine::KindStepContext& context, std::int32_t x, std::int32_t y) {
  const std::uint32_t selector = masks::task_footprint_class(*context.record).selector;
  // The query runs with a null journal and a null fire host, so this effects object suits
  // footprint queries and not events that blast or burn.
  EngineWorldObjectEffects effects(EngineEffectParts{nullptr, context.actors, context.projectiles,
                                                     context.shared->terrain, parts_.footprints, nullptr,
                                                     parts_.roster});
  return effects.footprint_blocked(selector, x, y, kTerrainOnlyMask);
}

// False means the crate is still moving and nothing has happened, so the caller can ask again on a
// later step. True means the explosion has run to its end; a failure inside it comes back as the
// error.
std::expected<bool, TextError> WorldObjectEventReceivers::receive_collected_crate(
    engine::KindStepContext& context) {
  if (!rc_at_rest(*context.record)) return false;
  ZK_TRY(rc_run_world_event(parts_, context, rc_WorldEvent::kCrate));
  return true;
}

std::expected<bool, TextError> WorldObjectEventReceivers::receive_oil_drum(engine::KindStepContext& context) {
  // A drum in water reports false and keeps its state: no blast, no flames, no borrowed parts.
  if (context.record->in_water() != 0) return false;
  ZK_TRY(rc_run_world_event(parts_, context, rc_WorldEvent::kOilDrum));
  return true;
}

std::expected<void, TextError> WorldObjectEventReceivers::burst_anonymous_object(
    engine::KindStepContext& context) {
  return rc_run_world_event(parts_, context, rc_WorldEvent::kAnonymousBurst);
}

// The table index goes unused because the contact changes the record in place. The function called
// here also handles crates and oil drums, not just mines.
std::expected<void, TextError> WorldObjectContactReceiver::mine_contact_receiver(
    engine::ProjectileRecord& record, std::size_t, const engine::ActorContact& contact) {
  return world_object_contact_receiver(record, contact);
}

// The answer of footprint_blocked is passed on unchanged, so true means the crate footprint is
// blocked at this point. The code argument serves as the collision mask.
std::expected<bool, engine::GroundQueryFailure> CrateWorldServices::fit_object_footprint(std::int32_t x,
                                                                                         std::int32_t y,
                                                                                         std::uint32_t code) {
  ZK_CHECK(objects_.effects != nullptr, "crate world lends its effects");
  auto fit = objects_.effects->footprint_blocked(kCrateFootprint, x, y, code);
  // The message is copied into a string of its own because the error it comes from dies with the
  // local result.
  if (!fit) return std::unexpected(engine::GroundQueryFailure{false, std::string(fit.error().message())});
  return *fit;
}

std::optional<std::int64_t> CrateWorldServices::nearest_body_distance(std::int32_t x, std::int32_t y,
                                                                      std::uint32_t mask) {
  ZK_CHECK(points_.slots != nullptr && points_.table != nullptr, "crate world lends slots and table");
  // Whole pixels become 16.16 values by a shift on the unsigned form: -1 turns into 0xFFFF0000,
  // which reads back as -65536. Inputs must fit 16 signed bits, as 32768 would come out negative.
  const NearestBody nearest = nearest_category_distance(
      *points_.slots, *points_.table, static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << 16),
      static_cast<std::int32_t>(static_cast<std::uint32_t>(y) << 16), mask);
  // An empty result keeps "no body matches the mask" apart from a distance of zero.
  if (!nearest.found) return std::nullopt;
  return nearest.distance;
}

std::expected<std::optional<std::pair<std::int32_t, std::int32_t>>, TextError>
CrateWorldServices::collect_crate_points(std::uint8_t team) {
  // Two outcomes without a point stay separate: a failed search returns the error, while a search
  // that finds no place returns success with an empty optional.
  const std::optional<IntelligencePoint> point = ZK_TRY(choose_intelligence_crate_point(points_, team));
  if (!point) return std::optional<std::pair<std::int32_t, std::int32_t>>{};
  return std::optional<std::pair<std::int32_t, std::int32_t>>(std::pair(point->x, point->y));
}

std::expected<void, TextError> CrateWorldServices::register_crate_contents(std::uint8_t team,
                                                                           std::int32_t weapon) {
  return announce_crate_grant(objects_, team, weapon);
}

std::expected<void, TextError> CrateWorldServices::construct_crate(std::int32_t x, std::int32_t y,
                                                                   std::int32_t contents, std::int32_t amount,
                                                                   std::uint32_t flag) {
  // Any nonzero flag counts as true. The index and live state of the new crate are dropped, so
  // callers learn only whether registration failed.
  ZK_TRY(register_dropped_crate(objects_, x, y, contents, amount, flag != 0));
  return {};
}

std::expected<void, TextError> InitialWorldObjectPlacement::place_world_object(
    const sim::MinePlacement& mine) {
  // The last field is the inverse of dud: a mine with dud set passes false, a working one passes
  // true.
  ZK_TRY(construct_initial_world_object(context_,
                                        InitialObjectRequest{mine.x, mine.y, mine.fuse_ms, 0, !mine.dud}));
  return {};
}

}  // namespace zk::world_objects
