// One frame of a menu sprite atlas as the menus paint it: a packed sprite made by our own writers is
// decoded, packed into its atlas, uploaded as a texture and painted through the UI library, once as it
// is and once mirrored, four times enlarged over a dark backdrop, then drawn by the renderer at
// 200 x 120 under Xvfb and read back. The picture is written to the build's test-picture folder for
// a person to look at and compared with its committed reference in pelmora/tests/data. After a
// deliberate change, look at the new picture and write it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
//       --gtest_filter='MenuSpriteImageTest.*'
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/menu_art_frontend/menu_pictures.h"
#include "zk/menu_sprites/menu_sprites.h"
#include "zk/render/renderer.h"
#include "zk/testkit/spr_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_menu_sprite_image_test {
namespace {

constexpr std::uint32_t kWidth = 200;
constexpr std::uint32_t kHeight = 120;

// Three 8 x 10 frames: an arrow pointing right in its own colour on each, so that the mirrored copy
// points left.
std::vector<std::uint8_t> arrow_sprite() {
  std::vector<testkit::SprFrameImage> frames;
  for (std::uint8_t f = 0; f < 3; ++f) {
    testkit::SprFrameImage frame{static_cast<std::int16_t>(f), 0, 8, 10, {}};
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int reach = y < 5 ? y : 9 - y;
        const bool shaft = y >= 4 && y <= 5;
        const bool head = x >= 4 && x - 4 <= reach;
        frame.pixels.push_back(shaft || head ? static_cast<std::uint8_t>(1 + f) : x == 0 ? 4 : 0);
      }
    }
    frames.push_back(std::move(frame));
  }
  auto spec = testkit::packed_spr_spec(formats::SprProfile::Packed16, 16, 10, 0, frames, 2);
  spec.palette = {230, 60, 40, 250, 210, 40, 60, 200, 90, 240, 240, 240};
  spec.palette.resize(3 * spec.palette_count, 0);
  return testkit::write_spr(spec);
}

class MenuSpriteImageTest : public render::testing::GlTest {};

TEST_F(MenuSpriteImageTest, AnAtlasFramePaintedAsItIsAndMirrored) {
  const auto frames = menu_art_frontend::decode_theme_sprite_frames(
      arrow_sprite(), menu_art_frontend::SpriteDecodeMode::Packed);
  ASSERT_TRUE(frames.has_value()) << frames.error().message();
  const auto atlas = menu_sprites::pack_sprite_atlas(*frames);
  ASSERT_TRUE(atlas.has_value()) << atlas.error().message();
  ASSERT_EQ(atlas->cell_width, 10U);  // frames at x = 0, 1 and 2, each 8 wide

  std::optional<ui::TextureHandle> handle;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        ui::RectShape backdrop;
        backdrop.rect = ui::Rect{{0.0F, 0.0F}, {float{kWidth}, float{kHeight}}};
        backdrop.fill = ui::Color32::rgba(20, 28, 52, 255);
        (void)ui::painter_add(ui.painter(), ui::Shape{backdrop});
        const menu_sprites::AtlasTexture texture{handle->id(), static_cast<float>(atlas->atlas_width),
                                                 static_cast<float>(atlas->atlas_height)};
        menu_sprites::SpriteQuadBatch batch;
        batch.origin = {20.0F, 20.0F};
        batch.scale = 4.0F;
        menu_sprites::paint_atlas_frame(batch, *atlas, texture, 1, 0.0, 0.0, false,
                                        ui::Color32::rgba(255, 255, 255, 255));
        menu_sprites::paint_atlas_frame(batch, *atlas, texture, 4, 28.0, 0.0, true,
                                        ui::Color32::rgba(255, 255, 255, 255));
        for (const ui::Mesh& mesh : batch.meshes)
          (void)ui::painter_add(ui.painter(),
                                ui::Shape{ui::MeshShape{std::make_shared<const ui::Mesh>(mesh)}});
      },
      {static_cast<float>(kWidth), static_cast<float>(kHeight)});
  handle =
      ui::load_ui_texture(harness.context(), "menu-sprite-atlas",
                          ui::color_image_from_rgba({atlas->atlas_width, atlas->atlas_height}, atlas->pixels),
                          ui::TextureOptions{});
  const ui::FrameOutput& output = harness.frame();
  auto renderer = render::create_native_renderer(false);
  ASSERT_TRUE(renderer.has_value());
  const pelmora_pictures::PictureTarget target(kWidth, kHeight);
  const auto pixels = pelmora_pictures::draw_frame_output(**renderer, target, output, kWidth, kHeight);
  ASSERT_FALSE(pixels.empty());
  pelmora_pictures::check_picture("menu_sprite_frame.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_menu_sprite_image_test
