// The Zorudi Vado's fireball in a running match (zorudi_vado_wiring.h).
#include "zorudi_vado_wiring.h"

#include "flame_wiring.h"
#include "terrain_tool_work.h"
#include "zk/base/crash.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/firearms.h"
#include "zk/engine/zorudi_vado.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::factory {

// Connects a fireball's launch and flight to the running match. Launching forwards to the engine
// with a borrowed sequence counter. For flight, a melee world is assembled from the deferred
// step's records, with its hit receiver pointing back into the same object, so a hit the engine
// reports returns here and is passed on to the match's melee hits with a freshly built contact.
std::expected<void, base::TextError> MatchFireballs::launch_fireball(engine::MeleeWorld& world,
                                                                     const engine::FireballLaunch& launch) {
  // sequence_ refers to the caller's counter, which must outlive this launcher.
  return engine::launch_dragon_ball(world, sequence_, launch);
}

// ---------------------------------------------------------------------------------------------

std::expected<void, base::TextError> FireballFlight::Hits::apply_melee_hit(engine::MeleeWorld& world,
                                                                           std::uint64_t entity,
                                                                           const engine::MeleeHit& hit) {
  // The contact is built for the plane of the moment: the step's copy changes as records burst.
  std::optional<engine::ActorContactContext> contact = deferred_actor_contact(
      *records_.blast, *records_.staged, records_.tick_counter, *world.actors, *world.journal);
  // Without a contact the hit is not applied at all, and the caller gets the error.
  if (!contact) return std::unexpected(base::TextError(kFireballContactPlaneUnavailable));
  MatchMeleeHits hits(*contact, &objects_);
  return hits.apply_melee_hit(world, entity, hit);
}

// hits_ binds to the member copy records_, not the parameter, so records_ must stay declared
// before hits_. The caller's struct may be temporary, but what it points to must outlive the
// flight.
FireballFlight::FireballFlight(const FireballFlightRecords& records, engine::ActorTable& actors)
    : records_(records), hits_(records_) {
  // Runs before blast is dereferenced below. girders is left out of the check, so a null one
  // passes into the melee world.
  ZK_CHECK(records.blast != nullptr && records.journal != nullptr && records.projectiles != nullptr &&
               records.graves != nullptr && records.terrain != nullptr && records.changes != nullptr &&
               records.sprites != nullptr && records.staged != nullptr,
           "fireball flight holds the deferred step's records");
  const engine::BlastContext& blast = *records.blast;
  melee_.weapons = records.weapons;
  melee_.inventory = blast.inventory;
  melee_.turn = blast.turn;
  melee_.turn_words = blast.turn_words;
  melee_.journal = records.journal;
  melee_.actors = &actors;
  melee_.random = blast.random;
  melee_.sprites = records.sprites;
  melee_.terrain = records.terrain;
  melee_.changes = records.changes;
  melee_.girders = records.girders;
  melee_.projectiles = records.projectiles;
  melee_.graves = records.graves;
  melee_.hits = &hits_;
}

// Reads the flag at each call, and any nonzero value counts.
bool FireballFlight::narrow_range() const noexcept {
  return records_.terrain->flag != 0;
}

}  // namespace zk::factory
