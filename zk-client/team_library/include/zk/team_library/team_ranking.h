// The ranking order of teams by their competition words: the controller word groups human teams
// first and computer teams by rising difficulty, then the chosen column decides. The same order
// ranks the user's library and the raw records of a team pool; equal teams keep their stored order.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/team_library/team_library.h"

namespace zk::team_library {

// The sort key: the team name ascending by bytes, then the statistics, each in its own direction
// (Lost and Killed ascending, the others descending).
enum class RankingColumn : std::uint8_t {
  TeamName = 0,
  Played = 1,
  Won = 2,
  Lost = 3,
  Kills = 4,
  Killed = 5,
  Difference = 6,
  Points = 7,
};
inline constexpr std::size_t kRankingColumns = 8;

// Less when `a` ranks before `b`. Both records hold at least 412 bytes; a column beyond the table is
// a programming error.
[[nodiscard]] std::strong_ordering compare_for_ranking(RankingColumn column, base::Bytes a, base::Bytes b);

// The library's teams in ranking order, as pointers into `teams`.
[[nodiscard]] std::vector<const LibraryTeam*> rank_library_teams(std::span<const LibraryTeam> teams,
                                                                 RankingColumn column);

// The indexes of the pool's whole records in ranking order; a partial last record is ignored.
[[nodiscard]] std::vector<std::size_t> rank_pool_teams(RankingColumn column, base::Bytes pool);

}  // namespace zk::team_library
