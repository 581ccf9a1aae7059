// The local match settings as a setup profile keeps them: the bytes the setup's memory stores beside
// the battle setup and gives back when the profile is restored.
#pragma once

#include <array>
#include <cstdint>

namespace zk::hotseat {
struct LocalMatchSettings;
}  // namespace zk::hotseat

namespace zk::play_desk {

// The nine bytes of local match settings a setup profile keeps: the six tumbet counts, the starting
// team, the setting byte after it (always 0 here) and the grenade fuse.
[[nodiscard]] std::array<std::uint8_t, 9> hotseat_setup_bytes(const hotseat::LocalMatchSettings& settings);
void apply_hotseat_setup_bytes(hotseat::LocalMatchSettings& settings,
                               const std::array<std::uint8_t, 9>& bytes);

}  // namespace zk::play_desk
