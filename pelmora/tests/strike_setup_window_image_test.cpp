// The strike setup column on the real local setup screen, as a player sees it at 1280 x 800: the
// desktop opened a fixture game folder and imported its team pool, the player opened "More setup
// options" and then saved the setup profile; the window shows the column, with the hotseat start
// panel above the profile row, over the setup page with its status line. Drawn through the program's root
// frame over a whole desktop, rendered under Xvfb and read back, written to the build's test-picture folder
// for a person to look at and compared with the committed picture in pelmora/tests/data. After a change of
// the window's painting, look at the new picture and write it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// Without Xvfb or an OpenGL 4.3 context the test is skipped with the reason.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "desktop_walk.h"
#include "picture_check.h"
#include "shell_arrangement.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/render/renderer.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_strike_setup_window_image_test {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

class StrikeSetupWindowImageTest : public pelmora_pictures::PictureTest {
 protected:
  StrikeSetupWindowImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    game_.add_required_files();
    desktop_ = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
    desktop_->load_preview_keys(user_.path("pelmora"));
    frontend_root::install_frontend_root(*desktop_);
    // The column belongs to the original-style setup page, which shows while the modern menu is off.
    desktop_->set_modern_menu(false);
    harness_ = std::make_unique<ui_testkit::UiHarness>(nullptr, ui::Vec2{float{kWidth}, float{kHeight}});
    ui::set_text_layout(harness_->context(), std::make_shared<ui::FontTextLayout>());
    harness_->set_app(desktop_.get());
    desktop_->set_typed_data_folder(game_.root());
    desktop_->inspect_typed_data_folder();
    until_jobs_done();
    shell::ShellState& shell = shell::testing::arrange_shell(*desktop_);
    ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
    ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
    // The empty setup receives the two starter teams: no user folder holds a library.
    until_jobs_done();
  }

  void frame() { pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame()); }
  // Frames until the data job has ended and its answer was taken, bounded in time.
  void until_jobs_done() {
    ASSERT_TRUE(shell::testing::DesktopWalk(*harness_, *desktop_, [this] { frame(); }).until_jobs_done())
        << "the data job did not end: " << desktop_->data_status();
  }

  testkit::GameFolder game_;
  testkit::GameFolder user_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(StrikeSetupWindowImageTest, TheColumnInTheOptionsWindowAfterAProfileSave) {
  ASSERT_TRUE(desktop_->shell().team_pool.has_value()) << desktop_->data_status();
  ASSERT_TRUE(harness_->act_on_node(ui::Role::Button, "More setup options", ui::kActionClick));
  for (int i = 0; i < 20; ++i) frame();
  // The setup page starts loading its terrain and tumbet preview in one of those frames; the save is
  // the desktop's next data job once that one has ended (on a busy machine it may still run here).
  until_jobs_done();
  ASSERT_TRUE(harness_->act_on_node(ui::Role::Button, "Save setup profile", ui::kActionClick));
  until_jobs_done();
  EXPECT_EQ(desktop_->data_status(), "Applied setup profile saved atomically.");
  // However many frames the save took, the window has grown to its contents and the page under it
  // has settled before the picture.
  for (int i = 0; i < 20; ++i) frame();
  const std::vector<std::uint8_t> pixels = draw_output(harness_->frame());
  pelmora_pictures::check_picture("strike_setup_window.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_strike_setup_window_image_test
