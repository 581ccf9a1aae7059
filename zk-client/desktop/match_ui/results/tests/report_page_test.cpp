// The results report page driven headless: the heading by report kind and series, the full and the
// compact layout at their boundary, the round details toggle and the fresh record of a new round.
#include "zk/match_results/report_page.h"

#include <gtest/gtest.h>

#include "results_fixture.h"
#include "zk/results_views/report_text.h"
#include "zk/ui/accessibility.h"

namespace zk::match_results {
namespace {

using testing::kRound;
using ui::Role;

// Hosts the report page alone in a rectangle that each test can change, without the surrounding
// frame. The harness runs the lambda once per frame, and the lambda reads the members afresh, so a
// test changes the series, the winner or the rectangle and then runs another frame. Resources are
// null, so the expected sentences are the built-in ones. The lambda holds the host's address,
// which means the host must stay where it was built. The returned strip is kept for the layout
// checks, and the rest is read from the accessibility tree and the stored record.
struct PageHost {
  ResultsPageContext context{.teams = {{"Red", testing::kRed, 80}, {"Blue", testing::kBlue, 0}},
                             .winner = testing::kRed,
                             .current_round = kRound[0],
                             .round = kRound,
                             .runtime_present = false,
                             .completed_seed = 4242,
                             .engine_available = true};
  std::optional<app::RoundSeries> series;
  ui::Rect rect{{0, 0}, {600, 400}};
  bool close_details = false;
  std::string seed_text = "4242";
  results_controls::ResultsControlState control = results_controls::fresh_results_control(kRound);
  std::optional<ui::Rect> result;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  context.series = series ? &*series : nullptr;
                                  ui::UiBuilder builder;
                                  builder.max_rect = rect;
                                  ui::Ui page = ui::ui_new_child(ui, builder);
                                  results_controls::ContinuationRequest request;
                                  result = results_report_page(
                                      page, context, nullptr, close_details,
                                      {false, control, context.completed_seed, false, "", seed_text, true,
                                       request, ui::frame_number(ui.context()), false});
                                },
                                {1000.0F, 800.0F}};
  [[nodiscard]] const ui::AccessNode* labelled(std::string_view label) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == label) return &node;
    return nullptr;
  }
  [[nodiscard]] std::string line1() const { return labelled("Match results")->value.value_or("?"); }
};

TEST(ResultsReportPage, ATeamAtTheWinsTargetOpensGameOverWithTheSeriesWinner) {
  PageHost host;
  // Four rounds with one win for red and three for blue: the third win decides the series, so the
  // default kind is game over.
  host.series = testing::series_with(4, 1, 3);
  host.context.winner = testing::kBlue;
  (void)host.harness.frame();
  EXPECT_EQ(host.line1(), "Game Over.");
  EXPECT_NE(host.labelled("Winner: Blue"), nullptr);
  // The label carries the caption and the value carries the painted second line.
  EXPECT_EQ(host.labelled("Winner: Blue")->value.value_or(""), "Blue wins the game.");
  EXPECT_EQ(stored_report_view(host.harness.context())->kind, ReportKind::GameOver);
}

TEST(ResultsReportPage, AMatchWithoutASeriesThatEndedInADrawReadsGameOverAndDraw) {
  PageHost host;
  // With neither a series nor a winner, the missing series selects game over and the missing
  // winner selects the draw text.
  host.context.winner.reset();
  (void)host.harness.frame();
  EXPECT_EQ(host.line1(), "Game Over.");
  EXPECT_EQ(host.labelled("Draw")->value.value_or(""), "Draw");
}

TEST(ResultsReportPage, AnUndecidedTiedSeriesHasNoUniqueLeader) {
  PageHost host;
  host.series = testing::series_with(2, 1, 1);
  (void)host.harness.frame();
  EXPECT_EQ(host.line1(), "End of round 2.");
  ASSERT_NE(host.labelled("Winner: Red"), nullptr);
  // The label names the winner of the round while the value speaks of the series, which stands at
  // one win each.
  EXPECT_EQ(host.labelled("Winner: Red")->value.value_or(""), "No unique series leader");
  host.context.winner.reset();
  // The changed key makes the page drop its record and derive the kind again. The series is still
  // undecided, so the heading remains that of a finished round.
  host.context.round = {kRound[0], kRound[1] + 1};
  (void)host.harness.frame();
  EXPECT_EQ(host.labelled("Draw")->value.value_or(""), "No unique series leader");
}

TEST(ResultsReportPage, AUniqueLeaderIsNamedInTheSecondLine) {
  PageHost host;
  host.series = testing::series_with(3, 2, 1);
  (void)host.harness.frame();
  EXPECT_EQ(host.line1(), "End of round 3.");
  // Two wins against one leave a single name, so the leader template is used in place of the fixed
  // sentence.
  EXPECT_EQ(host.labelled("Winner: Red")->value.value_or(""), "Red is currently in the lead.");
}

TEST(ResultsReportPage, APageExactlyTallEnoughUsesTheFullLayoutAndOnePointLessTheCompactOne) {
  PageHost host;
  host.series = testing::series_with(1, 1, 0);
  // View 0 is the one a fresh record starts with, so this is the height the page will measure for
  // itself.
  const float content = results_views::report_content_height(host.context, 0);
  const float strip = results_views::view_strip_height(host.harness.context());
  // The 120 points are made up of 18 for the margins around the strip and 102 for the controls, as
  // the rectangle expected below shows.
  const float full = content + strip + 120.0F;
  host.rect = {{0, 0}, {600, full}};
  (void)host.harness.frame();
  ASSERT_TRUE(host.result);
  // The controls stop at a width of 376 although the page is 600 wide, and they reach exactly to
  // its bottom.
  EXPECT_EQ(*host.result, (ui::Rect{{0, content + strip + 18.0F}, {376, full}}));
  host.rect = {{0, 0}, {600, full - 1.0F}};
  (void)host.harness.frame();
  ASSERT_TRUE(host.result);
  // In the compact layout the returned strip is the lowest 26 points across the full width, no
  // longer the rectangle of the controls.
  EXPECT_EQ(*host.result, (ui::Rect{{0, full - 1.0F - 26.0F}, {600, full - 1.0F}}));
  // The controls still answer inside the scrolling body.
  EXPECT_NE(host.harness.find_node(Role::Button, "Next round with original seed"), nullptr);
}

TEST(ResultsReportPage, TheTeamAwardsKindHeadsTheReportWithAnEmptySecondLine) {
  PageHost host;
  host.series = testing::series_with(1, 1, 0);
  ReportViewState record;
  // The key must match the host's round, otherwise the page would replace this record with a fresh
  // one before drawing.
  record.round = kRound;
  record.view = ReportView::TeamAwards;
  record.kind = ReportKind::TeamAwards;
  store_report_view(host.harness.context(), record);
  (void)host.harness.frame();
  EXPECT_EQ(host.line1(), "Team Awards");
  // The title doubles as the label of the second line, so the node is found by it even though its
  // text is empty.
  EXPECT_EQ(host.labelled("Team Awards")->value.value_or(""), "");
}

TEST(ResultsReportPage, RoundDetailsHideTheBodyAndRecordTheirAreaUntilClosed) {
  PageHost host;
  host.series = testing::series_with(1, 1, 0);
  (void)host.harness.frame();
  ASSERT_TRUE(host.harness.click_node(Role::Button, "Round details"));
  // In the frame of the click the body was still drawn.
  EXPECT_TRUE(host.result);
  (void)host.harness.frame();
  // No strip is returned while the details are open, which tells the caller that there is no place
  // for the status.
  EXPECT_FALSE(host.result);
  const std::optional<ReportViewState> record = stored_report_view(host.harness.context());
  ASSERT_TRUE(record && record->details_area);
  // The area runs from 62 points below the page top down to the bottom of the 400-point page.
  EXPECT_EQ(*record->details_area, (ui::Rect{{0, 62}, {600, 400}}));
  EXPECT_EQ(host.harness.find_node(Role::Button, "Next round with original seed"), nullptr);
  ASSERT_NE(host.harness.find_node(Role::Button, "Return to report"), nullptr);
  EXPECT_EQ(host.harness.find_node(Role::Button, "Return to report")->description.value_or(""),
            "Open retained round history, health accounting, supplies and competition save status.");
  // Unlike the button, this request takes effect at the start of the frame, so a single frame is
  // enough to bring the body back and clear the area.
  host.close_details = true;
  (void)host.harness.frame();
  EXPECT_TRUE(host.result);
  EXPECT_FALSE(stored_report_view(host.harness.context())->details_area);
}

TEST(ResultsReportPage, ANewRoundKeyGivesAFreshRecord) {
  PageHost host;
  host.series = testing::series_with(1, 1, 0);
  ReportViewState old;
  // Differs from the host's round, so the view and the open details stored with it must both be
  // lost.
  old.round = {1, 1};
  old.round_details = true;
  old.view = ReportView::Tumbets;
  store_report_view(host.harness.context(), old);
  (void)host.harness.frame();
  const ReportViewState record = *stored_report_view(host.harness.context());
  EXPECT_EQ(record.round, kRound);
  EXPECT_EQ(record.view, ReportView::Report);
  EXPECT_FALSE(record.round_details);
  // One win does not decide the series, so the fresh record opens as the end of a round.
  EXPECT_EQ(record.kind, ReportKind::EndOfRound);
}

}  // namespace
}  // namespace zk::match_results
