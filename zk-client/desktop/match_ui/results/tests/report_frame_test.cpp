// The results report frame driven headless: its placement, the fallbacks without the earlier game's
// resources, the award buttons, the status lines with their blocking messages and the summary.
#include "zk/match_results/report_frame.h"

#include <gtest/gtest.h>

#include "results_fixture.h"
#include "zk/ui/accessibility.h"

namespace zk::match_results {
namespace {

using testing::ResultsHost;
using ui::Role;

// Drives the whole frame through a host and checks what a user or a screen reader would find: node
// labels, values, bounds and painted shapes. Each test sets up the host, runs a frame, acts on a
// node and usually runs another frame before it reads the outcome, because a click or a stored
// change shows in the next drawing. Requests, the view record and the control state are read back
// from the host and from widget memory. Bounds are given as left, top, right and bottom, with
// zeros for a node that has none.
std::array<double, 4> bounds_of(const ui::AccessNode* node) {
  return node->bounds.value_or(std::array<double, 4>{});
}

// The set includes 262 and 265, the two bitmaps the report page looks for when it decides whether
// the frame shows the award buttons.
FrontendResources award_resources(const ui::UiContext& context) {
  FrontendResources resources;
  for (const int id : {227, 250, 262, 264, 265, 266, 451, 452})
    resources.bitmaps.emplace(static_cast<std::uint16_t>(id),
                              testing::bitmap(context, static_cast<std::uint16_t>(id), 40, 30));
  return resources;
}

// The frame's award button of that title; the view strip's tab of the same name does not count.
const ui::AccessNode* award_button(const ResultsHost& host, std::string_view title) {
  for (const auto& [id, node] : host.harness.tree().nodes) {
    if (node.role != Role::Button || node.label != title || !node.description) continue;
    // The first text belongs to an enabled button and the second to a disabled one, so the lookup
    // works in both states.
    if (node.description->starts_with("Open recorded award leaders") ||
        node.description->find("awards are unavailable") != std::string::npos)
      return &node;
  }
  return nullptr;
}

TEST(ResultsReportFrame, TheReportIsClampedAndCentredInItsRegion) {
  // The size follows the region between a floor of 220 by 180 and a cap of 638 by 431. A region
  // below the floor gets a report larger than itself.
  EXPECT_EQ(results_report_size({500.0F, 300.0F}), (ui::Vec2{500.0F, 300.0F}));
  EXPECT_EQ(results_report_size({1000.0F, 800.0F}), (ui::Vec2{638.0F, 431.0F}));
  EXPECT_EQ(results_report_size({100.0F, 100.0F}), (ui::Vec2{220.0F, 180.0F}));
  ResultsHost host;
  (void)host.harness.frame();
  const ui::AccessNode* report = host.labelled("Results report");
  ASSERT_NE(report, nullptr);
  // The left edge is (1000 - 638) / 2 = 181. The top would be (800 - 431) / 2 = 184.5 and is
  // expected at 184, so the report sits on whole points.
  EXPECT_EQ(bounds_of(report), (std::array<double, 4>{181, 184, 819, 615}));
  EXPECT_EQ(report->description.value_or(""),
            "Completed round summary, statistics and continuation controls.");
}

TEST(ResultsReportFrame, WithoutResourcesTheFallbacksAreDrawn) {
  ResultsHost host;
  (void)host.harness.frame();
  const ui::AccessNode* notice = host.labelled("Report illustrations unavailable");
  ASSERT_NE(notice, nullptr);
  // The offsets are written out from the report's corner at 181, 184, which gives a notice 200
  // wide and 20 high.
  EXPECT_EQ(bounds_of(notice), (std::array<double, 4>{181 + 410, 184 + 238, 181 + 610, 184 + 258}));
  EXPECT_EQ(award_button(host, "Team Awards"), nullptr);
  const ui::AccessNode* back = host.harness.find_node(Role::Button, "Back to setup");
  ASSERT_NE(back, nullptr);
  // The button is 100 wide and ends 4 points short of the report's right edge at 819.
  EXPECT_EQ(bounds_of(back), (std::array<double, 4>{181 + 638 - 104, 184, 181 + 638 - 4, 204}));
  // Only the fill and the top left corner are compared, so the check holds whatever the size of
  // the rectangle.
  bool grey = false;
  for (const ui::ClippedShape& clipped : host.harness.output().shapes)
    if (const auto* rect = std::get_if<ui::RectShape>(&clipped.shape.value))
      grey = grey ||
             (rect->fill == ui::Color32::rgba(240, 240, 240, 255) && rect->rect.min == ui::Vec2{181, 184});
  EXPECT_TRUE(grey);
  ASSERT_TRUE(host.harness.click_node(Role::Button, "Back to setup"));
  EXPECT_TRUE(host.back_pressed);
}

TEST(ResultsReportFrame, ASmallParentGetsASmallReportWithoutAwardButtons) {
  ResultsHost host;
  host.region = ui::Rect{{0, 0}, {500, 300}};
  // The bitmaps are supplied on purpose: with them present, the missing button can only be due to
  // the size.
  host.resources = award_resources(host.harness.context());
  (void)host.harness.frame();
  EXPECT_EQ(bounds_of(host.labelled("Results report")), (std::array<double, 4>{0, 0, 500, 300}));
  EXPECT_EQ(award_button(host, "Individual Awards"), nullptr);
}

TEST(ResultsReportFrame, DisabledAwardButtonsSayWhyAndEnabledOnesOpenTheirViewOnceThePageHasItsRecord) {
  ResultsHost host;
  // This time the region has its default size, so the buttons appear and only their enabled state
  // varies.
  host.resources = award_resources(host.harness.context());
  (void)host.harness.frame();
  const ui::AccessNode* team = award_button(host, "Team Awards");
  ASSERT_NE(team, nullptr);
  EXPECT_TRUE(team->disabled);
  EXPECT_EQ(team->description.value_or(""),
            "Team awards are unavailable. This report retains actual health and round observations.");
  // The first frame has already stored the page's record, which the click below then changes.
  host.awards_enabled = true;
  (void)host.harness.frame();
  EXPECT_EQ(award_button(host, "Team Awards")->description.value_or(""),
            "Open recorded award leaders and ties without changing the match.");
  ASSERT_TRUE(host.harness.click_node(Role::Button, "Team Awards"));
  (void)host.harness.frame();
  const std::optional<ReportViewState> record = stored_report_view(host.harness.context());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->view, ReportView::TeamAwards);
  // View and kind change together: the view selects the body and the kind selects the heading read
  // in the next line.
  EXPECT_EQ(record->kind, ReportKind::TeamAwards);
  EXPECT_EQ(host.value_of("Match results").value_or(""), "Team Awards");
}

// At the default size the strip of a numeric view is wider than the report: the wheel over the
// strip brings its last tab, "Series", into the report, where a click reaches it, although the tab
// clicked before keeps the focus and is cut off by the move.
TEST(ResultsReportFrame, TheWheelOverTheViewStripBringsItsSeriesTabIntoReach) {
  ResultsHost host;
  host.series = testing::series_with(1, 1, 0);
  (void)host.harness.frame();
  ASSERT_TRUE(host.harness.click_node(Role::Button, "Tumbets"));
  // The positions read next serve as the baseline for an exact comparison further down, so the
  // strip has to be at rest first.
  for (int i = 0; i < 4; ++i) (void)host.harness.frame();
  const auto tab = [&](std::string_view name) {
    const ui::AccessNode* node = host.harness.find_node(Role::Button, name);
    // A missing tab yields zeros, which fail the comparisons below instead of dereferencing a null
    // pointer.
    return node != nullptr ? bounds_of(node) : std::array<double, 4>{};
  };
  const double report_right = bounds_of(host.labelled("Results report"))[2];
  const std::array<double, 4> before = tab("Series");
  // Shows that the tab really starts out beyond the report; otherwise the scrolling below would
  // prove nothing.
  ASSERT_GT(before[2], report_right);
  const std::array<double, 4> tumbets = tab("Tumbets");
  // The point is computed once, from the position before scrolling. The tab moves away later, but
  // the strip remains under the pointer.
  const ui::Vec2 over_strip{static_cast<float>((tumbets[0] + tumbets[2]) * 0.5),
                            static_cast<float>((tumbets[1] + tumbets[3]) * 0.5)};
  // A sideways and a vertical wheel must both move the strip. The distance of 1000 is meant to run
  // to the end of the strip, so no exact scroll offset has to be known.
  for (const ui::Vec2 wheel : {ui::Vec2{-1000.0F, 0.0F}, ui::Vec2{0.0F, -1000.0F}}) {
    host.harness.move_to(over_strip);
    host.harness.wheel(wheel);
    (void)host.harness.frame();
    (void)host.harness.frame();
    const std::array<double, 4> after = tab("Series");
    // Half a point is allowed for rounding. Together with the next check this puts the whole tab
    // inside the report.
    EXPECT_LE(after[2], report_right + 0.5);
    EXPECT_GE(after[0], bounds_of(host.labelled("Results report"))[0]);
    // Back to the start for the next direction.
    host.harness.move_to(over_strip);
    // The vertical wheel is used for the way back in both passes, since it moves the same offset.
    host.harness.wheel({0.0F, 1000.0F});
    (void)host.harness.frame();
    EXPECT_EQ(tab("Series"), before);
  }
  host.harness.move_to(over_strip);
  host.harness.wheel({-1000.0F, 0.0F});
  (void)host.harness.frame();
  (void)host.harness.frame();
  ASSERT_TRUE(host.harness.click_node(Role::Button, "Series"));
  (void)host.harness.frame();
  const std::optional<ReportViewState> record = stored_report_view(host.harness.context());
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->series);
  // The series choice is a flag beside the view, so the numeric view picked earlier survives it.
  EXPECT_EQ(record->view, ReportView::Tumbets);
}

// Conditions are added from the weakest to the strongest and are not taken back, so each step
// shows that the new message wins over those before it. At the busy step, for example, the series
// is still null and the engine still unavailable.
TEST(ResultsReportFrame, BlockingMessagesComeInTheirOrder) {
  ResultsHost host;
  // The arguments are the number of rounds, then the wins of the red and the blue team. Three wins
  // decide a series, and 128 rounds fill its history.
  app::RoundSeries open = testing::series_with(2, 1, 1);
  app::RoundSeries won = testing::series_with(128, 3, 1);
  app::RoundSeries full = testing::series_with(128, 1, 1);
  ResultsPageContext context = host.context;
  results_controls::ResultsControlState control = results_controls::fresh_results_control(testing::kRound);
  context.series = &open;
  // An empty text means that nothing blocks the next round.
  EXPECT_EQ(blocking_status_message(context, control), "");
  context.series = &full;
  EXPECT_EQ(blocking_status_message(context, control), kHistoryFullMessage);
  // This series also has 128 rounds, so the decided message is shown to outrank the full history.
  context.series = &won;
  EXPECT_EQ(blocking_status_message(context, control), kSeriesDecidedMessage);
  context.series = nullptr;
  EXPECT_EQ(blocking_status_message(context, control), kHistoryUnavailableMessage);
  context.engine_available = false;
  EXPECT_EQ(blocking_status_message(context, control), kEngineUnavailableMessage);
  context.resource_busy = true;
  EXPECT_EQ(blocking_status_message(context, control), kResourceBusyMessage);
  control.phase = results_controls::phases::NextRoundPending{};
  EXPECT_EQ(blocking_status_message(context, control), kPreparingMessage);
}

TEST(ResultsReportFrame, APendingNextRoundShowsWhyNoOtherCanStart) {
  ResultsHost host;
  host.series = testing::series_with(1, 1, 0);
  (void)host.harness.frame();
  ASSERT_TRUE(host.harness.click_node(Role::Button, "Next round with original seed"));
  // The request is raised in the frame of the click, while the message and the disabled buttons
  // are checked one frame later.
  ASSERT_EQ(host.requests.size(), 1U);
  (void)host.harness.frame();
  EXPECT_EQ(host.value_of("Next round unavailable").value_or(""), "The next round is being prepared.");
  EXPECT_TRUE(host.harness.find_node(Role::Button, "Rematch with same seed")->disabled);
}

TEST(ResultsReportFrame, ADecidedSeriesSaysSoEvenWithAFullHistory) {
  ResultsHost host;
  // Both conditions hold here, 128 rounds and three wins, and the decided message must be the one
  // displayed.
  host.series = testing::series_with(128, 3, 0);
  (void)host.harness.frame();
  EXPECT_EQ(host.value_of("Next round unavailable").value_or(""),
            "The series winner is decided. Return to setup to start a new series.");
  EXPECT_TRUE(host.harness.find_node(Role::Button, "Next round with original seed")->disabled);
}

TEST(ResultsReportFrame, TheStatusLineShowsOnlyWhileItDiffersFromTheAcknowledgedText) {
  ResultsHost host;
  host.series = testing::series_with(1, 1, 0);
  host.context.status_text = "Team statistics were saved.";
  (void)host.harness.frame();
  EXPECT_EQ(host.value_of("Results status").value_or(""), "Team statistics were saved.");
  // The control is loaded, changed and stored whole, so its other fields keep their values.
  results_controls::ResultsControlState control =
      results_controls::load_results_control(host.harness.context(), testing::kRound);
  // The acknowledged text must equal the status for the line to disappear.
  control.acknowledged_status = "Team statistics were saved.";
  results_controls::store_results_control(host.harness.context(), control);
  (void)host.harness.frame();
  EXPECT_EQ(host.labelled("Results status"), nullptr);
}

TEST(ResultsReportFrame, AFailedRematchLeavesItsSentenceAndOffersTheRetry) {
  ResultsHost host;
  host.series = testing::series_with(1, 1, 0);
  (void)host.harness.frame();
  host.seed_text = "12345";
  ASSERT_TRUE(host.harness.click_node(Role::Button, "Rematch with this seed"));
  ASSERT_EQ(host.requests.size(), 1U);
  // Settling with a sentence marks the request as failed; settling with no value, as at the end of
  // this test, completes it.
  results_controls::settle_results_control(host.harness.context(), host.requests[0],
                                           "The match could not be prepared.");
  (void)host.harness.frame();
  EXPECT_EQ(host.value_of("Next round was not started").value_or(""), "The match could not be prepared.");
  (void)host.harness.frame();
  // The focus is read one frame after the failure first appears, so the retry button already
  // exists when it is expected to hold it.
  EXPECT_EQ(host.harness.tree().focus, *host.harness.find_node_id(Role::Button, "Retry next round"));
  ASSERT_TRUE(host.harness.click_node(Role::Button, "Retry next round"));
  ASSERT_EQ(host.requests.size(), 2U);
  // The retry carries the typed seed 12345 again, so the user does not have to enter it a second
  // time.
  EXPECT_EQ(host.requests[1], (results_controls::ContinuationRequest{1, 12345, testing::kRound}));
  results_controls::settle_results_control(host.harness.context(), host.requests[1], std::nullopt);
  EXPECT_TRUE(std::holds_alternative<results_controls::phases::Completed>(
      results_controls::load_results_control(host.harness.context(), testing::kRound).phase));
}

TEST(ResultsReportFrame, TheSummaryIsALabelWithThePaintedSentence) {
  ResultsHost host;
  // Longer than the limit on purpose: 600 characters go in and 512 must remain. The letter takes
  // one byte, so the byte count equals the character count.
  host.summary = std::string(600, 's');
  (void)host.harness.frame();
  const ui::AccessNode* summary = host.labelled("Results summary");
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->value.value_or("").size(), 512U);
  EXPECT_EQ(summary->description.value_or(""), "Outcome reported by the completed match.");
}

}  // namespace
}  // namespace zk::match_results
