// The movement step of a tumbet that is not being steered this tick: a tumbet holding a tool,
// aiming, dying or drowning has its animation and health effects advanced and its control
// counters run down; any other tumbet runs the movement tick without control inputs.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/errors.h"
#include "zk/sim/movement.h"
#include "zk/sim/random.h"

namespace zk::sim {

// The tumbet movement tick: the slot (changed in place on success), the mover's collision view,
// the control inputs, an optional random word, the phase flag and the mode flag.
using TumbetMovementTick = std::expected<void, PreparedMovementError> (*)(
    MatchActorSlot& slot, const MoverCollisionView& view, std::span<const std::uint32_t> inputs,
    EngineRandom* random, bool phase, bool mode);

// Whether a tumbet in `mode` takes the held step (tool, aiming and death modes) rather than the
// movement tick.
[[nodiscard]] bool takes_held_passive_step(MovementMode mode) noexcept;

// Advances the slot by one tick without control inputs. The context's slot is the prepared slot
// the movement entry journals into; the held step works on a copy of `slot` and writes it back
// only on success. Other modes run `tick` with no inputs, no random word, the phase flag set and
// the mode flag clear.
[[nodiscard]] std::expected<void, PreparedMovementError> passive_movement_step(MatchActorSlot& slot,
                                                                               MovementContext& context,
                                                                               TumbetMovementTick tick);

}  // namespace zk::sim
