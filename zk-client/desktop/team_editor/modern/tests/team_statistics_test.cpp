// The statistics table's order under every key and its cell texts.
#include <gtest/gtest.h>

#include "teams_test_support.h"
#include "zk/menu_teams/team_statistics.h"

namespace zk::menu_teams {
namespace {

using team_library::TeamRecord;
using test::team_record;
using test::with_statistics;

// Reduces a sorted table to its ids, so an expected order is a short list of numbers and a wrong
// one shows directly in the failure text.
std::vector<std::uint64_t> ids_of(const std::vector<LibraryTeam>& teams) {
  std::vector<std::uint64_t> ids;
  for (const LibraryTeam& team : teams) ids.push_back(team.id);
  return ids;
}

TEST(TeamStatistics, AHumanTeamPrecedesAComputerTeamUnderEveryKey) {
  // Bots leads or ties Zed in each column, comes first by name and stands first in the library.
  // Only the controller can put id 2 in front.
  const std::vector<LibraryTeam> teams = {{1, with_statistics(team_record("Bots", 40), 9, 9, 0, 9, 0, 9, 99)},
                                          {2, with_statistics(team_record("Zed"), 0, 0, 0)}};
  for (std::size_t key = 0; key < kStatisticsSortKeys; ++key) {
    EXPECT_EQ(ids_of(sorted_team_statistics(teams, static_cast<TeamStatisticsSort>(key))),
              (std::vector<std::uint64_t>{2, 1}))
        << key;
  }
}

TEST(TeamStatistics, EqualTeamsKeepTheirLibraryOrderUnderEveryKey) {
  const TeamRecord same = with_statistics(team_record("Same"), 3, 1, 2, 4, 5, -1, 7);
  // The ids 5, 3, 9 are neither ascending nor descending, so a tie broken by id would change the
  // order and fail here.
  const std::vector<LibraryTeam> teams = {{5, same}, {3, same}, {9, same}};
  for (std::size_t key = 0; key < kStatisticsSortKeys; ++key) {
    EXPECT_EQ(ids_of(sorted_team_statistics(teams, static_cast<TeamStatisticsSort>(key))),
              (std::vector<std::uint64_t>{5, 3, 9}))
        << key;
  }
}

TEST(TeamStatistics, EachKeyOrdersItsColumn) {
  // The figures after the name run in column order: played, won, lost, kills, killed, difference,
  // points.
  const std::vector<LibraryTeam> teams = {{1, with_statistics(team_record("Beta"), 4, 1, 3, 2, 6, -4, 10)},
                                          {2, with_statistics(team_record("Alpha"), 6, 5, 1, 9, 1, 8, 30)},
                                          {3, with_statistics(team_record("Alp"), 2, 2, 0, 5, 3, 2, 20)}};
  struct Case {
    TeamStatisticsSort key;
    std::vector<std::uint64_t> order;
  };
  // Lost and Killed sort the smallest figure first, the other figures the largest. Lost 0, 1, 3
  // gives 3, 2, 1, while Won 5, 2, 1 gives 2, 3, 1. By name, Alp precedes Alpha because a prefix
  // sorts first.
  for (const Case& c :
       {Case{TeamStatisticsSort::TeamName, {3, 2, 1}}, Case{TeamStatisticsSort::Played, {2, 1, 3}},
        Case{TeamStatisticsSort::Won, {2, 3, 1}}, Case{TeamStatisticsSort::Lost, {3, 2, 1}},
        Case{TeamStatisticsSort::Kills, {2, 3, 1}}, Case{TeamStatisticsSort::Killed, {2, 3, 1}},
        Case{TeamStatisticsSort::Difference, {2, 3, 1}}, Case{TeamStatisticsSort::Points, {2, 3, 1}}}) {
    EXPECT_EQ(ids_of(sorted_team_statistics(teams, c.key)), c.order) << statistics_column_name(c.key);
  }
}

TEST(TeamStatistics, ZerosOfATeamThatNeverPlayedShowADot) {
  const TeamStatisticsRow fresh =
      team_statistics_row({1, with_statistics(team_record("Fresh"), 0, 0, 0, 0, 0, 0, 0)});
  // The dot depends on games played, not on the zero itself: the next team has two games, and its
  // zeros stay "0".
  EXPECT_EQ(fresh.cells[1], ".");
  EXPECT_EQ(fresh.cells[0], ".");
  const TeamStatisticsRow played =
      team_statistics_row({2, with_statistics(team_record("Played", 60), 2, 0, 2, 1, 3, -2, 0)});
  EXPECT_EQ(played.cells, (std::array<std::string, 7>{"2", "0", "2", "1", "3", "-2", "0"}));
  EXPECT_TRUE(played.computer);
  EXPECT_EQ(statistics_row_description(played),
            "Played: Played 2, Won 0, Lost 2, Kills 1, Killed 3, Difference -2, Points 0");
}

TEST(TeamStatistics, AnEmptyLibraryHasNoRowsAndTheSortStillSteps) {
  EXPECT_TRUE(team_statistics_rows({}, TeamStatisticsSort::Points).empty());
  EXPECT_EQ(kNoTeamsYet, "No teams yet.");
  // The sort steps wrap at both ends: Points is the last key and TeamName the first.
  EXPECT_EQ(step_statistics_sort(TeamStatisticsSort::Points, 1), TeamStatisticsSort::TeamName);
  EXPECT_EQ(step_statistics_sort(TeamStatisticsSort::TeamName, -1), TeamStatisticsSort::Points);
  EXPECT_EQ(statistics_column_name(TeamStatisticsSort::Difference), "Difference");
}

}  // namespace
}  // namespace zk::menu_teams
