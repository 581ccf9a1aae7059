// The commands a scripted match gives the tumbet whose turn it is: a control code (the movement and
// action inputs 1023 to 1041) for that tumbet's actor slot.
#pragma once

#include <cstdint>
#include <optional>

#include "zk/engine/match_command.h"
#include "zk/sim/roster.h"

namespace zk::match_testkit {

// A control command: the code as a 32-bit word at byte 4.
[[nodiscard]] engine::MatchCommand control_command(std::uint32_t code, std::uint64_t slot);

// The actor slot of the tumbet whose turn it is, or none between turns.
[[nodiscard]] std::optional<std::uint64_t> turn_owner_slot(const sim::TurnRecord& turn) noexcept;

}  // namespace zk::match_testkit
