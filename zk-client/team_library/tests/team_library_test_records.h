// Team records and libraries for the team library's tests, written by the test kit's team writer.
#pragma once

#include <cstdint>
#include <string>

#include "zk/team_library/team_library.h"

namespace zk::team_library::test {

// A record written by the test kit's team writer: the name and speech bank as raw single-byte text,
// tumbets "T1" to "T8", the controller word.
[[nodiscard]] TeamRecord team_record(const std::string& name, std::int32_t controller = 0,
                                     const std::string& speech_bank = "");
// A library of `count` teams "Team 1", "Team 2", ... under ids 1 to `count`.
[[nodiscard]] TeamLibrary numbered_library(std::size_t count);

}  // namespace zk::team_library::test
