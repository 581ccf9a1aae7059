// The scene preview page as a player sees it: a landscape with a hill and a pit, written by our own
// writers, with the walking tumbet loaded at its anchor and walked a few steps to the right, its
// picture drawn under the page's movement row, selection and status. Drawn with the program's font
// layout at 1280 x 800 under Xvfb, written to the build's test-picture folder for a person to look
// at and compared with its committed picture in pelmora/tests/data. After a change of the page's
// painting, look at the new picture and write it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "picture_check.h"
#include "scene_preview_fixture.h"
#include "zk/data_source/data_source_state.h"
#include "zk/scene_preview/scene_preview.h"
#include "zk/scene_preview_page/scene_preview_page.h"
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

class ScenePreviewImageTest : public pelmora_pictures::PictureTest {
 protected:
  ScenePreviewImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}
};

TEST_F(ScenePreviewImageTest, TheWalkingTumbetOnAFixtureLandscape) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  auto scene = scene_preview::build_walk_preview_scene(scene_preview::test::fixture_landscape(solid),
                                                       scene_preview::test::walk_sprite(),
                                                       scene_preview::test::footprint_image(), 640, 413);
  ASSERT_TRUE(scene.has_value()) << scene.error().message();
  auto loaded = std::make_shared<scene_preview_jobs::LoadedScenePreview>();
  loaded->scene = std::move(*scene);
  auto prepared = std::make_shared<data_source::PreparedWalkScene>();
  prepared->sprite_name = "data\\spr\\wwalk.spr";
  prepared->frames = loaded;

  // The result pump keeps the scene it accepted and hands it to the page.
  data_source::DataSourceState data;
  data.derived.walk_scene = prepared;
  scene_preview_page::ScenePreviewView view;
  scene_preview_page::accept_walk_scene(view, *prepared);
  for (int i = 0; i < 12; ++i) scene_preview_page::step_scene_preview_walk(view, 1);
  ASSERT_EQ(view.status, "Walking preview advanced.");
  scene_preview_page::ScenePreviewSources sources{"Data/land.dat", "Data/Gfx/Gfx.dir",
                                                  "data\\spr\\wwalk.spr"};
  auto harness = picture_harness(
      [&](ui::Ui& root) { scene_preview_page::scene_preview_window(view, data, sources, {}, root); });
  // Every frame goes to the renderer, as in the program, so that the texture made in the first
  // frame is there when the last one is drawn.
  static_cast<void>(draw_output(harness->frame()));
  static_cast<void>(draw_output(harness->frame()));
  const std::vector<std::uint8_t> pixels = draw_output(harness->frame());
  pelmora_pictures::check_picture("scene_preview_walking_tumbet.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_scene_preview_image_test
