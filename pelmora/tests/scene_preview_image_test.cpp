// The scene preview page as a player sees it: a landscape with a hill and a pit, written by our own
// writers, with the walking tumbet loaded at its anchor and walked a few steps to the right, its
// picture drawn under the page's movement row, help line and status; the tumbet in the middle of a
// fall off a ledge and landed; the view zoomed on the tumbet in its classic, smooth and fitted
// modes; and the resource viewer with an IMG, a landscape and a sprite entry. Drawn with the program's font
// layout at 1280 x 800 under Xvfb, written to the build's test-picture folder for a person to look
// at and compared with its committed picture in pelmora/tests/data. After a change of the page's
// painting, look at the new picture and write it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_walk.h"
#include "folder_panel_arrangement.h"
#include "picture_check.h"
#include "scene_preview_fixture.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/preview_jobs.h"
#include "zk/data_source/result_pump.h"
#include "zk/data_source/startup_search_results.h"
#include "zk/data_source/walk_scene.h"
#include "zk/presentation/camera_step.h"
#include "zk/scene_preview/scene_preview.h"
#include "zk/scene_preview_page/resource_image_preview_page.h"
#include "zk/scene_preview_page/scene_preview_page.h"
#include "zk/terrain_source/scene_preview_terrain.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/ui/context.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_scene_preview_image_test {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

// Ground at row 420 with a hill rising to row 340 around column 900 and a pit from 1300 to 1420.
bool solid(int x, int y) {
  if (x >= 1300 && x < 1420) return y >= 640;
  const int hill = 80 - std::abs(x - 900) / 3;
  return y >= 420 - std::max(hill, 0);
}

// A ledge ending at column 660 with its top at row 420, over a floor at row 600.
bool ledge(int x, int y) {
  return (x < 660 && y >= 420) || y >= 600;
}

// The scene loaded at (x, y) as the result pump hands it to the page.
std::shared_ptr<data_source::PreparedWalkScene> prepared_scene(bool (*ground)(int, int), std::uint16_t x,
                                                               std::uint16_t y) {
  auto scene = scene_preview::build_walk_preview_scene(scene_preview::test::fixture_landscape(ground),
                                                       scene_preview::test::walk_sprite(),
                                                       scene_preview::test::footprint_image(), x, y);
  EXPECT_TRUE(scene.has_value()) << scene.error().message();
  if (!scene) return nullptr;
  auto loaded = std::make_shared<scene_preview_jobs::LoadedScenePreview>();
  loaded->scene = std::move(*scene);
  auto prepared = std::make_shared<data_source::PreparedWalkScene>();
  prepared->sprite_name = "data\\spr\\wwalk.spr";
  prepared->frames = loaded;
  return prepared;
}

class ScenePreviewImageTest : public pelmora_pictures::PictureTest {
 protected:
  ScenePreviewImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  // The page over `view` drawn three frames (the first makes the textures, the second measures the
  // view), `adjust` run on the view after the first.
  void check_page(const std::string& picture, scene_preview_page::ScenePreviewView& view,
                  const std::shared_ptr<data_source::PreparedWalkScene>& prepared,
                  const std::function<void(scene_preview_page::ScenePreviewView&)>& adjust = {}) {
    data_source::DataSourceState data;
    data_source::keep_walk_scene(data, prepared);
    data_source::RecordPreviewJobs jobs(data);
    scene_preview_page::ScenePreviewSources sources{"Data/land.dat", "Data/Gfx/Gfx.dir",
                                                    "data\\spr\\wwalk.spr"};
    auto harness = picture_harness(
        [&](ui::Ui& root) { scene_preview_page::scene_preview_window(view, data, jobs, sources, {}, root); });
    // Every frame goes to the renderer, as in the program, so that the texture made in the first
    // frame is there when the last one is drawn.
    static_cast<void>(draw_output(harness->frame()));
    if (adjust) adjust(view);
    static_cast<void>(draw_output(harness->frame()));
    const std::vector<std::uint8_t> pixels = draw_output(harness->frame());
    pelmora_pictures::check_picture(picture, kWidth, kHeight, pixels);
  }

  // The resource viewer after loading `filename` (and `entry`) from a folder written by our own
  // writers, on the data worker as the program does.
  void check_resource(const std::string& picture, std::string filename, std::string entry) {
    testkit::GameFolder folder;
    folder.add_file("Data/Gfx/picture.img", testkit::write_sample_img8(64, 40, 7));
    folder.add_file("Data/land.lnd", scene_preview::test::fixture_landscape(solid));
    folder.add_file("Data/Gfx/Gfx.dir",
                    testkit::DirWriter()
                        .add("data\\spr\\wwalk.spr", scene_preview::test::walk_sprite())
                        .add("data\\img\\masks.img", scene_preview::test::footprint_image())
                        .bytes());
    auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    ASSERT_TRUE(store.has_value()) << store.error().message();
    data_source::DataSourceState data;
    data_source::test_support::open_folder_fields(data).asset_store =
        std::make_shared<const assets::AssetStore>(*std::move(store));
    data_source::test_support::open_folder_fields(data).data_folder = "/games/data";
    data_source::RecordPreviewJobs jobs(data);
    scene_preview_page::ResourceImagePreview page;
    page.filename = std::move(filename);
    page.entry = std::move(entry);
    auto harness = picture_harness(
        [&](ui::Ui& root) { scene_preview_page::resource_image_preview_page(page, data, jobs, {}, root); });
    static_cast<void>(draw_output(harness->frame()));
    scene_preview_page::start_resource_image_preview(data, jobs, page, {});
    const data_source::PumpFrame frame{{}, &harness->context(), std::nullopt};
    ASSERT_TRUE(shell::testing::frames_until([&] { return data.slot.empty(); },
                                             [&] { data_source::poll_data_jobs(data, frame, std::nullopt); }))
        << picture << ": the preview's job did not end";
    ASSERT_EQ(data.status_line(), "Resource loaded.") << picture;
    static_cast<void>(draw_output(harness->frame()));
    static_cast<void>(draw_output(harness->frame()));
    const std::vector<std::uint8_t> pixels = draw_output(harness->frame());
    pelmora_pictures::check_picture(picture, kWidth, kHeight, pixels);
  }
};

// Walks the tumbet right off the ledge and steps its fall `updates` times, or until it lands.
void fall_off_the_ledge(scene_preview_page::ScenePreviewView& view, int updates) {
  for (int i = 0; i < 400 && view.loaded->scene.pose_state == terrain_source::kPoseReadyToWalk; ++i)
    scene_preview_page::step_scene_preview_walk(view, 1);
  for (int i = 0; i < updates && view.status != "Manual airborne preview landed; reset movement to continue.";
       ++i)
    scene_preview_page::step_scene_preview_fall(view);
}

TEST_F(ScenePreviewImageTest, TheTumbetInTheMiddleOfItsFallAndLanded) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  const auto prepared = prepared_scene(ledge, 620, 413);
  ASSERT_NE(prepared, nullptr);
  scene_preview_page::ScenePreviewView falling;
  scene_preview_page::accept_walk_scene(falling, *prepared);
  fall_off_the_ledge(falling, 12);
  ASSERT_EQ(falling.status, "Manual airborne preview advanced once.");
  check_page("scene_preview_mid_fall.png", falling, prepared);

  scene_preview_page::ScenePreviewView landed;
  scene_preview_page::accept_walk_scene(landed, *prepared);
  fall_off_the_ledge(landed, 1000);
  ASSERT_EQ(landed.status, "Manual airborne preview landed; reset movement to continue.");
  check_page("scene_preview_landed.png", landed, prepared);
}

TEST_F(ScenePreviewImageTest, TheViewZoomedOnTheTumbetInEachMode) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  const auto prepared = prepared_scene(solid, 640, 413);
  ASSERT_NE(prepared, nullptr);
  struct Mode {
    const char* picture;
    bool smooth;
    bool fitted;
  };
  // A zoom of 2.7 on the tumbet: whole pixels (2.00×) in classic, 2.70× in smooth; fitted shows it all.
  for (const Mode m : {Mode{"scene_preview_view_classic.png", false, false},
                       Mode{"scene_preview_view_smooth.png", true, false},
                       Mode{"scene_preview_view_fitted.png", true, true}}) {
    scene_preview_page::ScenePreviewView view;
    scene_preview_page::accept_walk_scene(view, *prepared);
    check_page(m.picture, view, prepared, [&](scene_preview_page::ScenePreviewView& shown) {
      shown.textures.smooth = m.smooth;
      presentation::CameraView& camera = *shown.textures.camera;
      presentation::set_camera_integral_zoom(camera, m.smooth);
      if (m.fitted) return;
      presentation::set_camera_zoom(camera, 2.7);
      presentation::focus_camera_on_point(camera, {640.0, 400.0});
    });
  }
}

TEST_F(ScenePreviewImageTest, TheResourceViewerShowsAnImageALandscapeAndASprite) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  check_resource("resource_preview_img.png", "Data/Gfx/picture.img", "");
  check_resource("resource_preview_lnd.png", "Data/land.lnd", "");
  check_resource("resource_preview_spr.png", "Data/Gfx/Gfx.dir", "data\\spr\\wwalk.spr");
}

TEST_F(ScenePreviewImageTest, TheWalkingTumbetOnAFixtureLandscape) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  const auto prepared = prepared_scene(solid, 640, 413);
  ASSERT_NE(prepared, nullptr);
  scene_preview_page::ScenePreviewView view;
  scene_preview_page::accept_walk_scene(view, *prepared);
  for (int i = 0; i < 12; ++i) scene_preview_page::step_scene_preview_walk(view, 1);
  ASSERT_EQ(view.status, "Walking preview advanced.");
  check_page("scene_preview_walking_tumbet.png", view, prepared);
}

}  // namespace
}  // namespace zk::pelmora_scene_preview_image_test
