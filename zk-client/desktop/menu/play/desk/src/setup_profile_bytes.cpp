// The setup profile's bytes of the local match settings.
#include "zk/play_desk/setup_profile_bytes.h"

#include <algorithm>

#include "zk/hotseat/hotseat_state.h"

namespace zk::play_desk {

// Packs the tumbet counts, starting team and initial grenade fuse into nine bytes and writes them
// back; both directions rely on the same offsets, so they must change together.
std::array<std::uint8_t, 9> hotseat_setup_bytes(const hotseat::LocalMatchSettings& settings) {
  // Zero-filled so that a position no line below writes reads as 0.
  std::array<std::uint8_t, 9> bytes{};
  std::copy(settings.tumbet_counts.begin(), settings.tumbet_counts.end(), bytes.begin());
  bytes[6] = settings.starting_team;
  bytes[8] = settings.initial_grenade_fuse;
  return bytes;
}

// Settings without a byte here, such as `victories_required`, keep their current values.
void apply_hotseat_setup_bytes(hotseat::LocalMatchSettings& settings,
                               const std::array<std::uint8_t, 9>& bytes) {
  std::copy_n(bytes.begin(), settings.tumbet_counts.size(), settings.tumbet_counts.begin());
  settings.starting_team = bytes[6];
  settings.initial_grenade_fuse = bytes[8];
}

}  // namespace zk::play_desk
