// The setting codes of the computer players' weapon cells and the slots with a computer-player
// descriptor, shared by the settings builder and the check of the scheme's consumers.
#pragma once

#include <cstdint>
#include <span>

namespace zk::configuration {

[[nodiscard]] std::span<const std::uint16_t> cpu_cell_codes() noexcept;
[[nodiscard]] bool is_cpu_descriptor_slot(std::uint8_t slot) noexcept;

}  // namespace zk::configuration
