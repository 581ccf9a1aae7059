// The original-style settings page as a player sees it once the menu artwork of the game-data folder
// is imported: the desktop over the fixture game folder with the fixture front-end executable, the
// root frame installed as the program installs it, the import run to its end and its artwork
// installed, drawn at the earlier game's 640 x 480 under Xvfb. The Video options tab over the
// imported backdrop, and the Data and controls page with the artwork import panel open. Written to
// the build's test-picture folder for a person to look at and compared with their committed
// pictures in pelmora/tests/data (ZK_UPDATE_PICTURES=1 writes them). Without Xvfb or an OpenGL 4.3
// context the test is skipped.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop_walk.h"
#include "folder_panel_arrangement.h"
#include "picture_check.h"
#include "zk/artwork_panel/artwork_panel.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/menu_bundle_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_imported_settings_image_test {
namespace {

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;

class ImportedSettingsImageTest : public pelmora_pictures::PictureTest {
 protected:
  ImportedSettingsImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}
  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    game_.add_required_files();
    game_.add_file("frontend.exe", testkit::write_full_frontend_exe());
    desktop_ = shell::DesktopState::new_desktop(game_.root(), shell::DataFolderDiscovery::none());
    // Every job after the folder's inspection runs here, when the frames ask for it.
    desktop_->data_job_slot().start_thread = [this](std::string_view, std::function<void()> body) {
      jobs_.push_back(std::move(body));
      return std::expected<void, std::string>{};
    };
    frontend_root::install_frontend_root(*desktop_);
    desktop_->set_modern_menu(false);
    harness_ = picture_harness(nullptr);
    harness_->set_app(desktop_.get());
    // The folder's inspection runs on its worker; its answer is taken by a frame.
    ASSERT_TRUE(shell::testing::frames_until(
        [this] { return desktop_->asset_store() != nullptr || !desktop_->data_job_running(); },
        [this] { pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame()); }))
        << desktop_->data_status();
    ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
    ASSERT_TRUE(desktop_->open_home_destination_page(shell::kHomeSettings));
    for (int i = 0; i < 200 && !installed(); ++i) {
      while (!jobs_.empty()) {
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        job();
      }
      pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
    }
    ASSERT_TRUE(installed()) << desktop_->data().menu_art_status();
  }

  [[nodiscard]] bool installed() const {
    return desktop_->data().artwork().menu_textures.contains(227) && !desktop_->data().artwork().upload;
  }
  void check(const std::string& name) {
    for (int i = 0; i < 2; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
    const std::vector<std::uint8_t> pixels = draw_output(harness_->frame());
    pelmora_pictures::check_picture(name, kWidth, kHeight, pixels);
  }

  testkit::GameFolder game_;
  std::deque<std::function<void()>> jobs_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(ImportedSettingsImageTest, TheVideoOptionsTabOverTheImportedArtwork) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  check("imported_settings_video.png");
}

TEST_F(ImportedSettingsImageTest, TheDataAndControlsPageWithTheArtworkPanelOpen) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Data and controls"));
  // The page's body, with the panel's header, is laid out in the next frame.
  pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, artwork_panel::kArtworkSectionTitle));
  // The fixture folder's name changes from run to run; the field shows a fixed one.
  data_source::test_support::folder_panel_fields(desktop_->edit_data_source()).typed_folder_path =
      "/games/Tumbets 2";
  check("imported_settings_data_controls.png");
}

}  // namespace
}  // namespace zk::pelmora_imported_settings_image_test
