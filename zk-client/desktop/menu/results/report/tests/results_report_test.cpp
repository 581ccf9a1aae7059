// The report page over the fixture series of three rounds: each tab's table against rankings
// written out by hand, the scope switch and its absence, the column stepper's wrap, the supplies
// tab coming and going, the footer's replay and retry, and closing with Back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_page.h"
#include "report_test_desktop.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_results_report/results_report.h"
#include "zk/results_views/series_results_statistics.h"
#include "zk/ui/widget_id.h"

namespace zk::menu_results_report {
namespace {

using menu::testing::KitPage;
using testing::FakeReportDesktop;
using testing::fixture_teams;
using testing::three_round_series;
using Cells = std::vector<std::string>;

// The fixture series retains rounds 1 to 3, and the tables have statistics for the last of them.
// Passing 2 instead, as one test does, leaves the statistics tabs empty.
constexpr std::uint64_t kLastRound = 3;
// The click points further down count back from the right edge at 800 and the bottom edge at 600,
// written there as plain numbers, so a change of size here has to be made there too.
const ui::Rect kReport{{0.0F, 0.0F}, {800.0F, 600.0F}};

// Reduces a table to its cell texts, in row order, so one comparison covers both the figures and
// the ranking. Captions, column labels and the empty text are left out and are checked on their
// own.
std::vector<Cells> cells_of(const ReportTable& table) {
  std::vector<Cells> out;
  for (const ReportRow& row : table.rows) out.push_back(row.cells);
  return out;
}

// The page and the directly built table read the same desktop and state, so a test can click on
// the page and then check the table that the changed state gives.
class ReportPageTest : public ::testing::Test {
 protected:
  ReportPageTest() { desktop.series = three_round_series(); }

  // The page keeps a reference to this fixture through its drawing function. Each draw overwrites
  // closed, which therefore holds the answer of the latest frame and not whether the report was
  // ever closed.
  KitPage page_of() {
    return KitPage([this](menu::MenuFrame& f) {
      closed = menu_results_report(desktop, menu, state, f, kReport, fixture_teams(), kLastRound,
                                   std::string_view("First to 3 wins takes the series"));
    });
  }
  // Builds the table from the state as it stands, without drawing. Corrections the page makes to
  // the state, such as leaving a tab that is gone, show here after a frame has been drawn.
  ReportTable table() const {
    return build_report_table(desktop, state, fixture_teams(), kLastRound,
                              "First to 3 wins takes the series");
  }

  FakeReportDesktop desktop;
  menu::MenuState menu{};
  ReportPageState state{};
  bool closed = false;
};

TEST_F(ReportPageTest, EveryTabOfThisRoundMatchesItsRankingWrittenOutByHand) {
  state.tab = 0;
  // Reds stand first although Blues have more kills (2 to 1) and more damage (463 to 395), because
  // round wins rank before both.
  EXPECT_EQ(cells_of(table()), (std::vector<Cells>{{"Reds", "43", "1", "395", "0", "0"},
                                                   {"Blues", "85", "2", "463", "0", "0"}}));
  EXPECT_EQ(table().caption, "Ranked by round wins, kills, then damage \u00B7 Time 0:20:03");
  state.tab = 1;
  const std::vector<Cells> tumbets = cells_of(table());
  ASSERT_EQ(tumbets.size(), 4U);
  EXPECT_EQ(tumbets[0][0], "Bo  \u00B7  Blues");
  EXPECT_EQ(tumbets[1][0], "Ann  \u00B7  Reds");
  EXPECT_EQ(tumbets[2][0], "Bea  \u00B7  Blues");
  EXPECT_EQ(tumbets[3][0], "Al  \u00B7  Reds");
  // With the fixture's figures the first three names keep their places when health decides the
  // order.
  state.order_by_health = true;
  EXPECT_EQ(cells_of(table())[0][0], "Bo  \u00B7  Blues");
  EXPECT_EQ(cells_of(table())[1][0], "Ann  \u00B7  Reds");
  EXPECT_EQ(cells_of(table())[2][0], "Bea  \u00B7  Blues");
  state.tab = 2;
  EXPECT_EQ(cells_of(table()), (std::vector<Cells>{{"Performance", "Ann  \u00B7  Reds", "3"},
                                                   {"Damage", "Ann  \u00B7  Reds", "360"},
                                                   {"Tool actions", "Bo  \u00B7  Blues", "40"}}));
  state.tab = 3;
  EXPECT_EQ(cells_of(table()), (std::vector<Cells>{{"1", "Winner: Reds", "1001"},
                                                   {"2", "Winner: Blues", "1002"},
                                                   {"3", "Winner: Reds", "1003"}}));
  // The rounds tab is not ranked, so its caption is the rule text handed to the builder.
  EXPECT_EQ(table().caption, "First to 3 wins takes the series");
}

TEST_F(ReportPageTest, TheWholeGameSumsEveryRetainedRound) {
  state.whole_game = true;
  state.tab = 1;
  const std::vector<Cells> tumbets = cells_of(table());
  ASSERT_EQ(tumbets.size(), 4U);
  // Kills decide before damage: Bea has the highest damage of these three, 936, but stands behind
  // Bo with 6 kills and Ann with 3 because she has none.
  EXPECT_EQ(tumbets[0], (Cells{"Bo  \u00B7  Blues", "225", "6", "450", "0", "0"}));
  EXPECT_EQ(tumbets[1], (Cells{"Ann  \u00B7  Reds", "126", "3", "720", "0", "0"}));
  EXPECT_EQ(tumbets[2], (Cells{"Bea  \u00B7  Blues", "30", "0", "936", "0", "0"}));
  // The time is summed as well: 1:00:06 is 3606 seconds, of which the last round's 0:20:03 gives
  // 1203.
  EXPECT_EQ(table().caption, "Ranked by kills, then damage \u00B7 Time 1:00:06");
}

TEST_F(ReportPageTest, ARoundThatIsNotTheLastRetainedOneHasNoStatistics) {
  for (const std::size_t tab : {0U, 1U, 2U}) {
    state.tab = tab;
    // Round 2 is still retained here, so the empty tables come from its not being the last round
    // and not from its absence.
    const ReportTable t = build_report_table(desktop, state, fixture_teams(), 2, std::nullopt);
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(t.empty_text, "Statistics were not recorded for this battle.");
  }
}

TEST_F(ReportPageTest, OneRetainedRoundOffersNoScopeSwitchAndReadsThisRound) {
  // Erasing the first two rounds leaves round 3, which still matches kLastRound, so the table
  // keeps its statistics and the scope is all that changes.
  desktop.series->rounds.erase(desktop.series->rounds.begin(), desktop.series->rounds.begin() + 2);
  state.whole_game = true;
  KitPage page = page_of();
  page.frames(2);
  // Drawing the page turns the flag off. A state left on the whole game by an earlier series would
  // otherwise stay there with no switch to change it.
  EXPECT_FALSE(state.whole_game);
  EXPECT_EQ(page.harness().node(ui::widget_id_with_index(ui::widget_id_from_key(kReportScopeKey), 1)),
            nullptr);
  // With three rounds the switch is there.
  desktop.series = three_round_series();
  page.frames(2);
  EXPECT_NE(page.harness().node(ui::widget_id_with_index(ui::widget_id_from_key(kReportScopeKey), 1)),
            nullptr);
}

TEST_F(ReportPageTest, TheSuppliesTabComesWithAPreviewAndWithoutOneTheRoundsTabShows) {
  SupplyPreview preview;
  preview.weapon_names[0] = "Bazooka";
  preview.teams.push_back({"Reds", true, {}, {}});
  // A negative count means an unlimited supply, which the table has to write as a word and not as
  // -1.
  preview.teams[0].remaining[0] = -1;
  desktop.supplies = preview;
  state.tab = 4;
  KitPage page = page_of();
  page.frames(2);
  EXPECT_EQ(state.tab, 4U);
  EXPECT_EQ(cells_of(table())[1], (Cells{"Bazooka", "Unlimited"})) << "no next round on the Results page";
  // Tab 4 exists as long as there is a preview. Once it is gone the next frame moves the state to
  // tab 3, the rounds, instead of leaving it on a tab that cannot be drawn.
  desktop.supplies.reset();
  page.frames(1);
  EXPECT_EQ(state.tab, 3U);
}

TEST_F(ReportPageTest, SteppingTheColumnsDownFromCombatShowsScores) {
  KitPage page = page_of();
  page.frames(2);
  // The stepper is 13 u wide at the content's right edge; its left quarter steps back.
  const float u = menu::testing::kUnit;
  // From the right edge the point goes 1.6 u in for the margin, 13 u back to the stepper's left
  // side and 1 u into it, which lies within the left quarter of 3.25 u.
  page.harness().click_at({800.0F - 1.6F * u - 13.0F * u + 1.0F * u, 3.8F * u + 1.3F * u + 1.3F * u});
  page.frames(2);
  // Stepping back from the first group wraps round to the last one, index 3.
  EXPECT_EQ(state.column_group, 3U);
  // Column 0 holds the names, so the group's own columns start at index 1.
  EXPECT_EQ(table().columns[1].label, "Performance");
}

TEST_F(ReportPageTest, WatchLastActionNeedsARunningMatchAndTheRetryShowsWhileStatisticsWait) {
  state.tab = 3;
  desktop.waiting = true;
  desktop.notice = "Team statistics are retained until the series has a winner.";
  KitPage page = page_of();
  page.frames(2);
  const ui::AccessNode* replay = page.harness().node(ui::widget_id_from_key(kReportReplayKey));
  ASSERT_NE(replay, nullptr);
  EXPECT_TRUE(replay->disabled);
  // The function is called directly because the disabled button alone would not show that the
  // function itself refuses to act without a match.
  watch_action_replay(desktop, 0);
  EXPECT_TRUE(desktop.calls.empty()) << "nothing happens without a running match";
  ASSERT_NE(page.harness().node(ui::widget_id_from_key(kReportRetryKey)), nullptr);

  desktop.running = true;
  desktop.replayable = true;
  page.frames(1);
  EXPECT_FALSE(page.harness().node(ui::widget_id_from_key(kReportReplayKey))->disabled);
  const float u = menu::testing::kUnit;
  page.harness().click_at({1.6F * u + 3.0F * u, 600.0F - 1.3F * u - 1.3F * u});
  page.frames(2);
  // The calls are compared in order: the old message is cleared before the replay is asked for,
  // and input and music follow the request.
  EXPECT_EQ(desktop.calls,
            (std::vector<std::string>{"clear message", "replay 0", "refresh input", "step music"}));
  EXPECT_EQ(desktop.replay_status, "Replaying the last action.");

  // The replay's calls are removed so that the list below holds what the retry button alone
  // caused.
  desktop.calls.clear();
  // The retry button starts 14.8 u to the right of the replay button, and both clicks land 3 u
  // inside their button.
  page.harness().click_at({1.6F * u + 14.8F * u + 3.0F * u, 600.0F - 1.3F * u - 1.3F * u});
  page.frames(2);
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"save statistics"}));
}

TEST_F(ReportPageTest, RowsAreFocusableAndReadAsTheirColumnsAndValues) {
  KitPage page = page_of();
  page.frames(2);
  const ui::AccessNode* row = page.harness().node(ui::widget_id_from_key_index(kReportRowKey, 0));
  ASSERT_NE(row, nullptr);
  // The accessible name pairs each column label with the cell below it, so it changes with the
  // columns shown. The figures are those of the first row in the team table.
  EXPECT_EQ(ui_testkit::node_name(*row),
            "Team: Reds, Health: 43, Kills: 1, Damage: 395, Own kills: 0, Own damage: 0");
}

TEST_F(ReportPageTest, BackClosesTheReportButNotWhileADialogIsOpen) {
  KitPage page = page_of();
  page.frames(2);
  // Any value other than kNoModal counts as an open dialog, and 0 is the index of one. Escape then
  // belongs to the dialog and the report stays open.
  menu.modal = 0;
  page.harness().key(ui::Key::Escape);
  page.frame();
  EXPECT_FALSE(closed);
  menu.modal = menu::kNoModal;
  page.harness().key(ui::Key::Escape);
  page.frame();
  EXPECT_TRUE(closed);
  // One cue for two presses of Escape shows that the press during the dialog was not taken by the
  // report.
  EXPECT_EQ(page.cues(), (std::vector<std::uint8_t>{menu::kCueBack}));
  ASSERT_TRUE(menu.page_prompts.has_value());
  EXPECT_EQ(menu.page_prompts->back().label, "Back to results");
}

// The report over the round series' own statistics, as both front ends give it.
class SeriesResultsDesktop final : public FakeReportDesktop {
 public:
  // Everything except the statistics stays with the fake desktop, so a table that differs from the
  // fixture tests above points to the statistics.
  [[nodiscard]] const SeriesStatistics& statistics() const override {
    return results_views::series_results_statistics();
  }
};

TEST(ReportOverSeriesResults, EveryTabMatchesTheRankingsWrittenOutByHand) {
  SeriesResultsDesktop desktop;
  desktop.series = three_round_series();
  ReportPageState state;
  // The lambda holds the state by reference, so each call builds the table for the tab and scope
  // set just before it.
  const auto table = [&] {
    return cells_of(build_report_table(desktop, state, fixture_teams(), kLastRound, std::nullopt));
  };
  state.tab = 0;
  EXPECT_EQ(table(), (std::vector<Cells>{{"Reds", "43", "1", "395", "0", "0"},
                                         {"Blues", "85", "2", "463", "0", "0"}}));
  state.tab = 1;
  const std::vector<Cells> tumbets = table();
  ASSERT_EQ(tumbets.size(), 4U);
  EXPECT_EQ(tumbets[0][0], "Bo  \u00B7  Blues");
  EXPECT_EQ(tumbets[1][0], "Ann  \u00B7  Reds");
  EXPECT_EQ(tumbets[2][0], "Bea  \u00B7  Blues");
  EXPECT_EQ(tumbets[3][0], "Al  \u00B7  Reds");
  state.tab = 2;
  EXPECT_EQ(table(), (std::vector<Cells>{{"Performance", "Ann  \u00B7  Reds", "3"},
                                         {"Damage", "Ann  \u00B7  Reds", "360"},
                                         {"Tool actions", "Bo  \u00B7  Blues", "40"}}));
  // Over the whole game the series results sum the rounds as the written-out contract does.
  FakeReportDesktop contract;
  contract.series = three_round_series();
  state.whole_game = true;
  for (const std::size_t tab : {0U, 1U, 2U}) {
    state.tab = tab;
    EXPECT_EQ(table(),
              cells_of(build_report_table(contract, state, fixture_teams(), kLastRound, std::nullopt)))
        << tab;
  }
  bool whole_game = true;
  EXPECT_TRUE(report_scope(desktop.round_series(), desktop.statistics(), kLastRound, whole_game).available);
}

// Rounds that kept no report rows leave every table with its empty text and offer no scope.
TEST(ReportWithoutStatistics, EveryTableShowsItsEmptyTextAndNoScopeIsOffered) {
  SeriesResultsDesktop desktop;
  desktop.series = three_round_series();
  for (app::RetainedRound& round : desktop.series->rounds) round.report.reset();
  ReportPageState state;
  state.whole_game = true;
  for (const std::size_t tab : {0U, 1U, 2U}) {
    state.tab = tab;
    const ReportTable table = build_report_table(desktop, state, fixture_teams(), kLastRound, std::nullopt);
    EXPECT_TRUE(table.rows.empty()) << tab;
    EXPECT_EQ(table.empty_text, "Statistics were not recorded for this battle.");
    EXPECT_FALSE(table.caption.has_value());
  }
  // The scope function takes the flag by reference. It goes in as true, and the checks below want
  // both an unavailable scope and the flag turned off.
  bool whole_game = true;
  EXPECT_FALSE(report_scope(desktop.round_series(), desktop.statistics(), kLastRound, whole_game).available);
  EXPECT_FALSE(whole_game);
}

TEST(ReportWithoutStatistics, TimesKeepTheHoursInTwoCharacters) {
  // Hours are padded with a space to two characters and grow beyond that when needed. 3725 seconds
  // are 3600 + 2 * 60 + 5, giving 1:02:05 after one space, while 360000 seconds are 100 hours and
  // take three digits.
  const SeriesStatistics& statistics = results_views::series_results_statistics();
  EXPECT_EQ(statistics.format_hms(3725), " 1:02:05");
  EXPECT_EQ(statistics.format_hms(247), " 0:04:07");
  EXPECT_EQ(statistics.format_hms(0), " 0:00:00");
  EXPECT_EQ(statistics.format_hms(36000), "10:00:00");
  EXPECT_EQ(statistics.format_hms(360000), "100:00:00");
}

}  // namespace
}  // namespace zk::menu_results_report
