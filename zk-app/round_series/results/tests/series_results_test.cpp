/*
 * Checks how round report rows become series results: derived columns, team totals, sums over
 * rounds, standings, member rankings, award leaders and clock text. Small builders make rows and
 * series in which unnamed columns are known zeros, so a test spells out just the numbers that
 * decide its outcome. Columns are addressed by bare index, and the queries tested with index 28
 * refuse it. Missing data shows up in two ways: a column carries a cleared known flag, while a
 * query that cannot be answered as a whole gives nullopt or a null pointer. Each test builds its
 * own rows, and the tests share nothing but the constant team ids.
 */
#include "zk/series_results/series_results.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace zk::series_results {
namespace {

using app::RoundReportRow;
using app::StatColumn;
using app::TeamId;

constexpr TeamId kA{1};
constexpr TeamId kB{2};
constexpr TeamId kC{3};

StatColumn known_value(std::int32_t value) {
  return {.known = 1, .value = value};
}

// A row whose columns are all known and 0, with the given values.
RoundReportRow row_of(TeamId team, std::uint8_t member,
                      std::initializer_list<std::pair<std::size_t, std::int32_t>> values = {}) {
  RoundReportRow row;
  row.name = "tumbet";
  row.team_id = team;
  row.member = member;
  // The fill must come before the given values, or it would wipe them. Known zeros matter because
  // a single unknown input column is enough to make a total unknown or a ranking refuse its rows.
  row.columns.fill(known_value(0));
  for (const auto& [column, value] : values) row.columns[column] = known_value(value);
  return row;
}

// Builds the input of derive_report_columns, which takes the recorded columns alone and not a
// whole row. The index is not range-checked here, so each one given must be below
// kRecordedColumns.
std::array<StatColumn, kRecordedColumns> recorded(
    std::initializer_list<std::pair<std::size_t, std::int32_t>> values) {
  std::array<StatColumn, kRecordedColumns> columns{};
  columns.fill(known_value(0));
  for (const auto& [column, value] : values) columns[column] = known_value(value);
  return columns;
}

TEST(DeriveReportColumns, TenShotsWhenNoneWereCounted) {
  // Column 9 is known and 0, which is different from unknown: the division still happens, with 10
  // as the divisor. 95 / 10 drops its fraction and gives the 9 expected in column 24.
  const StatColumns c = derive_report_columns(recorded({{4, 2}, {5, 95}, {7, 5}, {9, 0}}));
  EXPECT_EQ(c[24], known_value(9)) << "Damage / shot";
  EXPECT_EQ(c[17], known_value(180)) << "Performance";
  EXPECT_EQ(c[25], known_value(5));
  EXPECT_EQ(c[20], known_value(200));
}

TEST(DeriveReportColumns, BestShotAndTheCopies) {
  const StatColumns c = derive_report_columns(
      recorded({{4, 3}, {5, 10}, {10, 1}, {11, 2}, {12, 6}, {13, 4}, {14, 75}, {15, 2}, {16, 40}}));
  EXPECT_EQ(c[18], known_value(160)) << "Best shot";
  EXPECT_EQ(c[19], known_value(5));
  EXPECT_EQ(c[21], known_value(2));
  EXPECT_EQ(c[22], known_value(6));
  EXPECT_EQ(c[23], known_value(75));
  EXPECT_EQ(c[26], known_value(75));
  // Written as a formula to show where the number comes from: 3 and 10 are the inputs in columns 4
  // and 5, and the result is 55.
  EXPECT_EQ(c[27], known_value(2 * 3 * 10 - 5)) << "Entertainment";
}

TEST(DeriveReportColumns, UnknownInputsAndTheOverflowingDivision) {
  auto columns = recorded({{5, 95}, {9, 3}});
  // Clears just the flag and leaves the 3 in place. A calculation that ignored the flag would
  // yield 95 / 3 = 31, whereas the expected result is unknown with its value reset to 0.
  columns[9].known = 0;
  columns[14] = {.known = 0, .value = 12};
  const StatColumns c = derive_report_columns(columns);
  EXPECT_EQ(c[24], (StatColumn{.known = 0, .value = 0}));
  EXPECT_EQ(c[17], (StatColumn{.known = 0, .value = 0}));
  EXPECT_EQ(c[23], (StatColumn{.known = 0, .value = 12})) << "a copy keeps the value";

  // The lowest 32-bit integer divided by -1 is 2147483648, one more than the type can hold, and
  // signed overflow is undefined in C++. The expected answer is an unknown column, and column 17
  // becomes unknown along with column 24.
  const StatColumns overflow =
      derive_report_columns(recorded({{5, std::numeric_limits<std::int32_t>::min()}, {9, -1}}));
  EXPECT_EQ(overflow[24], (StatColumn{.known = 0, .value = 0}));
  EXPECT_EQ(overflow[17], (StatColumn{.known = 0, .value = 0}));
}

// Columns 15 and 16 are taken together from one row. With (2, 40) and (3, 35), a separate maximum
// per column would give (3, 40), a turn nobody played; the expected pair is (2, 40). Column 4 is
// summed instead: 1 + 2 = 3, with the 9 of the other team left out.
TEST(TeamTotals, TheBestTurnIsAPair) {
  struct Case {
    const char* what;
    std::pair<std::int32_t, std::int32_t> second;
    std::pair<std::int32_t, std::int32_t> best;
  };
  const Case cases[] = {
      {"(3, 35) does not beat (2, 40)", {3, 35}, {2, 40}},
      {"(3, 45) beats (2, 40)", {3, 45}, {3, 45}},
  };
  for (const Case& c : cases) {
    const RoundReportRow rows[] = {row_of(kA, 1, {{4, 1}, {15, 2}, {16, 40}}),
                                   row_of(kA, 2, {{4, 2}, {15, c.second.first}, {16, c.second.second}}),
                                   row_of(kB, 1, {{4, 9}, {15, 9}, {16, 99}})};
    const auto totals = team_totals(rows, kA);
    ASSERT_TRUE(totals) << c.what;
    EXPECT_EQ((*totals)[15], known_value(c.best.first)) << c.what;
    EXPECT_EQ((*totals)[16], known_value(c.best.second)) << c.what;
    EXPECT_EQ((*totals)[4], known_value(3)) << c.what;
  }
  // Only column 15 of the middle row is unknown, yet both halves of the pair end up unknown. The
  // later known (9, 90) does not bring them back, although it is the highest.
  RoundReportRow unknown = row_of(kA, 2, {{15, 5}, {16, 50}});
  unknown.columns[15].known = 0;
  const RoundReportRow rows[] = {row_of(kA, 1, {{15, 2}, {16, 40}}), unknown,
                                 row_of(kA, 3, {{15, 9}, {16, 90}})};
  const auto totals = team_totals(rows, kA);
  ASSERT_TRUE(totals);
  EXPECT_EQ((*totals)[15].known, 0u);
  EXPECT_EQ((*totals)[16].known, 0u);
  EXPECT_EQ(team_totals(rows, kB), std::nullopt);
}

TEST(TeamMemberRows, ValidMembersOnly) {
  // Member 2 is listed before member 1 on purpose: the result follows row order, not member
  // number. It holds pointers into the given rows, so those rows must outlive it.
  const RoundReportRow rows[] = {row_of(kA, 2), row_of(kB, 1), row_of(kA, 1)};
  const auto members = team_member_rows(rows, kA);
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 2u);
  EXPECT_EQ((*members)[0], &rows[0]);
  EXPECT_EQ((*members)[1], &rows[2]);
  EXPECT_EQ(team_member_rows(rows, kC), std::nullopt);
  // A repeated member number refuses the whole team instead of dropping one of the rows, and so
  // does a number out of range.
  const RoundReportRow twice[] = {row_of(kA, 1), row_of(kA, 1)};
  EXPECT_EQ(team_member_rows(twice, kA), std::nullopt);
  const RoundReportRow outside[] = {row_of(kA, 9)};
  EXPECT_EQ(team_member_rows(outside, kA), std::nullopt);
}

// A series whose rounds have these reports, in order.
app::RoundSeries series_of(std::vector<std::optional<app::RoundReport>> reports) {
  app::RoundSeries series;
  for (auto& report : reports) {
    app::RetainedRound round;
    // The vector was taken by value, so moving out of it leaves the reports of the caller intact
    // for reuse. A nullopt moves across as a round without a report.
    round.report = std::move(report);
    series.rounds.push_back(std::move(round));
  }
  return series;
}

TEST(SumSeriesReport, TotalsEveryRound) {
  app::RoundReport first{.rows = {row_of(kA, 1, {{4, 1}, {5, 10}}), row_of(kB, 1, {{5, 3}})},
                         .time_known = 1,
                         .time_seconds = 60};
  first.rows[0].name = "first name";
  app::RoundReport second{.rows = {row_of(kA, 1, {{4, 2}, {5, 20}}), row_of(kB, 1, {{5, 4}})},
                          .time_known = 1,
                          .time_seconds = 15};
  // A name is not part of what identifies a row: the rounds still match by team and member, and
  // the sum keeps the name from the first round.
  second.rows[0].name = "renamed";
  const auto sum = sum_series_report(series_of({first, second}));
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->rows[0].name, "first name");
  EXPECT_EQ(sum->rows[0].columns[4], known_value(3));
  EXPECT_EQ(sum->rows[0].columns[5], known_value(30));
  EXPECT_EQ(sum->rows[1].columns[5], known_value(7));
  EXPECT_EQ(sum->time_known, 1);
  EXPECT_EQ(sum->time_seconds, 75);

  // One round with an unknown time makes the total time unknown, but the sum itself is still
  // produced.
  second.time_known = 0;
  EXPECT_EQ(sum_series_report(series_of({first, second}))->time_known, 0);

  // Rounds without rows are valid and their times still add up, 7 + 7 = 14. That differs from a
  // series without rounds, which is refused.
  const app::RoundReport empty{.rows = {}, .time_known = 1, .time_seconds = 7};
  const auto empty_sum = sum_series_report(series_of({empty, empty}));
  ASSERT_TRUE(empty_sum);
  EXPECT_TRUE(empty_sum->rows.empty());
  EXPECT_EQ(empty_sum->time_seconds, 14);
}

TEST(SumSeriesReport, RoundsMustListTheSameTumbets) {
  const app::RoundReport first{.rows = {row_of(kA, 1), row_of(kB, 1)}, .time_known = 1, .time_seconds = 1};
  // Holds the same two tumbets as the first report, but rows are matched by position, so a
  // different order is refused rather than sorted out.
  const app::RoundReport reordered{
      .rows = {row_of(kB, 1), row_of(kA, 1)}, .time_known = 1, .time_seconds = 1};
  const app::RoundReport other_member{
      .rows = {row_of(kA, 2), row_of(kB, 1)}, .time_known = 1, .time_seconds = 1};
  const app::RoundReport shorter{.rows = {row_of(kA, 1)}, .time_known = 1, .time_seconds = 1};
  struct Case {
    const char* what;
    app::RoundSeries series;
  };
  const Case cases[] = {
      {"no round", series_of({})},
      {"reordered tumbets", series_of({first, reordered})},
      {"another member", series_of({first, other_member})},
      {"fewer rows", series_of({first, shorter})},
      {"a round without its report", series_of({first, std::nullopt})},
  };
  for (const Case& c : cases) EXPECT_EQ(sum_series_report(c.series), std::nullopt) << c.what;
}

TEST(SumSeriesTumbetStatistics, AddsTheFiveCounters) {
  app::RoundSeries series;
  app::RetainedRound round;
  // The five numbers after the team id are added up, while the trailing 1 must come through
  // unchanged: two equal rounds double 5 to 10 but leave that 1 alone.
  round.statistics = {{kA, 1, 2, 3, 4, 5, 1}, {kB, 10, 20, 30, 40, 50, 1}};
  series.rounds = {round, round};
  const auto sum = sum_series_tumbet_statistics(series);
  ASSERT_TRUE(sum);
  EXPECT_EQ(*sum,
            (std::vector<app::TumbetStatisticsRow>{{kA, 2, 4, 6, 8, 10, 1}, {kB, 20, 40, 60, 80, 100, 1}}));

  app::RoundSeries refused = series;
  // Changes the second round only, so the two rounds no longer agree on who the row belongs to.
  refused.rounds[1].statistics->at(1).member = 2;
  EXPECT_EQ(sum_series_tumbet_statistics(refused), std::nullopt);
  refused.rounds[1].statistics.reset();
  EXPECT_EQ(sum_series_tumbet_statistics(refused), std::nullopt);
  EXPECT_EQ(sum_series_tumbet_statistics(app::RoundSeries{}), std::nullopt);
}

TEST(SeriesStandings, WinsThenKillsThenDamage) {
  // kA and kB both have 2 wins, so kills decide: kB has 2 + 3 = 5 against 3 and goes first,
  // although its damage is 20 against 50. kC has the most kills and damage but 1 win, and stays
  // last.
  const RoundReportRow rows[] = {row_of(kA, 1, {{4, 3}, {5, 50}}), row_of(kB, 1, {{4, 2}, {5, 10}}),
                                 row_of(kB, 2, {{4, 3}, {5, 10}}), row_of(kC, 1, {{4, 9}, {5, 90}})};
  const TeamWins teams[] = {{kA, 2}, {kB, 2}, {kC, 1}};
  const auto standings = series_standings_rows(rows, teams);
  ASSERT_TRUE(standings);
  ASSERT_EQ(standings->size(), 3u);
  EXPECT_EQ((*standings)[0].team_id, kB);
  EXPECT_EQ((*standings)[0].totals[4], known_value(5));
  EXPECT_EQ((*standings)[1].team_id, kA);
  EXPECT_EQ((*standings)[2].team_id, kC);

  // Asking for no teams is a valid question with an empty answer, unlike the refusals below.
  EXPECT_EQ(series_standings_rows(rows, {}), std::vector<TeamStanding>{});
  std::vector<TeamWins> seven;
  for (std::uint64_t t = 1; t <= 7; ++t) seven.push_back({TeamId{t}, 0});
  EXPECT_EQ(series_standings_rows(rows, seven), std::nullopt);
  const TeamWins repeated[] = {{kA, 1}, {kA, 1}};
  EXPECT_EQ(series_standings_rows(rows, repeated), std::nullopt);
  const TeamWins absent[] = {{TeamId{9}, 1}};
  EXPECT_EQ(series_standings_rows(rows, absent), std::nullopt);
}

TEST(SeriesStandings, EqualTeamsKeepTheirOrder) {
  const RoundReportRow rows[] = {row_of(kA, 1, {{4, 1}, {5, 5}}), row_of(kB, 1, {{4, 1}, {5, 5}})};
  // The teams are listed in the opposite order to the rows, which shows that a full tie falls back
  // to the order of this list and not to that of the rows.
  const TeamWins teams[] = {{kB, 0}, {kA, 0}};
  const auto standings = series_standings_rows(rows, teams);
  ASSERT_TRUE(standings);
  EXPECT_EQ((*standings)[0].team_id, kB);
  RoundReportRow unknown = rows[0];
  unknown.columns[5].known = 0;
  const RoundReportRow with_unknown[] = {unknown, rows[1]};
  EXPECT_EQ(series_standings_rows(with_unknown, teams), std::nullopt);
}

TEST(RankMembers, ByKillsOrByHealth) {
  // By kills, kB 1 and kA 1 tie at 1 in column 4, and column 5 puts kB 1 first with 40 against 30.
  // By health, column 2 decides.
  const RoundReportRow rows[] = {
      row_of(kA, 1, {{2, 10}, {4, 1}, {5, 30}}), row_of(kA, 2, {{2, 80}, {4, 2}, {5, 5}}),
      row_of(kB, 1, {{2, 50}, {4, 1}, {5, 40}}), row_of(kB, 2, {{2, 80}, {4, 0}, {5, 0}})};
  const TeamId teams[] = {kA, kB};
  const auto by_kills = rank_members(rows, teams, true);
  ASSERT_TRUE(by_kills);
  const auto key = [](const RoundReportRow& r) { return std::pair(r.team_id.value, r.member); };
  std::vector<std::pair<std::uint64_t, std::uint8_t>> order;
  for (const auto& r : *by_kills) order.push_back(key(r));
  EXPECT_EQ(order, (std::vector<std::pair<std::uint64_t, std::uint8_t>>{{1, 2}, {2, 1}, {1, 1}, {2, 2}}));
  const auto by_health = rank_members(rows, teams, false);
  ASSERT_TRUE(by_health);
  order.clear();
  for (const auto& r : *by_health) order.push_back(key(r));
  // The two members at 80 keep team order.
  EXPECT_EQ(order, (std::vector<std::pair<std::uint64_t, std::uint8_t>>{{1, 2}, {2, 2}, {2, 1}, {1, 1}}));

  RoundReportRow no_health = rows[0];
  // An unknown column blocks just the ranking that reads it: the health order is refused, while
  // the kills order of the same rows still works.
  no_health.columns[2].known = 0;
  const RoundReportRow unknown[] = {no_health, rows[2]};
  EXPECT_EQ(rank_members(unknown, teams, false), std::nullopt);
  EXPECT_TRUE(rank_members(unknown, teams, true));
  const TeamId repeated[] = {kA, kA};
  EXPECT_EQ(rank_members(rows, repeated, true), std::nullopt);
  const TeamId absent[] = {kA, kC};
  EXPECT_EQ(rank_members(rows, absent, true), std::nullopt);
}

TEST(ColumnExtremeMember, TheFirstOfTheBestStays) {
  const RoundReportRow rows[] = {row_of(kA, 1, {{5, 7}}), row_of(kA, 2, {{5, 9}}), row_of(kA, 3, {{5, 9}}),
                                 row_of(kA, 4, {{5, 1}}), row_of(kA, 5, {{5, 1}})};
  // Rows 1 and 2 both hold 9, and rows 3 and 4 both hold 1. In each case the earlier row is
  // expected, so an equal value must not replace the one already found. The last argument selects
  // the lowest value instead of the highest.
  EXPECT_EQ(column_extreme_member(rows, kA, 5, false), &rows[1]);
  EXPECT_EQ(column_extreme_member(rows, kA, 5, true), &rows[3]);
  EXPECT_EQ(column_extreme_member(rows, kA, 28, false), nullptr);
  EXPECT_EQ(column_extreme_member(rows, kB, 5, false), nullptr);
  // The unknown value might have been the best one, so no member is named, even though the other
  // row has a known 7.
  RoundReportRow unknown[] = {rows[0], rows[1]};
  unknown[1].columns[5].known = 0;
  EXPECT_EQ(column_extreme_member(unknown, kA, 5, false), nullptr);
}

TEST(AwardLeader, TheLaterTeamLeadsATie) {
  struct Case {
    std::vector<std::int32_t> values;
    std::optional<std::size_t> leader;
    std::uint8_t unique;
  };
  // The results fit a running best that starts at 0 and is replaced by an equal or higher value.
  // In 5, 5, 7 the final 7 is unique because the earlier tie no longer counts; in 7, 5, 7 the last
  // team leads without being unique. Two zeros still give a leader, while -1 and -3 never reach 0
  // and give none.
  const Case cases[] = {
      {{5, 5, 7}, 2, 1}, {{7, 5, 7}, 2, 0}, {{0, 0}, 1, 0}, {{-1, -3}, std::nullopt, 0}, {{3, -1}, 0, 1},
  };
  for (const bool per_team : {true, false}) {
    for (const Case& c : cases) {
      // Per team: one row holding the team's value. Per member: the best member (1) holds it and a
      // second member is one below it.
      std::vector<RoundReportRow> rows;
      std::vector<TeamId> teams;
      for (std::size_t i = 0; i < c.values.size(); ++i) {
        const TeamId team{i + 1};
        teams.push_back(team);
        rows.push_back(row_of(team, 1, {{5, c.values[i]}}));
        if (!per_team) rows.push_back(row_of(team, 2, {{5, c.values[i] - 1}}));
      }
      const auto leader = award_leader(rows, 5, per_team, teams);
      ASSERT_EQ(leader.has_value(), c.leader.has_value()) << per_team << " " << c.values[0];
      if (!leader) continue;
      EXPECT_EQ(leader->team_id, teams[*c.leader]);
      EXPECT_EQ(leader->value, c.values[*c.leader]);
      EXPECT_EQ(leader->unique, c.unique);
      EXPECT_EQ(leader->member_award, per_team ? 0 : 1);
      // A team award names no member and reports 0 there, which cannot be confused with the member
      // numbers used here, as they start at 1.
      EXPECT_EQ(leader->member, per_team ? 0 : 1);
    }
  }
}

TEST(AwardLeader, RefusedQueries) {
  const RoundReportRow rows[] = {row_of(kA, 1, {{5, 4}})};
  const TeamId teams[] = {kA};
  EXPECT_EQ(award_leader(rows, 28, true, teams), std::nullopt);
  EXPECT_EQ(award_leader(rows, 5, true, {}), std::nullopt);
  // One listed team without rows refuses the award in both modes, although kA alone would have a
  // valid leader.
  const TeamId with_absent[] = {kA, kB};
  EXPECT_EQ(award_leader(rows, 5, true, with_absent), std::nullopt);
  EXPECT_EQ(award_leader(rows, 5, false, with_absent), std::nullopt);
  RoundReportRow unknown = rows[0];
  unknown.columns[5].known = 0;
  const RoundReportRow unknown_rows[] = {unknown};
  EXPECT_EQ(award_leader(unknown_rows, 5, true, teams), std::nullopt);
  EXPECT_EQ(award_leader(unknown_rows, 5, false, teams), std::nullopt);
}

// Every tumbet of the listed teams competes: a tie at the top gives no unique leader whether the
// tied tumbets share a team or not, and a clear leader wins whichever team it plays for.
TEST(TumbetAwardLeader, TiesWithinATeamOrAcrossTeamsAreNotUnique) {
  struct Case {
    const char* name;
    std::vector<RoundReportRow> rows;
    std::optional<std::pair<TeamId, std::uint8_t>> leader;
    std::int32_t value;
    std::uint8_t unique;
  };
  // On a tie the first tumbet is named, the opposite of award_leader, where the later team leads.
  // With 5, 5, 4 the lower last value must not turn the tie back into a unique lead. All zeros
  // still name the first tumbet, but not as unique.
  const Case cases[] = {
      {"a clear leader",
       {row_of(kA, 1, {{4, 1}}), row_of(kA, 2, {{4, 0}}), row_of(kB, 1, {{4, 3}})},
       std::pair{kB, std::uint8_t{1}},
       3,
       1},
      {"tied within a team",
       {row_of(kA, 1, {{4, 2}}), row_of(kA, 2, {{4, 2}}), row_of(kB, 1, {{4, 1}})},
       std::pair{kA, std::uint8_t{1}},
       2,
       0},
      {"tied across teams",
       {row_of(kA, 1, {{4, 2}}), row_of(kA, 2, {{4, 0}}), row_of(kB, 1, {{4, 2}})},
       std::pair{kA, std::uint8_t{1}},
       2,
       0},
      {"a leader below a tie is still tied",
       {row_of(kA, 1, {{4, 5}}), row_of(kB, 1, {{4, 5}}), row_of(kB, 2, {{4, 4}})},
       std::pair{kA, std::uint8_t{1}},
       5,
       0},
      {"nothing above 0", {row_of(kA, 1), row_of(kB, 1)}, std::pair{kA, std::uint8_t{1}}, 0, 0},
      {"every value below 0", {row_of(kA, 1, {{4, -1}}), row_of(kB, 1, {{4, -2}})}, std::nullopt, 0, 0},
      {"a team without rows", {row_of(kA, 1, {{4, 3}})}, std::nullopt, 0, 0},
  };
  const TeamId teams[] = {kA, kB};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto leader = tumbet_award_leader(c.rows, 4, teams);
    ASSERT_EQ(leader.has_value(), c.leader.has_value());
    if (!leader) continue;
    EXPECT_EQ(leader->team_id, c.leader->first);
    EXPECT_EQ(leader->member, c.leader->second);
    EXPECT_EQ(leader->value, c.value);
    EXPECT_EQ(leader->unique, c.unique);
    EXPECT_EQ(leader->member_award, 1);
  }
  // Unknown columns and queries outside the columns or without teams give nothing.
  RoundReportRow unknown = row_of(kB, 1, {{4, 1}});
  unknown.columns[4].known = 0;
  const RoundReportRow with_unknown[] = {row_of(kA, 1, {{4, 3}}), unknown};
  EXPECT_EQ(tumbet_award_leader(with_unknown, 4, teams), std::nullopt);
  const RoundReportRow one[] = {row_of(kA, 1, {{4, 3}})};
  // The span is cut to kA, the one team that has rows here, so that the column index is the sole
  // reason for the refusal.
  EXPECT_EQ(tumbet_award_leader(one, 28, std::span(teams, 1)), std::nullopt);
  EXPECT_EQ(tumbet_award_leader(one, 4, {}), std::nullopt);
}

TEST(FormatHms, HoursAreNeverCut) {
  struct Case {
    std::int32_t seconds;
    const char* text;
  };
  // Hours are padded with a space to two places, minutes and seconds with a zero. 3725 is 1 * 3600
  // + 2 * 60 + 5, and 360000 is exactly 100 hours, which widens the text instead of losing a
  // digit.
  const Case cases[] = {{0, " 0:00:00"}, {75, " 0:01:15"}, {3725, " 1:02:05"}, {360000, "100:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(format_hms(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace zk::series_results
