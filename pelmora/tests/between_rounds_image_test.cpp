// The between-rounds page as a player sees it after the first round of a first-to-3 series, at
// 1000 x 800: without the earlier game's resources (the grey face, plain push buttons, no icons and
// the unavailable landscape), and with stand-ins for its bitmaps made here (header, background,
// "Back to setup" and "Start next round" pictures, the controller icon strip) and a landscape
// preview, with one roster row selected; and with the preview of a landscape prepared for the setup
// on the fixture game folder, as the next round of a series shows it. Rendered under Xvfb and read back,
// written to the build's test-picture folder for a person to look at and compared with their committed
// pictures in pelmora/tests/data. After a change of the page's painting, look at the new pictures and write
// them as the references with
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
#include "hotseat_fixture.h"
#include "picture_check.h"
#include "zk/app/round_series.h"
#include "zk/data_source/data_job_message.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/between_rounds_page.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/match_results/results_page_context.h"
#include "zk/play_landscape/play_terrain_job.h"
#include "zk/shell/desktop_state.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_between_rounds_image_test {
namespace {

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
  return ui::load_ui_texture(context, "between-rounds bitmap " + std::to_string(id), std::move(image), {});
}

// The icon strip: five 32 x 16 frames in five colours, so that the frame each row shows can be told.
ui::TextureHandle icon_strip(const ui::UiContext& context) {
  const std::array<ui::Color32, 5> faces{
      ui::Color32::rgba(40, 160, 40, 255), ui::Color32::rgba(220, 200, 40, 255),
      ui::Color32::rgba(230, 120, 30, 255), ui::Color32::rgba(200, 40, 40, 255),
      ui::Color32::rgba(120, 40, 160, 255)};
  ui::ColorImage image;
  image.size = {160, 16};
  image.source_size = {160.0F, 16.0F};
  image.pixels.resize(160U * 16U);
  for (std::uint64_t y = 0; y < 16; ++y) {
    for (std::uint64_t x = 0; x < 160; ++x) image.pixels[y * 160 + x] = faces[x / 32];
  }
  return ui::load_ui_texture(context, "between-rounds icons", std::move(image), {});
}

struct Page {
  app::RoundSeries series;
  hotseat::BetweenRoundsView view;
  hotseat::BetweenRoundsNotice notice;
  rc::ResultsControlState control = rc::fresh_results_control(kRound);
  std::optional<match_results::FrontendResources> resources;

  Page() {
    series.rule = app::SeriesRule::FirstToTarget;
    series.target = 3;
    series.tallies = {{app::TeamId{1}, 1}, {app::TeamId{2}, 0}, {app::TeamId{3}, 0}};
    view.team_rows = {{"Red Rovers", 1}, {"Blue Moons", 2}, {"Green Gulls", 3}};
    view.controller_slots[0] = hotseat::ControllerSlot{1, 0};
    view.controller_slots[1] = hotseat::ControllerSlot{2, 40};
    view.controller_slots[2] = hotseat::ControllerSlot{3, 90};
    view.series = &series;
    view.cue_owner = kRound;
    view.status_text = "Team statistics were saved.";
  }

  void draw(ui::Ui& root) {
    (void)ui::painter_rect_filled(root.painter(), root.max_rect(), ui::Color32::rgba(16, 24, 40, 255));
    rc::ContinuationRequest action;
    hotseat::between_rounds_page(
        root, {{1000.0F, 800.0F}, resources ? &*resources : nullptr, control, action, view, notice});
  }
};

class BetweenRoundsImageTest : public pelmora_pictures::PictureTest {
 protected:
  BetweenRoundsImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    harness_ = picture_harness([this](ui::Ui& ui) { page_.draw(ui); });
  }

  [[nodiscard]] std::vector<std::uint8_t> picture() {
    // The first frame's output carries the new textures, so the renderer sees it too.
    (void)draw_output(harness_->frame());
    (void)draw_output(harness_->frame());
    return draw_output(harness_->frame());
  }

  Page page_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(BetweenRoundsImageTest, WithoutTheEarlierGamesResources) {
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("between_rounds_without_resources.png", kWidth, kHeight, pixels);
  // The page of 636 x 431 is centred at (182, 184) on the grey face; the landscape panel is blue.
  EXPECT_EQ(at(pixels, 182.0F + 600.0F, 184.0F + 300.0F), (Rgb{245, 245, 245}));
  EXPECT_EQ(at(pixels, 100.0F, 100.0F), (Rgb{16, 24, 40}));
  EXPECT_EQ(at(pixels, 182.0F + 3.0F + 200.0F, 184.0F + 25.0F + 60.0F), (Rgb{0, 160, 240}));
}

TEST_F(BetweenRoundsImageTest, WithItsBitmapsAndASelectedRow) {
  const ui::UiContext& context = harness_->context();
  match_results::FrontendResources resources;
  resources.bitmaps.emplace(227, stand_in(context, 227, 636, 454, ui::Color32::rgba(70, 110, 60, 255)));
  resources.bitmaps.emplace(248, stand_in(context, 248, 630, 360, ui::Color32::rgba(150, 120, 90, 255)));
  resources.bitmaps.emplace(451, stand_in(context, 451, 80, 25, ui::Color32::rgba(220, 220, 220, 255)));
  resources.bitmaps.emplace(452, stand_in(context, 452, 80, 25, ui::Color32::rgba(255, 255, 160, 255)));
  resources.bitmaps.emplace(235, stand_in(context, 235, 70, 88, ui::Color32::rgba(60, 180, 60, 255)));
  resources.bitmaps.emplace(236, stand_in(context, 236, 70, 88, ui::Color32::rgba(120, 120, 120, 255)));
  resources.bitmaps.emplace(237, stand_in(context, 237, 70, 88, ui::Color32::rgba(120, 230, 120, 255)));
  resources.bitmaps.emplace(244, icon_strip(context));
  page_.resources = std::move(resources);
  const ui::TextureHandle landscape = stand_in(context, 1, 427, 167, ui::Color32::rgba(90, 150, 70, 255));
  page_.view.landscape_preview = landscape.id();
  hotseat::store_between_rounds_selection(context, kRound, 2);
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("between_rounds_with_bitmaps.png", kWidth, kHeight, pixels);
  // The landscape stand-in fills its panel three points in.
  EXPECT_EQ(at(pixels, 182.0F + 3.0F + 200.0F, 184.0F + 25.0F + 60.0F), (Rgb{90, 150, 70}));
}

// A landscape prepared from the fixture theme becomes the setup's, as the Play page's terrain job
// leaves it; the page then shows its preview, the one of the landscape the next round is played on.
TEST_F(BetweenRoundsImageTest, WithThePreparedLandscapeOfTheSetup) {
  hotseat::test::HotseatDesktop desktop;
  std::shared_ptr<hotseat::LocalMatchFlow> flow = desktop_match::desktop_local_match_flow(std::nullopt);
  terrain::TerrainBuildRequest request;
  request.theme = "Data/Level/Fixture";
  request.water = "Data/Water/Blue";
  request.shape_seed = 0x1234'5678U & ~1U;
  request.decoration_seed = 0x0BAD'F00DU;
  request.roughness_short = 40;
  request.roughness_long = 60;
  request.object_amount = 50;
  request.request_tag = 1;
  auto built = terrain::build_terrain(*desktop.desktop->data().asset_store(), request);
  ASSERT_TRUE(built.has_value()) << built.error().message();
  play_landscape::PlayTerrainJob job;
  job.pending = true;
  job.request_tag = 1;
  job.requested = play_terrain::SavedTerrainSelection{.data_folder = desktop.desktop->data().data_folder()};
  job.store = desktop.desktop->data().asset_store();
  job.folder_revision = desktop.desktop->data().folder_revision();
  const data_source::TerrainPrepared prepared{
      std::make_shared<const terrain::TerrainBuildResult>(std::move(*built))};
  ASSERT_TRUE(play_landscape::accept_play_terrain(*desktop.desktop, *flow, job, prepared));
  ASSERT_EQ(flow->state().settings.landscape_path, "UserTerrain/Selected.lnd");

  harness_ = picture_harness([&](ui::Ui& ui) {
    play_landscape::upload_play_terrain_preview(job, ui.context());
    page_.view.landscape_preview = play_landscape::setup_landscape_preview(
        job, flow->state().settings.landscape_path, desktop.desktop->data());
    page_.draw(ui);
  });
  const std::vector<std::uint8_t> pixels = picture();
  ASSERT_TRUE(page_.view.landscape_preview.has_value());
  pelmora_pictures::check_picture("between_rounds_with_prepared_landscape.png", kWidth, kHeight, pixels);
  // The panel shows the landscape's sky above its ground.
  EXPECT_EQ(at(pixels, 182.0F + 3.0F + 200.0F, 184.0F + 25.0F + 60.0F), (Rgb{38, 52, 92}));
}

}  // namespace
}  // namespace zk::pelmora_between_rounds_image_test
