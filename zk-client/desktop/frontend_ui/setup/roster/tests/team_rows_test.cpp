// The pool's rows, the controller word read as a signed word, the icon cells, the single human team
// and the competition ranking.
#include "zk/setup_roster/team_rows.h"

#include <gtest/gtest.h>

#include "setup_teams_double.h"

namespace zk::setup_roster {
namespace {

using testing::PoolTeam;

TEST(TeamRows, DifficultyCells) {
  const std::pair<std::int32_t, std::optional<std::uint8_t>> cases[] = {
      {0, 0}, {1, 1}, {33, 1}, {34, 2}, {66, 2}, {67, 3}, {100, 3}, {1000, 3}, {-1, std::nullopt}};
  for (const auto& [word, cell] : cases) EXPECT_EQ(difficulty_cell(word), cell) << word;
}

TEST(TeamRows, RowsCarryEscapedNamesSelectionAndSignedWords) {
  const formats::TeamPool pool =
      testing::team_pool_of({{"Red\\Team", 0, {}}, {"Caf\xE9", 256, {}}, {"Odd", -5, {}}});
  SetupTeamsState state;
  state.team_pool = &pool;
  state.team_slots = {2, -1, -1, -1, -1, -1};
  const std::vector<RosterRow> rows = pool_roster_rows(state);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (RosterRow{"Red\\\\Team", 0, false, 0}));
  EXPECT_EQ(rows[1], (RosterRow{"Caf\xC3\xA9", 1, false, 256}));
  EXPECT_EQ(rows[2], (RosterRow{"Odd", 2, true, -5}));
  state.team_pool = nullptr;
  EXPECT_TRUE(pool_roster_rows(state).empty());
}

TEST(TeamRows, SingleHumanTeamReadsTheWholeControllerWord) {
  // A computer team whose word is 256 has a zero low byte; it is still a computer team.
  const formats::TeamPool pool = testing::team_pool_of({{"Human", 0, {}}, {"Computer", 256, {}}});
  SetupTeamsState state;
  state.team_pool = &pool;
  state.team_slots = {-1, -1, 0, -1, -1, -1};
  EXPECT_EQ(single_selected_human_team(state), 0u);
  state.team_slots = {1, -1, -1, -1, -1, -1};
  EXPECT_EQ(single_selected_human_team(state), std::nullopt);
  state.team_slots = {0, 1, -1, -1, -1, -1};
  EXPECT_EQ(single_selected_human_team(state), std::nullopt);
  state.team_slots = {7, -1, -1, -1, -1, -1};
  EXPECT_EQ(single_selected_human_team(state), std::nullopt);
}

TEST(TeamRows, RankingPutsHumansFirstThenTheColumn) {
  const std::vector<std::uint8_t> pool = testing::team_pool_bytes({
      {"beta", 0, {3, 1, 2, 0, 0, -4, 10}},
      {"Alpha", 0, {3, 2, 1, 0, 0, 4, 20}},
      {"CPU", 50, {3, 3, 0, 0, 0, 9, 90}},
      {"alpha", 0, {3, 2, 1, 0, 0, 4, 20}},
  });
  EXPECT_EQ(competition_ranking(7, pool), (std::vector<std::uint64_t>{1, 3, 0, 2}));  // Points descending
  EXPECT_EQ(competition_ranking(3, pool), (std::vector<std::uint64_t>{1, 3, 0, 2}));  // Lost ascending
  EXPECT_EQ(competition_ranking(0, pool), (std::vector<std::uint64_t>{1, 3, 0, 2}));  // names by bytes
  EXPECT_EQ(competition_ranking(1, pool), (std::vector<std::uint64_t>{0, 1, 3, 2}));  // ties keep pool order
}

}  // namespace
}  // namespace zk::setup_roster
