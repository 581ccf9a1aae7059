// The earlier game's five starting terrains as the walks' game folders hold them in "Levels/start.dat":
// written by the test kit, on the Gulf theme with blue water, the first and fourth with their whole
// drawing and the others with a thumbnail.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zk::frontend_root::test {

inline constexpr std::array<std::string_view, 5> kClassicNames = {"Meadow", "Canyon", "Islands", "Caves",
                                                                  "Ridge"};

[[nodiscard]] std::vector<std::uint8_t> classic_start_library();

}  // namespace zk::frontend_root::test
