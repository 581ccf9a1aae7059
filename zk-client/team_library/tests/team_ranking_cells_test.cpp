// The cells of a ranking row: the dots of a team that has played nothing, the signed extremes, the
// icon frame of each controller band and the three controller descriptions.
#include "zk/team_library/team_ranking_cells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "zk/base/bytes.h"

namespace zk::team_library {
namespace {

// Converts to unsigned before shifting, so a negative value yields its two's complement bytes, low
// byte first: -5 becomes FB FF FF FF.
void put(TeamRecord& record, std::size_t offset, std::int32_t value) {
  const auto word = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// The enum value is the column's position, so reordering RankingColumn moves the headers. The
// expected list is indexed without a check and must hold kRankingColumns names.
TEST(RankingColumnHeader, NamesTheEightColumnsInOrder) {
  const std::vector<std::string_view> expected = {"Team name", "Played", "Won",        "Lost",
                                                  "Kills",     "Killed", "Difference", "Points"};
  for (std::size_t c = 0; c < kRankingColumns; ++c)
    EXPECT_EQ(ranking_column_header(static_cast<RankingColumn>(c)), expected[c]);
}

TEST(RankingCells, CellTexts) {
  struct Case {
    const char* what;
    std::int32_t played, won, lost, kills, killed, difference, points;
    std::array<std::string, kRankingStatisticColumns> cells;
  };
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // A dot stands for a zero in a team with no matches; once played is above 0 the same zero is
  // written as "0". A nonzero value shows in either case, as the 3 points without a match do. The
  // extremes row has 0 kills and 0 killed beside a difference of -2147483648, so the difference
  // must be read from its own word and not worked out.
  const std::vector<Case> cases = {
      {"played nothing", 0, 0, 0, 0, 0, 0, 0, {".", ".", ".", ".", ".", ".", "."}},
      {"points without a match", 0, 0, 0, 0, 0, 0, 3, {".", ".", ".", ".", ".", ".", "3"}},
      {"zeros of a team that played", 2, 0, 2, 0, 0, 0, 0, {"2", "0", "2", "0", "0", "0", "0"}},
      {"negative difference", 4, 1, 3, 2, 7, -5, 3, {"4", "1", "3", "2", "7", "-5", "3"}},
      {"extremes",
       1,
       kMax,
       kMin,
       0,
       0,
       kMin,
       kMax,
       {"1", "2147483647", "-2147483648", "0", "0", "-2147483648", "2147483647"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from a zeroed record, so no name or controller is set and the cells depend on the
    // seven statistics alone.
    TeamRecord record{};
    put(record, kTeamPlayedOffset, c.played);
    put(record, kTeamWonOffset, c.won);
    put(record, kTeamLostOffset, c.lost);
    put(record, kTeamKillsOffset, c.kills);
    put(record, kTeamKilledOffset, c.killed);
    put(record, kTeamDifferenceOffset, c.difference);
    put(record, kTeamPointsOffset, c.points);
    EXPECT_EQ(ranking_cells(record), c.cells);
  }
}

// Both edges of each band are tried: 0 gives frame 0, 1 to 33 frame 1, 34 to 66 frame 2, and 67
// upwards frame 3. There is no upper limit, so 1000 still gives 3, while a negative word gives no
// frame.
TEST(ControllerIconFrame, FramesByControllerBand) {
  struct Case {
    std::int32_t controller;
    std::optional<std::uint8_t> frame;
  };
  for (const Case& c : std::vector<Case>{{0, 0},
                                         {1, 1},
                                         {33, 1},
                                         {34, 2},
                                         {66, 2},
                                         {67, 3},
                                         {100, 3},
                                         {1000, 3},
                                         {-1, std::nullopt},
                                         {std::numeric_limits<std::int32_t>::min(), std::nullopt}}) {
    SCOPED_TRACE(c.controller);
    EXPECT_EQ(controller_icon_frame(c.controller), c.frame);
  }
}

// The positive case prints the stored number itself and not its band. The negative text carries no
// number.
TEST(ControllerDescription, TheThreeDescriptions) {
  EXPECT_EQ(controller_description(0), "Human-controlled team.");
  EXPECT_EQ(controller_description(67), "Computer-controlled team, difficulty 67.");
  EXPECT_EQ(controller_description(-1),
            "Unsupported negative computer difficulty; the stored word is retained and no icon is inferred.");
}

}  // namespace
}  // namespace zk::team_library
