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

#include "folder_panel_arrangement.h"
#include "hotseat_fixture.h"
#include "result_handlers.h"
#include "shell_arrangement.h"
#include "zk/demonstration_desktop/demonstration_desktop.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_ui/demonstration.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/shell/app_model.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/home_destinations.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds the desktop and its parts for all three tests. The desktop in d_ is declared first and so
// destroyed last, after the harness that points at it.
class DemonstrationRootTest : public ::testing::Test {
 protected:
  // The order matters: the folder gets its files before it is opened, the seed is stored before
  // its bytes are read, the harness exists before a texture is loaded through its context, and the
  // user's values come last, once the root frame is installed.
  void SetUp() override {
    // The user's selected terrain file, which the landscape's preparation leaves for the match.
    testkit::GameFolder& files = d_.folder.folder;
    files.add_file(std::string(terrain::kSelectedUserTerrain),
                   file_bytes(files.root() + "/" + std::string(testkit::kMatchLandscape)));
    d_.folder.open();
    // The desktop is handed the store of the folder as just opened. A test that changes the files
    // later has to open the folder and hand over the store again.
    data_source::test_support::open_folder_fields(d_.desktop->edit_data_source()).asset_store =
        d_.folder.store;
    d_.store_seed(4242);
    seed_file_ = file_bytes(d_.record_path());
    // file_bytes gives an empty vector for a file it cannot open, so without this check a missing
    // seed file would compare equal to another missing one in the later assertions.
    ASSERT_FALSE(seed_file_.empty());

    // The root frame, the demonstration and the tests share this one flow, so what a launch writes
    // into its state can be read here through flow_.
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow_->state().settings = d_.hotseat.settings;
    flow_->state().seed = d_.hotseat.seed;
    flow_->state().background_preparation = true;
    // The demonstration's own setup: the computer teams and the landscape belong to the shell's
    // launch and the terrain editor; this stand-in keeps the setup's teams and prepares the landscape
    // as the user's selected terrain.
    demonstration_desktop::DemonstrationSetup setup =
        [this](shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow,
               std::uint32_t seed) -> std::expected<void, std::string> {
      // The seed is recorded before either branch runs, so the size of the list counts attempted
      // launches, including one that then fails.
      launch_seeds_.push_back(seed);
      // The flag is read when the launch happens, not when the callback is built, so a test can
      // still set it after SetUp.
      if (program_setup_) return demonstration_desktop::program_demonstration_setup()(desktop, flow, seed);
      auto opened = desktop.open_home_destination_page(shell::kHomePlay);
      if (opened) opened = desktop.open_local_setup_page();
      if (!opened) return std::unexpected(shell::app_error_text(opened.error()));
      flow.state().settings.landscape_path = std::string(terrain::kSelectedUserTerrain);
      return {};
    };
    auto root = std::make_unique<OriginalRootFrame>(RootFrameParts{
        .match_host = desktop_match::hosted_match(std::nullopt, flow_->match_end()),
        .local_match = flow_,
        .demonstration = demonstration_desktop::desktop_demonstration(*d_.desktop, flow_, std::move(setup))});
    // The plain pointer is taken before the unique_ptr is moved into the desktop, which owns the
    // frame from then on. It stays usable as long as the desktop keeps that frame.
    root_ = root.get();
    harness_ = std::make_unique<ui_testkit::UiHarness>(nullptr, ui::Vec2{1280.0F, 800.0F});
    // A 2 by 2 opaque black image takes the place of real artwork; its four pixels match 2 x 2.
    root_->import_frontend_bitmap(
        1, ui::load_ui_texture(
               harness_->context(), "menu-artwork",
               ui::color_image_new({2, 2}, std::vector<ui::Color32>(4, ui::Color32::rgba(0, 0, 0, 255))),
               ui::TextureOptions{}));
    d_.desktop->set_frontend_root(std::move(root));
    d_.desktop->set_modern_menu(false);
    harness_->set_app(d_.desktop.get());

    // The user's own values, then back to Home.
    shell::ShellState& shell = shell::testing::arrange_shell(*d_.desktop);
    // Values that differ from one another and are easy to recognise, so the later checks show that
    // the user's own entries came back and not merely some default.
    ASSERT_TRUE(shell::set_setup_seed(shell, "777"));
    shell::set_setup_notes(shell, "My notes");
    // Two steps back, because the arranged shell is two pages away from Home. The page check below
    // confirms it, as the idle time has to pass on Home.
    ASSERT_TRUE(shell::shell_back(shell));
    ASSERT_TRUE(shell::shell_back(shell));
    ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Home);
    d_.desktop->show_status_line("My status");
    d_.desktop->show_audio_status("My audio status");
  }
  // Lets go of the harness while the desktop it points at still exists. It also runs when SetUp
  // stopped early, where resetting an empty pointer does nothing.
  void TearDown() override { harness_.reset(); }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  // Not owned; the desktop holds the frame.
  OriginalRootFrame* root_ = nullptr;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
  std::vector<std::uint8_t> seed_file_;
  std::vector<std::uint32_t> launch_seeds_;
  // The program's own launch instead of the stand-in.
  bool program_setup_ = false;

  // Frames until the demonstration's match runs (or the demonstration ended), the preparation
  // running on its worker meanwhile.
  void frames_until_match() {
    // The limit is real time, since the worker does not follow the harness clock. The loop also
    // ends on this limit or when the demonstration stops, so a caller must check the page
    // afterwards.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (d_.desktop->page() != shell::ShellPage::Match && root_->demonstration_running() &&
           std::chrono::steady_clock::now() < deadline) {
      harness_->frame();
      // The short sleep gives the worker time between frames and is skipped once the match page is
      // up.
      if (d_.desktop->page() != shell::ShellPage::Match)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

TEST_F(DemonstrationRootTest, IdleTimeOnHomeStartsAComputerMatchAndAKeyPressGivesEverythingBack) {
  // A copy, because the live shell changes during the demonstration and would otherwise be
  // compared with itself.
  const shell::ShellState shell_before = d_.desktop->shell();
  const hotseat::LocalMatchSettings settings_before = flow_->state().settings;

  harness_->frame();
  harness_->advance_time(119.0);
  harness_->frame();
  EXPECT_TRUE(launch_seeds_.empty()) << "not before 120 seconds";
  // 119 + 1.5 = 120.5 seconds, just past the limit that the frame before had not reached.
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
  // Tells a started match from the other two ways out of the loop, a demonstration that ended and
  // a timeout.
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
  EXPECT_EQ(d_.desktop->data().audio_status(), "My audio status");
  EXPECT_EQ(file_bytes(d_.record_path()), seed_file_);

  // A new demonstration only after another full idle period.
  harness_->advance_time(60.0);
  // Since the first frame 119 + 1.5 + 60 = 180.5 seconds have been added, so an idle count that
  // was not restarted would launch a second time here.
  harness_->frame();
  EXPECT_EQ(launch_seeds_.size(), 1U);
}

TEST_F(DemonstrationRootTest,
       TheProgramsLaunchPlaysTwoComputerTeamsOnTheGamesLandscapeAndGivesEverythingBack) {
  program_setup_ = true;
  // The earlier game's current landscape and its supplied weapons, which the launch takes.
  testkit::GameFolder& files = d_.folder.folder;
  files.add_file("Data/land.dat", file_bytes(files.root() + "/" + std::string(testkit::kMatchLandscape)));
  files.add_file("Weapons/Tumbets.wep", testkit::write_playable_weapon_scheme());
  d_.folder.open();
  // The folder was opened again for the two added files, so the desktop needs the store from this
  // opening rather than the one from SetUp.
  data_source::test_support::open_folder_fields(d_.desktop->edit_data_source()).asset_store = d_.folder.store;
  // The adopted landscape reaches the setup through the desktop's result handlers.
  d_.desktop->set_result_handlers(desktop_result_handlers(*d_.desktop, flow_));
  const shell::ShellState shell_before = d_.desktop->shell();
  // A reference that follows the flow's live state, while the settings on the next line are a copy
  // to compare with at the end.
  const hotseat::HotseatState& hotseat = flow_->state();
  const hotseat::LocalMatchSettings settings_before = hotseat.settings;
  // Starts as false, unlike in SetUp, so the test can see the demonstration switch it on and then
  // put it back.
  flow_->state().background_preparation = false;
  // The user has no selected terrain of their own; the demonstration's adopted one must not stay.
  ASSERT_FALSE(d_.desktop->data().user_terrain().name.has_value());

  harness_->frame();
  harness_->advance_time(120.0);
  harness_->frame();
  ASSERT_EQ(launch_seeds_.size(), 1U);
  ASSERT_TRUE(root_->demonstration_running()) << d_.desktop->page_fields().status_line;
  EXPECT_TRUE(hotseat.background_preparation) << "the demonstration prepares on the worker";
  EXPECT_TRUE(hotseat.demonstration_marker);
  // Four tumbets for each of the first two teams and none for the other four, which agrees with
  // the two records in the pool below.
  EXPECT_EQ(hotseat.settings.tumbet_counts, (std::array<std::uint8_t, 6>{4, 4, 0, 0, 0, 0}));

  // The earlier game's landscape is adopted as the selected terrain, then the match prepares.
  frames_until_match();
  ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Match)
      << d_.desktop->page_fields().status_line << " | " << d_.desktop->match_status() << " | "
      << d_.desktop->data().status_line();
  EXPECT_EQ(hotseat.settings.landscape_path, terrain::kSelectedUserTerrain);
  EXPECT_EQ(d_.desktop->data().user_terrain().name, std::optional<std::string>(terrain::kSelectedUserTerrain))
      << "the game's landscape stands for the selected terrain";
  const shell::ShellState& demo = d_.desktop->shell();
  ASSERT_TRUE(demo.team_pool.has_value());
  // The count is asserted before the first two records are indexed.
  ASSERT_EQ(demo.team_pool->record_count(), 2U);
  const std::vector<formats::TeamRecordView> teams = formats::team_pool_records(demo.team_pool->bytes());
  EXPECT_EQ(formats::decode_team_record(teams[0]).name, "Demo CPU 1");
  EXPECT_EQ(formats::decode_team_record(teams[1]).name, "Demo CPU 2");
  // The cast reads the control value as a signed byte: 156 becomes 156 - 256 = -100.
  EXPECT_EQ(static_cast<std::int8_t>(formats::team_control_value(teams[0])), -100)
      << "computer teams of difficulty 100";
  ASSERT_TRUE(d_.desktop->match_fields().running_match.has_value());
  EXPECT_FALSE(d_.desktop->match_fields().running_match->series_counts)
      << "a demonstration round counts towards no series";
  harness_->frames(3);
  EXPECT_EQ(file_bytes(d_.record_path()), seed_file_) << "the seed plan was not consumed";

  harness_->key(ui::Key::Space);
  harness_->frame();
  EXPECT_FALSE(root_->demonstration_running());
  EXPECT_EQ(d_.desktop->match_runtime(), nullptr);
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::Home);
  const shell::ShellState& shell = d_.desktop->shell();
  EXPECT_EQ(shell.seed_text, "777");
  EXPECT_EQ(shell.setup_notes, "My notes");
  EXPECT_EQ(shell.app->setup_draft(), shell_before.app->setup_draft());
  EXPECT_EQ(shell.options_file, shell_before.options_file);
  EXPECT_EQ(shell.weapons_file, shell_before.weapons_file);
  EXPECT_EQ(shell.pool_slots, shell_before.pool_slots);
  EXPECT_EQ(hotseat.settings, settings_before);
  // False is what this test set before the launch, so this shows the old value restored.
  EXPECT_FALSE(hotseat.background_preparation);
  EXPECT_FALSE(hotseat.demonstration_marker);
  EXPECT_EQ(d_.desktop->page_fields().status_line, "My status");
  EXPECT_EQ(file_bytes(d_.record_path()), seed_file_);
  // Both the name and the loaded landscape must be gone, because adopting the game's landscape had
  // filled in a selected terrain that the user did not have.
  EXPECT_FALSE(d_.desktop->data().user_terrain().name.has_value());
  EXPECT_EQ(d_.desktop->data().user_terrain().landscape, nullptr);
}

TEST_F(DemonstrationRootTest, WithoutTheSuppliedWeaponsTheProgramsLaunchIsUnavailableAndChangesNothing) {
  program_setup_ = true;
  d_.folder.folder.remove("Weapons/Tumbets.wep");
  d_.folder.open();
  // Handing over the newly opened store makes the launch look for the weapons in a folder that no
  // longer has them.
  data_source::test_support::open_folder_fields(d_.desktop->edit_data_source()).asset_store = d_.folder.store;
  const shell::ShellState shell_before = d_.desktop->shell();
  harness_->frame();
  harness_->advance_time(120.0);
  harness_->frame();
  EXPECT_FALSE(root_->demonstration_running());
  // The status line is the general message followed directly by the reason, so the user's "My
  // status" is replaced when a launch is refused.
  EXPECT_EQ(d_.desktop->page_fields().status_line, std::string(frontend_ui::kDemonstrationUnavailable) +
                                                       std::string(shell::kDemonstrationWeaponsUnavailable));
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::Home);
  EXPECT_EQ(d_.desktop->shell().seed_text, "777");
  EXPECT_EQ(d_.desktop->shell().app->setup_draft(), shell_before.app->setup_draft());
  // A refused launch must not leave the flow marked, or a later local match would still carry the
  // demonstration's marker.
  EXPECT_FALSE(flow_->state().demonstration_marker);
}

}  // namespace
}  // namespace zk::frontend_root
