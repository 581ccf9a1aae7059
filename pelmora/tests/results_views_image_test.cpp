// The results report's views as a player sees them after the second round of a first-to-two series
// of two teams: the report view with its time line, ranked team order, best-shot line and series
// line, and the tumbet table on its first column page, laid out headless on a white page, drawn by
// the renderer at 640 x 400 under Xvfb and read back. The pictures are written to the build's
// test-picture folder for a person to look at and compared with their committed references in
// pelmora/tests/data. After a deliberate change of the views' look, look at the new pictures and
// write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
//       --gtest_filter='ResultsViewsImageTest.*'
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../zk-client/desktop/match_ui/results/report/views/tests/series_statistics_double.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/render/renderer.h"
#include "zk/results_views/report_text.h"
#include "zk/results_views/summary_view.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_results_views_image_test {
namespace {

constexpr std::uint32_t kViewWidth = 640;
constexpr std::uint32_t kViewHeight = 400;

using results_views::testing::full_row;
using results_views::testing::retained_round;

struct SeriesAfterTwoRounds {
  SeriesAfterTwoRounds() {
    context.teams = {{"Red Rockets", 11, 135}, {"Blue Herons", 12, 0}};
    context.winner = 11;
    context.current_round = 2;
    context.round = {1, 2};
    context.statistics = &statistics;
    series.rule = app::SeriesRule::FirstToTwo;
    series.tallies = {{app::TeamId{11}, 2}, {app::TeamId{12}, 0}};
    const std::vector<app::RoundReportRow> rows = {
        full_row("Ada", 11, 1, {{2, 80}, {4, 2}, {5, 190}, {6, 0}, {7, 12}, {15, 2}, {16, 120}}),
        full_row("Bea", 11, 2, {{2, 55}, {4, 1}, {5, 70}, {6, 0}, {7, 0}, {15, 1}, {16, 45}}),
        full_row("Cal", 12, 1, {{2, 0}, {4, 0}, {5, 95}, {6, 1}, {7, 30}, {15, 0}, {16, 40}}),
        full_row("Dot", 12, 2, {{2, 0}, {4, 0}, {5, 60}, {6, 0}, {7, 0}, {15, 0}, {16, 25}})};
    series.rounds = {retained_round(1, rows, 412), retained_round(2, rows, 388)};
    context.series = &series;
  }
  results_views::testing::SeriesStatisticsDouble statistics;
  app::RoundSeries series;
  results_views::ResultsPageContext context;
};

std::vector<std::uint8_t> draw_view(results_views::ReportView view) {
  SeriesAfterTwoRounds fixture;
  results_views::ReportViewState state;
  state.view = view;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        ui::RectShape page;
        page.rect = ui::Rect{{0.0F, 0.0F}, {float{kViewWidth}, float{kViewHeight}}};
        page.fill = ui::Color32::rgba(255, 255, 255, 255);
        (void)ui::painter_add(ui.painter(), ui::Shape{page});
        results_views::results_summary_view(ui, fixture.context, 10.0F, 0.0F, 620.0F, state, nullptr);
      },
      {static_cast<float>(kViewWidth), static_cast<float>(kViewHeight)});
  // The program's font layout, as the window draws.
  ui::set_text_layout(harness.context(), std::make_shared<ui::FontTextLayout>());
  (void)harness.frame();
  const ui::FrameOutput& output = harness.frame();
  auto renderer = render::create_native_renderer(false);
  EXPECT_TRUE(renderer.has_value());
  if (!renderer) return {};
  const pelmora_pictures::PictureTarget target(kViewWidth, kViewHeight);
  return pelmora_pictures::draw_frame_output(**renderer, target, output, kViewWidth, kViewHeight);
}

class ResultsViewsImageTest : public render::testing::GlTest {};

TEST_F(ResultsViewsImageTest, TheReportViewWithTheRankedTeamOrder) {
  const std::vector<std::uint8_t> pixels = draw_view(results_views::ReportView::Report);
  ASSERT_FALSE(pixels.empty());
  pelmora_pictures::check_picture("results_views_report.png", kViewWidth, kViewHeight, pixels);
}

TEST_F(ResultsViewsImageTest, TheTumbetTableOnItsFirstPage) {
  const std::vector<std::uint8_t> pixels = draw_view(results_views::ReportView::Tumbets);
  ASSERT_FALSE(pixels.empty());
  pelmora_pictures::check_picture("results_views_tumbets.png", kViewWidth, kViewHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_results_views_image_test
