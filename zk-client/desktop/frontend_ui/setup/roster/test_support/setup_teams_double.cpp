// Team pools with chosen controller words and statistics, written by the test kit's team writer.
#include "setup_teams_double.h"

#include <bit>

#include "zk/base/crash.h"
#include "zk/setup_roster/team_rows.h"
#include "zk/testkit/team_writer.h"

namespace zk::setup_roster::testing {

void put_i32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value) {
  const auto word = std::bit_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(word >> (8 * i));
}

std::vector<std::uint8_t> team_pool_bytes(const std::vector<PoolTeam>& teams) {
  std::vector<testkit::TeamRecordContent> contents;
  for (const PoolTeam& team : teams) {
    testkit::TeamRecordContent content;
    content.name = team.name;
    content.control_word = std::bit_cast<std::uint32_t>(team.controller);
    contents.push_back(std::move(content));
  }
  std::vector<std::uint8_t> bytes = testkit::write_team_pool(contents);
  for (std::size_t t = 0; t < teams.size(); ++t)
    for (std::size_t k = 1; k < kStatisticsColumns; ++k)
      put_i32(bytes, t * formats::kTeamRecordBytes + kColumnOffsets[k], teams[t].statistics[k - 1]);
  return bytes;
}

formats::TeamPool team_pool_of(const std::vector<PoolTeam>& teams) {
  auto pool = formats::retain_team_pool(team_pool_bytes(teams));
  ZK_CHECK(pool.has_value(), "test team pool refused");
  return std::move(*pool);
}

}  // namespace zk::setup_roster::testing
