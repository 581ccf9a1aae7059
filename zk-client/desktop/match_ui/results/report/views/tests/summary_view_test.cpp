// The report view's summary: the time line, the simple and the ranked team tables, the award line
// and the series progress, checked against figures written from the fixture rows.
#include "zk/results_views/summary_view.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "series_statistics_double.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/results_views/report_text.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::results_views::summary_view_test {
namespace {

using testing::full_row;
using testing::retained_round;
using testing::SeriesStatisticsDouble;

// Positions in a report row's columns. The fixtures hand them to full_row and later tests index
// columns with them, so they must follow the column order of app::RoundReportRow.
constexpr std::size_t kKills = 4;
constexpr std::size_t kDamage = 5;
constexpr std::size_t kBestKills = 15;
constexpr std::size_t kBestDamage = 16;
constexpr std::size_t kPerformance = 17;

// The draw callback captures this and reads the members by reference, so a test changes context,
// state or tables and calls frame() again to see the effect. The object must stay where it was
// built. The harness is declared last and is therefore destroyed first, before the members its
// callback refers to.
struct Summary {
  Summary() {
    harness = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) { results_summary_view(ui, context, 0.0F, 0.0F, 600.0F, state, tables); },
        ui::Vec2{800.0F, 1400.0F});
    // A fixed advance for each character keeps the measured text, and so the positions the tests
    // compare, independent of real fonts.
    ui::set_text_layout(harness->context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
    context.teams = {{"Reds", 1, 150}, {"Blues", 2, 60}};
    context.statistics = &statistics;
    // This matches the session id 5 that the fixtures give their current round; figures are looked
    // up by this id.
    context.current_round = 5;
  }
  const ui::AccessNode* node(std::string_view name) const {
    return harness->find_node(ui::Role::Label, name);
  }
  std::string value(std::string_view name) const {
    const ui::AccessNode* found = node(name);
    return found == nullptr ? std::string("<none>") : found->value.value_or("");
  }
  // Gives the upper edge of the label's bounds, or -1 when the label or its bounds are absent. Two
  // absent labels differ by 0, so the spacing checks still fail on them.
  double top(std::string_view name) const {
    const ui::AccessNode* found = node(name);
    return found == nullptr || !found->bounds ? -1.0 : (*found->bounds)[1];
  }
  SeriesStatisticsDouble statistics;
  app::RoundSeries series;
  ResultsPageContext context;
  ReportViewState state{};
  const StringTables* tables = nullptr;
  std::unique_ptr<ui_testkit::UiHarness> harness;
};

// context.series stays null here. Only the remaining health keeps its figure, because it comes
// from context.teams and not from the series.
TEST(SummaryView, WithoutASeriesEveryFigureIsUnavailable) {
  Summary s;
  s.harness->frame();
  EXPECT_EQ(s.value("Round and game time"), "Round 0: Unavailable \u00B7 Game time: Unavailable");
  EXPECT_EQ(s.value("Reds \u00B7 Round wins"), "Unavailable");
  EXPECT_EQ(s.value("Blues \u00B7 Health removed from other teams"), "Unavailable");
  EXPECT_EQ(s.value("Blues \u00B7 Other-team zero-health outcomes"), "Unavailable");
  EXPECT_EQ(s.value("Reds \u00B7 Remaining health: 150"), "150");
  EXPECT_NE(s.node("Series scoring unavailable"), nullptr);
}

// The third team is added between two frames of the same harness, so this also shows that the row
// spacing is worked out again for each frame.
TEST(SummaryView, SimpleRowsAreTwentyApartForTwoTeamsAndFourteenForMore) {
  Summary s;
  s.harness->frame();
  EXPECT_EQ(s.top("Team: Blues") - s.top("Team: Reds"), 20.0);
  EXPECT_EQ(s.top("Team: Reds"), 110.0);
  s.context.teams.push_back({"Greens", 3, 10});
  s.harness->frame();
  EXPECT_EQ(s.top("Team: Blues") - s.top("Team: Reds"), 14.0);
  EXPECT_EQ(s.top("Team: Greens") - s.top("Team: Blues"), 14.0);
}

TEST(SummaryView, SimpleTableCountsOpponentOutcomesOfTheCurrentRound) {
  Summary s;
  s.series.rule = app::SeriesRule::FirstToTwo;
  // Only team 1 has a tally. Team 2's wins must then read "Unavailable" and not 0.
  s.series.tallies = {{app::TeamId{1}, 1}};
  app::RetainedRound round;
  round.session_id = app::SessionId{5};
  // The figures are summed per team. Team 1's third fields give 70 + 25 = 95 health removed and
  // its fifth fields give 1 + 1 = 2 outcomes. Its last fields add up to 3, so reading the wrong
  // column would show.
  round.statistics = std::vector<app::TumbetStatisticsRow>{{app::TeamId{1}, 10, 70, 0, 1, 0, 1},
                                                           {app::TeamId{1}, 0, 25, 5, 1, 0, 2},
                                                           {app::TeamId{2}, 95, 5, 0, 0, 0, 1}};
  s.series.rounds = {round};
  s.context.series = &s.series;
  // The simple table cuts a name to 32 characters, and the cut name is also what the labels are
  // built from.
  s.context.teams[0].name = std::string(40, 'R');
  s.harness->frame();
  const std::string name(32, 'R');
  EXPECT_EQ(s.value("Team: " + name), name);
  EXPECT_EQ(s.value(name + " \u00B7 Round wins"), "1");
  EXPECT_EQ(s.value("Blues \u00B7 Round wins"), "Unavailable");
  EXPECT_EQ(s.value(name + " \u00B7 Health removed from other teams"), "95");
  EXPECT_EQ(s.value(name + " \u00B7 Other-team zero-health outcomes"), "2");
  EXPECT_EQ(s.value("Blues \u00B7 Health removed from other teams"), "5");
  EXPECT_NE(s.node("Series: first to two wins"), nullptr);
  // Another round's statistics do not count for this one.
  s.context.current_round = 6;
  s.harness->frame();
  EXPECT_EQ(s.value(name + " \u00B7 Health removed from other teams"), "Unavailable");
}

// Two rounds with the same rows, the second being the current one. Blues lead on wins while Reds
// lead on kills and damage, so the order shows which figure ranks first. The context points into
// the Summary passed in, which must outlive its use.
struct RankedSeries {
  explicit RankedSeries(Summary& s) {
    s.series.rule = app::SeriesRule::FirstToTwo;
    s.series.tallies = {{app::TeamId{1}, 0}, {app::TeamId{2}, 1}};
    rows = {full_row("Ann", 1, 1, {{kKills, 2}, {kDamage, 140}, {kBestKills, 1}, {kBestDamage, 60}}),
            full_row("Cid", 2, 1, {{kKills, 1}, {kDamage, 90}, {kBestKills, 2}, {kBestDamage, 80}})};
    // The last arguments are seconds: 1325 reads as 0:22:05, and 2400 + 1325 = 3725 reads as
    // 1:02:05 for the game.
    s.series.rounds = {retained_round(4, rows, 2400), retained_round(5, rows, 1325)};
    s.context.series = &s.series;
  }
  std::vector<app::RoundReportRow> rows;
};

// The ranked table's cells in reading order (by row, then column).
std::vector<std::string> ranked_cells(const Summary& s) {
  // Keyed by top and then left edge, so the map's own ordering gives the reading order whatever
  // the order of the tree. Cells of one row must share exactly the same top, and two cells at one
  // position would leave a single entry.
  std::map<std::pair<double, double>, std::string> cells;
  for (const auto& [id, node] : s.harness->tree().nodes) {
    // A search from position 0 is a prefix test; the description is what marks a label as a table
    // cell.
    if (node.description && node.description->rfind("Original Results resource columns", 0) == 0 &&
        node.bounds) {
      cells[{(*node.bounds)[1], (*node.bounds)[0]}] = node.value.value_or("");
    }
  }
  std::vector<std::string> values;
  for (auto& [where, text] : cells) values.push_back(text);
  return values;
}

TEST(SummaryView, RankedTableOrdersTeamsAndTimesTheRoundAndTheGame) {
  Summary s;
  RankedSeries fixture(s);
  s.harness->frame();
  EXPECT_EQ(s.value("Round and game time"), "Round 2:  0:22:05 \u00B7 Game time:  1:02:05");
  const std::vector<std::string> cells = ranked_cells(s);
  // Heading and teams take eight cells each, six on the first line and two on the second, which
  // makes 24. The best shot line adds six: Cid's best shot killed two against Ann's one.
  const std::vector<std::string> expected = {
      "Score",     "",       "Team",  "",  "",   "",
      "Kills",     "Damage",  // heading
      "1",         "",       "Blues", "",  "",   "",
      "1",         "90",  // more wins first
      "0",         "",       "Reds",  "",  "",   "",
      "2",         "140",  //
      "Best shot", "Blues",  "Cid",   "2", "80", "(Kills: 2, Damage: 80)"};
  EXPECT_EQ(cells, expected);
  EXPECT_NE(s.node("Series: first to two wins"), nullptr);
}

TEST(SummaryView, SeriesScopeCountsTheWholeSeriesAndNamesAreShownWhole) {
  Summary s;
  RankedSeries fixture(s);
  s.context.teams[0].name = std::string(40, 'R');
  s.state.series = true;
  s.harness->frame();
  const std::vector<std::string> cells = ranked_cells(s);
  // Stops the test before the indexing below could run past the end.
  ASSERT_GE(cells.size(), 24U);
  EXPECT_EQ(cells[10], "Blues");
  // Both rounds hold the same rows, so the series doubles them: Blues 1 + 1 kills and 90 + 90
  // damage, Reds 140 + 140 damage.
  EXPECT_EQ(cells[14], "2");
  EXPECT_EQ(cells[15], "180");
  EXPECT_EQ(cells[18], std::string(40, 'R'));
  EXPECT_EQ(cells[23], "280");
}

TEST(SummaryView, AwardLineNeedsAUniqueLeaderAboveItsThreshold) {
  Summary s;
  RankedSeries fixture(s);
  // Ann now equals Cid's two kills. Their best damage still differs, 60 against 80, yet that does
  // not break the tie.
  s.series.rounds.back().report->rows[0].columns[kBestKills].value = 2;
  s.harness->frame();
  // Both teams' best shots kill two: tied, so no line.
  EXPECT_EQ(ranked_cells(s).size(), 24U);
  s.state.kind = ReportKind::GameOver;
  // A performance of 1 adds no line and 2 does, which pins the threshold from both sides.
  s.series.rounds.back().report->rows[0].columns[kPerformance].value = 1;
  s.harness->frame();
  EXPECT_EQ(ranked_cells(s).size(), 24U);
  s.series.rounds.back().report->rows[0].columns[kPerformance].value = 2;
  s.harness->frame();
  const std::vector<std::string> cells = ranked_cells(s);
  ASSERT_EQ(cells.size(), 29U);
  // The award line starts right after the 24 table cells and has five of its own. The damage in
  // brackets is Ann's 140 for the round, not her best shot's 60.
  EXPECT_EQ(std::vector<std::string>(cells.begin() + 24, cells.end()),
            (std::vector<std::string>{"Performance", "Reds", "Ann", "2", "(Kills: 2, Damage: 140)"}));
}

TEST(SummaryView, RankingFailureLeavesTheTimeAndSeriesLines) {
  Summary s;
  RankedSeries fixture(s);
  // One unknown kill count is enough to replace the whole ranking with the message.
  s.series.rounds.back().report->rows[1].columns[kKills].known = 0;
  s.harness->frame();
  EXPECT_NE(s.harness->find_node(ui::Role::Label, kOriginalOrderNotRecorded), nullptr);
  EXPECT_NE(s.node("Round and game time"), nullptr);
  EXPECT_NE(s.node("Series: first to two wins"), nullptr);
}

TEST(SummaryView, TheTimeLineTakesString341WhenTheTablesHaveIt) {
  Summary s;
  RankedSeries fixture(s);
  frontend_menu::FrontendStringTables tables;
  // The template leaves out the round time, so the full built-in line has to survive in the
  // description. The double space in the expected text comes from the time's own leading blank.
  tables.base = {{341, "Manche %Round% - %GameTime%"}};
  s.tables = &tables;
  s.harness->frame();
  const ui::AccessNode* line = s.node("Round and game time");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->value, "Manche 2 -  1:02:05");
  EXPECT_NE(line->description.value_or("").find("Round 2:  0:22:05"), std::string::npos);
}

TEST(SummaryView, OtherViewsHandTheAreaToTheNumericViews) {
  Summary s;
  s.state.view = ReportView::Teams;
  s.harness->frame();
  EXPECT_NE(s.harness->find_node(ui::Role::Label, "Statistics were not recorded for this match."), nullptr);
  EXPECT_EQ(s.node("Round and game time"), nullptr);
}

// target matters to FirstToTarget; the cases with other rules leave it at 0.
struct ProgressCase {
  app::SeriesRule rule;
  std::uint8_t target;
  std::vector<std::pair<std::uint64_t, std::int32_t>> tallies;
  std::string text;
};

TEST(SeriesProgress, ReadsTheScoringModeOrTheWinner) {
  const std::vector<ReportTeam> teams = {{"Reds", 1, 0}, {"Blues", 2, 0}};
  // The cases sit on both sides of each winning count: 1-1 is still open under FirstToTwo and 1-2
  // is won. A target of 1 takes the singular "win", a winner missing from teams is called
  // "Selected team", and an unknown rule names no winner even with five wins.
  const std::vector<ProgressCase> cases = {
      {app::SeriesRule::FirstToTwo, 0, {{1, 1}, {2, 1}}, "Series: first to two wins"},
      {app::SeriesRule::FirstToTwo, 0, {{1, 1}, {2, 2}}, "Series winner: Blues"},
      {app::SeriesRule::FirstToTarget, 1, {{1, 0}}, "Series: first to 1 win"},
      {app::SeriesRule::FirstToTarget, 3, {{1, 2}}, "Series: first to 3 wins"},
      {app::SeriesRule::FirstToTarget, 3, {{9, 3}}, "Series winner: Selected team"},
      {app::SeriesRule::OneWin, 0, {{1, 0}}, "Mission: one win"},
      {app::SeriesRule::OneWin, 0, {{1, 1}}, "Series winner: Reds"},
      {static_cast<app::SeriesRule>(3), 0, {{1, 5}}, "Series scoring unavailable"},
  };
  for (const ProgressCase& c : cases) {
    app::RoundSeries series;
    series.rule = c.rule;
    series.target = c.target;
    for (const auto& [team, wins] : c.tallies) series.tallies.push_back({app::TeamId{team}, wins});
    EXPECT_EQ(series_progress_text(teams, &series), c.text);
  }
  // A null series is accepted and reads like an unknown rule.
  EXPECT_EQ(series_progress_text(teams, nullptr), "Series scoring unavailable");
}

}  // namespace
}  // namespace zk::results_views::summary_view_test
