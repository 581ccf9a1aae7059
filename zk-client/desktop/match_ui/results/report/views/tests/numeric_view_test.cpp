// The awards, the team and tumbet tables and their choices, checked against tables written from the
// fixture rows.
#include "zk/results_views/numeric_view.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "series_statistics_double.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/results_views/series_results_statistics.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::results_views {
namespace {

using testing::full_row;
using testing::retained_round;
using testing::SeriesStatisticsDouble;

// Checks the report's numbers on two levels: the text that award_lines builds, and the page that
// results_numeric_view draws inside a UI harness. A fixture supplies two teams of two tumbets, and
// a test changes only the columns it is about. Award tests hand the rows straight to award_lines,
// while page tests go through the retained rounds of the series, so there a row edit is followed
// by refresh() and then by a new frame. The constants index the columns of a report row.
constexpr std::size_t kHealth = 2;
constexpr std::size_t kKills = 4;
constexpr std::size_t kDamage = 5;
constexpr std::size_t kShots = 9;
constexpr std::size_t kBestKills = 15;
constexpr std::size_t kBestDamage = 16;
constexpr std::size_t kPerformance = 17;
constexpr std::size_t kPickups = 21;
constexpr std::size_t kToolActions = 22;
constexpr std::size_t kTime = 26;

// Reds total 1 kill, 160 damage, 150 health and 55 tool actions; Blues total 2 kills, 170 damage,
// 60 health and 45 tool actions. Many expectations follow from these sums, so changing one number
// here can alter several tests. The context points at members of the same object, so a copied
// fixture would still read the original.
struct Fixture {
  Fixture() {
    context.teams = {{"Reds", 1, 150}, {"Blues", 2, 60}};
    context.statistics = &statistics;
    context.round = {7, 8};
    // Must equal the round number that refresh() retains, otherwise the views show the
    // not-recorded text.
    context.current_round = 30;
    series.rule = app::SeriesRule::FirstToTwo;
    // Reds lead on wins although Blues lead on kills and damage, which lets the ranking test tell
    // the criteria apart.
    series.tallies = {{app::TeamId{1}, 1}, {app::TeamId{2}, 0}};
    rows = {full_row("Ann", 1, 1, {{kHealth, 90}, {kKills, 1}, {kDamage, 120}, {kToolActions, 30}}),
            full_row("Bob", 1, 2, {{kHealth, 60}, {kKills, 0}, {kDamage, 40}, {kToolActions, 25}}),
            full_row("Cid", 2, 1, {{kHealth, 40}, {kKills, 2}, {kDamage, 160}, {kToolActions, 40}}),
            full_row("Dee", 2, 2, {{kHealth, 20}, {kKills, 0}, {kDamage, 10}, {kToolActions, 5}})};
    refresh();
  }
  // Replaces all retained rounds with a single round 30 built from the present rows. It also sets
  // the series pointer again, so calling it would undo a test that cleared that pointer.
  void refresh() {
    series.rounds = {retained_round(30, rows, 95)};
    context.series = &series;
  }
  SeriesStatisticsDouble statistics;
  app::RoundSeries series;
  std::vector<app::RoundReportRow> rows;
  ResultsPageContext context;
};

// Passes the rows directly instead of through the series, so edits count without refresh(). The
// null tables select the built-in English labels.
std::vector<std::string> lines(const Fixture& f, bool team_mode) {
  return award_lines(f.context, f.rows, team_mode, nullptr, report_template_variables(f.context));
}

// Matches at position 0 only, so "Damage:" is not found inside the details of another award such
// as "(Kills: 2, Damage: 75)".
bool has_line_starting(const std::vector<std::string>& all, std::string_view start) {
  for (const std::string& line : all) {
    if (line.rfind(start, 0) == 0) return true;
  }
  return false;
}

// The limit is exclusive. Cid leads in both steps, since Ann is next with 120, so the step from
// 300 to 301 alone decides whether the line appears.
TEST(Awards, DamageNeedsMoreThan300) {
  Fixture f;
  f.rows[2].columns[kDamage].value = 300;
  EXPECT_FALSE(has_line_starting(lines(f, false), "Damage:"));
  f.rows[2].columns[kDamage].value = 301;
  const std::vector<std::string> shown = lines(f, false);
  ASSERT_TRUE(has_line_starting(shown, "Damage:"));
  // Compares the whole line: label, team, tumbet in brackets, value, and the detail suffix that
  // repeats the damage.
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Damage: Blues (Cid) \u00B7 301 (Damage: 301)"),
            shown.end());
}

TEST(Awards, TiesAreSkippedWithinATeamOrAcrossTeams) {
  Fixture f;
  f.rows[0].columns[kPickups].value = 7;
  f.rows[1].columns[kPickups].value = 7;
  EXPECT_FALSE(has_line_starting(lines(f, false), "Pickups:"));
  // Bob drops back first, so that the next check sees a tie between Ann and Dee alone.
  f.rows[1].columns[kPickups].value = 0;
  f.rows[3].columns[kPickups].value = 7;
  EXPECT_FALSE(has_line_starting(lines(f, false), "Pickups:"));
  // With 8 against Ann's 7 the lead is unique again and the award returns.
  f.rows[3].columns[kPickups].value = 8;
  EXPECT_TRUE(has_line_starting(lines(f, false), "Pickups: Blues (Dee) \u00B7 8"));
}

// The same rule through the statistics the results screen uses: every tumbet of the teams competes,
// so a tie inside one team gives no award either, and a clear leader gets it.
TEST(Awards, TheSeriesResultsSkipTiesWithinATeamOrAcrossTeams) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 4> pickups;  // Ann, Bob (Reds), Cid, Dee (Blues)
    const char* line;                     // the Pickups line, or null for none
  };
  // In the last case Bob and Dee share second place with 8. A tie below the leader does not
  // matter, so Ann still wins with 9.
  const Case cases[] = {
      {"tied within a team", {7, 7, 0, 6}, nullptr},
      {"tied across teams", {7, 0, 0, 7}, nullptr},
      {"a clear leader", {7, 6, 0, 8}, "Pickups: Blues (Dee) \u00B7 8"},
      {"a clear leader beside a team mate", {9, 8, 0, 8}, "Pickups: Reds (Ann) \u00B7 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Swaps the fixture's double for the real statistics, so the totals behind the awards come
    // from the code the screen runs.
    f.context.statistics = &series_results_statistics();
    for (std::size_t i = 0; i < c.pickups.size(); ++i) f.rows[i].columns[kPickups].value = c.pickups[i];
    const std::vector<std::string> shown = lines(f, false);
    if (c.line == nullptr) {
      EXPECT_FALSE(has_line_starting(shown, "Pickups:"));
    } else {
      EXPECT_TRUE(has_line_starting(shown, c.line));
    }
  }
}

TEST(Awards, TimeReadsAsHoursMinutesAndSecondsForAnyUniqueLeader) {
  Fixture f;
  // 3725 seconds are 1 * 3600 + 2 * 60 + 5. The hours are padded to two places with a space, hence
  // the two spaces after the dot in the expected line.
  f.rows[1].columns[kTime].value = 3725;
  EXPECT_TRUE(has_line_starting(lines(f, false), "Time: Reds (Bob) \u00B7  1:02:05"));
}

// The best shot is ranked by its kills and takes the damage of its details from the separate
// best-damage column. Performance takes its details from the ordinary kills and damage columns,
// which are the fixture's 2 and 160 for Cid.
TEST(Awards, BestShotAndPerformanceCarryTheirDetails) {
  Fixture f;
  f.rows[0].columns[kBestKills].value = 2;
  f.rows[0].columns[kBestDamage].value = 75;
  f.rows[2].columns[kPerformance].value = 9;
  const std::vector<std::string> shown = lines(f, false);
  EXPECT_TRUE(has_line_starting(shown, "Best shot: Reds (Ann) \u00B7 2 (Kills: 2, Damage: 75)"));
  EXPECT_TRUE(has_line_starting(shown, "Performance: Blues (Cid) \u00B7 9 (Kills: 2, Damage: 160)"));
}

TEST(Awards, TeamAwardsCompareTeamTotals) {
  Fixture f;
  // Reds total 55 tool actions, Blues 45, although Blues has the single best tumbet.
  const std::vector<std::string> shown = lines(f, true);
  // The exact count also shows that the other team totals, such as 170 damage for Blues, earn no
  // line.
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown.front(), "Tool actions: Reds \u00B7 55");
  // Judged one by one, the same rows favour Cid with 40 over Ann with 30, so the award changes
  // sides.
  EXPECT_TRUE(has_line_starting(lines(f, false), "Tool actions: Blues (Cid) \u00B7 40"));
}

TEST(Awards, LabelsComeFromTheStringTables) {
  Fixture f;
  f.rows[2].columns[kDamage].value = 500;
  frontend_menu::FrontendStringTables tables;
  // The award's name and the word inside its details are looked up under different ids, so the two
  // can be translated differently even though both read "Damage" by default.
  tables.base = {{309, "Degats"}, {299, "Pts"}};
  const std::vector<std::string> shown =
      award_lines(f.context, f.rows, false, &tables, report_template_variables(f.context));
  EXPECT_TRUE(has_line_starting(shown, "Degats: Blues (Cid) \u00B7 500 (Pts: 500)"));
}

TEST(StatisticGroups, PageThreeAndBeyondShowTheScores) {
  // A page number far beyond the last group must still give the score group rather than read out
  // of range.
  for (const std::uint64_t page : {3ULL, 4ULL, 1000ULL}) {
    const std::span<const StatisticLabel> group = statistic_group(page);
    // Asserted, not just expected, because front() and back() on an empty span are undefined.
    ASSERT_EQ(group.size(), 5U);
    EXPECT_EQ(group.front().label, "Performance");
    EXPECT_EQ(group.back().label, "Entertainment score");
  }
  EXPECT_EQ(statistic_group(1).front().label, "Shots");
}

// Draws the numeric view from a fixture it only refers to, so the fixture must outlive it. The
// draw callback captures this object's address, so the object must stay where it was built.
// Changes to the state or the fixture show after the next frame().
struct ViewPage {
  explicit ViewPage(Fixture& fixture) : f(fixture) {
    harness = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) { results_numeric_view(ui, f.context, 0.0F, 0.0F, 900.0F, state, nullptr); },
        ui::Vec2{1000.0F, 1400.0F});
    ui::set_text_layout(harness->context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  }
  // The labels and values of the red data cells, row by row ("Rank" cells start a row).
  std::vector<std::string> first_cells() {
    // The tree is walked in the order of its node ids, which says nothing about the screen, so the
    // cells are collected with their top edge and sorted by it.
    std::vector<std::pair<double, std::string>> found;
    for (const auto& [id, node] : harness->tree().nodes) {
      // The trailing space keeps the column header "Rank" out. The name of the team or tumbet is
      // the node's value, not its label.
      if (node.label && node.label->rfind("Rank ", 0) == 0 && node.bounds) {
        found.emplace_back((*node.bounds)[1], node.value.value_or(""));
      }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [y, name] : found) names.push_back(name);
    return names;
  }
  bool shows(std::string_view text) { return harness->find_node(ui::Role::Label, text) != nullptr; }
  Fixture& f;
  ReportViewState state{};
  // Declared last so that it is destroyed first, while the state its callback refers to still
  // exists.
  std::unique_ptr<ui_testkit::UiHarness> harness;
};

TEST(NumericView, EveryViewSaysNotRecordedWhenTheLastRoundIsAnother) {
  Fixture f;
  // The series still holds round 30 only, so the round on show has no recorded report.
  f.context.current_round = 31;
  ViewPage page(f);
  for (const ReportView view :
       {ReportView::Teams, ReportView::Tumbets, ReportView::IndividualAwards, ReportView::TeamAwards}) {
    page.state.view = view;
    page.harness->frame();
    EXPECT_TRUE(page.shows(kStatisticsNotRecorded));
  }
  // A missing series must give the same text as a missing round. The view is still the last one of
  // the loop.
  f.context.series = nullptr;
  page.harness->frame();
  EXPECT_TRUE(page.shows(kStatisticsNotRecorded));
}

TEST(NumericView, TeamsAreRankedByWinsThenKillsThenDamage) {
  Fixture f;
  ViewPage page(f);
  page.state.view = ReportView::Teams;
  page.harness->frame();
  EXPECT_EQ(page.first_cells(), (std::vector<std::string>{"Reds", "Blues"}));
  // With the wins level, kills decide: 2 for Blues against 1 for Reds. The context points at this
  // series, so no refresh() is needed.
  f.series.tallies = {{app::TeamId{1}, 0}, {app::TeamId{2}, 0}};
  page.harness->frame();
  EXPECT_EQ(page.first_cells(), (std::vector<std::string>{"Blues", "Reds"}));
  const ui::AccessNode* kills = page.harness->find_node(ui::Role::Label, "Blues: Kills");
  ASSERT_NE(kills, nullptr);
  // The team cell is the sum of its tumbets: Cid's 2 and Dee's 0.
  EXPECT_EQ(kills->value, "2");
  EXPECT_NE(page.harness->find_node(ui::Role::Label, "Team"), nullptr);
}

TEST(NumericView, TumbetsByKillsByHealthAndTheLowestPerTeam) {
  Fixture f;
  ViewPage page(f);
  page.state.view = ReportView::Tumbets;
  page.harness->frame();
  // Kills order is the default: Cid has 2, Ann 1, and Bob and Dee none.
  EXPECT_EQ(page.first_cells(), (std::vector<std::string>{"Blues \u00B7 Cid", "Reds \u00B7 Ann",
                                                          "Reds \u00B7 Bob", "Blues \u00B7 Dee"}));
  ASSERT_TRUE(page.harness->click_node(ui::Role::Button, "Health order"));
  // The click changes the choice, and this further frame draws the table with it.
  page.harness->frame();
  // Health runs 90, 60, 40, 20, so Cid falls from first to third.
  EXPECT_EQ(page.first_cells(), (std::vector<std::string>{"Reds \u00B7 Ann", "Reds \u00B7 Bob",
                                                          "Blues \u00B7 Cid", "Blues \u00B7 Dee"}));
  ASSERT_TRUE(page.harness->click_node(ui::Role::Button, "Lowest statistic per team"));
  page.harness->frame();
  // Health order is still on, so one tumbet per team remains, the one with the least health: Bob
  // with 60 and Dee with 20.
  EXPECT_EQ(page.first_cells(), (std::vector<std::string>{"Reds \u00B7 Bob", "Blues \u00B7 Dee"}));
  const ui::AccessNode* lowest = page.harness->find_node(ui::Role::Button, "Lowest statistic per team");
  ASSERT_NE(lowest, nullptr);
  // The button's description names the statistic that is in use, which the health order changed.
  EXPECT_NE(lowest->description.value_or("").find("lowest recorded Health"), std::string::npos);
  // A second click switches the filter off again, and all four tumbets return.
  ASSERT_TRUE(page.harness->click_node(ui::Role::Button, "Lowest statistic per team"));
  page.harness->frame();
  EXPECT_EQ(page.first_cells().size(), 4U);
  // The choices belong to the round: another round key starts with both off.
  f.context.round = {9, 9};
  page.harness->frame();
  // Under health order Ann would be first, so Cid at the top proves that the order was reset.
  EXPECT_EQ(page.first_cells().front(), "Blues \u00B7 Cid");
}

TEST(NumericView, UnknownCellsReadUnavailableAndTimesAreFormatted) {
  Fixture f;
  // The first member says whether the value is known. A cleared flag must read as unavailable, not
  // as a count of 0.
  f.rows[0].columns[kShots] = app::StatColumn{0, 0};
  // 247 seconds are 4 * 60 + 7, shown with the hour padded by a space.
  f.rows[0].columns[14] = app::StatColumn{1, 247};
  f.refresh();
  ViewPage page(f);
  page.state.view = ReportView::Tumbets;
  page.state.column_page = 1;
  page.harness->frame();
  const ui::AccessNode* shots = page.harness->find_node(ui::Role::Label, "Reds \u00B7 Ann: Shots");
  ASSERT_NE(shots, nullptr);
  EXPECT_EQ(shots->value, "Unavailable");
  page.state.column_page = 2;
  page.harness->frame();
  const ui::AccessNode* time = page.harness->find_node(ui::Role::Label, "Reds \u00B7 Ann: Time");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->value, " 0:04:07");
}

TEST(NumericView, SevenTeamsCannotBeOrdered) {
  Fixture f;
  // Five more teams join the fixture's two. Each needs an entry in the context and a row of its
  // own to take part.
  for (std::uint64_t team = 3; team <= 7; ++team) {
    f.context.teams.push_back({"T", team, 0});
    f.rows.push_back(full_row("M", team, 1, {}));
  }
  f.refresh();
  ViewPage page(f);
  for (const ReportView view : {ReportView::Teams, ReportView::Tumbets}) {
    page.state.view = view;
    page.harness->frame();
    EXPECT_TRUE(page.shows(kOrderingNotRecorded));
  }
}

TEST(NumericView, AwardsViewFallsBackToTheNoAwardsText) {
  Fixture f;
  // Tool actions are the only award the fixture earns, since its highest damage, 160, stays under
  // the limit. Clearing them leaves both award views empty.
  for (app::RoundReportRow& row : f.rows) row.columns[kToolActions].value = 0;
  f.refresh();
  ViewPage page(f);
  page.state.view = ReportView::TeamAwards;
  page.harness->frame();
  EXPECT_TRUE(page.shows("Team Awards"));
  EXPECT_TRUE(page.shows("No unique awards this round."));
  page.state.view = ReportView::IndividualAwards;
  page.harness->frame();
  EXPECT_TRUE(page.shows("Individual Awards"));
  EXPECT_TRUE(page.shows("No unique awards this round."));
  // Lifts Cid over the damage limit. The same page then has to drop the fallback text and show the
  // award instead.
  f.rows[2].columns[kDamage].value = 400;
  f.refresh();
  page.harness->frame();
  EXPECT_TRUE(page.shows("Damage: Blues (Cid) \u00B7 400 (Damage: 400)"));
  EXPECT_FALSE(page.shows("No unique awards this round."));
}

TEST(NumericView, SeriesScopeSumsEveryRetainedRound) {
  Fixture f;
  // Two rounds with the same rows, so Cid's 160 damage must read 320 both as the value and inside
  // the details. Round 30 is kept because it is the current one.
  f.series.rounds = {retained_round(29, f.rows, 10), retained_round(30, f.rows, 20)};
  ViewPage page(f);
  page.state.view = ReportView::Tumbets;
  page.state.series = true;
  page.harness->frame();
  const ui::AccessNode* damage = page.harness->find_node(ui::Role::Label, "Blues \u00B7 Cid: Damage");
  ASSERT_NE(damage, nullptr);
  EXPECT_EQ(damage->value, "320 (Damage: 320)");
}

TEST(NumericView, AWideTableScrollsHeaderAndRowsTogether) {
  Fixture f;
  for (app::RoundReportRow& row : f.rows) row.name = std::string(60, 'n');
  f.refresh();
  ReportViewState state;
  state.view = ReportView::Teams;
  state.column_page = 3;
  // Uses its own harness because ViewPage fixes the width at 900, where the table would have room.
  // Here the view gets 200 points on a 400 point canvas.
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) { results_numeric_view(ui, f.context, 0.0F, 0.0F, 200.0F, state, nullptr); },
      ui::Vec2{400.0F, 1400.0F});
  ui::set_text_layout(harness.context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  harness.frame();
  const auto left_of = [&](std::string_view name) {
    const ui::AccessNode* node = harness.find_node(ui::Role::Label, name);
    // -1 stands for a missing node, so the check that the header lies right of 0 also proves it
    // was found.
    return node == nullptr || !node->bounds ? -1.0 : (*node->bounds)[0];
  };
  const double header = left_of("Performance");
  const double cell = left_of("Reds: Performance");
  ASSERT_GT(header, 0.0);
  EXPECT_EQ(header, cell);
  // The pointer has to rest on the table for it to receive the wheel. A vertical wheel step moves
  // the table sideways, and header and cells must shift by the same 50 points to stay aligned.
  harness.move_to({100.0F, 120.0F});
  harness.wheel({0.0F, -50.0F});
  harness.frame();
  EXPECT_EQ(left_of("Performance"), header - 50.0);
  EXPECT_EQ(left_of("Reds: Performance"), cell - 50.0);
}

}  // namespace
}  // namespace zk::results_views
