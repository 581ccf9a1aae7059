// The grave pass: after the projectile records, the projectile step moves the 48 graves of dead
// tumbets with the same body physics tick, the default footprint and the grave's contact rule.
//
// A grave falls, bounces, rolls and sinks like any body, but feels no wind, uses its entity id
// (560 + k) to stagger its rest check and works on a copy of the match's random state that is
// written back after its tick. Every contact, a triggering one too, records cue 75; the cues are
// raised once the grave's tick has succeeded, each after a request flush, with order 0 and owner 0.
// Graves stepped before a failure keep their new state.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/engine/body_physics.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/session_error.h"

namespace zk::sim {
struct EngineRandom;
}  // namespace zk::sim

namespace zk::engine {

class HolderFootprints;
struct ActorTable;
struct HolderFootprint;
struct RequestJournal;
struct StagedCollisionContext;

inline constexpr std::uint32_t kGraveContactCue = 75;
// The selector of the match's default footprint, which every grave is moved with.
inline constexpr std::uint32_t kDefaultFootprintSelector = 3;
inline constexpr std::string_view kGravePhysicsLabel = "match grave physics";
inline constexpr std::string_view kGraveFootprintLabel = "grave footprint preparation";

// Stores the footprint (its view and origin offsets) as the staged context's body footprint and
// clears the 48 initial-overlap flags. False, with nothing changed, when both its sides are non-zero
// and it covers more than 1,048,576 pixels. A footprint with pixels but no bytes is a broken
// invariant ("checked owned footprint").
[[nodiscard]] bool stage_body_footprint(StagedCollisionContext& staged, const HolderFootprint& footprint);

struct GravePassContext {
  // The gravity, tick counter and water level; the wind and the rest stagger are the pass's own.
  BodyTickEnvironment environment{};
  StagedCollisionContext* staged = nullptr;
  const HolderFootprints* footprints = nullptr;
  const ProjectileTable* projectiles = nullptr;
  GraveTable* graves = nullptr;
  sim::EngineRandom* random = nullptr;  // the match's EngineRandom
  RequestJournal* journal = nullptr;
  ActorTable* actors = nullptr;
  // The staged context holds the other-body list of every live record already (what
  // collect_staged_bodies gives over the whole table), kept by the caller: the pass leaves it as
  // it is instead of collecting it again.
  bool bodies_staged = false;
};

// Moves every grave that is not vacant, in grave order, against every live projectile record. A
// failed tick is "match grave physics", an oversized default footprint "grave footprint
// preparation", a refused flush or cue the journal's own error.
[[nodiscard]] std::expected<void, MovementSessionError> run_grave_pass(GravePassContext& context);

}  // namespace zk::engine
