// The original-style in-match menu as a player sees it over a match: the main page of the window with
// the series' round victories and sudden death unavailable, and the draw confirmation, laid out
// headless over a plain landscape colour, drawn by the renderer at 640 x 480 under Xvfb and read back.
// The pictures are written to the build's test-picture folder for a person to look at and compared
// with their committed references in pelmora/tests/data. After a deliberate change of the menu's
// look, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
//       --gtest_filter='MatchMenuImageTest.*'
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/match_menu/original_match_menu.h"
#include "zk/match_normal/match_menu_record.h"
#include "zk/render/renderer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_match_menu_image_test {
namespace {

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
constexpr std::uint64_t kMatch = 5;

std::vector<std::uint8_t> draw_menu(bool draw_confirmation) {
  const std::vector<match_menu::MenuTally> tally{{21, 1}, {22, 0}};
  const std::vector<match_menu::MenuTeam> teams{{"Red Rockets", 21}, {"Blue Herons", 22}};
  match_menu::OriginalMenuArgs args{.match = kMatch,
                                    .active = true,
                                    .draw_available = true,
                                    .sudden_death_available = false,
                                    .tally = std::span<const match_menu::MenuTally>(tally),
                                    .teams = teams};
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        ui::RectShape land;
        land.rect = ui::Rect{{0.0F, 0.0F}, {float{kWidth}, float{kHeight}}};
        land.fill = ui::Color32::rgba(70, 120, 60, 255);
        (void)ui::painter_add(ui.painter(), ui::Shape{land});
        (void)match_menu::original_match_menu(ui, args);
      },
      {static_cast<float>(kWidth), static_cast<float>(kHeight)});
  // The program's font layout, as the window draws.
  ui::set_text_layout(harness.context(), std::make_shared<ui::FontTextLayout>());
  harness.frame();
  harness.key(ui::Key::Escape);
  harness.frames(2);
  if (draw_confirmation) {
    EXPECT_TRUE(harness.click_node(ui::Role::Button, match_menu::kDrawGameText));
    harness.frames(2);
    EXPECT_NE(harness.find_node(ui::Role::Label, match_menu::kDrawQuestion), nullptr);
  }
  // The pointer away from the window, so that no hover face shows.
  harness.move_to({4.0F, 4.0F});
  (void)harness.frame();
  const ui::FrameOutput& output = harness.frame();
  EXPECT_EQ(match_normal::match_menu_state(harness.context(), kMatch).open, 1);
  auto renderer = render::create_native_renderer(false);
  EXPECT_TRUE(renderer.has_value());
  if (!renderer) return {};
  const pelmora_pictures::PictureTarget target(kWidth, kHeight);
  return pelmora_pictures::draw_frame_output(**renderer, target, output, kWidth, kHeight);
}

class MatchMenuImageTest : public render::testing::GlTest {};

TEST_F(MatchMenuImageTest, TheWindowWithTheRoundVictories) {
  const std::vector<std::uint8_t> pixels = draw_menu(false);
  ASSERT_FALSE(pixels.empty());
  pelmora_pictures::check_picture("match_menu_main.png", kWidth, kHeight, pixels);
}

TEST_F(MatchMenuImageTest, TheDrawConfirmation) {
  const std::vector<std::uint8_t> pixels = draw_menu(true);
  ASSERT_FALSE(pixels.empty());
  pelmora_pictures::check_picture("match_menu_draw_confirmation.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_match_menu_image_test
