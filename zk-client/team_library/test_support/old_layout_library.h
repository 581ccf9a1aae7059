// A team library file in the layout that builds before the current one wrote, for the tests of the
// libraries that read the team library file.
#pragma once

#include <cstdint>
#include <vector>

namespace zk::team_library::test {

// Magic "ZKTEAMS", version 1, the SHA-256 of the entries at offset 24 and the entries from offset 56.
// Three teams: id 1 "Alpha" (human), id 3 "Bots" (computer 75, speech bank "Posh") and id 4 whose
// name holds the bytes 0xE9, a backslash and 0x81 (speech bank "Default"), each with tumbets "T1" to
// "T8"; next team id 6; 1,316 bytes.
[[nodiscard]] std::vector<std::uint8_t> old_layout_team_library();

}  // namespace zk::team_library::test
