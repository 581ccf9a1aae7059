// The automatic demonstration as a player sees it, drawn through the root frame on a desktop over the
// fixture game folder at 1280 x 720 with the window's fonts, by the renderer under Xvfb: the
// preparation overlay in the frame that launched it after two idle minutes on Home, then its match,
// prepared on the preparation worker through the local match flow's real start and hosted with the
// real HUD, sixty frames after it started. The pictures are written to the build's test-picture
// folder for a person to look at and compared with their committed references in pelmora/tests/data
// within a small tolerance. After a deliberate change of the look, look at the new pictures and write
// them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
//       --gtest_filter='DemonstrationImageTest.*'
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "folder_panel_arrangement.h"
#include "hotseat_fixture.h"
#include "picture_check.h"
#include "zk/demonstration_desktop/demonstration_desktop.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_ui/demonstration.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_demonstration_image_test {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DemonstrationImageTest : public pelmora_pictures::PictureTest {
 protected:
  DemonstrationImageTest() : PictureTest(kWidth, kHeight) {}
};

TEST_F(DemonstrationImageTest, ThePreparationOverlayAndTheRunningDemonstrationMatch) {
  if (!surface_ready()) return;
  hotseat::test::HotseatDesktop d;
  testkit::GameFolder& files = d.folder.folder;
  files.add_file(std::string(terrain::kSelectedUserTerrain),
                 file_bytes(files.root() + "/" + std::string(testkit::kMatchLandscape)));
  d.folder.open();
  data_source::test_support::open_folder_fields(d.desktop->edit_data_source()).asset_store = d.folder.store;
  d.store_seed(4242);

  hotseat::test::FakeClock clock;
  std::shared_ptr<hotseat::LocalMatchFlow> flow =
      desktop_match::desktop_local_match_flow(std::nullopt, &clock);
  flow->state().settings = d.hotseat.settings;
  flow->state().seed = d.hotseat.seed;
  flow->state().background_preparation = true;
  // The demonstration's own setup keeps the setup's teams and prepares the landscape as the user's
  // selected terrain, standing in for the shell's launch and the terrain editor.
  demonstration_desktop::DemonstrationSetup setup = [](shell::DesktopState& desktop,
                                                       hotseat::LocalMatchFlow& f,
                                                       std::uint32_t) -> std::expected<void, std::string> {
    auto opened = desktop.open_home_destination_page(shell::kHomePlay);
    if (opened) opened = desktop.open_local_setup_page();
    if (!opened) return std::unexpected(std::string("the local setup did not open"));
    f.state().settings.landscape_path = std::string(terrain::kSelectedUserTerrain);
    return {};
  };
  auto root = std::make_unique<frontend_root::OriginalRootFrame>(frontend_root::RootFrameParts{
      .match_host = desktop_match::hosted_match(std::nullopt, flow->match_end()),
      .local_match = flow,
      .demonstration = demonstration_desktop::desktop_demonstration(*d.desktop, flow, std::move(setup))});
  frontend_root::OriginalRootFrame& frame = *root;
  std::unique_ptr<ui_testkit::UiHarness> harness = picture_harness(nullptr);
  frame.import_frontend_bitmap(
      1, ui::load_ui_texture(
             harness->context(), "menu-artwork",
             ui::color_image_new({2, 2}, std::vector<ui::Color32>(4, ui::Color32::rgba(0, 0, 0, 255))),
             ui::TextureOptions{}));
  d.desktop->set_frontend_root(std::move(root));
  d.desktop->set_modern_menu(false);
  // The pictures show the demonstration on the status page, whose strip tells its state.
  d.desktop->choose_full_window_matches(false);
  harness->set_app(d.desktop.get());
  ASSERT_TRUE(d.desktop->back_one_page());
  ASSERT_TRUE(d.desktop->back_one_page());

  pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
  harness->advance_time(120.0);
  const ui::FrameOutput& overlay = harness->frame();
  ASSERT_TRUE(frame.demonstration_running()) << d.desktop->page_fields().status_line;
  ASSERT_NE(harness->find_node(ui::Role::Label, frontend_ui::kPreparingDemonstration), nullptr);
  pelmora_pictures::apply_frame_textures(*renderer_, overlay);
  pelmora_pictures::check_picture("demonstration_preparation.png", kWidth, kHeight, draw_output(overlay));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (d.desktop->page() != shell::ShellPage::Match && frame.demonstration_running() &&
         std::chrono::steady_clock::now() < deadline) {
    pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    if (d.desktop->page() != shell::ShellPage::Match)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(d.desktop->page(), shell::ShellPage::Match) << d.desktop->page_fields().status_line;
  for (int i = 0; i < 60; ++i) {
    clock.advance_frame();
    pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
  }
  clock.advance_frame();
  const ui::FrameOutput& running = harness->frame();
  ASSERT_TRUE(frame.demonstration_running());
  pelmora_pictures::check_picture("demonstration_match.png", kWidth, kHeight, draw_output(running));
}

}  // namespace
}  // namespace zk::pelmora_demonstration_image_test
