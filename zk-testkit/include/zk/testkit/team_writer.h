// Writer of the earlier game's 412-byte team records and of team pools made of them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zk::testkit {

// Texts are raw single-byte strings written into their windows as they stand, cut at the window's
// end (a text as long as its window leaves no terminator).
struct TeamRecordContent {
  std::uint16_t head = 0;
  std::string name;
  std::string speech_bank;
  std::array<std::string, 8> tumbets;
  std::uint32_t control_word = 0;
  std::uint8_t filler = 0;  // fills the bytes the record carries unchanged
};

[[nodiscard]] std::vector<std::uint8_t> write_team_record(const TeamRecordContent& content);
[[nodiscard]] std::vector<std::uint8_t> write_team_pool(std::span<const TeamRecordContent> teams);
// The fixtures' team `index`: "Team {index+1}" with the speech bank "Bank{index+1}" and the tumbets
// "T{index+1}-{m+1}".
[[nodiscard]] TeamRecordContent numbered_team_content(std::size_t index);
// A pool of `count` records named "Team 1", "Team 2", ...
[[nodiscard]] std::vector<std::uint8_t> write_numbered_team_pool(std::size_t count);

}  // namespace zk::testkit
