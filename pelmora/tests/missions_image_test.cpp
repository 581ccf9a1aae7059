// The original mission panel and the mission result dialog as a player sees them: the panel with
// missions 1 to 6 won and mission 7 selected, and the dialog of mission 7 won with its progress
// saved, drawn headless through the root frame's test host, rendered at 640 x 480 under Xvfb and read
// back, without the earlier game's resources and with a template and a picture made here in their
// place. The pictures are written to the build's test-picture folder for a person to look at and
// compared with their committed pictures in pelmora/tests/data. After a change of their painting,
// look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "root_frame_host.h"
#include "root_frame_picture.h"
#include "zk/mission_original_page/mission_panel.h"
#include "zk/mission_original_page/mission_result_dialog.h"
#include "zk/render/renderer.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"

namespace zk::pelmora_missions {
namespace {

namespace mp = mission_progress;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;

// A picture of one colour with a dark one-pixel border.
ui::ColorImage framed(std::uint64_t width, std::uint64_t height, ui::Color32 colour) {
  std::vector<ui::Color32> pixels(width * height);
  for (std::uint64_t y = 0; y < height; ++y)
    for (std::uint64_t x = 0; x < width; ++x) {
      const bool edge = y == 0 || y + 1 == height || x == 0 || x + 1 == width;
      pixels[y * width + x] = edge ? ui::Color32::rgba(40, 40, 40, 255) : colour;
    }
  return ui::color_image_new({width, height}, std::move(pixels));
}

class MissionsImageTest : public pelmora_pictures::PictureTest {
 protected:
  MissionsImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    host_ = pelmora_pictures::root_frame_picture_host(
        [this](ui::Ui& ui, const frontend_root::testing::PassInfo&) { draw(ui); }, kWidth, kHeight);
    progress_.completed = 0x3F;
    progress_.generation = 6;
    progress_.next = *mp::original_mission_number(7);
  }

  void draw(ui::Ui& ui) {
    const mission_original_page::MissionDialogResources resources{
        .templates = with_resources_ ? &templates_ : nullptr,
        .bitmaps = with_resources_ ? &bitmaps_ : nullptr};
    if (dialog_) {
      static_cast<void>(mission_original_page::mission_result_dialog(state_, resources, ui.context()));
      return;
    }
    // The panel stands on its page, whose frame is the dialog grey.
    static_cast<void>(
        ui::painter_rect_filled(ui.painter(), ui.max_rect(), ui::Color32::rgba(212, 212, 212, 255)));
    const mission_original_page::MissionPanelView view{.selected = *mp::original_mission_number(7),
                                                       .progress = &progress_,
                                                       .human_caption = "Red Rockets",
                                                       .start_enabled = true,
                                                       .prepared_here = false};
    static_cast<void>(mission_original_page::original_mission_panel(ui, view, resources));
  }

  void add_resources(std::uint16_t dialog, frontend_menu::DialogRect rect, ui::Color32 colour) {
    with_resources_ = true;
    frontend_menu::DialogTemplate layout;
    layout.rect = rect;
    templates_.insert_or_assign(dialog, layout);
    bitmaps_.emplace(dialog == mission_original_page::kPanelTemplate ? mission_original_page::kPanelBitmap
                                                                     : missions::kCompletedPicture,
                     ui::load_ui_texture(host_->context(), "test mission picture", framed(400, 300, colour),
                                         ui::TextureOptions{}));
  }

  void settle_seven() {
    dialog_ = true;
    mp::MissionOutcome outcome;
    outcome.result = mp::MissionWon{};
    outcome.has_next = true;
    outcome.next_mission = 8;
    outcome.played_mission = 7;
    state_.last_mission_outcome = outcome;
    state_.final_mission_result = false;
  }

  [[nodiscard]] std::vector<std::uint8_t> picture() {
    for (int i = 0; i < 2; ++i) pelmora_pictures::apply_frame_textures(*renderer_, host_->frame());
    return draw_output(host_->frame());
  }

  std::unique_ptr<frontend_root::testing::RootFrameHost> host_;
  mp::MissionProgress progress_;
  mp::MissionState state_;
  frontend_menu::DialogTemplates templates_;
  dialog_geometry::FrontendBitmaps bitmaps_;
  bool with_resources_ = false;
  bool dialog_ = false;
};

TEST_F(MissionsImageTest, ThePanelWithoutResources) {
  pelmora_pictures::check_picture("mission_panel_built_in.png", kWidth, kHeight, picture());
}

TEST_F(MissionsImageTest, ThePanelWithItsTemplateAndBackdrop) {
  add_resources(mission_original_page::kPanelTemplate, {0, 0, 420, 205},
                ui::Color32::rgba(150, 180, 210, 255));
  pelmora_pictures::check_picture("mission_panel_template.png", kWidth, kHeight, picture());
}

TEST_F(MissionsImageTest, TheResultDialogWithoutResources) {
  settle_seven();
  pelmora_pictures::check_picture("mission_result_built_in.png", kWidth, kHeight, picture());
}

TEST_F(MissionsImageTest, TheResultDialogWithItsTemplateAndPicture) {
  settle_seven();
  add_resources(missions::kOrdinaryResultTemplate, {0, 0, 186, 89}, ui::Color32::rgba(200, 170, 120, 255));
  pelmora_pictures::check_picture("mission_result_template.png", kWidth, kHeight, picture());
}

}  // namespace
}  // namespace zk::pelmora_missions
