// The report text's region and description, the view strip's tabs and scrolling, and the report's
// content heights.
#include "zk/results_views/report_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "series_statistics_double.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::results_views {
namespace {

using testing::full_row;
using testing::retained_round;

// Most tests here draw one widget inside a UiHarness callback, run frames, and then read the
// accessibility tree, the widget memory or the page state that the callback refers to. Changes a
// test makes to that state take effect at the next frame, so each change is followed by a frame
// before the tree is read again. Drawing tests that depend on text size install the fixed-advance
// layout before the first frame. The description and content-height tests call their functions
// directly, without a frame.
TEST(DescribeReportText, StartsWithTheBaseSentence) {
  const std::string description = describe_report_text(kRoleTable, "Score", "Results report text.");
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the description has this prefix.
  EXPECT_EQ(description.rfind("Results report text.", 0), 0U);
  EXPECT_LE(description.size(), kMaxDescriptionBytes);
}

TEST(DescribeReportText, CutsLongDescriptionsOnACharacterBoundary) {
  // The two-byte character straddles byte 509, so the cut falls before it.
  const std::string base = std::string(508, 'a') + "\xC3\xA9" + std::string(90, 'b');
  // The base alone is 508 + 2 + 90 = 600 bytes, so the cut already falls inside it and nothing of
  // the 600-byte text argument may appear.
  const std::string description =
      describe_report_text(kRoleTable, std::string(600, 'x') + "\xE2\x98\x83", base);
  EXPECT_LE(description.size(), kMaxDescriptionBytes);
  // The result is 508 + 3 = 511 bytes. Keeping one more byte would leave the first half of the
  // two-byte character, which is not valid UTF-8.
  EXPECT_EQ(description, std::string(508, 'a') + "...");
}

TEST(ReportText, SharesItsRegionOnlyWithTheSameTextRoleAndCorner) {
  std::vector<ui::WidgetId> ids;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    // Clearing on each run keeps only the ids of the latest one, which the check for exactly five
    // relies on.
    ids.clear();
    const ui::Rect rect{{10.0F, 20.0F}, {200.0F, 38.0F}};
    ids.push_back(report_text(ui, kRoleTable, rect, "Score", kReportBlack).id);
    // This call differs from the first in its far corner and colour only, so it must give the same
    // id. Each later call changes one thing that does count: the role, the near corner, then the
    // text.
    ids.push_back(report_text(ui, kRoleTable, {{10.0F, 20.0F}, {300.0F, 40.0F}}, "Score", kReportRed).id);
    ids.push_back(report_text(ui, kRoleTime, rect, "Score", kReportBlack).id);
    ids.push_back(report_text(ui, kRoleTable, {{11.0F, 20.0F}, {200.0F, 38.0F}}, "Score", kReportBlack).id);
    ids.push_back(report_text(ui, kRoleTable, rect, "Team", kReportBlack).id);
  });
  harness.frame();
  ASSERT_EQ(ids.size(), 5U);
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_NE(ids[0], ids[2]);
  EXPECT_NE(ids[0], ids[3]);
  EXPECT_NE(ids[0], ids[4]);
}

TEST(ReportText, CellCarriesLabelValueAndDescriptionAndIsClippedToItsRectangle) {
  ui::WidgetId cell{};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    // The rectangle holds its two corners, so the cell runs from x 10 to x 40 and is only 30
    // points wide for a 23-character text.
    cell = report_text_cell(ui, {{10.0F, 20.0F}, {40.0F, 38.0F}}, "A rather long team name", "Team: Reds",
                            "Recorded health.", kRoleTable, kReportRed)
               .id;
  });
  ui::set_text_layout(harness.context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  harness.frame();
  const ui::AccessNode* node = harness.node(cell);
  ASSERT_NE(node, nullptr);
  // The label is the spoken name passed in, while the drawn text becomes the value, so a clipped
  // name can still be read in full.
  EXPECT_EQ(node->label, "Team: Reds");
  EXPECT_EQ(node->value, "A rather long team name");
  ASSERT_TRUE(node->description.has_value());
  EXPECT_EQ(node->description->rfind("Recorded health.", 0), 0U);
  // The clip rectangles are compared, not the shapes, because the text itself may reach past x 40
  // as long as its clip ends there.
  for (const ui::ClippedShape& shape : harness.output().shapes) {
    EXPECT_LE(shape.clip.max.x, 40.0F);
  }
}

// The arguments of the view strip, held by the test so that it can change them between frames and
// see what the strip writes into the state. The harness callback keeps a reference, so a page must
// be declared before its harness and outlive it.
struct StripPage {
  ReportViewState state{};
  bool awards_shown = false;
  bool awards_enabled = true;
  ReportKind default_kind = ReportKind::EndOfRound;
  // At this width the seven tabs of the teams view fit without a scroll bar; the scrolling tests
  // set a smaller one.
  float width = 1200.0F;
};

// Builds a harness that draws the strip from the page at every frame, without running one. Tests
// can therefore still adjust the page before the first frame.
std::unique_ptr<ui_testkit::UiHarness> strip_harness(StripPage& page) {
  auto harness = std::make_unique<ui_testkit::UiHarness>(
      [&page](ui::Ui& ui) {
        report_view_switching(ui, 10.0F, 20.0F, page.width, page.state, page.awards_shown,
                              page.awards_enabled, page.default_kind);
      },
      ui::Vec2{1280.0F, 400.0F});
  ui::set_text_layout(harness->context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  return harness;
}

// Gathers the name of each button node in the current tree. The strip is the only thing these
// harnesses draw, so the size of the list is the number of tabs.
std::vector<std::string> buttons(const ui_testkit::UiHarness& harness) {
  std::vector<std::string> names;
  for (const auto& [id, node] : harness.tree().nodes) {
    if (node.role == ui::Role::Button) names.push_back(ui_testkit::node_name(node));
  }
  return names;
}

// Accepts either the toggled or the selected flag of the first node with this name, whatever its
// role. A name that is not in the tree also gives false.
bool selected(const ui_testkit::UiHarness& harness, std::string_view name) {
  for (const auto& [id, node] : harness.tree().nodes) {
    if (ui_testkit::node_name(node) == name)
      return node.toggled.value_or(false) || node.selected.value_or(false);
  }
  return false;
}

// The strip carries two independent choices, the view and the report kind, so two tabs are lit at
// once and a click on a kind leaves the view tab as it was.
TEST(ViewStrip, ReportAndEndOfRoundAreBothSelectedAndGameOverMovesTheSecond) {
  StripPage page;
  auto harness = strip_harness(page);
  harness->frame();
  EXPECT_TRUE(selected(*harness, "Report"));
  EXPECT_TRUE(selected(*harness, "End of round"));
  EXPECT_FALSE(selected(*harness, "Game over"));
  // Set beforehand so that the check after the click proves that choosing a kind also leaves the
  // round details.
  page.state.round_details = true;
  ASSERT_TRUE(harness->click_node(ui::Role::Button, "Game over"));
  harness->frame();
  EXPECT_EQ(page.state.kind, ReportKind::GameOver);
  EXPECT_FALSE(page.state.round_details);
  EXPECT_TRUE(selected(*harness, "Report"));
  EXPECT_TRUE(selected(*harness, "Game over"));
  EXPECT_FALSE(selected(*harness, "End of round"));
}

TEST(ViewStrip, HoldsFiveTabsInTheReportViewAndSevenOtherwise) {
  StripPage page;
  auto harness = strip_harness(page);
  harness->frame();
  EXPECT_EQ(buttons(*harness).size(), 5U);
  page.state.view = ReportView::Teams;
  harness->frame();
  EXPECT_EQ(buttons(*harness).size(), 7U);
  // Award tabs come on top of those the view already has: 7 + 2 = 9 in the teams view.
  page.awards_shown = true;
  harness->frame();
  EXPECT_EQ(buttons(*harness).size(), 9U);
}

TEST(ViewStrip, ColumnsCyclesFourPagesAndSeriesToggles) {
  StripPage page;
  page.state.view = ReportView::Tumbets;
  // Starting from page 1 rather than 0 tells a true cycle of four from a reset to the first page:
  // four clicks must lead back to 1.
  page.state.column_page = 1;
  auto harness = strip_harness(page);
  harness->frame();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(harness->click_node(ui::Role::Button, "Columns"));
  EXPECT_EQ(page.state.column_page, 1U);
  ASSERT_TRUE(harness->click_node(ui::Role::Button, "Series"));
  EXPECT_TRUE(page.state.series);
  // Going to the report view hides the Series tab but must not clear its flag, so the choice is
  // still there on return.
  ASSERT_TRUE(harness->click_node(ui::Role::Button, "Report"));
  EXPECT_EQ(page.state.view, ReportView::Report);
  EXPECT_TRUE(page.state.series);
}

TEST(ViewStrip, TabsDrawnAfterAClickSeeTheNewViewInTheSameFrame) {
  StripPage page;
  page.state.view = ReportView::Teams;
  auto harness = strip_harness(page);
  harness->frame();
  // The ids are taken while the teams view shows all three tabs. Series is absent from the report
  // view, so it could not be looked up there later.
  const std::optional<ui::WidgetId> report = harness->find_node_id(ui::Role::Button, "Report");
  const std::optional<ui::WidgetId> teams = harness->find_node_id(ui::Role::Button, "Teams");
  const std::optional<ui::WidgetId> series = harness->find_node_id(ui::Role::Button, "Series");
  ASSERT_TRUE(report && teams && series);

  // Report and then Series in one frame: Series is hidden once Report has been chosen, so its
  // click finds no tab and the flag keeps its value.
  harness->push(ui::InputEvent::accessibility_action(*report, ui::kActionClick));
  harness->push(ui::InputEvent::accessibility_action(*series, ui::kActionClick));
  harness->frame();
  EXPECT_EQ(page.state.view, ReportView::Report);
  EXPECT_FALSE(page.state.series);
  EXPECT_EQ(buttons(*harness).size(), 5U);

  // Teams and then Series in one frame: Series is drawn as soon as Teams has been chosen and
  // takes its click.
  harness->push(ui::InputEvent::accessibility_action(*teams, ui::kActionClick));
  harness->push(ui::InputEvent::accessibility_action(*series, ui::kActionClick));
  harness->frame();
  EXPECT_EQ(page.state.view, ReportView::Teams);
  EXPECT_TRUE(page.state.series);
  EXPECT_EQ(buttons(*harness).size(), 7U);
}

TEST(ViewStrip, AwardTabsSwitchViewAndKindOnlyWhenEnabled) {
  StripPage page;
  page.awards_shown = true;
  page.awards_enabled = false;
  auto harness = strip_harness(page);
  harness->frame();
  // The result of the click is left unchecked because only the state matters: a disabled award tab
  // must not change the view.
  harness->click_node(ui::Role::Button, "Team Awards");
  EXPECT_EQ(page.state.view, ReportView::Report);
  page.awards_enabled = true;
  harness->frame();
  ASSERT_TRUE(harness->click_node(ui::Role::Button, "Team Awards"));
  EXPECT_EQ(page.state.view, ReportView::TeamAwards);
  EXPECT_EQ(page.state.kind, ReportKind::TeamAwards);
  // Opening the awards replaced the kind, so returning to the report has to take one from the
  // page's default. Changing the default first shows that the current value is used, not the one
  // from the start.
  page.default_kind = ReportKind::GameOver;
  harness->frame();
  ASSERT_TRUE(harness->click_node(ui::Role::Button, "Report"));
  EXPECT_EQ(page.state.kind, ReportKind::GameOver);
}

TEST(ViewStrip, ANarrowStripScrollsWithAnEightPointBarAndAWideOneDoesNot) {
  StripPage page;
  page.state.view = ReportView::Teams;
  page.width = 120.0F;
  ui::WidgetId root{};
  auto harness = std::make_unique<ui_testkit::UiHarness>(
      [&](ui::Ui& ui) {
        // The id of the enclosing Ui is the root from which the strip's scroll area id is derived,
        // so it is captured in the callback.
        root = ui.id();
        report_view_switching(ui, 10.0F, 20.0F, page.width, page.state, false, true, ReportKind::EndOfRound);
      },
      ui::Vec2{1280.0F, 400.0F});
  ui::set_text_layout(harness->context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  harness->frame();
  // The two keys must be the same strings, in the same nesting, as the strip uses. With others the
  // bar lookup below finds nothing.
  const ui::ScrollAreaIds ids = ui::scroll_area_ids(ui::widget_id_with_key(
      ui::widget_id_with_key(root, "results67-view-switching"), "results67-view-controls"));
  // Reads the horizontal scroll offset from the widget memory, with 0 when no state is stored. The
  // guard lives only inside the lambda, so it is released before the next frame runs.
  const auto offset = [&] {
    const ui::WidgetMemoryGuard guard(harness->context());
    return ui::scroll_state_get(guard.memory(), ids.state).value_or(ui::ScrollState{}).offset.x;
  };
  const std::optional<ui::Response> bar = ui::lookup_widget_rect(harness->context(), ids.horizontal_bar);
  ASSERT_TRUE(bar.has_value());
  EXPECT_EQ(bar->rect.height(), kStripBarThickness);
  // The bar lies inside the strip's own height: its lower edge meets the strip's, which starts at
  // y 20.
  EXPECT_EQ(bar->rect.max.y, 20.0F + view_strip_height(harness->context()));
  EXPECT_EQ(offset(), 0.0F);
  // The pointer must be over the strip, which spans x 10 to 130 here, for the wheel to reach it. A
  // purely vertical turn of -40 then moves the row 40 points sideways.
  harness->move_to({60.0F, 30.0F});
  harness->wheel({0.0F, -40.0F});
  harness->frame();
  EXPECT_EQ(offset(), 40.0F);
  // Once everything fits, the old offset of 40 must fall back to 0, or the first tabs would stay
  // out of view with no bar to bring them back.
  page.width = 1200.0F;
  harness->frames(2);
  EXPECT_EQ(offset(), 0.0F);
  EXPECT_FALSE(ui::lookup_widget_rect(harness->context(), ids.horizontal_bar).has_value());
}

// The focused tab pulls the strip back only until the player moves it: after the wheel the row
// stays where the player put it, and focusing another tab that lies outside brings that tab in.
TEST(ViewStrip, TheWheelWinsOverTheFocusedTabUntilTheFocusMoves) {
  StripPage page;
  page.state.view = ReportView::Teams;
  page.width = 200.0F;
  ui::WidgetId root{};
  auto harness = std::make_unique<ui_testkit::UiHarness>(
      [&](ui::Ui& ui) {
        root = ui.id();
        report_view_switching(ui, 10.0F, 20.0F, page.width, page.state, false, true, ReportKind::EndOfRound);
      },
      ui::Vec2{1280.0F, 400.0F});
  ui::set_text_layout(harness->context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  harness->frame();
  const ui::ScrollAreaIds ids = ui::scroll_area_ids(ui::widget_id_with_key(
      ui::widget_id_with_key(root, "results67-view-switching"), "results67-view-controls"));
  const auto offset = [&] {
    const ui::WidgetMemoryGuard guard(harness->context());
    return ui::scroll_state_get(guard.memory(), ids.state).value_or(ui::ScrollState{}).offset.x;
  };
  // The click leaves the focus on a tab that is already visible, so the strip has no reason to
  // move yet.
  ASSERT_TRUE(harness->click_node(ui::Role::Button, "Teams"));
  harness->frames(2);
  EXPECT_EQ(offset(), 0.0F);
  harness->move_to({60.0F, 30.0F});
  // Far more than the row's width, so the offset stops at its end; that value is kept for the
  // comparison after the next click.
  harness->wheel({-5000.0F, 0.0F});
  harness->frames(4);
  const float end = offset();
  EXPECT_GT(end, 0.0F);
  ASSERT_TRUE(harness->click_node(ui::Role::Button, "Series"));
  harness->frames(2);
  EXPECT_TRUE(page.state.series);
  // Series is in view at this end of the row, so moving the focus to it must not shift the strip.
  EXPECT_EQ(offset(), end);
  // The focus moves to a tab scrolled out on the left: the strip follows it.
  ASSERT_TRUE(harness->act_on_node(ui::Role::Button, "Report", ui::kActionFocus));
  harness->frames(3);
  // Report sits at the left end, so bringing it into view means going all the way back to 0.
  EXPECT_EQ(offset(), 0.0F);
}

TEST(ViewStrip, HeightIsAtLeast24) {
  ui_testkit::UiHarness harness([](ui::Ui&) {});
  ui::set_text_layout(harness.context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  auto style = std::make_shared<ui::Style>();
  // A 2-point font without button padding makes the row far lower than the minimum, so the minimum
  // decides.
  style->override_font = ui::FontId{{}, 2.0F};
  style->button_padding = {0.0F, 0.0F};
  ui::set_context_style(harness.context(), style);
  EXPECT_EQ(view_strip_height(harness.context()), kMinStripHeight);
  style = std::make_shared<ui::Style>();
  style->override_font = ui::FontId{{}, 20.0F};
  ui::set_context_style(harness.context(), style);
  // With a 20-point font the sum is 25 + 8 + 8 = 41, above the minimum, so the height follows the
  // font.
  EXPECT_EQ(view_strip_height(harness.context()), 20.0F * 1.25F + 2.0F * 4.0F + 8.0F);
}

TEST(ReportContentHeight, FollowsTheViewAndTheRetainedRows) {
  ResultsPageContext context;
  context.teams = {{"A", 1, 0}, {"B", 2, 0}};
  EXPECT_EQ(report_content_height(context, 0), 150.0F);
  context.teams = {{"A", 1, 0}, {"B", 2, 0}, {"C", 3, 0}, {"D", 4, 0}, {"E", 5, 0}};
  EXPECT_EQ(report_content_height(context, 0), 180.0F);
  // This is 120 + 126 = 246 for five teams. Index 9, which names no view of its own, gives the
  // same height as index 1.
  EXPECT_EQ(report_content_height(context, 1), 120.0F + 18.0F * 7.0F);
  EXPECT_EQ(report_content_height(context, 9), 120.0F + 18.0F * 7.0F);
  EXPECT_EQ(report_content_height(context, 2), 144.0F);
  app::RoundSeries series;
  series.rounds = {
      retained_round(4, {full_row("a", 1, 1, {}), full_row("b", 2, 1, {}), full_row("c", 3, 1, {})}, 12)};
  // The context holds a pointer, so the series must stay alive while heights are computed from it.
  // Its three rows raise view 2 from 144 to 144 + 54 = 198.
  context.series = &series;
  EXPECT_EQ(report_content_height(context, 2), 144.0F + 18.0F * 3.0F);
  EXPECT_EQ(report_content_height(context, 0), 180.0F);
  // Retained rows count for view 0 only once the current round names the round they belong to,
  // here identity 4. The height then goes from 180 to 124 + 120 = 244.
  context.current_round = 4;
  EXPECT_EQ(report_content_height(context, 0), 124.0F + 20.0F * 6.0F);
}

}  // namespace
}  // namespace zk::results_views
