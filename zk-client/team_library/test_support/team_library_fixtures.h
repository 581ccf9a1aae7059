// Team records and library files for the tests of the team library and of the pages that use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zk/team_library/team_library.h"

namespace zk::team_library::test {

// A record written by the test kit's team writer: the name and speech bank as raw single-byte text,
// tumbets "T1" to "T8", the controller word.
[[nodiscard]] TeamRecord team_record(const std::string& name, std::int32_t controller = 0,
                                     const std::string& speech_bank = "");
// A library of `count` teams "Team 1", "Team 2", ... under ids 1 to `count`.
[[nodiscard]] TeamLibrary numbered_library(std::size_t count);

// A file as builds before the current layout wrote it: magic "ZKTEAMS", version 1, the SHA-256 of the
// entries at offset 24 and the entries from offset 56. Three teams: id 1 "Alpha" (human), id 3 "Bots"
// (computer 75, speech bank "Posh") and id 4 whose name holds the bytes 0xE9, a backslash and 0x81
// (speech bank "Default"); next team id 6; 1,316 bytes.
[[nodiscard]] std::vector<std::uint8_t> old_layout_team_library();

}  // namespace zk::team_library::test
