/*
 * Builds a control command with its code little-endian in bytes 4 to 7, and turns a turn record's
 * one-based team and member into a zero-based slot.
 */
#include "zk/match_testkit/scripted_commands.h"

#include "zk/engine/command_dispatch.h"

namespace zk::match_testkit {

engine::MatchCommand control_command(std::uint32_t code, std::uint64_t slot) {
  engine::MatchCommand command =
      engine::MatchCommand::make(static_cast<std::uint8_t>(engine::CommandTag::Control), slot);
  for (std::size_t i = 0; i < 4; ++i) command.bytes[4 + i] = static_cast<std::uint8_t>(code >> (8 * i));
  return command;
}

std::optional<std::uint64_t> turn_owner_slot(const sim::TurnRecord& turn) noexcept {
  if (turn.owner_present == 0 || turn.owner_team == 0 || turn.owner_member == 0) return std::nullopt;
  // Eight slots per team: team 2, member 3 gives 1 * 8 + 2 = 10.
  return std::uint64_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u);
}

}  // namespace zk::match_testkit
