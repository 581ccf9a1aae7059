// The rope animations of an actor on the ninja rope: the binding that replaces the actor's provider
// queue with its rope sprites whenever its rope state changes, and the rules by which the rope's
// animation rate is kept on the rope record.
#pragma once

#include <array>
#include <cstdint>
#include <expected>

#include "zk/base/fixed.h"
#include "zk/base/text_error.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/movement_resources.h"

namespace zk::engine {

// The words of one actor's rope record that the binding keeps, and the engine's rope-bound flag of
// the slot.
struct RopeSpriteWords {
  std::int32_t rate = 0;  // 16.16
  std::uint32_t flag = 0;
  std::uint8_t bound = 0;
  friend bool operator==(const RopeSpriteWords&, const RopeSpriteWords&) = default;
};
using RopeSpriteTable = std::array<RopeSpriteWords, sim::kActorSlots>;

// The tool word under which the stored rate may not exceed 64,512.
inline constexpr std::uint32_t kRopeRateLimitedTool = 3;

// The rate of an actor idle on the rope: 0.2 to 1.0, rounded down to a multiple of 512. The rounding
// takes the lower bound itself to 12,800 (0.1953), the largest multiple of 512 below 0.2.
[[nodiscard]] base::Fixed rope_idle_rate(base::Fixed rate) noexcept;

// The rate that the rope record keeps: with the limited tool 0 to 64,512, then sign-extended from
// 25 bits and rounded down to a multiple of 512.
[[nodiscard]] base::Fixed stored_rope_rate(base::Fixed rate, std::uint32_t tool_word) noexcept;

// Gives the actor in the slot its rope animations. Mode 107 only clears the rope record's flag word
// and gives the caller's rate back. Mode 101 takes the idle rate and plays sprite 363 from its start
// and then sprite 366 from half its cycle; every other mode plays sprite 366 alone. The slot journals
// a queue reset and the sprites, and the rope record takes the stored rate, which is the result.
// Failures are the display texts of the engine step error, or the sprite table's own text for a
// sprite it cannot supply; a failure leaves the slots and the rope table as they were.
[[nodiscard]] std::expected<base::Fixed, base::TextError> bind_rope_movement_sprites(
    SlotTable& slots, RopeSpriteTable& rope, sim::MatchSpriteTable& sprites, std::uint64_t slot,
    sim::MovementMode mode, base::Fixed rate, std::uint32_t tool_word);

}  // namespace zk::engine
