// The shared original-style controls as a player sees them: the test page (tabs, a keyboard list,
// two sliders, a labelled field, the page drop-downs and the hint footer) drawn headless through the
// desktop's root frame, rendered at 640 x 480 under Xvfb and read back, with high contrast
// off and on; and the drop-downs that keep the classic look of their own in a plain region. The pictures are
// written to the build's test-picture folder for a person to look at and compared with their committed
// pictures in pelmora/tests/data. After a change of the controls' painting, look at the new pictures and
// write them as the references with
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
#include "root_frame_host.h"
#include "root_frame_picture.h"
#include "shared_controls_page.h"
#include "zk/render/renderer.h"
#include "zk/terrain_editor/terrain_resource_choices.h"
#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"

namespace zk::pelmora_shared_controls {
namespace {

namespace fc = frontend_controls;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
using Rgb = std::array<std::uint8_t, 3>;

class SharedControlsImageTest : public pelmora_pictures::PictureTest {
 protected:
  SharedControlsImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    host_ = pelmora_pictures::root_frame_picture_host(
        [this](ui::Ui& ui, const frontend_root::testing::PassInfo&) { page_.draw(ui); }, kWidth, kHeight);
  }

  // The page with the volume slider focused, so that the footer shows its help.
  [[nodiscard]] std::vector<std::uint8_t> picture(std::uint8_t high_contrast) {
    presentation::ComfortChoice comfort;
    comfort.high_contrast = high_contrast;
    host_->set_comfort(comfort);
    host_->frame();
    if (const std::optional<ui::WidgetId> volume = host_->harness().find_node_id(ui::Role::Slider, "Volume"))
      ui::request_focus(host_->context(), *volume);
    host_->frame();
    return draw_output(host_->frame());
  }

  SharedControlsPage page_;
  std::unique_ptr<frontend_root::testing::RootFrameHost> host_;
};

TEST_F(SharedControlsImageTest, ThePageInTheNormalLook) {
  const std::vector<std::uint8_t> pixels = picture(0);
  pelmora_pictures::check_picture("shared_controls_normal.png", kWidth, kHeight, pixels);
}

TEST_F(SharedControlsImageTest, ThePageInHighContrast) {
  const std::vector<std::uint8_t> pixels = picture(1);
  pelmora_pictures::check_picture("shared_controls_high_contrast.png", kWidth, kHeight, pixels);
}

// The drop-downs that give their own region the classic look, drawn in a page region that has
// none, over a plain dark backdrop: the player's nation with its list open, the original terrain
// theme and the terrain chooser's theme and water. Each shows the classic light face, grey outline
// and black text, and the open list the classic window face.
struct PlainRegionDropDowns {
  multiplayer::PlayerNationState nation;
  terrain_editor::TerrainResourceValues resources{"Themes/Desert", "Water/Blue"};
  std::vector<std::string> themes = {"Themes/Desert", "Themes/Forest"};
  std::vector<std::string> waters = {"Water/Blue", "Water/Green"};
  terrain_editor::ThemeColourTable colours = {{"Themes/Forest", ui::Color32::rgba(20, 120, 30, 255)}};

  void draw(ui::Ui& root) {
    (void)ui::painter_rect_filled(root.painter(), root.max_rect(), ui::Color32::rgba(40, 56, 80, 255));
    ui::UiBuilder builder;
    builder.max_rect = ui::Rect{{24, 24}, {200, 200}};
    ui::Ui left = ui::ui_new_child(root, builder);
    (void)multiplayer::multiplayer_nation_dropdown(left, nation, multiplayer::NationFlags{}, "Nation");
    (void)terrain_editor::original_terrain_theme_dropdown(root, ui::Rect{{260, 24}, {440, 47}}, resources,
                                                          themes, colours, false);
    const ui::Rect controls[2] = {ui::Rect{{260, 80}, {440, 103}}, ui::Rect{{460, 80}, {620, 103}}};
    (void)terrain_editor::terrain_family_dropdowns(root, controls, resources, themes, waters, colours, true);
  }
};

class PlainRegionDropDownsImageTest : public pelmora_pictures::PictureTest {
 protected:
  PlainRegionDropDownsImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    host_ = pelmora_pictures::root_frame_picture_host(
        [this](ui::Ui& ui, const frontend_root::testing::PassInfo&) { page_.draw(ui); }, kWidth, kHeight);
  }

  PlainRegionDropDowns page_;
  std::unique_ptr<frontend_root::testing::RootFrameHost> host_;
};

TEST_F(PlainRegionDropDownsImageTest, TheDropDownsKeepTheClassicLook) {
  host_->frame();
  ASSERT_TRUE(host_->harness().click_node(ui::Role::ComboBox, "Nation"));
  host_->frame();
  ASSERT_NE(host_->harness().find_node(ui::Role::ListBoxOption, "Nation 1"), nullptr);
  const std::vector<std::uint8_t> pixels = draw_output(host_->frame());
  pelmora_pictures::check_picture("plain_region_drop_downs.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_shared_controls
