// The results report frame as a player sees it after a round of a first-to-3 series: at 1000 x 800
// without the earlier game's resources (the grey face, the notice in place of the illustration and
// the plain "Back to setup"), with stand-ins for its bitmaps made here (backdrop, illustration,
// award buttons, "Back to setup" pictures), and in a parent too low for the full layout, whose body
// scrolls. Rendered under Xvfb and read back, written to the build's test-picture folder for a
// person to look at and compared with their committed pictures in pelmora/tests/data. After a change
// of the frame's painting, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/app/round_series.h"
#include "zk/match_results/report_frame.h"
#include "zk/render/renderer.h"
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
  }
};

class ResultsFrameImageTest : public render::testing::GlTest {
 protected:
  void SetUp() override {
    render::testing::GlTest::SetUp();
    if (IsSkipped()) return;
    auto renderer = render::NativeRenderer::create(false);
    ASSERT_TRUE(renderer.has_value()) << renderer.error();
    renderer_ = *std::move(renderer);
    target_ = std::make_unique<pelmora_pictures::PictureTarget>(kWidth, kHeight);
    harness_ = std::make_unique<ui_testkit::UiHarness>([this](ui::Ui& ui) { page_.draw(ui); },
                                                       ui::Vec2{float{kWidth}, float{kHeight}});
    ui::set_text_layout(harness_->context(), std::make_shared<ui::FontTextLayout>());
  }

  [[nodiscard]] std::vector<std::uint8_t> picture() {
    // The first frame's output carries the new textures, so the renderer sees it too.
    (void)pelmora_pictures::draw_frame_output(*renderer_, *target_, harness_->frame(), kWidth, kHeight);
    return pelmora_pictures::draw_frame_output(*renderer_, *target_, harness_->frame(), kWidth, kHeight);
  }

  [[nodiscard]] static std::optional<Rgb> at(const std::vector<std::uint8_t>& pixels, float x, float y) {
    return pelmora_pictures::colour_at(pixels, kWidth, kHeight, static_cast<std::int32_t>(x),
                                       static_cast<std::int32_t>(y));
  }

  std::unique_ptr<render::NativeRenderer> renderer_;
  std::unique_ptr<pelmora_pictures::PictureTarget> target_;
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

TEST_F(ResultsFrameImageTest, CompactLayoutInALowParent) {
  page_.region = ui::Rect{{100.0F, 100.0F}, {700.0F, 400.0F}};
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("results_frame_compact.png", kWidth, kHeight, pixels);
  EXPECT_EQ(at(pixels, 110.0F, 150.0F), (Rgb{240, 240, 240}));
}

}  // namespace
}  // namespace zk::pelmora_results_frame_image_test
