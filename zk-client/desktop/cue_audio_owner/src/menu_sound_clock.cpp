// The steady clock that times the menu's sounds.
#include "zk/cue_audio_owner/menu_sound_clock.h"

#include <chrono>

namespace zk::cue_audio_owner {

std::uint64_t monotonic_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace zk::cue_audio_owner
