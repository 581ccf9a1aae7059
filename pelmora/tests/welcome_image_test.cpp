// The window's first screens as a player sees them, drawn with the program's font layout, rendered
// at 1280 x 800 under Xvfb and read back. Until a folder has been inspected and opened the menu
// shows its Welcome card on the diorama's curtain under the vignette (the card eases in from 3
// units lower on the first frame); once the command line's folder, a game folder made by our own
// writers, has been inspected without problems, the Title follows, and any key leaves it for the
// controls choice; Escape on the Welcome card opens the quit confirmation over it. The first frame
// is taken of a desktop started without a folder and the Title on the first frame of a fresh
// context, so that neither depends on how long the inspection took. The pictures are written to the
// build's test-picture folder for a person to look at and compared with their committed pictures in
// pelmora/tests/data within a small tolerance; a few pixels are checked too. After a change of the
// menu's painting, look at the new picture and write it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped with
// the reason.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop_walk.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/menu/menu_root.h"
#include "zk/render/renderer.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_welcome_image_test {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

using Rgb = std::array<std::uint8_t, 3>;

bool near(const std::optional<Rgb>& seen, const Rgb& wanted) {
  return seen && pelmora_pictures::colours_near(*seen, wanted);
}

class WelcomeImageTest : public pelmora_pictures::PictureTest {
 protected:
  WelcomeImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    folder_.add_required_files();
    // The menu starts on its default screen, whatever the environment chose.
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
  }

  // A context like the window's for the desktop, with the program's font layout.
  [[nodiscard]] static std::unique_ptr<ui_testkit::UiHarness> window(shell::DesktopState& desktop) {
    auto harness = std::make_unique<ui_testkit::UiHarness>(
        [&desktop](ui::Ui& ui) { desktop.draw(ui, ui::FrameEnvironment{}); },
        ui::Vec2{float{kWidth}, float{kHeight}});
    ui::set_text_layout(harness->context(), std::make_shared<ui::FontTextLayout>());
    return harness;
  }

  testkit::GameFolder folder_;
};

TEST_F(WelcomeImageTest, TheFirstFrameShowsTheWelcomeCardOnTheVignettedScreen) {
  const auto desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  const auto harness = window(*desktop);
  const ui::FrameOutput& output = harness->frame();
  ASSERT_EQ(desktop->menu().stack, std::vector<menu::MenuScreen>{menu::MenuScreen::Welcome});
  const std::vector<std::uint8_t> pixels = draw_output(output);
  pelmora_pictures::check_picture("welcome_first_frame.png", kWidth, kHeight, pixels);

  const auto at = [&](std::int32_t x, std::int32_t y) {
    return pelmora_pictures::colour_at(pixels, kWidth, kHeight, x, y);
  };
  // The curtain's navy, darkened by the vignette in the corner.
  EXPECT_TRUE(near(at(2, 2), Rgb{4, 4, 9}));
  // The card (40 x 27 units of 16.24 points, centred, 3 units low on the first frame) is paper in
  // its empty bottom row.
  EXPECT_TRUE(near(at(340, 640), Rgb{247, 231, 161})) << "the card's paper";
}

TEST_F(WelcomeImageTest, TheInspectedCommandLineFolderLeadsToTheTitle) {
  const auto desktop = shell::DesktopState::new_desktop(folder_.root(), shell::DataFolderDiscovery::none());
  {
    const auto starting = window(*desktop);
    static_cast<void>(shell::testing::frames_until([&] { return !desktop->data_job_running(); },
                                                   [&] { static_cast<void>(starting->frame()); }));
  }
  ASSERT_FALSE(desktop->data_job_running()) << "the inspection did not finish";
  ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();
  const auto harness = window(*desktop);
  const ui::FrameOutput& output = harness->frame();
  ASSERT_EQ(desktop->menu().stack, std::vector<menu::MenuScreen>{menu::MenuScreen::Title});
  const std::vector<std::uint8_t> pixels = draw_output(output);
  pelmora_pictures::check_picture("title_after_inspection.png", kWidth, kHeight, pixels);

  const auto at = [&](std::int32_t x, std::int32_t y) {
    return pelmora_pictures::colour_at(pixels, kWidth, kHeight, x, y);
  };
  EXPECT_TRUE(near(at(2, 2), Rgb{4, 4, 9}));
  // The pill's dark fill over its faint gold glow and the curtain, left of the prompt.
  EXPECT_TRUE(near(at(515, 348), Rgb{37, 23, 20})) << "the pill";
}

TEST_F(WelcomeImageTest, AFolderTypedIntoTheFocusedFieldEnablesInspect) {
  const auto desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  const auto harness = window(*desktop);
  // The card settles, then Down takes the menu's focus to the field and the folder is typed.
  for (int i = 0; i < 60; ++i) harness->frame();
  harness->key(ui::Key::ArrowDown);
  harness->frame();
  harness->push(ui::InputEvent::text_event("/games/Tumbets 2"));
  for (int i = 0; i < 30; ++i) harness->frame();
  ASSERT_EQ(desktop->typed_data_folder(), "/games/Tumbets 2");
  const ui::FrameOutput& output = harness->frame();
  const std::vector<std::uint8_t> pixels = draw_output(output);
  pelmora_pictures::check_picture("welcome_typed_folder.png", kWidth, kHeight, pixels);
}

TEST_F(WelcomeImageTest, AnyKeyOnTheTitleLeadsToTheControlsChoiceWithClassicFocused) {
  const auto desktop = shell::DesktopState::new_desktop(folder_.root(), shell::DataFolderDiscovery::none());
  const auto harness = window(*desktop);
  ASSERT_TRUE(shell::testing::frames_until([&] { return !desktop->data_job_running(); },
                                           [&] { static_cast<void>(harness->frame()); }))
      << "the inspection did not finish";
  ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();
  harness->frame();
  ASSERT_EQ(desktop->menu().stack, std::vector<menu::MenuScreen>{menu::MenuScreen::Title});
  harness->key(ui::Key::K);
  // The card eases in over 0.6 s and the focused card grows.
  for (int i = 0; i < 60; ++i) harness->frame();
  ASSERT_EQ(desktop->menu().stack,
            (std::vector<menu::MenuScreen>{menu::MenuScreen::Home, menu::MenuScreen::ControlsChoice}));
  const ui::FrameOutput& output = harness->frame();
  const std::vector<std::uint8_t> pixels = draw_output(output);
  pelmora_pictures::check_picture("controls_choice.png", kWidth, kHeight, pixels);
}

TEST_F(WelcomeImageTest, EscapeOnWelcomeOpensTheQuitConfirmationOverTheDimmedCard) {
  const auto desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  const auto harness = window(*desktop);
  for (int i = 0; i < 60; ++i) harness->frame();
  harness->key(ui::Key::Escape);
  // The dialog springs up over 0.45 s and its default button, Stay, takes the focus.
  for (int i = 0; i < 60; ++i) harness->frame();
  ASSERT_EQ(desktop->menu().modal, menu::kQuitConfirmationModal);
  const ui::FrameOutput& output = harness->frame();
  const std::vector<std::uint8_t> pixels = draw_output(output);
  pelmora_pictures::check_picture("welcome_quit_confirmation.png", kWidth, kHeight, pixels);

  const auto at = [&](std::int32_t x, std::int32_t y) {
    return pelmora_pictures::colour_at(pixels, kWidth, kHeight, x, y);
  };
  // The dialog's card (34 x 22 units of 16.24 points, centred) is paper just inside its left edge
  // at mid height.
  EXPECT_TRUE(near(at(380, 400), Rgb{247, 231, 161})) << "the dialog's paper";
}

}  // namespace
}  // namespace zk::pelmora_welcome_image_test
