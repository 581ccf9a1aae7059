// The shell's settings page as a player sees it: the top of its column with the way back to the
// modern menus and the language resources,
// the preview step keys (the left key waiting for its capture) and the head of the game controls,
// its audio block, and its scene-resources block after a check. Drawn with
// the program's font layout at 800 x 600 under Xvfb, written to the build's test-picture folder for a person
// to look at and compared with its committed picture in pelmora/tests/data. After a change of the page's
// painting, look at the new picture and write it as the reference with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "picture_check.h"
#include "shell_arrangement.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_cd/cd_order.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/settings_page.h"
#include "zk/shell/shell_pages.h"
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
    shell::testing::arrange_shell(*desktop_).page = shell::ShellPage::Settings;
    // The page is shown by the original-style pages, so the modern menus are off.
    desktop_->set_modern_menu(false);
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

// The audio block with a staged change: Music lowered to 40 and Effects muted, the output
// unavailable on the null device, a typed preview file with the Speech channel chosen, and the CD
// order's nine tracks with the second unchecked.
TEST_F(SettingsPageImageTest, TheAudioLevelsOutputPreviewAndCdOrder) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  shell::DesktopAudioRecords& records = shell::testing::arrange_audio_records(*desktop_);
  records.preferences.staged.levels[0].volume = 40;
  records.preferences.staged.levels[1].muted = 1;
  records.preview.file_name = "Data/Wav/Speech/Hello.wav";
  records.preview.channel = 2;
  // Without a user folder no order was loaded; Default makes the earlier game's nine.
  frontend_cd::cd_order_action(records.cd, 5);
  ASSERT_TRUE(records.cd.order.has_value());
  records.cd.order->rows[1].checked = false;
  auto audio = picture_harness([this](ui::Ui& root) { shell::settings_audio_section(*desktop_, root); });
  audio->frame();
  audio->frame();
  const std::vector<std::uint8_t> pixels = draw_output(audio->frame());
  pelmora_pictures::check_picture("settings_page_audio.png", kWidth, kHeight, pixels);
}

// The scene-resources block with the selection of the scene preview, a failed check's reason and
// the last successful check, which found a sprite without the manual-walking resources.
TEST_F(SettingsPageImageTest, TheSceneResourcesAfterAFailedCheck) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  shell::ShellPageFields& fields = desktop_->edit_page_fields();
  fields.scene_sprite_entry = "data\\spr\\wbaz.spr";
  fields.check_status = "Sprite entry data\\spr\\wbaz.spr was not found in Data/Gfx/Gfx.dir.";
  fields.check_status_from_scene = true;
  desktop_->edit_data_source().last_scene_check =
      data_source::SceneResourcesChecked{.terrain = "Data/land.dat",
                                         .width = 1920,
                                         .height = 696,
                                         .archive = "Data/Gfx/Gfx.dir",
                                         .entry = "data\\spr\\wfly.spr",
                                         .frame_count = 4,
                                         .manual_walking = false};
  auto scene = picture_harness([this](ui::Ui& root) { shell::settings_scene_section(*desktop_, root); });
  scene->frame();
  scene->frame();
  const std::vector<std::uint8_t> pixels = draw_output(scene->frame());
  pelmora_pictures::check_picture("settings_page_scene_resources.png", kWidth, kHeight, pixels);
}

}  // namespace
}  // namespace zk::pelmora_settings_page_image_test
