// Report variables, template expansion with its bounds, string lookup and the detail suffixes.
#include "zk/results_views/report_templates.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "series_statistics_double.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::results_views {
namespace {

using testing::full_row;
using testing::retained_round;
using testing::SeriesStatisticsDouble;

// Follows report text from its variables to the drawn table: a template is looked up, its
// placeholders are filled, and the result is split into cells and laid out. Expansion tests use
// the fixed variables built here, so they need no series, while the variable tests derive theirs
// from a three-round series. The order Round, Winner, Leader, Rounds, RoundTime, GameTime matters,
// because later tests read the values by index. Drawing tests run a frame and read the cells back
// from the accessibility tree.
ReportVariables plain_variables() {
  return ReportVariables{{{"Round", "3"},
                          {"Winner", "Red"},
                          {"Leader", "Blue"},
                          {"Rounds", "3"},
                          {"RoundTime", " 0:04:07"},
                          {"GameTime", "Unavailable"}}};
}

struct SplitCase {
  std::string text;
  std::vector<std::string> cells;
};

// A caret closes a cell, so "A^B^" gives two cells and not three. Text between two hash signs is
// dropped, but a single hash stays as it is. An unknown name between percent signs reads
// "Unavailable", while a lone percent sign, as in "50% done", is ordinary text.
TEST(ReportTemplate, SplitsPlaceholdersCommentsAndCells) {
  const std::vector<SplitCase> cases = {
      {"End of round %Round%.", {"End of round 3."}},
      {"A^B^", {"A", "B"}},
      {"A^^", {"A", ""}},
      {"^", {""}},
      {"x#note#y", {"xy"}},
      {"%Nobody% here", {"Unavailable here"}},
      {"50% done", {"50% done"}},
      {"a#open", {"a#open"}},
      {"%Round%/%Rounds% %Winner%^%Leader%", {"3/3 Red", "Blue"}},
      {"%RoundTime%", {" 0:04:07"}},
      {"", {""}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(split_report_template(c.text, plain_variables()), c.cells) << c.text;
  }
}

// Separators alone count as cells, so 40 of them already exceed the limit and the tail is lost.
TEST(ReportTemplate, KeepsAtMost32CellsAndDropsTheRest) {
  const std::vector<std::string> cells =
      split_report_template(std::string(40, '^') + "tail", plain_variables());
  ASSERT_EQ(cells.size(), 32U);
  for (const std::string& cell : cells) EXPECT_TRUE(cell.empty());
  // Numbered from 0, the last cell kept is "31". The first 32 cells survive, not the last 32.
  std::string numbered;
  for (int i = 0; i < 40; ++i) numbered += std::to_string(i) + "^";
  const std::vector<std::string> named = split_report_template(numbered, plain_variables());
  ASSERT_EQ(named.size(), 32U);
  EXPECT_EQ(named.back(), "31");
}

TEST(ReportTemplate, StopsAtTheBudgetWithoutSplittingACharacter) {
  // 1,023 bytes, then a two-byte character that would cross the budget.
  const std::string text = std::string(1023, 'a') + "\xC3\xA9" + "more";
  const std::vector<std::string> cells = split_report_template(text, plain_variables());
  // The two-byte character would end at byte 1,025, so it is left out whole. Expansion stops
  // there: "more" is lost too, although its first letter would have fitted.
  ASSERT_EQ(cells.size(), 1U);
  EXPECT_EQ(cells.front(), std::string(1023, 'a'));
  const std::string doubled = std::string(600, 'b') + "^" + std::string(600, 'c');
  const std::string joined = expand_report_text(doubled, plain_variables());
  // The separator counts towards the budget as well: 600 + 1 + 423 = 1,024.
  EXPECT_EQ(joined, std::string(600, 'b') + "^" + std::string(423, 'c'));
  const std::string wide = std::string(1020, 'd') + "^" + "\xE2\x82\xAC\xE2\x82\xAC";
  const std::string cut = expand_report_text(wide, plain_variables());
  EXPECT_LE(cut.size(), kTemplateBudgetBytes);
  // The first three-byte character ends exactly at 1020 + 1 + 3 = 1,024 and is kept. The second
  // would reach 1,027.
  EXPECT_EQ(cut, std::string(1020, 'd') + "^" + "\xE2\x82\xAC");
}

TEST(ReportTemplate, LooksStringsUpByTheImportedOrTheBaseTable) {
  frontend_menu::FrontendStringTables tables;
  tables.base = {{341, "Base %Round%"}, {296, ""}};
  // Only the expanding call fills in %Round%. The resolving calls below return the text as it was
  // found.
  EXPECT_EQ(expand_report_string(&tables, 341, "Built-in", plain_variables()), "Base 3");
  EXPECT_EQ(resolve_report_string(&tables, 296, "Score"), "");
  // An id that the table lacks falls back to the built-in text given by the caller.
  EXPECT_EQ(resolve_report_string(&tables, 297, "Team"), "Team");
  // An imported table replaces the base table as a whole. Id 341 is still in the base table, yet
  // the lookup below gives the built-in text because the imported table lacks it.
  tables.imported = frontend_menu::OriginalStringTable{{296, ""}, {297, "Equipe"}};
  EXPECT_EQ(resolve_report_string(&tables, 296, "Score"), "Score");
  EXPECT_EQ(resolve_report_string(&tables, 297, "Team"), "Equipe");
  EXPECT_EQ(resolve_report_string(&tables, 341, "Built-in"), "Built-in");
  EXPECT_EQ(resolve_report_string(nullptr, 341, "Built-in"), "Built-in");
}

// Beta has the two wins that a first-to-two series asks for, so the series is decided. The rounds
// last 200, 47 and 0 seconds, 247 in total, and the last of them is the current one. The context
// points into this object, so a copy would go on reading the original.
struct SeriesFixture {
  SeriesFixture() {
    context.teams = {{"Alpha", 1, 100}, {"Beta", 2, 80}};
    context.statistics = &statistics;
    series.rule = app::SeriesRule::FirstToTwo;
    series.tallies = {{app::TeamId{1}, 1}, {app::TeamId{2}, 2}};
    std::vector<app::RoundReportRow> rows = {full_row("a1", 1, 1, {}), full_row("b1", 2, 1, {})};
    series.rounds = {retained_round(10, rows, 200), retained_round(11, rows, 47),
                     retained_round(12, rows, 0)};
    context.series = &series;
    context.current_round = 12;
  }
  SeriesStatisticsDouble statistics;
  app::RoundSeries series;
  ResultsPageContext context;
};

TEST(ReportVariablesTest, NamesTheSeriesWinnerBeforeTheRoundWinner) {
  SeriesFixture fixture;
  // Alpha wins the round while Beta has won the series, so the two possible answers for Winner
  // differ.
  fixture.context.winner = 1;
  const ReportVariables variables = report_template_variables(fixture.context);
  // The round is given as its place in the series, 3, and not as the number 12 that identifies it.
  EXPECT_EQ(variables[0].value, "3");
  EXPECT_EQ(variables[3].value, "3");
  EXPECT_EQ(variables[1].value, "Beta");
  EXPECT_EQ(variables[2].value, "Beta");
  // A recorded time of 0 is a real time and is printed as one. Only an unrecorded time reads
  // "Unavailable".
  EXPECT_EQ(variables[4].value, " 0:00:00");
  // 200 + 47 + 0 = 247 seconds, which is 4 minutes and 7 seconds.
  EXPECT_EQ(variables[5].value, " 0:04:07");
  EXPECT_EQ(split_report_template("End of round %Round%.", variables),
            std::vector<std::string>{"End of round 3."});
}

TEST(ReportVariablesTest, FallsBackToTheRoundWinnerDrawAndUnavailable) {
  SeriesFixture fixture;
  // Under this rule value Beta's two wins do not settle the series, so Winner falls back to the
  // round's winner.
  fixture.series.rule = static_cast<app::SeriesRule>(3);
  fixture.context.winner = 1;
  // No retained round has this number, so there is no round time to show.
  fixture.context.current_round = 99;
  ReportVariables variables = report_template_variables(fixture.context);
  EXPECT_EQ(variables[1].value, "Alpha");
  EXPECT_EQ(variables[4].value, "Unavailable");
  fixture.context.winner.reset();
  EXPECT_EQ(report_template_variables(fixture.context)[1].value, "Draw");

  // A context with teams alone: without a series the round count is 0, nobody leads and both times
  // are unavailable.
  ResultsPageContext lone;
  lone.teams = fixture.context.teams;
  variables = report_template_variables(lone);
  EXPECT_EQ(variables[0].value, "0");
  EXPECT_EQ(variables[1].value, "Draw");
  EXPECT_EQ(variables[2].value, "No unique series leader");
  EXPECT_EQ(variables[4].value, "Unavailable");
  EXPECT_EQ(variables[5].value, "Unavailable");
}

TEST(ReportVariablesTest, LeaderNeedsOneTeamAheadWithAWin) {
  SeriesFixture fixture;
  // At 2 to 2 both teams are returned as leaders, and two names are no unique leader.
  fixture.series.tallies = {{app::TeamId{1}, 2}, {app::TeamId{2}, 2}};
  EXPECT_EQ(report_template_variables(fixture.context)[2].value, "No unique series leader");
  EXPECT_EQ(series_leader_names(fixture.context.teams, &fixture.series).size(), 2U);
  // Level at no wins is not a shared lead: a leader needs at least one win, so the list is empty.
  fixture.series.tallies = {{app::TeamId{1}, 0}, {app::TeamId{2}, 0}};
  EXPECT_TRUE(series_leader_names(fixture.context.teams, &fixture.series).empty());
  // A leader does not have to be in the team list. Team 7 has the only win and is named by its id.
  fixture.series.tallies = {{app::TeamId{1}, 0}, {app::TeamId{7}, 1}};
  EXPECT_EQ(report_template_variables(fixture.context)[2].value, "Team 7");
}

TEST(ReportVariablesTest, GameTimeIsUnavailableWhenARoundTimeWasNotRecorded) {
  SeriesFixture fixture;
  // One unknown time in the middle is enough. A sum of the other rounds would look like a complete
  // game time, so no sum is shown.
  fixture.series.rounds[1].report->time_known = 0;
  EXPECT_EQ(report_template_variables(fixture.context)[5].value, "Unavailable");
}

// The cut counts characters, not bytes. In the second name the accented letter takes two bytes but
// counts once, so 127 more letters follow it.
TEST(TeamDisplayName, CutsTo128CharactersOrNamesTheId) {
  const std::vector<ReportTeam> teams = {{std::string(130, 'x'), 5, 0},
                                         {"\xC3\xA9" + std::string(200, 'y'), 6, 0}};
  EXPECT_EQ(team_display_name(teams, 5), std::string(128, 'x'));
  EXPECT_EQ(team_display_name(teams, 6), "\xC3\xA9" + std::string(127, 'y'));
  EXPECT_EQ(team_display_name(teams, 42), "Team 42");
}

TEST(StatisticDetailSuffix, NeedsTheColumnsItNames) {
  // All columns start as unknown, because the first member of each is the known flag. Those set
  // below are the only ones a suffix can use.
  StatColumns columns{};
  columns[4] = {1, 2};
  columns[5] = {1, 150};
  columns[9] = {1, 6};
  columns[15] = {1, 1};
  EXPECT_EQ(statistic_detail_suffix(columns, 5, nullptr), "(Damage: 150)");
  // Column 17 borrows the kills of column 4 and the damage of column 5. Column 24 likewise
  // combines columns 5 and 9.
  EXPECT_EQ(statistic_detail_suffix(columns, 17, nullptr), "(Kills: 2, Damage: 150)");
  EXPECT_EQ(statistic_detail_suffix(columns, 24, nullptr), "(Damage: 150, Shots: 6)");
  // Column 15 itself is known, but its details also need column 16, so there is no suffix until
  // that one is set. A part of the details is not shown on its own.
  EXPECT_EQ(statistic_detail_suffix(columns, 15, nullptr), std::nullopt);
  columns[16] = {1, 90};
  EXPECT_EQ(statistic_detail_suffix(columns, 15, nullptr), "(Kills: 1, Damage: 90)");
  EXPECT_EQ(statistic_detail_suffix(columns, 2, nullptr), std::nullopt);
  frontend_menu::FrontendStringTables tables;
  tables.base = {{299, "Degats"}};
  EXPECT_EQ(statistic_detail_suffix(columns, 5, &tables), "(Degats: 150)");
}

struct TablePage {
  std::vector<std::vector<std::string>> rows;
  float width = 600.0F;
};

// The callback keeps a reference to the page, so the page must outlive the harness. Tests
// therefore declare the page first.
std::unique_ptr<ui_testkit::UiHarness> table_harness(TablePage& page) {
  auto harness = std::make_unique<ui_testkit::UiHarness>(
      [&page](ui::Ui& ui) { report_column_table(ui, page.width, page.rows); }, ui::Vec2{800.0F, 400.0F});
  ui::set_text_layout(harness->context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  return harness;
}

// A table cell carries its text as the node's value, which also filters out labels without one.
// The order follows the node ids and not the layout, so callers look cells up by text or compare
// extremes.
std::vector<std::pair<std::string, ui::Rect>> cells_of(const ui_testkit::UiHarness& harness) {
  std::vector<std::pair<std::string, ui::Rect>> cells;
  for (const auto& [id, node] : harness.tree().nodes) {
    if (node.role == ui::Role::Label && node.value && node.bounds) {
      const auto& b = *node.bounds;
      cells.emplace_back(*node.value, ui::Rect{{static_cast<float>(b[0]), static_cast<float>(b[1])},
                                               {static_cast<float>(b[2]), static_cast<float>(b[3])}});
    }
  }
  return cells;
}

TEST(ReportColumnTable, LaysCellsOutInColumnsTwentyPointsApart) {
  TablePage page;
  page.rows = {{"Score", "", "Team"}, {"2", "", "Reds"}};
  auto harness = table_harness(page);
  harness->frame();
  const auto cells = cells_of(*harness);
  // Blank cells count too: two rows of three cells give six nodes.
  ASSERT_EQ(cells.size(), 6U);
  std::map<std::string, ui::Rect> by_text;
  for (const auto& [text, rect] : cells) by_text[text] = rect;
  // The second row starts 20 points below the first. The columns are shared by all rows, so "Team"
  // and "Reds" have the same left edge, to the right of where "Score" ends.
  EXPECT_EQ(by_text["2"].min.y - by_text["Score"].min.y, 20.0F);
  EXPECT_EQ(by_text["Team"].min.x, by_text["Reds"].min.x);
  EXPECT_GT(by_text["Team"].min.x, by_text["Score"].max.x);
}

TEST(ReportColumnTable, ANarrowViewportScrollsSidewaysWithAnEightPointBar) {
  TablePage page;
  // Three cells of 40 characters need more room than the 200 points of the viewport, so there is
  // something to scroll.
  page.rows = {{std::string(40, 'a'), std::string(40, 'b'), std::string(40, 'c')}};
  page.width = 200.0F;
  auto harness = table_harness(page);
  harness->frame();
  const auto cells = cells_of(*harness);
  ASSERT_EQ(cells.size(), 3U);
  // The pointer rests on the table so that the wheel reaches it. The vertical step of 30 must come
  // out as a sideways shift.
  harness->move_to({50.0F, 10.0F});
  harness->wheel({0.0F, -30.0F});
  harness->frame();
  const auto moved = cells_of(*harness);
  ASSERT_EQ(moved.size(), 3U);
  // Larger than any coordinate here, so the loops find the leftmost cell whatever order the nodes
  // come in.
  float before = 1e9F;
  float after = 1e9F;
  for (const auto& [text, rect] : cells) before = std::min(before, rect.min.x);
  for (const auto& [text, rect] : moved) after = std::min(after, rect.min.x);
  EXPECT_EQ(before - after, 30.0F);
}

// Both tables are drawn by the same call into the same parent, so each needs its own identity to
// keep its own scroll offset. With a shared one, the second table would move along with the first.
TEST(ReportColumnTable, TwoTablesOfOneRegionScrollApart) {
  const std::vector<std::vector<std::string>> first = {{std::string(40, 'a'), std::string(40, 'b')}};
  const std::vector<std::vector<std::string>> second = {{std::string(40, 'c'), std::string(40, 'd')}};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    report_column_table(ui, 200.0F, first);
    report_column_table(ui, 200.0F, second);
  });
  ui::set_text_layout(harness.context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  harness.frame();
  const auto left_of = [&](const std::string& text) {
    const ui::AccessNode* node = harness.find_node(ui::Role::Label, text);
    return node == nullptr || !node->bounds ? -1.0 : (*node->bounds)[0];
  };
  const double a = left_of(first[0][0]);
  const double c = left_of(second[0][0]);
  ASSERT_GE(a, 0.0);
  // This point lies over the first table only, as the second is drawn below it.
  harness.move_to({50.0F, 10.0F});
  harness.wheel({0.0F, -30.0F});
  harness.frame();
  EXPECT_EQ(left_of(first[0][0]), a - 30.0);
  EXPECT_EQ(left_of(second[0][0]), c);
}

TEST(ReportColumnTable, DrawsNothingWithoutCells) {
  TablePage page;
  // Rows exist but hold no cells, which must be handled like a table without rows.
  page.rows = {{}, {}};
  auto harness = table_harness(page);
  harness->frame();
  EXPECT_TRUE(cells_of(*harness).empty());
}

TEST(ReportTextBlock, IsALabelWithoutSeparatorsAndARowWithOne) {
  std::string text = "Game Over.";
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) { report_text_block(ui, 500.0F, nullptr, 339, text, plain_variables()); });
  ui::set_text_layout(harness.context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  harness.frame();
  EXPECT_NE(harness.find_node(ui::Role::Label, "Game Over."), nullptr);
  // The placeholder is filled before the cells are drawn, so the separator yields one label "Red"
  // and one label "wins".
  text = "%Winner%^wins";
  harness.frame();
  EXPECT_NE(harness.find_node(ui::Role::Label, "Red"), nullptr);
  EXPECT_NE(harness.find_node(ui::Role::Label, "wins"), nullptr);
}

}  // namespace
}  // namespace zk::results_views
