// The settings the match reads of each GAME slot, the list behind the check of the weapon scheme's
// consumers.
#pragma once

#include <cstdint>
#include <span>

namespace zk::configuration {

// The setting codes the weapon builders read of `slot` 1 ..= 48, ascending (the configuration's own
// reads, the selection word, the action limit, the descriptor and the computer-player cells, come on
// top). A slot above 48 ends the program.
[[nodiscard]] std::span<const std::uint16_t> weapon_builder_codes(std::uint8_t slot);

// Whether the match reads setting `code` of `slot` 1 ..= 48.
[[nodiscard]] bool match_reads_setting(std::uint8_t slot, std::uint16_t code);

}  // namespace zk::configuration
