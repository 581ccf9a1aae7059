// The results report frame as a player sees it after a round of a first-to-3 series: at 1000 x 800
// without the earlier game's resources (the grey face, the notice in place of the illustration and
// the plain "Back to setup"), with stand-ins for its bitmaps made here (backdrop, illustration,
// award buttons, "Back to setup" pictures), with the round details open over the report, and in a
// parent too low for the full layout, whose body scrolls. Rendered under Xvfb and read back, written to the
// build's test-picture folder for a person to look at and compared with their committed pictures in
// pelmora/tests/data. After a change of the frame's painting, look at the new pictures and write them as the
// references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "shell_arrangement.h"
#include "zk/app/app_state.h"
#include "zk/app/round_series.h"
#include "zk/hotseat/hotseat_state.h"
#include "zk/hotseat/round_end_flow.h"
#include "zk/match_results/report_frame.h"
#include "zk/render/renderer.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/app_model.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_results_frame_image_test {
namespace {

namespace mr = match_results;
namespace rc = results_controls;

constexpr std::uint32_t kWidth = 1000;
constexpr std::uint32_t kHeight = 800;
constexpr rc::RoundKey kRound{5, 50};
using Rgb = std::array<std::uint8_t, 3>;

// A bitmap stand-in: a plain face with a darker border, so that its place and size show.
ui::TextureHandle stand_in(const ui::UiContext& context, std::uint16_t id, std::uint64_t width,
                           std::uint64_t height, ui::Color32 face) {
  ui::ColorImage image;
  image.size = {width, height};
  image.source_size = {static_cast<float>(width), static_cast<float>(height)};
  image.pixels.assign(width * height, face);
  const ui::Color32 edge =
      ui::Color32::rgba(static_cast<std::uint8_t>(face.r() / 2), static_cast<std::uint8_t>(face.g() / 2),
                        static_cast<std::uint8_t>(face.b() / 2), 255);
  for (std::uint64_t y = 0; y < height; ++y) {
    for (std::uint64_t x = 0; x < width; ++x) {
      if (x < 2 || y < 2 || x + 2 >= width || y + 2 >= height) image.pixels[y * width + x] = edge;
    }
  }
  return ui::load_ui_texture(context, "results bitmap " + std::to_string(id), std::move(image), {});
}

struct ResultsPage {
  app::RoundSeries series;
  mr::ResultsPageContext context;
  std::optional<mr::FrontendResources> resources;
  std::optional<ui::Rect> region;
  std::string seed_text = "1013904223";

  ResultsPage() {
    series.rule = app::SeriesRule::FirstToTarget;
    series.target = 3;
    series.tallies = {{app::TeamId{1}, 1}, {app::TeamId{2}, 0}};
    app::RetainedRound round;
    round.session_id = app::SessionId{kRound[0]};
    series.rounds.push_back(round);
    series.current_session = round.session_id;
    context.teams = {{"Red Rovers", 1, 140}, {"Blue Moons", 2, 0}};
    context.winner = 1;
    context.current_round = kRound[0];
    context.round = kRound;
    context.series = &series;
    context.runtime_present = true;
    context.completed_seed = 1013904223;
    context.status_text = "Team statistics were saved.";
    context.engine_available = true;
  }

  // Drawn over the frame in the same region, as the round-end flow lays the round details over it.
  std::function<void(ui::Ui&)> over{};

  void draw(ui::Ui& root) {
    (void)ui::painter_rect_filled(root.painter(), root.max_rect(), ui::Color32::rgba(16, 24, 40, 255));
    ui::UiBuilder builder;
    builder.max_rect = region.value_or(root.max_rect());
    ui::Ui ui = ui::ui_new_child(root, builder);
    rc::ResultsControlState control = rc::load_results_control(ui.context(), kRound);
    rc::ContinuationRequest request;
    request.round = kRound;
    (void)mr::results_report_frame(
        ui, {resources ? &*resources : nullptr, true, false, "Red Rovers won the round.", false, context,
             control, request, false, seed_text, ui::frame_number(ui.context()), false});
    rc::store_results_control(ui.context(), control);
    if (over) over(ui);
  }
};

// The series' sums and supplies that the round details show, as the round series would give them.
class PictureSeries final : public hotseat::CompetitionSeries {
 public:
  [[nodiscard]] hotseat::SeriesOutcome series_outcome(const app::RoundSeries& /*series*/) const override {
    return {};
  }
  [[nodiscard]] std::optional<std::vector<app::TumbetStatisticsRow>> sum_series_tumbet_statistics(
      const app::RoundSeries& series) const override {
    return series.rounds.back().statistics;
  }
};
class PictureServices final : public hotseat::HotseatServices {
 public:
  [[nodiscard]] const hotseat::CompetitionSeries& competition_series() const override { return series_; }
  [[nodiscard]] results_views::SupplyPreview stockpile_supply_preview(
      const shell::DesktopState& /*desktop*/) const override {
    results_views::SupplyFigures figures;
    figures.next_round_follows = true;
    figures.teams.push_back({"Red Rovers", 1, std::nullopt, {}});
    return figures;
  }

 private:
  PictureSeries series_;
};

class ResultsFrameImageTest : public pelmora_pictures::PictureTest {
 protected:
  ResultsFrameImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    harness_ = picture_harness([this](ui::Ui& ui) { page_.draw(ui); });
  }

  [[nodiscard]] std::vector<std::uint8_t> picture() {
    // The first frame's output carries the new textures, so the renderer sees it too.
    (void)draw_output(harness_->frame());
    return draw_output(harness_->frame());
  }

  ResultsPage page_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(ResultsFrameImageTest, WithoutTheEarlierGamesResources) {
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("results_frame_without_resources.png", kWidth, kHeight, pixels);
  // The report of 638 x 431 is centred at (181, 184) on the grey face.
  EXPECT_EQ(at(pixels, 181.0F + 300.0F, 184.0F + 30.0F), (Rgb{240, 240, 240}));
  EXPECT_EQ(at(pixels, 100.0F, 100.0F), (Rgb{16, 24, 40}));
}

TEST_F(ResultsFrameImageTest, WithItsBitmaps) {
  const ui::UiContext& context = harness_->context();
  mr::FrontendResources resources;
  resources.bitmaps.emplace(227, stand_in(context, 227, 638, 454, ui::Color32::rgba(70, 110, 60, 255)));
  resources.bitmaps.emplace(250, stand_in(context, 250, 180, 120, ui::Color32::rgba(200, 170, 60, 255)));
  resources.bitmaps.emplace(262, stand_in(context, 262, 75, 84, ui::Color32::rgba(200, 60, 60, 255)));
  resources.bitmaps.emplace(264, stand_in(context, 264, 75, 84, ui::Color32::rgba(120, 120, 120, 255)));
  resources.bitmaps.emplace(265, stand_in(context, 265, 142, 100, ui::Color32::rgba(60, 60, 200, 255)));
  resources.bitmaps.emplace(266, stand_in(context, 266, 142, 100, ui::Color32::rgba(120, 120, 120, 255)));
  resources.bitmaps.emplace(451, stand_in(context, 451, 80, 25, ui::Color32::rgba(220, 220, 220, 255)));
  resources.bitmaps.emplace(452, stand_in(context, 452, 80, 25, ui::Color32::rgba(255, 255, 160, 255)));
  page_.resources = std::move(resources);
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("results_frame_with_bitmaps.png", kWidth, kHeight, pixels);
  // The illustration stand-in lies at (4, 5) of the report.
  EXPECT_EQ(at(pixels, 181.0F + 4.0F + 90.0F, 184.0F + 5.0F + 60.0F), (Rgb{200, 170, 60}));
}

TEST_F(ResultsFrameImageTest, RoundDetailsOverTheReport) {
  // The desktop's series: the first round of a first-to-3 series, with its health and accounting.
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  app::RoundSeries series = page_.series;
  app::RetainedRound& round = series.rounds.back();
  round.resolved_seed = 1013904223;
  round.winner = app::TeamId{1};
  round.health = std::vector<app::HealthObservation>{{app::TeamId{1}, 140}, {app::TeamId{2}, 0}};
  round.statistics = std::vector<app::TumbetStatisticsRow>{{app::TeamId{1}, 10, 100, 0, 1, 0, 1},
                                                           {app::TeamId{2}, 100, 10, 5, 0, 0, 1}};
  app::AppState state = desktop->shell().app->state();
  state.series = series;
  shell::testing::arrange_shell(*desktop).app = shell::AppModelHandle(shell::new_app_model(std::move(state)));
  shell::testing::arrange_shell(*desktop).page = shell::ShellPage::Results;
  hotseat::HotseatState hotseat;
  PictureServices services;
  auto hud = std::make_shared<runtime::TurnHud>();
  hud->team_rows = {{"Red Rovers", 1, 140}, {"Blue Moons", 2, 0}};
  hotseat::RoundEndArgs args;
  args.hud = hud;
  page_.over = [&](ui::Ui& ui) {
    hotseat::round_details_overlay(*desktop, hotseat, services, ui, args, kRound);
  };
  (void)harness_->frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Round details"));
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("results_frame_round_details.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Button, "Supplies for the next round"), nullptr);
}

TEST_F(ResultsFrameImageTest, CompactLayoutInALowParent) {
  page_.region = ui::Rect{{100.0F, 100.0F}, {700.0F, 400.0F}};
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("results_frame_compact.png", kWidth, kHeight, pixels);
  EXPECT_EQ(at(pixels, 110.0F, 150.0F), (Rgb{240, 240, 240}));
}

}  // namespace
}  // namespace zk::pelmora_results_frame_image_test
