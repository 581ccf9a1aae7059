// The body of one occupied actor slot as the movement record holds it: the simulation's actor
// snapshot ("ZKPC" with "ZKPM" inside) with its request rows sanitised and, when the slot's health is
// bound, its health receipts always written in full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "zk/sim/errors.h"

namespace zk::sim {
struct MatchActorSlot;
}  // namespace zk::sim

namespace zk::replay {

// Encodes the body of the occupied `slot` into the front of `out` and returns the bytes written:
// 4,424, or 4,508 when the slot's health is bound. The leading word of each of its 64 request rows is
// written as 0, and absent health receipts as their mark and zeros, so that the record depends on
// neither. A buffer too short for the body is the capacity error, before anything is written.
[[nodiscard]] std::expected<std::size_t, sim::EncodingError> encode_movement_slot(
    const sim::MatchActorSlot& slot, std::span<std::uint8_t> out);

}  // namespace zk::replay
