// Team pools with chosen names, controller words and statistics: zero records with those fields set.
#include "setup_teams_double.h"

#include <algorithm>
#include <bit>

#include "zk/base/crash.h"
#include "zk/setup_roster/team_rows.h"

namespace zk::setup_roster::testing {

// Builds pool bytes for tests from a list of PoolTeam values and turns them into a TeamPool. The
// bytes start as zeros and put_i32 writes each number lowest byte first, the order in which
// record_i32 reads it back.
void put_i32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value) {
  const auto word = std::bit_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(word >> (8 * i));
}

std::vector<std::uint8_t> team_pool_bytes(const std::vector<PoolTeam>& teams) {
  std::vector<std::uint8_t> bytes(teams.size() * formats::kTeamRecordBytes, 0);
  for (std::size_t t = 0; t < teams.size(); ++t) {
    const std::size_t record = t * formats::kTeamRecordBytes;
    // A longer name is cut so that the last byte of its field stays zero and still ends it.
    const std::size_t length = std::min(teams[t].name.size(), formats::kTeamNameBytes - 1);
    for (std::size_t i = 0; i < length; ++i)
      bytes[record + formats::kTeamNameOffset + i] = static_cast<std::uint8_t>(teams[t].name[i]);
    put_i32(bytes, record + formats::kTeamControlOffset, teams[t].controller);
    // Column 0 has no statistic, so column 1 takes statistics[0].
    for (std::size_t k = 1; k < kStatisticsColumns; ++k)
      put_i32(bytes, record + kColumnOffsets[k], teams[t].statistics[k - 1]);
  }
  return bytes;
}

formats::TeamPool team_pool_of(const std::vector<PoolTeam>& teams) {
  auto pool = formats::retain_team_pool(team_pool_bytes(teams));
  ZK_CHECK(pool.has_value(), "test team pool refused");
  return std::move(*pool);
}

}  // namespace zk::setup_roster::testing
