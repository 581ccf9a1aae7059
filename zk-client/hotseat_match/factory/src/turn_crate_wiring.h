// The production turn-end crates: the settlement's crate step over the tick world, with the crate
// record the engine keeps and the world-object layer's crate host over the tick's world-object table,
// journal and footprint fit.
#pragma once

#include <expected>

#include "zk/engine/session_error.h"

namespace zk::sim {
struct ActorTableTrailer;
}  // namespace zk::sim

namespace zk::engine {
class SlotTable;
struct TickWorld;
struct TurnSettlementState;
}  // namespace zk::engine

namespace zk::factory {

struct MatchStepResources;

// One settlement's crate step: whether a crate was placed. The world-object records, the journal and
// the crate record are borrowed for each call of the crate host and the step; a failure keeps the
// step's text in the tick's last failure (engine::drop_turn_end_crates).
[[nodiscard]] std::expected<bool, engine::MovementSessionError> drop_match_turn_crates(
    engine::TurnSettlementState& state, engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
    engine::TickWorld& world, const MatchStepResources& resources);

}  // namespace zk::factory
