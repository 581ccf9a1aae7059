// The report's tables over fixture rows: the cells of a row, the rankings with their tie-breaks and
// refusals, the awards with their thresholds, the rounds and the supplies, checked against rankings
// written out here by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "series_statistics_double.h"
#include "zk/menu_results_report/report_cells.h"
#include "zk/menu_results_report/report_tables.h"
#include "zk/results_views/series_results_statistics.h"

namespace zk::menu_results_report {
namespace {

using results_views::testing::full_row;
using results_views::testing::report_row;
using results_views::testing::SeriesStatisticsDouble;
using Cells = std::vector<std::string>;

// Goes through report_row to get columns where just the given pairs of index and value are known.
// An index left out stays unknown, which is different from a known 0.
StatColumns columns_with(std::initializer_list<std::pair<std::size_t, std::int32_t>> known) {
  return report_row("x", 1, 1, known).columns;
}

// Pins the text of single cells: a known 0 reads "0" while an unknown value reads as a dash, and
// columns 14 and 26 are written as times.
TEST(ReportRowCells, EveryColumnKindReadsAsItsCell) {
  struct Case {
    // Without a value the row gets no leading cell at all, rather than an empty one.
    std::optional<std::string_view> first;
    std::vector<std::uint8_t> columns;
    StatColumns cells;
    Cells expected;
  };
  // The times count in seconds: 3723 is 1 hour, 2 minutes and 3 seconds. Hours are padded with a
  // space to two places, so that times line up, and grow to three digits at 360000. The last case
  // shows that cells follow the order of the requested columns, 26 before 2, and not their index.
  const std::vector<Case> cases{
      {"Reds", {}, {}, {"Reds"}},
      {std::nullopt, {}, {}, {}},
      {std::nullopt, {4, 5}, columns_with({{4, 0}}), {"0", "\u2014"}},
      {std::nullopt, {7}, columns_with({{7, -12}}), {"-12"}},
      {std::nullopt, {14}, columns_with({{14, 0}}), {" 0:00:00"}},
      {std::nullopt, {14}, columns_with({{14, 65}}), {" 0:01:05"}},
      {std::nullopt, {26}, columns_with({{26, 3723}}), {" 1:02:03"}},
      {std::nullopt, {14}, columns_with({{14, 36000}}), {"10:00:00"}},
      {std::nullopt, {26}, columns_with({{26, 360000}}), {"100:00:00"}},
      {"A", {26, 2}, columns_with({{2, 80}}), {"A", "\u2014", "80"}},
  };
  for (const Case& c : cases) EXPECT_EQ(report_row_cells(c.first, c.columns, c.cells), c.expected);
}

// Valid indices end at 27. The call has to end the process with a message that contains "28 or
// more", which is why this is a death test and not a check of a returned value.
TEST(ReportRowCellsDeathTest, AColumnIndexOfTwentyEightIsABrokenInvariant) {
  const std::vector<std::uint8_t> columns{28};
  EXPECT_DEATH((void)report_row_cells(std::nullopt, columns, StatColumns{}), "28 or more");
}

// Ids and list positions differ here: Reds have id 1 and position 0. Colours follow the position,
// so Blues, with id 2, get colour 1.
const std::vector<ReportTeam> kTwo{{"Reds", 1, 0}, {"Blues", 2, 0}};

TEST(RankingTable, EqualWinsKillsAndDamageKeepTheListedOrder) {
  const SeriesStatisticsDouble statistics;
  // Blues are listed first; both teams are equal in every key.
  const std::vector<ReportTeam> teams{{"Blues", 2, 0}, {"Reds", 1, 0}};
  // full_row makes every column known. That matters because a ranking is refused when one of its
  // keys is unknown.
  const ReportRows rows{{full_row("Ann", 1, 1, {{4, 2}, {5, 90}}), full_row("Bo", 2, 1, {{4, 2}, {5, 90}})},
                        {}};
  const ReportTable table =
      build_ranking_table(&rows, teams, nullptr, RankingTab::Teams, 0, false, statistics);
  ASSERT_EQ(table.rows.size(), 2U);
  EXPECT_EQ(table.rows[0].cells[0], "Blues");
  // The colour comes from the place in the list, so Blues get 0 here although their id is 2.
  EXPECT_EQ(table.rows[0].colour_index, 0U);
  EXPECT_EQ(table.rows[1].cells[0], "Reds");
  EXPECT_EQ(table.caption, "Ranked by round wins, kills, then damage");
  // The name column plus the five columns of group 0. The name column has no width, so the page
  // gives it the remaining space.
  ASSERT_EQ(table.columns.size(), 6U);
  EXPECT_EQ(table.columns[0].label, "Team");
  EXPECT_FALSE(table.columns[0].width.has_value());
  EXPECT_EQ(table.columns[1].label, "Health");
  EXPECT_EQ(table.columns[1].width, 7.0F);
  EXPECT_TRUE(table.columns[1].right_aligned);
}

// Each team leads in a different key: Greens have the one round win, Blues the most kills with 3,
// and Reds the most damage with 300. The expected order of Greens, Blues, Reds holds only if the
// keys are compared in that order.
TEST(RankingTable, RoundWinsRankBeforeKillsAndKillsBeforeDamage) {
  const SeriesStatisticsDouble statistics;
  const std::vector<ReportTeam> teams{{"Reds", 1, 0}, {"Blues", 2, 0}, {"Greens", 3, 0}};
  app::RoundSeries series;
  series.rule = app::SeriesRule::FirstToTwo;
  series.tallies = {{app::TeamId{1}, 0}, {app::TeamId{2}, 0}, {app::TeamId{3}, 1}};
  const ReportRows rows{{full_row("Ann", 1, 1, {{2, 50}, {4, 1}, {5, 300}}),
                         full_row("Bo", 2, 1, {{4, 3}, {5, 10}}), full_row("Cy", 3, 1, {{4, 0}, {5, 0}})},
                        3725};
  const ReportTable table =
      build_ranking_table(&rows, teams, &series, RankingTab::Teams, 0, false, statistics);
  ASSERT_EQ(table.rows.size(), 3U);
  EXPECT_EQ(table.rows[0].cells, (Cells{"Greens", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(table.rows[1].cells, (Cells{"Blues", "0", "3", "10", "0", "0"}));
  EXPECT_EQ(table.rows[2].cells, (Cells{"Reds", "50", "1", "300", "0", "0"}));
  // The 3725 seconds given with the rows read as 1:02:05. Unlike in a cell, the hours are not
  // padded, and the caption drops the time when none is given, as in the test above.
  EXPECT_EQ(table.caption, "Ranked by round wins, kills, then damage \u00B7 Time 1:02:05");
  // Without a scoring mode the wins count 0 for every team.
  series.rule = app::SeriesRule::NotSettled;
  // The tallies are unchanged, yet Greens lose the lead: with wins ignored, Blues come first on
  // kills.
  const ReportTable unscored =
      build_ranking_table(&rows, teams, &series, RankingTab::Teams, 0, false, statistics);
  EXPECT_EQ(unscored.rows[0].cells[0], "Blues");
}

TEST(RankingTable, RefusedRankingsLeaveTheCaptionOverAnEmptyTable) {
  const SeriesStatisticsDouble statistics;
  // Bo's kills are known but his damage is not. One missing key refuses the whole ranking instead
  // of sorting the unknown value as 0.
  ReportRows unknown_damage{{full_row("Ann", 1, 1, {}), report_row("Bo", 2, 1, {{4, 1}})}, {}};
  ReportTable table =
      build_ranking_table(&unknown_damage, kTwo, nullptr, RankingTab::Teams, 0, false, statistics);
  EXPECT_TRUE(table.rows.empty());
  EXPECT_EQ(table.caption, "Ranked by round wins, kills, then damage");
  EXPECT_EQ(table.empty_text, "Statistics were not recorded for this battle.");

  std::vector<ReportTeam> seven;
  ReportRows many;
  // Gives each of seven teams one member with all columns known, so the number of teams is what
  // gets the ranking refused, on both tabs.
  for (std::uint64_t t = 1; t <= 7; ++t) {
    seven.push_back({fmt::format("T{}", t), t, 0});
    many.rows.push_back(full_row("m", t, 1, {}));
  }
  EXPECT_TRUE(
      build_ranking_table(&many, seven, nullptr, RankingTab::Teams, 0, false, statistics).rows.empty());
  EXPECT_TRUE(
      build_ranking_table(&many, seven, nullptr, RankingTab::Tumbets, 0, false, statistics).rows.empty());

  // Without statistic rows: neither caption nor rows.
  const ReportTable none =
      build_ranking_table(nullptr, kTwo, nullptr, RankingTab::Tumbets, 0, false, statistics);
  // No rows at all differs from a refused ranking: here the caption is missing too.
  EXPECT_FALSE(none.caption.has_value());
  EXPECT_TRUE(none.rows.empty());
}

// Al leads with 2 kills. Bo and Ann have 1 each, so Bo's 60 damage puts him ahead of Ann's 40.
// Ann's health is unknown, which does not disturb this order because health is not one of its
// keys.
TEST(RankingTable, TumbetsRankByKillsThenDamageOrByHealthWhichNeedsAKnownHealth) {
  const SeriesStatisticsDouble statistics;
  const ReportRows rows{
      {report_row("Ann", 1, 1, {{4, 1}, {5, 40}}), report_row("Al", 1, 2, {{2, 90}, {4, 2}, {5, 5}}),
       report_row("Bo", 2, 1, {{2, 10}, {4, 1}, {5, 60}})},
      {}};
  const ReportTable by_kills =
      build_ranking_table(&rows, kTwo, nullptr, RankingTab::Tumbets, 0, false, statistics);
  ASSERT_EQ(by_kills.rows.size(), 3U);
  EXPECT_EQ(by_kills.rows[0].cells[0], "Al  \u00B7  Reds");
  EXPECT_EQ(by_kills.rows[1].cells[0], "Bo  \u00B7  Blues");
  // A tumbet takes the colour of its team, so Bo has the one of Blues.
  EXPECT_EQ(by_kills.rows[1].colour_index, 1U);
  EXPECT_EQ(by_kills.rows[2].cells[0], "Ann  \u00B7  Reds");
  EXPECT_EQ(by_kills.rows[2].cells[1], "\u2014");
  EXPECT_EQ(by_kills.caption, "Ranked by kills, then damage");
  // Ann's Health is unknown: ordered by health the table is empty.
  const ReportTable by_health =
      build_ranking_table(&rows, kTwo, nullptr, RankingTab::Tumbets, 0, true, statistics);
  EXPECT_TRUE(by_health.rows.empty());
  EXPECT_EQ(by_health.caption, "Ranked by remaining health");
  EXPECT_EQ(by_health.columns[0].label, "Tumbet");
}

TEST(RankingTable, ATeamThatIsNotListedIsTeamAndItsId) {
  const std::vector<ReportTeam> listed{{"Reds", 1, 0}};
  EXPECT_EQ(listed_team_name(listed, 1), "Reds");
  // Statistics may name a team that is not in the list; the id then stands in for its name.
  EXPECT_EQ(listed_team_name(listed, 9), "Team 9");
}

TEST(RankingTable, SteppingTheGroupsShowsTheirColumnsAndALargeIndexIsScores) {
  EXPECT_EQ(column_group(0).name, "Combat");
  EXPECT_EQ(column_group(1).labels.front(), "Shots");
  EXPECT_EQ(column_group(2).columns[2], 14);
  EXPECT_EQ(column_group(3).name, "Scores");
  // An index past the end gives the last group. The page's stepper wraps around instead, so this
  // covers an index that did not come from stepping.
  EXPECT_EQ(column_group(9).name, "Scores");
}

// With the double and with the series results the results screen uses: the table compares each
// team's first best tumbet, so a tie inside one team gives the award to the first of them.
TEST(AwardsTable, TiesThresholdsAndTheirWinners) {
  const SeriesStatisticsDouble double_statistics;
  struct Case {
    std::string_view what;
    std::vector<app::RoundReportRow> rows;
    Cells damage_row;  // empty: no Damage award
  };
  // The threshold is exclusive: exactly 300 gives no award and 301 does. A tie at 400 across two
  // teams cancels the award, while the same tie within Reds goes to Ann, who is listed before Al.
  const std::vector<Case> cases{
      {"two tumbets of different teams tied",
       {full_row("Ann", 1, 1, {{5, 400}}), full_row("Bo", 2, 1, {{5, 400}})},
       {}},
      {"two tumbets of one team tied",
       {full_row("Ann", 1, 1, {{5, 400}}), full_row("Al", 1, 2, {{5, 400}}),
        full_row("Bo", 2, 1, {{5, 100}})},
       {"Damage", "Ann  \u00B7  Reds", "400"}},
      {"a single leader with exactly 300",
       {full_row("Ann", 1, 1, {{5, 300}}), full_row("Bo", 2, 1, {{5, 100}})},
       {}},
      {"a single leader above 300",
       {full_row("Ann", 1, 1, {{5, 100}}), full_row("Bo", 2, 1, {{5, 301}})},
       {"Damage", "Bo  \u00B7  Blues", "301"}},
  };
  // The cast gives both pointers one type, which a braced list needs in order to be looped over.
  // Running the same cases on both keeps the double in step with the real statistics.
  for (const results_views::SeriesStatistics* statistics :
       {static_cast<const results_views::SeriesStatistics*>(&double_statistics),
        &results_views::series_results_statistics()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const ReportRows rows{c.rows, {}};
      const ReportTable table = build_awards_table(&rows, kTwo, *statistics);
      // Stays empty when the table has no Damage row, which matches the empty expectation of the
      // cases without an award.
      Cells damage;
      for (const ReportRow& row : table.rows) {
        if (row.cells[0] == "Damage") damage = row.cells;
      }
      EXPECT_EQ(damage, c.damage_row);
    }
  }
}

// Ann and Al have 30 tool actions each, so Reds reach 60 against the 10 of Blues and win the team
// award. A team award names the team alone and has the team's colour.
TEST(AwardsTable, TeamAwardsTimeValuesAndTheEmptyTexts) {
  const SeriesStatisticsDouble statistics;
  const ReportRows rows{{full_row("Ann", 1, 1, {{22, 30}, {26, 3725}}), full_row("Al", 1, 2, {{22, 30}}),
                         full_row("Bo", 2, 1, {{22, 10}})},
                        {}};
  const ReportTable table = build_awards_table(&rows, kTwo, statistics);
  ASSERT_EQ(table.rows.size(), 2U);
  EXPECT_EQ(table.rows[0].cells, (Cells{"Time", "Ann  \u00B7  Reds", "1:02:05"}));
  EXPECT_EQ(table.rows[1].cells, (Cells{"Team tool actions", "Reds", "60"}));
  EXPECT_EQ(table.rows[1].colour_index, 0U);
  // Rows that are known but all zero produce no winner, which has a different text from having no
  // rows.
  const ReportRows quiet{{full_row("Ann", 1, 1, {}), full_row("Bo", 2, 1, {})}, {}};
  EXPECT_EQ(build_awards_table(&quiet, kTwo, statistics).empty_text, "No unique award winners this time.");
  EXPECT_EQ(build_awards_table(nullptr, kTwo, statistics).empty_text,
            "Statistics were not recorded for this battle.");
}

// Covers the three readings of an outcome: a winner, a draw, and a code that is neither, here 7.
// The first seed is the largest 32-bit unsigned value, so it would show up wrong if it were
// printed as signed.
TEST(RoundsTable, EachRetainedRoundWithItsResultAndSeed) {
  app::RoundSeries series;
  series.rounds.resize(3);
  series.rounds[0].outcome = app::kOutcomeWinner;
  series.rounds[0].winner = app::TeamId{2};
  series.rounds[0].resolved_seed = 4294967295U;
  series.rounds[1].outcome = app::kOutcomeDraw;
  series.rounds[2].outcome = 7;
  const ReportTable table = build_rounds_table(&series, kTwo, "First to 2 wins takes the series");
  ASSERT_EQ(table.rows.size(), 3U);
  EXPECT_EQ(table.rows[0].cells, (Cells{"1", "Winner: Blues", "4294967295"}));
  EXPECT_EQ(table.rows[1].cells, (Cells{"2", "Draw", "0"}));
  EXPECT_EQ(table.rows[2].cells, (Cells{"3", "Round complete \u00B7 outcome unavailable", "0"}));
  EXPECT_EQ(table.caption, "First to 2 wins takes the series");
  // The round names id 5, which the list lacks, so the result uses the same fallback name as the
  // rankings.
  series.rounds[0].winner = app::TeamId{5};
  EXPECT_EQ(round_result_rows(series, kTwo)[0].result, "Winner: Team 5");
  EXPECT_EQ(build_rounds_table(nullptr, kTwo, std::nullopt).empty_text, "No completed rounds are recorded.");
}

TEST(SeriesVictories, TheWinnerMissedRoundsOrTheTarget) {
  EXPECT_EQ(series_victories_text({"Reds", false, 2}), "Reds wins the series");
  EXPECT_EQ(series_victories_text({std::nullopt, true, 2}),
            "Series victories are unavailable here: you missed some of its rounds");
  // A target of 1 needs the singular "win"; the next line checks the plural.
  EXPECT_EQ(series_victories_text({std::nullopt, false, 1}), "First to 1 win takes the series");
  EXPECT_EQ(series_victories_text({std::nullopt, false, 3}), "First to 3 wins takes the series");
}

TEST(SuppliesTable, HeadingsPerTeamUnlimitedCountsAndTheNextRoundColumn) {
  SupplyPreview preview;
  preview.stockpiling = true;
  preview.crate_percent = 30;
  for (std::size_t w = 0; w < kCatalogueWeapons; ++w) preview.weapon_names[w] = fmt::format("W{}", w);
  SupplyTeam reds{"Reds", true, {}, {}};
  // A count of -1 stands for an unlimited supply and is written as a word.
  reds.remaining[0] = -1;
  // W3 has nothing left now but gets 2 next round, which is enough to list it. Weapons with 0 in
  // both are left out.
  reds.next_round[3] = 2;
  SupplyTeam blues{"Blues", false, {}, {}};
  blues.remaining[1] = 5;  // not known: not listed
  preview.teams = {reds, blues};
  const ReportTable table = build_supplies_table(preview, true);
  EXPECT_EQ(table.caption, "Stockpiling on \u00B7 Crates 30% \u00B7 Secret weapons off");
  // Two headings and two weapons: Reds list W0 and W3, and Blues show just their heading because
  // their supplies are not known.
  ASSERT_EQ(table.rows.size(), 4U);
  EXPECT_TRUE(table.rows[0].heading);
  EXPECT_EQ(table.rows[1].cells, (Cells{"W0", "Unlimited", "0"}));
  EXPECT_EQ(table.rows[2].cells, (Cells{"W3", "0", "2"}));
  EXPECT_EQ(table.rows[3].cells, (Cells{"Blues"}));
  // Without the next-round column, the weapon and the remaining count are left.
  EXPECT_EQ(build_supplies_table(preview, false).columns.size(), 2U);
}

}  // namespace
}  // namespace zk::menu_results_report
