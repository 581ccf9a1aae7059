// The steps of the world bodies in a running match: the projectile step inside the actor step, and
// the homing and deferred-constructor step after it, each built over the tick world and the match's
// resources from the engine's own steps and the world-object layer.
//
// What the match does not hold yet is given the least that works: the weapon words no configuration
// record holds take their defaults, and the per-tick lists the engine keeps no field for (the
// pending velocities, the push words of the actors, the spark list, the scorch stamps) live for one
// call; the scene children are the tick's own. The walking animals, the weapons' and the anonymous
// world projectile alike, walk with the animal host (animal_wiring.h).
#pragma once

#include <expected>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"
#include "zk/factory/weapon_hosts.h"

namespace zk::engine {
struct ActorStepWorld;
struct ActorTable;
struct StepTerrain;
struct TickWorld;
class SlotTable;
}  // namespace zk::engine
namespace zk::sim {
struct ActorTableTrailer;
}  // namespace zk::sim

namespace zk::factory {

struct MatchStepResources;

inline constexpr std::string_view kProjectileJournalUnavailable =
    "The projectile step has no journal in this actor step.";

// The projectile step of the tick (engine::step_projectiles) over the tick world: the world objects
// and graves of `tick`, the staged collision context of the match footprints on `terrain`, the
// journal of the actor step (its death-scene context's), `actors`, and gravity, wind, water level
// and tick counter from `world.trailer`. Strike bursts explode through the match's explosion (fire
// children, the blast on the tumbets and graves, the blast on the bodies); their craters join the
// change log of `world`. Every refusal is the engine step's; a refused footprint check stores its
// text in `world.last_failure` (which the tick reports) under the label "match collision
// footprints", and an actor step without a death-scene journal answers
// kProjectileJournalUnavailable.
[[nodiscard]] std::expected<void, engine::MovementSessionError> step_match_projectiles(
    engine::ActorStepWorld& world, engine::ActorTable& actors, const engine::StepTerrain& terrain,
    engine::TickWorld& tick, const MatchStepResources& resources);

// The homing and deferred-constructor step of the tick (engine::step_deferred_constructors) over the
// tick world's records, after the actor step: graves, the grave request, the kind step of every live
// record (mines and world objects, weapon flights with their explosions, strike carriers), the
// blasts, the craters (which join the change log) and the terrain copy the tick keeps. Every refusal
// is the engine step's text.
[[nodiscard]] std::expected<void, base::TextError> step_match_homing_constructors(
    engine::SlotTable& actors, sim::ActorTableTrailer& trailer, engine::TickWorld& tick,
    const MatchStepResources& resources);

}  // namespace zk::factory
