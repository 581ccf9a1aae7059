// The classic controls as a player sees them: the page of dialog template 102 (raised and checked
// faces, the dotted focus cue on the default button, a disabled caption, an edit field and a list
// with a selected row) drawn headless through the desktop's root frame, rendered at
// 640 x 480 under Xvfb and read back, with high contrast off and on. The pictures are written to the
// build's test-picture folder for a person to look at and compared with their committed pictures in
// pelmora/tests/data; a few pixels are checked too. After a change of the controls' painting, look at
// the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "classic_page.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "root_frame_host.h"
#include "root_frame_picture.h"
#include "zk/render/renderer.h"
#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"

namespace zk::pelmora_classic_controls_image_test {
namespace {

namespace fc = frontend_controls;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
using Rgb = std::array<std::uint8_t, 3>;

class ClassicControlsImageTest : public pelmora_pictures::PictureTest {
 protected:
  ClassicControlsImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    page_.sound = true;
    host_ = pelmora_pictures::root_frame_picture_host(
        [this](ui::Ui& ui, const frontend_root::testing::PassInfo& pass) { page_.draw(ui, pass); }, kWidth,
        kHeight);
  }

  [[nodiscard]] std::vector<std::uint8_t> picture(std::uint8_t high_contrast) {
    presentation::ComfortChoice comfort;
    comfort.high_contrast = high_contrast;
    host_->set_comfort(comfort);
    host_->frame();
    return draw_output(host_->frame());
  }

  fc::testing::ClassicPage page_;
  std::unique_ptr<frontend_root::testing::RootFrameHost> host_;
};

TEST_F(ClassicControlsImageTest, TheTemplatePageInTheNormalLook) {
  const std::vector<std::uint8_t> pixels = picture(0);
  pelmora_pictures::check_picture("classic_controls_normal.png", kWidth, kHeight, pixels);
  const ui::Rect play = page_.responses.at(fc::testing::kPlayId).rect;
  // The face lies half a point inside the control, its outer ring on the control's first pixels.
  EXPECT_EQ(at(pixels, {play.min.x, play.min.y + 5.0F}), (Rgb{255, 255, 255})) << "the raised bevel";
  EXPECT_EQ(at(pixels, {play.min.x + 1.0F, play.min.y + 5.0F}), (Rgb{227, 227, 227})) << "its inner ring";
  EXPECT_EQ(at(pixels, {play.min.x + 2.0F, play.min.y + 2.0F}), (Rgb{0, 0, 0})) << "the focus cue";
  EXPECT_EQ(at(pixels, {play.min.x + 3.0F, play.min.y + 2.0F}), (Rgb{245, 245, 245})) << "between its dots";
  EXPECT_EQ(at(pixels, {play.min.x + 10.0F, play.min.y + 5.0F}), (Rgb{245, 245, 245})) << "the face";
}

TEST_F(ClassicControlsImageTest, TheTemplatePageInHighContrast) {
  const std::vector<std::uint8_t> pixels = picture(1);
  pelmora_pictures::check_picture("classic_controls_high_contrast.png", kWidth, kHeight, pixels);
  const auto blue_row = host_->harness().find_node(ui::Role::ListBoxOption, "Blue Team");
  ASSERT_NE(blue_row, nullptr);
  ASSERT_TRUE(blue_row->bounds.has_value());
  const ui::Vec2 inside{static_cast<float>((*blue_row->bounds)[2]) - 3.0F,
                        static_cast<float>((*blue_row->bounds)[1]) + 6.0F};
  EXPECT_EQ(at(pixels, inside), (Rgb{0, 64, 160})) << "the high-contrast selection";
}

}  // namespace
}  // namespace zk::pelmora_classic_controls_image_test
