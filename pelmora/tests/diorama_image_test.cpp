// The menu diorama over the fixture game folder: its themes listed as the menu lists them, the
// fixture theme loaded on the real "menu-diorama" thread, installed with a fixed scene generator and
// painted through the UI library frame by frame on the harness's fixed clock until the fade-in ends,
// then once more after a blast, drawn by the renderer at 640 x 400 under Xvfb and read back. The
// pictures are written to the build's test-picture folder for a person to look at and compared with
// their committed references in pelmora/tests/data. After a deliberate change, look at the new
// pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
//       --gtest_filter='DioramaImageTest.*'
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop_walk.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/assets/asset_store.h"
#include "zk/diorama_scene/diorama_scene.h"
#include "zk/menu_art_frontend/theme_catalogue.h"
#include "zk/render/renderer.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_diorama_image_test {
namespace {

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 400;

class DioramaImageTest : public pelmora_pictures::PictureTest {
 protected:
  DioramaImageTest() : PictureTest(kWidth, kHeight) {}
};

TEST_F(DioramaImageTest, TheFixtureThemeFadedInAndAfterABlast) {
  if (!surface_ready()) return;
  testkit::GameFolder folder;
  folder.add_match_data(testkit::match_data_fixture());
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  const auto shared = std::make_shared<const assets::AssetStore>(*std::move(store));

  diorama_scene::DioramaScene scene;
  scene.generator.state = 20240601;
  diorama_scene::open_diorama_game_data(scene, shared,
                                        menu_art_frontend::catalogue_menu_terrain_themes(*shared));
  ASSERT_EQ(scene.selected_theme, "fixture");
  ASSERT_NE(scene.loader_receiver, nullptr) << scene.last_error.value_or("");
  ASSERT_TRUE(shell::testing::frames_until([&] { return scene.loader_receiver->finished(); }, {}))
      << "the scene's loader did not end";

  auto harness = picture_harness([&](ui::Ui& ui) {
    diorama_scene::paint_diorama(scene, ui.context(), ui.painter(),
                                 ui::Rect{{0.0F, 0.0F}, {float{kWidth}, float{kHeight}}});
  });
  for (int i = 0; i < 40; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
  ASSERT_TRUE(scene.shown.has_value()) << scene.last_error.value_or("");
  ASSERT_EQ(scene.fade, 1.0);
  pelmora_pictures::check_picture("diorama_fixture.png", kWidth, kHeight, draw_output(harness->frame()));

  diorama_scene::blast_diorama(scene, 320.0, 250.0, 30.0F);
  for (int i = 0; i < 3; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
  pelmora_pictures::check_picture("diorama_fixture_blast.png", kWidth, kHeight,
                                  draw_output(harness->frame()));
}

}  // namespace
}  // namespace zk::pelmora_diorama_image_test
