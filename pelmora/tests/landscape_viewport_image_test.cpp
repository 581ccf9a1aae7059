// The classic Preview tab's full landscape viewport as a player sees it, at 640 x 480: a 1920 x 696
// landscape scrolled by the End key to its far corner (bottom right) with both scroll bars there,
// and the overview below it, where the appearance preview shows the whole landscape and the white
// outline marks the visible part; the viewport holds the keyboard focus and shows its frame. Rendered under
// Xvfb and read back, written to the build's test-picture folder for a person to look at and compared with
// the committed picture in pelmora/tests/data. After a change of the viewport's painting, look at the new
// picture and write it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_frontend_viewport/landscape_viewport.h"
#include "zk/terrain_frontend_viewport/terrain_appearance_preview.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_landscape_viewport_image_test {
namespace {

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
constexpr std::uint64_t kLandWidth = 1920;
constexpr std::uint64_t kLandHeight = 696;

// A landscape stand-in: a sky that lightens downwards, rolling land with a darker crust, a post every
// 160 pixels whose height grows to the right, and a red flag near the far corner, so that where the
// view stands shows.
ui::ColorImage landscape() {
  ui::ColorImage image;
  image.size = {kLandWidth, kLandHeight};
  image.source_size = {static_cast<float>(kLandWidth), static_cast<float>(kLandHeight)};
  image.pixels.resize(kLandWidth * kLandHeight);
  for (std::uint64_t y = 0; y < kLandHeight; ++y) {
    for (std::uint64_t x = 0; x < kLandWidth; ++x) {
      const double fx = static_cast<double>(x);
      const double ground = 430.0 + 90.0 * std::sin(fx / 170.0) + 40.0 * std::sin(fx / 53.0);
      const double fy = static_cast<double>(y);
      ui::Color32 colour = ui::Color32::rgba(static_cast<std::uint8_t>(40 + y / 6),
                                             static_cast<std::uint8_t>(80 + y / 5), 200, 255);
      if (fy >= ground) {
        colour = fy < ground + 8.0
                     ? ui::Color32::rgba(70, 140, 40, 255)
                     : ui::Color32::rgba(static_cast<std::uint8_t>(120 + (x + y) % 17),
                                         static_cast<std::uint8_t>(85 + (x * 3 + y) % 13), 45, 255);
      }
      const std::uint64_t post = x / 160;
      if (x % 160 < 6 && fy < ground && fy > ground - 30.0 - 12.0 * static_cast<double>(post))
        colour = ui::Color32::rgba(240, 230, 200, 255);
      if (x >= 1800 && x < 1860 && y >= 560 && y < 600) colour = ui::Color32::rgba(220, 30, 30, 255);
      image.pixels[y * kLandWidth + x] = colour;
    }
  }
  return image;
}

class LandscapeViewportImageTest : public pelmora_pictures::PictureTest {
 protected:
  LandscapeViewportImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    harness_ = picture_harness([this](ui::Ui& ui) {
      geometry_.tab_stops.clear();
      frontend_controls::apply_original_visuals(ui);
      // The tab's light body under the viewport, as on the Preview tab.
      frontend_controls::paint_bevel(ui.painter(), ui::Rect{{8.0F, 8.0F}, {632.0F, 472.0F}}, false,
                                     ui::Color32::rgba(245, 245, 245, 255));
      terrain_frontend_viewport::terrain_appearance_preview(editor_, ui, kOverview);
      terrain_frontend_viewport::landscape_viewport(editor_, false, ui, kArea, kOverview, geometry_);
    });
    editor_.appearance_texture =
        ui::load_ui_texture(harness_->context(), "terrain-editor-appearance", landscape(), {});
  }
  void TearDown() override {
    harness_.reset();
    pelmora_pictures::PictureTest::TearDown();
  }

  static constexpr ui::Rect kArea{{20.0F, 20.0F}, {620.0F, 330.0F}};
  static constexpr ui::Rect kOverview{{20.0F, 350.0F}, {292.0F, 460.0F}};
  terrain_editor::TerrainEditorState editor_;
  dialog_geometry::DialogGeometry geometry_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(LandscapeViewportImageTest, ScrolledToTheFarCornerWithTheOverview) {
  (void)draw_output(harness_->frame());
  const std::optional<ui::WidgetId> viewport =
      harness_->find_node_id(ui::Role::Image, terrain_frontend_viewport::kViewportLabel);
  ASSERT_TRUE(viewport.has_value());
  harness_->push(ui::InputEvent::accessibility_action(*viewport, ui::kActionFocus));
  (void)draw_output(harness_->frame());
  harness_->key(ui::Key::End);
  (void)draw_output(harness_->frame());
  // The view is 585 x 295 points: the far corner is (1920 - 585, 696 - 295).
  EXPECT_EQ(editor_.landscape_view.view_offset, (terrain_editor::LandscapeViewPoint{1335, 401}));
  const std::vector<std::uint8_t> pixels = draw_output(harness_->frame());
  pelmora_pictures::check_picture("landscape_viewport_far_corner.png", kWidth, kHeight, pixels);
  EXPECT_NE(harness_->find_node(ui::Role::Image, terrain_frontend_viewport::kOverviewLabel), nullptr);
}

}  // namespace
}  // namespace zk::pelmora_landscape_viewport_image_test
