// The payloads of a strike without a carrier (uncarried_strike_wiring.h).
#include "uncarried_strike_wiring.h"

#include "match_step_resources.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/tick_world.h"

namespace zk::factory {

// Builds the root world and the payload constructors at the first call and returns the same ones
// afterwards, so all payloads of one step share one world. A step that drops nothing does not pay
// for it.
engine::ConstructedStrikePayloads& UncarriedStrikePayloads::payloads() {
  if (payloads_) return *payloads_;
  world_steps_detail::MatchExplosionParts& parts = explosion_.parts();
  const PrincipalExplosionRecords& r = explosion_.records();
  ZK_CHECK(r.cells.objects != nullptr && r.cells.sequence != nullptr && r.cells.turn != nullptr &&
               r.tick->configuration != nullptr && r.world->inventory != nullptr &&
               r.world->random != nullptr,
           "strike payloads hold the step's records");
  world_steps_detail::RootEmissionInputs in;
  in.resources = r.resources;
  in.configuration = r.tick->configuration;
  // The same table that the callers must pass to the methods below.
  in.table = &r.cells.objects->projectile;
  in.sequence = r.cells.sequence;
  in.journal = r.journal;
  in.terrain = r.terrain->source;
  in.staged_terrain = &explosion_.staged();
  in.actors = r.actors;
  in.random = r.world->random;
  in.parts = &parts;
  in.inventory = r.world->inventory;
  in.turn = &r.cells.turn->turn;
  in.changes = r.world->changes;
  in.girders = r.world->girders;
  // The order matters: the root world is placed in its member first, because the payloads are
  // built over its root and need it to stay at that address.
  return payloads_.emplace(root_.emplace(in).root);
}

std::expected<std::size_t, base::TextError> UncarriedStrikePayloads::construct_payload(
    engine::ProjectileTable& table, std::uint64_t weapon, const engine::StrikePayloadDrop& drop) {
  return payloads().construct_payload(table, weapon, drop);
}

std::expected<void, base::TextError> UncarriedStrikePayloads::detonate_flagged_projectiles(
    engine::ProjectileTable& table, std::string_view owner_text) {
  // The result is held back so that the craters are recorded first, also when the detonation is
  // refused partway; a plain return would skip that.
  auto detonated = payloads().detonate_flagged_projectiles(table, owner_text);
  // A payload that went off at once cratered the landscape; the rest of the tick sees the crater.
  explosion_.record_craters();
  return detonated;
}

std::expected<void, base::TextError> UncarriedStrikePayloads::refresh_terrain_copy() {
  // Builds the root world if no payload has done so yet.
  return payloads().refresh_terrain_copy();
}

}  // namespace zk::factory
