// A quick match from the front end's home page, end to end over a desktop on the fixture game folder
// (with its supplied weapon file) and the program's page services and result handlers: Quick 2 Player
// opens the local setup, whose upkeep prepares the default match (the starter teams, the preset's
// option scheme, then the supplied weapons loaded on the data worker and installed, and a fresh
// landscape prepared and adopted), and Start match starts it through the local match flow; the match
// runs.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "folder_panel_arrangement.h"
#include "hotseat_fixture.h"
#include "result_handlers.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain/selected_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using ui::Role;

class QuickStartWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    d_.folder.folder.add_file("Weapons/Tumbets.wep", testkit::write_playable_weapon_scheme());
    d_.folder.open();
    // A desktop of its own on Home, with nothing in its setup.
    desktop_ = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
    data_source::test_support::open_folder_fields(desktop_->edit_data_source()).asset_store = d_.folder.store;
    desktop_->set_modern_menu(false);
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow_->state().settings.landscape_path = d_.hotseat.settings.landscape_path;
    flow_->state().settings.tumbet_archive_path = d_.hotseat.settings.tumbet_archive_path;
    flow_->state().seed = d_.hotseat.seed;
    root_ = std::make_unique<OriginalRootFrame>(RootFrameParts{
        .match_host = desktop_match::hosted_match(std::nullopt, flow_->match_end()), .local_match = flow_});
    // The program's page services and result handlers over the same flow.
    desktop_->set_page_services(desktop_page_services(flow_));
    desktop_->set_result_handlers(
        desktop_result_handlers(*desktop_, flow_, nullptr, nullptr, nullptr, root_->play_terrain_job()));
    harness_ = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          desktop_->pump_data_job(ui.context());
          root_->frontend_root_frame(*desktop_, ui);
        },
        ui::Vec2{1280.0F, 800.0F});
  }
  void TearDown() override {
    harness_.reset();
    desktop_->set_result_handlers(nullptr);
    desktop_->end_match();
    root_.reset();
  }
  void frame() {
    clock_.advance_frame();
    harness_->frame();
  }
  template <typename Condition>
  bool frames_until(Condition condition) {
    for (int i = 0; i < 2'000; ++i) {
      if (condition()) return true;
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<OriginalRootFrame> root_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

class QuickStartPresets : public QuickStartWalk, public ::testing::WithParamInterface<std::uint8_t> {};

// Either preset: the ordinary defaults (0) or the preview preset (1) the setup has chosen.
TEST_P(QuickStartPresets, QuickTwoPlayerPreparesThePresetAndTheMatchRuns) {
  ASSERT_EQ(desktop_->page(), shell::ShellPage::Home);
  desktop_->choose_match_preset(GetParam());
  frame();
  ASSERT_TRUE(harness_->click_node(Role::Button, "Quick 2 Player"));
  frame();
  ASSERT_EQ(desktop_->page(), shell::ShellPage::Setup) << desktop_->page_fields().status_line;
  EXPECT_EQ(desktop_->page_fields().quick_setup_preset, shell::kQuickSetupNone);

  const shell::ShellPageFields& fields = desktop_->page_fields();
  ASSERT_TRUE(frames_until([&] {
    return !fields.preparing_default_weapons && desktop_->shell().weapons_file_present != 0;
  })) << fields.quick_start_message;
  EXPECT_EQ(fields.quick_start_message,
            GetParam() == 0
                ? "Ordinary hotseat setup ready. Start validates the complete selected schemes; a "
                  "diagnostic retains them unchanged."
                : "Preview preset ready: two human teams, bazooka and grenade.");
  EXPECT_EQ(desktop_->shell().app->setup_draft().teams.size(), 2U) << "Player 1 and Player 2";
  EXPECT_EQ(desktop_->shell().pool_slots, (shell::PoolSlots{0, 1, -1, -1, -1, -1}));
  ASSERT_TRUE(desktop_->shell().options_file.has_value());
  // The match plays a fresh landscape, prepared once the preset applied and adopted by the setup.
  ASSERT_TRUE(frames_until([&] {
    return !desktop_->data_job_running() && desktop_->terrain_editor().terrain_job.none() &&
           flow_->state().settings.landscape_path == terrain::kSelectedUserTerrain;
  })) << desktop_->page_fields().status_line;
  EXPECT_FALSE(fields.landscape_regeneration_requested);

  frame();
  ASSERT_TRUE(harness_->click_node(Role::Button, "Start match"));
  ASSERT_TRUE(frames_until([&] { return desktop_->match_runtime() != nullptr; }))
      << desktop_->page_fields().status_line;
  EXPECT_EQ(desktop_->page(), shell::ShellPage::Match);
  // The match is live: its frames go on and it takes input.
  for (int i = 0; i < 30; ++i) frame();
  ASSERT_NE(desktop_->match_runtime(), nullptr);
  EXPECT_EQ(desktop_->page(), shell::ShellPage::Match);
}

INSTANTIATE_TEST_SUITE_P(Presets, QuickStartPresets, ::testing::Values(std::uint8_t{0}, std::uint8_t{1}));

}  // namespace
}  // namespace zk::frontend_root
