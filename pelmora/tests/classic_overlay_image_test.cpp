// The classic in-match panels as a player sees them: the weapon panel slid in at the bottom right
// and the network chat panel slid down from the top edge with a typed draft and its caret, drawn
// headless into a paint list, rendered at 800 x 600 under Xvfb and read back. The picture is written
// to the build's test-picture folder for a person to look at, and the panels' lines, the draft and
// the palette are checked at their pixels. The match runtime and the weapon panel painter are the
// controller input tests' doubles: the palette shows its weapons as plain buttons and the palette
// font draws each character as a white block. Without Xvfb or an OpenGL 4.3 context the test is
// skipped with the reason.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classic_panel_fakes.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/controller_input/classic_match_overlay.h"
#include "zk/controller_input/match_weapon_palette.h"
#include "zk/render/renderer.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_overlay_image_test {
namespace {

namespace ci = controller_input;

constexpr std::uint32_t kOverlayWidth = 800;
constexpr std::uint32_t kOverlayHeight = 600;
// The chat panel's left edge on an 800-pixel screen.
constexpr std::int32_t kOverlayPanelX = 80;

std::optional<std::array<std::uint8_t, 3>> overlay_colour_at(const std::vector<std::uint8_t>& pixels,
                                                             std::int32_t x, std::int32_t y) {
  return pelmora_pictures::colour_at(pixels, kOverlayWidth, kOverlayHeight, x, y);
}

constexpr std::array<std::uint8_t, 3> kOverlayWhite{255, 255, 255};
constexpr std::array<std::uint8_t, 3> kOverlayBlack{0, 0, 0};

class ClassicOverlayImageTest : public pelmora_pictures::PictureTest {
 protected:
  ClassicOverlayImageTest() : pelmora_pictures::PictureTest(kOverlayWidth, kOverlayHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    runtime_.paint_palette_blocks = true;
    runtime_.history = {"first line", "second line"};
    runtime_.machines = {"north", "south"};
    desktop_.runtime = &runtime_;
    harness_ = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& root) { ci::classic_match_overlay(desktop_, root, weapons_); },
        ui::Vec2{static_cast<float>(kOverlayWidth), static_cast<float>(kOverlayHeight)});
  }

  [[nodiscard]] std::vector<std::uint8_t> picture(const ui::FrameOutput& output) {
    return draw_output(output);
  }

  ci::testing::FakeMatchRuntime runtime_;
  ci::testing::FakeDesktop desktop_;
  std::vector<ci::WeaponEntry> weapons_ = ci::testing::weapon_list({1, 5, 45});
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(ClassicOverlayImageTest, TheWeaponPanelAndTheChatPanelWithATypedDraft) {
  // The chat opens first and takes the keyboard; the weapon panel opens over the match next.
  desktop_.state.chat_open = true;
  desktop_.state.panel_activation = true;
  runtime_.tick = 0;
  harness_->frame();
  desktop_.state.weapon_panel_open = true;
  // Thirteen ticks slide the chat in; then the draft is typed.
  for (int i = 0; i < 13; ++i) {
    *runtime_.tick += 1;
    harness_->frame();
  }
  harness_->push(ui::InputEvent::text_event("gg wp"));
  harness_->frame();
  // The next tick shows the caret, held solid after the change.
  *runtime_.tick += 1;
  const std::vector<std::uint8_t> pixels = picture(harness_->frame());
  ASSERT_EQ(pixels.size(), std::size_t{kOverlayWidth} * kOverlayHeight * 4);
  render::testing::write_png(render::testing::picture_path("classic_overlay.png"), kOverlayWidth,
                             kOverlayHeight, pixels);

  const std::int32_t x = kOverlayPanelX;
  // The chat panel's frame lines and the separator under the history, which ends at x + 520.
  EXPECT_EQ(overlay_colour_at(pixels, x + 320, 0), kOverlayWhite);
  EXPECT_EQ(overlay_colour_at(pixels, x + 320, 74), kOverlayWhite);
  EXPECT_EQ(overlay_colour_at(pixels, x, 40), kOverlayWhite);
  EXPECT_EQ(overlay_colour_at(pixels, x + 639, 40), kOverlayWhite);
  EXPECT_EQ(overlay_colour_at(pixels, x + 300, 61), kOverlayWhite);
  EXPECT_EQ(overlay_colour_at(pixels, x + 560, 61), kOverlayBlack);
  EXPECT_EQ(overlay_colour_at(pixels, x + 320, 76), kOverlayBlack) << "the panel ends at its 76th row";
  // The draft's first character block and the caret after the five characters (33 pixels).
  EXPECT_EQ(overlay_colour_at(pixels, x + 4, 68), kOverlayWhite);
  EXPECT_EQ(overlay_colour_at(pixels, x + 2 + 33, 68), kOverlayWhite);
  EXPECT_EQ(overlay_colour_at(pixels, x + 2 + 40, 68), kOverlayBlack);

  // The palette's buttons lie inside its rectangle at the bottom right, and nothing is drawn
  // between the two panels.
  const ui::Rect area = ci::layout_weapon_palette(
      ui::Rect{{0, 0}, {static_cast<float>(kOverlayWidth), static_cast<float>(kOverlayHeight)}}, weapons_,
      65536);
  const auto first_button = overlay_colour_at(pixels, static_cast<std::int32_t>(area.min.x) + 4,
                                              static_cast<std::int32_t>(area.min.y) + 4);
  ASSERT_TRUE(first_button.has_value());
  EXPECT_NE(*first_button, kOverlayBlack);
  EXPECT_EQ(overlay_colour_at(pixels, 400, 300), kOverlayBlack);
  EXPECT_EQ(overlay_colour_at(pixels, static_cast<std::int32_t>(area.min.x) - 4,
                              static_cast<std::int32_t>(area.max.y) - 4),
            kOverlayBlack);
}

}  // namespace
}  // namespace zk::pelmora_overlay_image_test
