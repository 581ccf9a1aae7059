// The actor step's scene services over the tick world: the drowning step, the shared effects of an
// ordinary death (its explosion's fire children), the scene children of the death scenes, the
// damage text of a removed actor and the automatic crate pickup.
//
// Each takes the actor step's world, whose exclusive records (inventory, journal, death, ...) it
// reaches only there, and borrows the other tick-world records it needs for its own call.
#pragma once

#include <cstdint>
#include <expected>

#include "zk/base/text_error.h"

namespace zk::sim {
struct NormalSceneEffect;
}
namespace zk::engine {
struct ActorStepWorld;
struct ActorTable;
struct RequestJournal;
struct StepTerrain;
struct TickWorld;
}  // namespace zk::engine

namespace zk::factory {

struct MatchStepResources;

// The drowning step of slot `slot` (engine drowning_step): 0 not drowning, 1 drowning, 2 sunk. The
// exit of a tethered or tool-using tumbet works on a copy of zeros of the slot terrain words (the
// engine keeps them outside the tick world) and on the match sprites.
[[nodiscard]] std::expected<std::uint8_t, base::TextError> step_match_drowning(
    engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot, std::int32_t removal_y,
    engine::TickWorld& tick, const MatchStepResources& resources);

// The shared effects of the finished ordinary death of slot `slot`: the fire part of an explosion of
// source kind 2 at the tumbet's position with its member's death explosion, over `terrain` (the
// death's terrain copy).
[[nodiscard]] std::expected<void, base::TextError> construct_match_death_effects(
    engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot,
    const engine::StepTerrain& terrain, engine::TickWorld& tick, const MatchStepResources& resources);

// One scene child (a bubble, a splash) into the tick's scene child table, journaled in `journal`.
[[nodiscard]] std::expected<void, base::TextError> emit_match_scene_effect(engine::TickWorld& tick,
                                                                           engine::RequestJournal& journal,
                                                                           const sim::NormalSceneEffect& effect,
                                                                           std::int32_t water_level);

// The damage text of an actor removed at (x, y) into the tick's scene task slots.
[[nodiscard]] std::expected<void, base::TextError> construct_match_damage_text(
    engine::ActorStepWorld& world, engine::TickWorld& tick, std::int32_t x, std::int32_t y,
    std::uint32_t damage, std::uint32_t team, std::uint64_t rank);

// The automatic crate pickup of slot `slot` (engine collect_actor_crates) with the tick's crate
// record and world objects.
[[nodiscard]] std::expected<void, base::TextError> collect_match_crates(engine::ActorStepWorld& world,
                                                                        engine::ActorTable& actors,
                                                                        std::uint64_t slot, engine::TickWorld& tick,
                                                                        const MatchStepResources& resources);

}  // namespace zk::factory
