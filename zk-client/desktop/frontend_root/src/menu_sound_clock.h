#pragma once

#include <cstdint>

namespace zk::frontend_root {

// The steady clock in milliseconds, the time the menu's sounds are played and pumped at.
[[nodiscard]] std::uint64_t monotonic_ms();

}  // namespace zk::frontend_root
