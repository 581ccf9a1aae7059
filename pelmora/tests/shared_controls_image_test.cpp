// The shared original-style controls as a player sees them: the test page (tabs, a keyboard list,
// two sliders, a labelled field, the page drop-downs and the hint footer) drawn headless through the
// desktop's root frame, rendered at 640 x 480 under Xvfb and read back, with high contrast
// off and on. The pictures are written to the build's test-picture folder for a person to look at
// and compared with their committed pictures in pelmora/tests/data. After a change of the
// controls' painting, look at the new pictures and write them as the references with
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
#include "picture_check.h"
#include "root_frame_host.h"
#include "root_frame_picture.h"
#include "shared_controls_page.h"
#include "zk/render/renderer.h"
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

}  // namespace
}  // namespace zk::pelmora_shared_controls
