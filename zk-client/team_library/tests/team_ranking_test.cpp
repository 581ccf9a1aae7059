/*
 * These tests pin the order in which teams are ranked, both as library entries and as raw records
 * packed one after another in a byte pool. Each test builds records with team_record, overwrites
 * single statistics as four-byte words at fixed offsets, and compares the resulting ids or pool
 * positions with a written-out order. Together they fix the precedence: controller and difficulty
 * first, then the chosen column in its own direction, and the input order for ties. The small
 * helpers keep the tables short, so a case shows just the values that decide it.
 */
#include "zk/team_library/team_ranking.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "team_library_test_records.h"

namespace zk::team_library {
namespace {

using test::team_record;

// Stores the value low byte first, so -2 becomes FE FF FF FF. The cast to unsigned keeps the bit
// pattern of a negative number and makes the shifts plain. All four bytes from offset on must lie
// within the record.
void set_word(TeamRecord& record, std::size_t offset, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// The record comes in by value, so the caller's copy stays as it was and the call can sit inside
// an initializer list.
TeamRecord with_word(TeamRecord record, std::size_t offset, std::int32_t value) {
  set_word(record, offset, value);
  return record;
}

// The ranking yields pointers to teams, so the ids are read here while the caller's vector is
// still alive.
std::vector<LibraryTeamId> ranked_ids(const std::vector<LibraryTeam>& teams, RankingColumn column) {
  std::vector<LibraryTeamId> ids;
  for (const LibraryTeam* team : rank_library_teams(teams, column)) ids.push_back(team->id);
  return ids;
}

// The list is kept by hand: a column missing here is not covered by the difficulty check that
// loops over it.
constexpr RankingColumn kAllColumns[] = {
    RankingColumn::TeamName, RankingColumn::Played, RankingColumn::Won,        RankingColumn::Lost,
    RankingColumn::Kills,    RankingColumn::Killed, RankingColumn::Difference, RankingColumn::Points};

TEST(TeamRanking, ControllerGroupDecidesFirst) {
  // A human team with no points ranks above a computer team with 100.
  const std::vector<LibraryTeam> teams = {
      {1, with_word(team_record("Cpu", 50), kTeamPointsOffset, 100)},
      {2, team_record("Human", 0)},
  };
  // Points alone would give 1, 2, since 100 beats 0; the order 2, 1 has to come from the
  // controller group.
  EXPECT_EQ(ranked_ids(teams, RankingColumn::Points), (std::vector<LibraryTeamId>{2, 1}));
  // Difficulty 20 ranks before difficulty 50 whatever the column, even with every statistic against it.
  TeamRecord easy = team_record("Zzz", 20);
  TeamRecord hard = team_record("Aaa", 50);
  // In these columns a high value ranks first, so 1000 favours the harder team. Lost and killed
  // rank low values first, so there the 1000 goes to the easy team instead.
  for (const std::size_t offset :
       {kTeamPlayedOffset, kTeamWonOffset, kTeamKillsOffset, kTeamDifferenceOffset, kTeamPointsOffset})
    set_word(hard, offset, 1000);
  set_word(easy, kTeamLostOffset, 1000);
  set_word(easy, kTeamKilledOffset, 1000);
  const std::vector<LibraryTeam> cpus = {{1, hard}, {2, easy}};
  for (const RankingColumn column : kAllColumns)
    EXPECT_EQ(ranked_ids(cpus, column), (std::vector<LibraryTeamId>{2, 1})) << static_cast<int>(column);
}

TEST(TeamRanking, ColumnDirections) {
  struct Case {
    RankingColumn column;
    std::size_t offset;
    bool ascending;
  };
  const Case cases[] = {
      {RankingColumn::Played, kTeamPlayedOffset, false},
      {RankingColumn::Won, kTeamWonOffset, false},
      {RankingColumn::Lost, kTeamLostOffset, true},
      {RankingColumn::Kills, kTeamKillsOffset, false},
      {RankingColumn::Killed, kTeamKilledOffset, true},
      {RankingColumn::Difference, kTeamDifferenceOffset, false},
      {RankingColumn::Points, kTeamPointsOffset, false},
  };
  // Ascending order gives -2'000'000'000, 3, 2'000'000'000, which is ids 2, 1, 3. Read as
  // unsigned, the negative word would be 2'294'967'296 and wrongly come out as the largest.
  for (const Case& c : cases) {
    // The extremes of the word order by value, not by their bytes.
    const std::vector<LibraryTeam> teams = {
        {1, with_word(team_record("A"), c.offset, 3)},
        {2, with_word(team_record("B"), c.offset, -2'000'000'000)},
        {3, with_word(team_record("C"), c.offset, 2'000'000'000)},
    };
    const std::vector<LibraryTeamId> expected =
        c.ascending ? std::vector<LibraryTeamId>{2, 1, 3} : std::vector<LibraryTeamId>{3, 1, 2};
    EXPECT_EQ(ranked_ids(teams, c.column), expected) << static_cast<int>(c.column);
  }
}

TEST(TeamRanking, NamesCompareByBytes) {
  const std::vector<LibraryTeam> teams = {
      {1, team_record("abc")}, {2, team_record("Abc")}, {3, team_record("Zed")}, {4, team_record("Ab")}};
  // Capitals have lower byte values than small letters, so "Zed" comes before "abc". "Ab" is a
  // prefix of "Abc" and sorts ahead of it.
  EXPECT_EQ(ranked_ids(teams, RankingColumn::TeamName), (std::vector<LibraryTeamId>{4, 2, 3, 1}));
  EXPECT_EQ(compare_for_ranking(RankingColumn::TeamName, teams[3].record, teams[1].record),
            std::strong_ordering::less);
  EXPECT_EQ(compare_for_ranking(RankingColumn::TeamName, teams[0].record, teams[0].record),
            std::strong_ordering::equal);
}

TEST(TeamRanking, TiesKeepLibraryOrder) {
  const std::vector<LibraryTeam> teams = {
      {7, with_word(team_record("Same"), kTeamWonOffset, 2)},
      {3, with_word(team_record("Same"), kTeamWonOffset, 5)},
      {9, with_word(team_record("Same"), kTeamWonOffset, 2)},
      {1, with_word(team_record("Same"), kTeamWonOffset, 5)},
  };
  // The ids 7, 3, 9, 1 are in no sorted order, so a tie broken by id would show. By wins, the
  // fives (3, 1) come before the twos (7, 9), each pair in input order.
  EXPECT_EQ(ranked_ids(teams, RankingColumn::Won), (std::vector<LibraryTeamId>{3, 1, 7, 9}));
  EXPECT_EQ(ranked_ids(teams, RankingColumn::TeamName), (std::vector<LibraryTeamId>{7, 3, 9, 1}));
  EXPECT_EQ(ranked_ids(teams, RankingColumn::Lost), (std::vector<LibraryTeamId>{7, 3, 9, 1}));
  EXPECT_TRUE(rank_library_teams({}, RankingColumn::Points).empty());
}

TEST(TeamRanking, PoolRanksWholeRecords) {
  std::vector<std::uint8_t> pool;
  for (const TeamRecord& record : {with_word(team_record("First"), kTeamPointsOffset, 1),
                                   with_word(team_record("Second"), kTeamPointsOffset, 9)})
    pool.insert(pool.end(), record.begin(), record.end());
  pool.push_back(0xff);  // 825 bytes: the trailing byte is no record
  // The answers are positions in the pool, not ids: "Second" at position 1 has 9 points and leads.
  // A record is 412 bytes, so 411 bytes hold none.
  EXPECT_EQ(rank_pool_teams(RankingColumn::Points, pool), (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(rank_pool_teams(RankingColumn::TeamName, pool), (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(rank_pool_teams(RankingColumn::Points, base::Bytes(pool).first(411)).empty());
}

}  // namespace
}  // namespace zk::team_library
