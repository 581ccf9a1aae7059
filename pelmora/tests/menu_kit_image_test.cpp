// The menu kit's test screen as a player sees it (a tab strip, a card of every button style, a card
// of value controls with a text field, a card with a scroll region of 100 rows and the prompt bar),
// drawn with reduced motion so that every frame is the same, rendered at 1280 x 800 under Xvfb and
// read back: once lettered in the vector faces, once in the bitmap title face built from a font of
// our own writer, and once with the dialog open over it. The pictures are written to the build's
// test-picture folder for a person to look at and compared with their committed pictures in
// pelmora/tests/data. After a change of the kit's painting, look at the new pictures and write them
// as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gl_fixture.h"
#include "kit_screen.h"
#include "picture_check.h"
#include "zk/formats/palette_font.h"
#include "zk/formats/palette_registry.h"
#include "zk/menu/bitmap_title.h"
#include "zk/testkit/font_writer.h"

namespace zk::pelmora_menu_kit {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;
using Rgb = std::array<std::uint8_t, 3>;

// The title face from the writer's legible font in white with a dark shadow.
std::optional<menu::TitleGlyphAtlas> legible_atlas() {
  const std::vector<std::uint8_t> file =
      testkit::write_font(testkit::legible_font_spec({255, 255, 255, 40, 20, 10}));
  auto registry = formats::palette_registry_with_range(1, 255);
  if (!registry) return std::nullopt;
  auto loaded = formats::team_font_style(file, *registry);
  if (!loaded) return std::nullopt;
  return menu::build_title_glyph_atlas_from_font(loaded->style);
}

class MenuKitImageTest : public pelmora_pictures::PictureTest {
 protected:
  MenuKitImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  // Runs a few frames (the focus is seeded on the first button) and draws the last one.
  std::vector<std::uint8_t> picture(bool bitmap_face, bool dialog) {
    std::shared_ptr<const menu::BitmapTitleFace> face;
    auto harness = picture_harness([&](ui::Ui& ui) {
      if (bitmap_face && !face) {
        std::optional<menu::TitleGlyphAtlas> atlas = legible_atlas();
        if (atlas) face = menu::install_bitmap_title_face(ui.context(), *std::move(atlas));
      }
      menu::publish_bitmap_title_face(ui.context(), face);
      screen_.frame(ui);
    });
    screen_.dialog_open = dialog;
    for (int i = 0; i < 3; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    if (bitmap_face) EXPECT_NE(face, nullptr);
    return draw_output(harness->frame());
  }

  menu::testing::KitScreen screen_;
};

TEST_F(MenuKitImageTest, TheKitScreenInTheVectorFaces) {
  if (!surface_ready()) return;
  const std::vector<std::uint8_t> pixels = picture(false, false);
  pelmora_pictures::check_picture("menu_kit_vector.png", kWidth, kHeight, pixels);
  // The first card's paper, left of its buttons.
  const std::optional<Rgb> paper = at(pixels, 40.0F, 400.0F);
  ASSERT_TRUE(paper.has_value());
  EXPECT_TRUE(pelmora_pictures::colours_near(*paper, Rgb{247, 231, 161}));
}

TEST_F(MenuKitImageTest, TheKitScreenInTheBitmapTitleFace) {
  if (!surface_ready()) return;
  pelmora_pictures::check_picture("menu_kit_bitmap.png", kWidth, kHeight, picture(true, false));
}

TEST_F(MenuKitImageTest, TheKitScreenWithItsDialogOpen) {
  if (!surface_ready()) return;
  pelmora_pictures::check_picture("menu_kit_dialog.png", kWidth, kHeight, picture(false, true));
}

}  // namespace
}  // namespace zk::pelmora_menu_kit
