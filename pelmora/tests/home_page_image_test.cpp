// The original-style home page as a player sees it before the earlier game's artwork is imported:
// no dialog templates, no front-end bitmaps and no string tables, so every entry stands at its
// built-in place as a classic face with its name, on the plain page with the program's heading and
// the line saying that the artwork has not been imported, and the hint line shows the help of the
// focused entry. A second picture shows the exit confirmation over the page. Both are drawn with the
// program's font layout, rendered at 800 x 600 under Xvfb and read back; they are written to the
// build's test-picture folder for a person to look at and compared with their committed pictures in
// pelmora/tests/data, and a few pixels are checked too.
// After a change of the page's painting, look at the new pictures and write them as the references
// with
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
#include "zk/frontend_ui/exit_confirmation.h"
#include "zk/frontend_ui/home_changes.h"
#include "zk/frontend_ui/home_page.h"
#include "zk/render/renderer.h"
#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_home_page_image_test {
namespace {

namespace fu = frontend_ui;

constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 600;
// The page of 636 x 431 points centred in the window.
constexpr std::int32_t kPageLeft = 82;
constexpr std::int32_t kPageTop = 84;
using Rgb = std::array<std::uint8_t, 3>;

class HomePageImageTest : public pelmora_pictures::PictureTest {
 protected:
  HomePageImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    harness_ = picture_harness([this](ui::Ui& root) { draw(root); });
  }

  void draw(ui::Ui& root) {
    fu::apply_home_changes(state_, fu::home_page_frame(state_, {}, facts_, root).changes);
    if (state_.exit.frontend_overlay == fu::kExitConfirmationOverlay) {
      const fu::ExitModalOutcome outcome =
          fu::exit_confirmation_modal(state_.exit, {}, {.on_home = true}, root.context());
      if (outcome.change) fu::apply_home_change(state_, *outcome.change);
    }
  }

  [[nodiscard]] std::vector<std::uint8_t> picture() { return draw_output(harness_->frame()); }

  [[nodiscard]] static std::optional<Rgb> at(const std::vector<std::uint8_t>& pixels, std::int32_t x,
                                             std::int32_t y) {
    return pelmora_pictures::colour_at(pixels, kWidth, kHeight, x, y);
  }

  fu::HomePageState state_;
  fu::HomeFrameFacts facts_{.game_data_open = true};
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(HomePageImageTest, TheFallbackPageWithPlayFocused) {
  state_.exit.home_focus_request = static_cast<std::uint8_t>(fu::HomeAction::Play);
  harness_->frame();
  harness_->frame();
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("home_page_fallback.png", kWidth, kHeight, pixels);
  EXPECT_EQ(at(pixels, kPageLeft - 2, kPageTop + 100), (Rgb{0, 0, 0})) << "black around the page";
  EXPECT_EQ(at(pixels, kPageLeft + 200, kPageTop + 215), (Rgb{212, 212, 212})) << "the plain page";
  EXPECT_EQ(at(pixels, kPageLeft + 6, kPageTop + 20), (Rgb{255, 255, 255})) << "the caption box";
  // Play stands at origin + (368, 241); its focus ring lies one point inside it.
  EXPECT_EQ(at(pixels, kPageLeft + 368 + 1, kPageTop + 241 + 40), (Rgb{120, 0, 20})) << "the focus ring";
}

TEST_F(HomePageImageTest, TheExitConfirmationOverThePage) {
  harness_->frame();
  fu::apply_home_change(state_, fu::open_exit_confirmation(harness_->context()));
  harness_->frame();
  harness_->frame();
  const std::vector<std::uint8_t> pixels = picture();
  pelmora_pictures::check_picture("home_page_exit_confirmation.png", kWidth, kHeight, pixels);
  // The backdrop darkens the page beside the modal.
  const std::optional<Rgb> dimmed = at(pixels, kPageLeft + 40, kPageTop + 180);
  ASSERT_TRUE(dimmed.has_value());
  EXPECT_LT((*dimmed)[0], 212);
  EXPECT_GT((*dimmed)[0], 0);
}

}  // namespace
}  // namespace zk::pelmora_home_page_image_test
