// The charged launch of a running match: the controls' launch step of an actor, and the flying
// weapon built from its launch record through the engine's own explosion-root constructor over the
// tick world's records.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/engine/session_error.h"

namespace zk::engine {
struct ActorStepWorld;
struct ActorTable;
struct StepTerrain;
struct TickWorld;
}  // namespace zk::engine

namespace zk::factory {

struct MatchStepResources;
struct MatchControlState;

// The label under which a refused launch stores its text as the tick's last failure.
inline constexpr std::string_view kChargedLaunchLabel = "charged launch";

// ActorStepServices::step_charged_launch over the tick world: runs controls::step_charged_launch for
// the slot with the controls' records in `controls`; a launch emits the weapon's root body from the
// launch record (its position, velocity, bounce and fuse; a present target becomes the body's
// homing target), journals its use and marks the settlement's fired flag. The launch's refusal is
// stored as the last failure text under kChargedLaunchLabel.
[[nodiscard]] std::expected<void, engine::MovementSessionError> step_match_charged_launch(
    engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot,
    const engine::StepTerrain& terrain, engine::TickWorld& tick, const MatchStepResources& resources,
    MatchControlState& controls);

}  // namespace zk::factory
