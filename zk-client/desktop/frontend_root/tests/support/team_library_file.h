// A saved team library file for the walks' user folders: human teams with the given names, as a
// player who made them on the team pages has them; and a game folder's team file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk::frontend_root::testing {

// The library's file bytes, written with the library's own encoder: human teams with these names,
// ids counted from 1, each with eight tumbets named after the team and the speech bank "Default".
[[nodiscard]] std::vector<std::uint8_t> teams_library_file(const std::vector<std::string>& names);

// A game folder's team file (Teams/ZKTEAM.st1) of human teams with these names, each with eight
// tumbets named after the first three letters of its team.
[[nodiscard]] std::vector<std::uint8_t> teams_pool_file(const std::vector<std::string>& names);

}  // namespace zk::frontend_root::testing
