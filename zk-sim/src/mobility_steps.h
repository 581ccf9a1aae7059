// The walking step as the movement tick runs it: inside the tick's own undo of the slot's
// requests, which it arms before it may append the first.
#pragma once

#include <expected>

#include "zk/sim/errors.h"
#include "zk/sim/movement.h"

namespace zk::sim {

class RequestUndo;

// step_mobility_controls with the undo of the step that runs it (nullptr outside any).
[[nodiscard]] std::expected<bool, CommonControlError> step_mobility_controls_within(
    MovementRecord& record, MobilityControls& controls, MovementContext& context, bool commit,
    RequestUndo* outer);

}  // namespace zk::sim
