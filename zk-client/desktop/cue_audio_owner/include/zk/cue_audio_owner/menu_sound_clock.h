// The clock the desktop's menu sounds are played and pumped at.
#pragma once

#include <cstdint>

namespace zk::cue_audio_owner {

// The steady clock in milliseconds, the time the menu's sounds are played and pumped at.
[[nodiscard]] std::uint64_t monotonic_ms();

}  // namespace zk::cue_audio_owner
