// The shell's settings page as a player sees it at the top of its column: the preview step keys
// with the left key waiting for its capture, and the head of the game controls. Drawn with the
// program's font layout at 800 x 600 under Xvfb, written to the build's test-picture folder for a
// person to look at and compared with its committed picture in pelmora/tests/data.
// After a change of the page's painting, look at the new picture and write it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "picture_check.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/settings_page.h"
#include "zk/ui/context.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_settings_page_image_test {
namespace {

constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 600;

class SettingsPageImageTest : public pelmora_pictures::PictureTest {
 protected:
  SettingsPageImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}
  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    desktop_ = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
    desktop_->shell().page = shell::ShellPage::Settings;
    harness_ = picture_harness([this](ui::Ui& root) { shell::settings_page(*desktop_, root); });
  }
  std::unique_ptr<shell::DesktopState> desktop_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(SettingsPageImageTest, ThePreviewKeysWaitingForTheLeftKey) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  harness_->frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Change left (A)"));
  harness_->frame();
  harness_->frame();
  const std::vector<std::uint8_t> pixels = draw_output(harness_->frame());
  pelmora_pictures::check_picture("settings_page_preview_keys.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_settings_page_image_test
