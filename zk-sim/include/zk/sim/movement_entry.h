// The operations that change a tumbet's mode or its standing position from its own motion: the
// movement entry into the entered modes (with the animation each mode starts), the walking step
// that moves a standing tumbet along the terrain under its walking inputs, and the engine's entry
// point for that step outside the tick. Each one works on copies and writes back only on success.
#pragma once

#include <array>
#include <cstdint>
#include <expected>

#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/errors.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/movement.h"

namespace zk::sim {

// The offset that the entry tail word is reported at.
inline constexpr std::uint16_t kEntryTailOffset = 0x22c;

// Pixels from the walk anchor by walk-cycle phase: 15 steps over one cycle.
inline constexpr std::array<std::int32_t, 15> kWalkTable{
    (0.5_fx).raw(),  (1.0_fx).raw(),  (1.5_fx).raw(), (2.0_fx).raw(),  (3.5_fx).raw(),
    (5.25_fx).raw(), (6.75_fx).raw(), (8.0_fx).raw(), (8.25_fx).raw(), (8.5_fx).raw(),
    (8.75_fx).raw(), (9.0_fx).raw(),  (9.0_fx).raw(), (9.0_fx).raw(),  (9.0_fx).raw(),
};

// How far a walking step may climb or drop, in whole pixels.
inline constexpr std::int32_t kWalkClimbLimit = 8;

// Whether the movement entry accepts `target` from the record's mode. A target that needs a clear
// entry tail is checked separately (movement_entry_needs_clear_tail).
[[nodiscard]] bool movement_entry_allowed(const MovementRecord& record, MovementMode target,
                                          bool voice_drawn) noexcept;
[[nodiscard]] bool movement_entry_needs_clear_tail(MovementMode target) noexcept;

// The contact category the entry gives a target: 10 for getting up and the thrown modes, 11 for
// the jump in the air, 9 otherwise.
[[nodiscard]] std::uint32_t movement_entry_category(MovementMode target) noexcept;

// The sprite the entry starts for `target`, from the record before the entry and the provider the
// context captured.
[[nodiscard]] std::uint32_t movement_entry_sprite(const MovementRecord& record, MovementMode target,
                                                  std::uint32_t captured_sprite) noexcept;

// Enters `target` from the record's mode: journals the snapshot, the category change, the queue
// reset and the new sprite, the voice of the mode and the mode commit, and starts the mode's
// animation. Returns the slot's first receipt word. A refused entry leaves the record and the
// context's prepared slot as they were.
[[nodiscard]] std::expected<std::uint32_t, PreparedServiceError> enter_movement_mode(
    MovementRecord& record, MovementMode target, std::uint32_t context_byte, bool voice_drawn,
    std::uint32_t voice_sound, MovementContext& context);

// The movement entry as the movement operations receive it.
class TumbetMovementEntry final : public MovementEntry {
 public:
  [[nodiscard]] std::expected<std::uint32_t, PreparedServiceError> enter_movement_mode(
      MovementRecord& record, MovementMode target, std::uint32_t context_byte, bool voice_drawn,
      std::uint32_t voice_sound, MovementContext& context) override;
};

// A failed walking-step probe as the movement operations report it: a terrain error holding the
// footprint's code or the search limit.
[[nodiscard]] PreparedServiceError walk_step_service_error(const WalkStepError& e) noexcept;

// The walk-table offset for the phase of `walk_cycle`.
[[nodiscard]] std::int32_t walk_table_offset(std::int32_t walk_cycle) noexcept;

// The counter rule of one walking step: a positive counter counts down, a counter that is not
// positive keeps its value while its direction is held and becomes 0 otherwise.
[[nodiscard]] std::int32_t next_hold_counter(std::int32_t counter, bool held) noexcept;

// One walking step of a standing tumbet; true when it walked off a ledge. `record` and
// `controls` are written back, and the context's prepared slot keeps its requests, only on
// success. With `commit`, a tumbet that walked off a ledge keeps its resolved walking latches;
// without it, such a tumbet whose `fall_block` is set is refused.
[[nodiscard]] std::expected<bool, CommonControlError> step_walking(MovementRecord& record,
                                                                   MobilityControls& controls,
                                                                   MovementContext& context, bool commit);

// The walking step of every mode a tumbet can be in during its tick: the walking modes step,
// the aiming and tool modes only count their vertical holds down and drop their latches, and the
// mobility-tool and parachute modes do nothing. A code outside 101 to 126 is refused as the
// walking step refuses it.
[[nodiscard]] std::expected<bool, CommonControlError> step_mobility_controls(MovementRecord& record,
                                                                             MobilityControls& controls,
                                                                             MovementContext& context,
                                                                             bool commit);

// The engine's walking step outside the tick: with `settle`, a tumbet in the air (modes 108, 118,
// 123 and 124) is first sent into the fast fall; then the walking step with its commit flag.
// Returns whether the tumbet walked off a ledge; the slot changes only on success.
[[nodiscard]] std::expected<bool, PreparedMovementError> enter_normal_mobility(MatchActorSlot& slot,
                                                                               const MoverCollisionView& view,
                                                                               bool settle);

}  // namespace zk::sim
