// The movement tick of one tumbet: the control inputs that the players' commands produced for it,
// the animation and health effects of the tick, the walking step, the step of its movement mode
// with the transitions between standing, falling and landing, and the ground probe that tilts an
// idle tumbet. Everything works on copies of the slot and its record, so a failed tick leaves the
// slot exactly as it was.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/errors.h"
#include "zk/sim/movement.h"
#include "zk/sim/random.h"

namespace zk::sim {

// The control input codes.
enum ControlInput : std::uint32_t {
  kInputWalkLeft = 1023,
  kInputWalkRight = 1024,
  kInputUp = 1025,
  kInputDown = 1026,
  kInputFaceLeft = 1027,
  kInputFaceRight = 1028,
  kInputForwardJump = 1029,
  kInputVerticalJump = 1030,
};

// At most this many control inputs reach one tumbet in one tick.
inline constexpr std::size_t kControlInputLimit = 32;

// The offset that a bound tool word is reported at when it refuses a jump.
inline constexpr std::uint16_t kEntryWordOffset = 0x104;

// The ground probe's climb limit, in whole pixels, and the steps it takes to each side.
inline constexpr std::int32_t kGroundProbeLimit = 8;
inline constexpr std::int32_t kGroundProbeSteps = 3;

// The tilt of an idle tumbet starts beyond this slope (about 0.33 pixels per pixel) along its
// facing, and holds while the slope keeps its sign.
inline constexpr std::int32_t kTiltStartSlope = 21626;

// Advances the slot by one tick. `phase` runs the animation, the health effects and the walking
// step; `mode` runs the mode step, the transitions and the ground probe. `random` is drawn only for
// the pose of a tumbet getting up. The slot changes only when the whole tick succeeded.
[[nodiscard]] std::expected<void, PreparedMovementError> tick_tumbet_movement(
    MatchActorSlot& slot, const MoverCollisionView& view, std::span<const std::uint32_t> inputs,
    EngineRandom* random, bool phase, bool mode);

// Applies one control input code (1023 to 1030); the slot changes only on success.
[[nodiscard]] std::expected<void, PreparedMovementError> apply_control_input(MatchActorSlot& slot,
                                                                             const MoverCollisionView& view,
                                                                             std::uint32_t code);

// The step of the standing and jumping modes 101, 102, 117, 118, 119 and 123: the walk cycle, the
// take-off at the end of the wind-up, the turn at the top of a jump and the end of a landing. The
// record and the context's slot change only on success.
[[nodiscard]] std::expected<void, PreparedMovementError> step_jump_modes(MovementRecord& record,
                                                                         std::uint32_t jump_boost,
                                                                         MovementContext& context);

// The slope (16.16, pixels of height per pixel sideways, down to the right positive) of the ground
// under a mover at (x, y), from up to three walking steps to each side with the climb limit
// `limit`; nothing when the mover does not stand on ground or cannot step either way.
[[nodiscard]] std::expected<std::optional<std::int32_t>, PreparedServiceError> probe_ground_slope(
    const MovementContext& context, std::int32_t x, std::int32_t y, std::int32_t limit);

// The tilt state (-1, 0 or +1) that follows `state` for the slope `slope` seen along `facing`.
[[nodiscard]] std::int32_t next_tilt_state(std::int32_t state, std::int32_t facing,
                                           std::int32_t slope) noexcept;

}  // namespace zk::sim
