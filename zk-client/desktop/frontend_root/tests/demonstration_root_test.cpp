// The automatic demonstration end to end through the root frame on a desktop over the fixture game
// folder: 120 seconds of fake idle time on Home start it, its match prepares on the preparation
// worker through the local match flow's real start and runs with the real HUD, a key press ends it,
// and every shell, setup and status value and the stored seed file are as they were before it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "hotseat_fixture.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_ui/demonstration.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DemonstrationRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user's selected terrain file, which the landscape's preparation leaves for the match.
    testkit::GameFolder& files = d_.folder.folder;
    files.add_file(std::string(network_lobby::kSharedTerrainPath),
                   file_bytes(files.root() + "/" + std::string(testkit::kMatchLandscape)));
    d_.folder.open();
    d_.desktop->data().asset_store = d_.folder.store;
    d_.store_seed(4242);
    seed_file_ = file_bytes(d_.record_path());
    ASSERT_FALSE(seed_file_.empty());

    flow_ = desktop_local_match_flow(std::nullopt, &clock_);
    flow_->state().settings = d_.hotseat.settings;
    flow_->state().seed = d_.hotseat.seed;
    flow_->state().background_preparation = true;
    // The demonstration's own setup: the computer teams and the landscape belong to the shell's
    // launch and the terrain editor; this stand-in keeps the setup's teams and prepares the landscape
    // as the user's selected terrain.
    DemonstrationSetup setup = [this](shell::DesktopState&, hotseat::LocalMatchFlow& flow,
                                      std::uint32_t seed) {
      launch_seeds_.push_back(seed);
      flow.state().settings.landscape_path = std::string(network_lobby::kSharedTerrainPath);
      return std::expected<void, std::string>{};
    };
    auto root = std::make_unique<OriginalRootFrame>(
        RootFrameParts{.match_host = hosted_match(std::nullopt, flow_->match_end()),
                       .local_match = flow_,
                       .demonstration = desktop_demonstration(*d_.desktop, flow_, std::move(setup))});
    root_ = root.get();
    harness_ = std::make_unique<ui_testkit::UiHarness>(nullptr, ui::Vec2{1280.0F, 800.0F});
    root_->import_frontend_bitmap(
        1, ui::load_ui_texture(
               harness_->context(), "menu-artwork",
               ui::color_image_new({2, 2}, std::vector<ui::Color32>(4, ui::Color32::rgba(0, 0, 0, 255))),
               ui::TextureOptions{}));
    d_.desktop->set_frontend_root(std::move(root));
    d_.desktop->set_modern_menu(false);
    harness_->set_app(d_.desktop.get());

    // The user's own values, then back to Home.
    shell::ShellState& shell = d_.desktop->shell();
    ASSERT_TRUE(shell::set_setup_seed(shell, "777"));
    shell::set_setup_notes(shell, "My notes");
    ASSERT_TRUE(shell::shell_back(shell));
    ASSERT_TRUE(shell::shell_back(shell));
    ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Home);
    d_.desktop->page_fields().status_line = "My status";
    d_.desktop->data().audio_status = "My audio status";
  }
  void TearDown() override { harness_.reset(); }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  OriginalRootFrame* root_ = nullptr;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
  std::vector<std::uint8_t> seed_file_;
  std::vector<std::uint32_t> launch_seeds_;
};

TEST_F(DemonstrationRootTest, IdleTimeOnHomeStartsAComputerMatchAndAKeyPressGivesEverythingBack) {
  const shell::ShellState shell_before = d_.desktop->shell();
  const hotseat::LocalMatchSettings settings_before = flow_->state().settings;

  harness_->frame();
  harness_->advance_time(119.0);
  harness_->frame();
  EXPECT_TRUE(launch_seeds_.empty()) << "not before 120 seconds";
  harness_->advance_time(1.5);
  harness_->frame();
  ASSERT_EQ(launch_seeds_.size(), 1U) << d_.desktop->page_fields().status_line;
  EXPECT_TRUE(root_->demonstration_running());

  // The match prepares on its worker; the overlay shows meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (d_.desktop->page() != shell::ShellPage::Match && root_->demonstration_running() &&
         std::chrono::steady_clock::now() < deadline) {
    harness_->frame();
    if (d_.desktop->page() != shell::ShellPage::Match)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Match) << d_.desktop->page_fields().status_line;
  ASSERT_NE(d_.desktop->match_runtime(), nullptr);
  harness_->frames(3);
  EXPECT_TRUE(root_->demonstration_running());
  EXPECT_EQ(file_bytes(d_.record_path()), seed_file_)
      << "the user's stored seed is put back once the match runs";

  // Any key ends it.
  harness_->key(ui::Key::A);
  harness_->frame();
  EXPECT_FALSE(root_->demonstration_running());
  EXPECT_EQ(d_.desktop->match_runtime(), nullptr);
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::Home);
  const shell::ShellState& shell = d_.desktop->shell();
  EXPECT_EQ(shell.page, shell_before.page);
  EXPECT_EQ(shell.sub_page, shell_before.sub_page);
  EXPECT_EQ(shell.seed_text, "777");
  EXPECT_EQ(shell.setup_notes, "My notes");
  EXPECT_EQ(shell.app->setup_draft(), shell_before.app->setup_draft());
  EXPECT_EQ(shell.options_file, shell_before.options_file);
  EXPECT_EQ(shell.weapons_file, shell_before.weapons_file);
  EXPECT_EQ(shell.pool_slots, shell_before.pool_slots);
  EXPECT_EQ(shell.next_setup_identity, shell_before.next_setup_identity);
  EXPECT_EQ(flow_->state().settings, settings_before);
  EXPECT_EQ(d_.desktop->page_fields().status_line, "My status");
  EXPECT_EQ(d_.desktop->data().audio_status, "My audio status");
  EXPECT_EQ(file_bytes(d_.record_path()), seed_file_);

  // A new demonstration only after another full idle period.
  harness_->advance_time(60.0);
  harness_->frame();
  EXPECT_EQ(launch_seeds_.size(), 1U);
}

}  // namespace
}  // namespace zk::frontend_root
