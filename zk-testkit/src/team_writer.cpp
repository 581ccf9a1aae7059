// Team record and team pool writers.
#include "zk/testkit/team_writer.h"

#include <string_view>

#include <fmt/format.h>

#include "text_window.h"
#include "zk/base/bytes.h"

namespace zk::testkit {

// Lays out one team as a fixed 412-byte record, and a pool as such records back to back with no
// header or count. The buffer starts out full of the filler byte, so what the later writes leave
// alone keeps it: bytes 264 to 383 and 388 to 411. Each text window is zeroed before its text goes
// in, so filler never shows inside one.
std::vector<std::uint8_t> write_team_record(const TeamRecordContent& content) {
  std::vector<std::uint8_t> out(412, content.filler);
  zk::base::put_u16_le(out, 0, content.head);
  put_text_window(out, 2, 66, content.name);
  put_text_window(out, 68, 36, content.speech_bank);
  for (std::size_t i = 0; i < 8; ++i) put_text_window(out, 104 + 20 * i, 20, content.tumbets[i]);
  zk::base::put_u32_le(out, 384, content.control_word);
  return out;
}

std::vector<std::uint8_t> write_team_pool(std::span<const TeamRecordContent> teams) {
  std::vector<std::uint8_t> out;
  for (const TeamRecordContent& team : teams) {
    const auto record = write_team_record(team);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

// Counts from 1 in the texts: index 0 gives "Team 1", "Bank1" and "T1-1" to "T1-8".
TeamRecordContent numbered_team_content(std::size_t index) {
  TeamRecordContent team;
  team.name = fmt::format("Team {}", index + 1);
  team.speech_bank = fmt::format("Bank{}", index + 1);
  for (std::size_t m = 0; m < team.tumbets.size(); ++m)
    team.tumbets[m] = fmt::format("T{}-{}", index + 1, m + 1);
  return team;
}

// Differs from numbered_team_content: the teams share one speech bank and the same eight tumbet
// names, and just the team name carries a number.
std::vector<std::uint8_t> write_numbered_team_pool(std::size_t count) {
  std::vector<TeamRecordContent> teams(count);
  for (std::size_t i = 0; i < count; ++i) {
    teams[i].name = fmt::format("Team {}", i + 1);
    teams[i].speech_bank = "English";
    for (std::size_t j = 0; j < 8; ++j) teams[i].tumbets[j] = fmt::format("Tumbet {}", j + 1);
  }
  return write_team_pool(teams);
}

}  // namespace zk::testkit
