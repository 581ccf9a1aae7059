// The original-style pages as a player sees them in a 1280 x 800 window once the menu artwork of the
// game-data folder is imported: the desktop over the fixture game folder with the fixture front-end
// executable and the fixture match data, the root frame installed as the program installs it, the
// import run to its end and its artwork installed, each page reached as a player reaches it. Written
// to the build's test-picture folder for a person to look at and compared with their committed
// pictures in pelmora/tests/data (ZK_UPDATE_PICTURES=1 writes them). Without Xvfb or an OpenGL 4.3
// context the test is skipped.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "desktop_walk.h"
#include "loopback_lobby.h"
#include "picture_check.h"
#include "preparation_fixture.h"
#include "team_library_file.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lan/lan_discovery.h"
#include "zk/platform/thread.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_form/team_speech_bank_chooser.h"
#include "zk/team_library/team_library.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/menu_bundle_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_classic_pages_image_test {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

class ClassicPagesImageTest : public pelmora_pictures::PictureTest {
 protected:
  ClassicPagesImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}
  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    game_.add_required_files();
    game_.add_file("frontend.exe", testkit::write_full_frontend_exe());
    game_.add_match_data(testkit::match_data_fixture());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user_.root();
    desktop_ = shell::DesktopState::new_desktop(game_.root(), discovery);
    // Every job after the folder's inspection runs here, when the frames ask for it.
    desktop_->data().slot.start_thread = [this](std::string_view, std::function<void()> body) {
      jobs_.push_back(std::move(body));
      return std::expected<void, std::string>{};
    };
    frontend_root::install_frontend_root(*desktop_);
    // The multiplayer page's servers and local network search stay on 127.0.0.1.
    multiplayer::keep_on_loopback(desktop_->multiplayer_state());
    desktop_->set_modern_menu(false);
    harness_ = picture_harness(nullptr);
    harness_->set_app(desktop_.get());
    ASSERT_TRUE(shell::testing::frames_until(
        [this] { return desktop_->asset_store() != nullptr || !desktop_->data_job_running(); },
        [this] { pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame()); }))
        << desktop_->data_status();
    ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
    settle([this] { return installed(); }, 200);
    ASSERT_TRUE(installed()) << desktop_->data().menu_art_status;
  }

  [[nodiscard]] bool installed() const {
    return desktop_->data().artwork.menu_textures.contains(227) && !desktop_->data().artwork.upload;
  }
  // Frames, each running the jobs the one before started, until `done` holds.
  template <class Done>
  void settle(Done done, int most = 60) {
    for (int i = 0; i < most && !done(); ++i) {
      while (!jobs_.empty()) {
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        job();
      }
      pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame());
    }
  }
  void frames(int count) {
    settle([] { return false; }, count);
  }
  void click(ui::Role role, std::string_view name) {
    ASSERT_TRUE(harness_->click_node(role, name)) << name << names();
    frames(3);
  }
  // Every node of the last frame, for a failure's message.
  [[nodiscard]] std::string names() const {
    std::string all;
    for (const auto& [id, node] : harness_->tree().nodes)
      all += " | " + std::string(ui::role_name(node.role)) + ":" + node.label.value_or("");
    return all;
  }
  void open_setup() {
    open(shell::kHomePlay);
    ASSERT_TRUE(shell::open_local_hotseat_setup(desktop_->shell()));
    frames(3);
    // The setup reads the saved scheme library on entry; its controls wait for that read.
    settle([this] { return !desktop_->data_job_running(); }, 30);
    ASSERT_FALSE(desktop_->data_job_running()) << desktop_->data_status();
  }
  void check(const std::string& name) {
    frames(3);
    const std::vector<std::uint8_t> pixels = draw_output(harness_->frame());
    pelmora_pictures::check_picture(name, kWidth, kHeight, pixels);
  }
  void open(std::uint8_t destination) {
    ASSERT_TRUE(shell::open_home_destination(desktop_->shell(), destination));
    frames(3);
  }

  testkit::GameFolder game_;
  testkit::GameFolder user_;
  std::deque<std::function<void()>> jobs_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(ClassicPagesImageTest, TheSettingsPage) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open(shell::kHomeSettings);
  check("classic_pages_settings.png");
  click(ui::Role::Button, "Audio levels and device");
  check("classic_pages_audio_levels.png");
  click(ui::Role::Button, "Data and controls");
  desktop_->data().typed_folder_path = "/games/Tumbets 2";
  check("classic_pages_data_controls.png");
}

TEST_F(ClassicPagesImageTest, TheMultiplayerPage) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open(shell::kHomeMultiplayer);
  // The page asks the lobby service for its games on its first frame; the picture shows the answer.
  ASSERT_TRUE(shell::testing::frames_until(
      [this] { return !desktop_->multiplayer_state().status_text.empty(); }, [this] { frames(1); }))
      << names();
  check("classic_pages_multiplayer.png");
  click(ui::Role::ListBoxOption, "Local network");
  check("classic_pages_local_network.png");
}

// A network game through the original-style pages, as a member sees it: a host on another desktop
// over loopback creates a game on its Local network tab and opens its door; the member's Local
// network tab lists it, its row joined shows the game's lobby with the chat, and its Your Teams tab
// offers the member's own saved library, one of whose teams it entered into the game; once the host
// has left, the member's Multiplayer page says so. The host's desktop runs its frames without
// drawing them; every wait is bounded.
TEST_F(ClassicPagesImageTest, TheNetworkGamePagesOfAMember) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  // The member's saved team library, read when the Multiplayer page opens.
  {
    std::ofstream library(std::filesystem::path(user_.root()) / team_library::kTeamLibraryFileName,
                          std::ios::binary);
    const std::vector<std::uint8_t> bytes =
        frontend_root::testing::teams_library_file({"Bob Rovers", "Bob Vipers"});
    library.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The host: the match preparation's game folder and a user folder of its own, its frames run by a
  // harness of its own.
  testkit::GameFolder host_game;
  testkit::GameFolder host_user;
  host_game.add_required_files();
  const testkit::MatchDataFixture data = preparation::test::preparation_data();
  host_game.add_match_data(data);
  host_game.add_file("Data/land.dat", data.landscape);
  shell::DataFolderDiscovery host_discovery = shell::DataFolderDiscovery::none();
  host_discovery.user_folder = host_user.root();
  std::unique_ptr<shell::DesktopState> host =
      shell::DesktopState::new_desktop(host_game.root(), host_discovery);
  frontend_root::install_frontend_root(*host);
  host->set_modern_menu(false);
  ui_testkit::UiHarness host_harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  host_harness.set_app(host.get());
  const auto both_until = [&](const std::function<bool()>& done, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      (void)host_harness.frame();
      frames(1);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  };
  ASSERT_TRUE(both_until([&] { return !host->data_job_running(); }, std::chrono::seconds(60)));
  ASSERT_NE(host->asset_store(), nullptr) << host->data_status();
  host->store_player("Ann", 7);
  ASSERT_TRUE(shell::open_home_destination(host->shell(), shell::kHomeMultiplayer));
  (void)host_harness.frame();
  multiplayer::MultiplayerState& hosting = host->multiplayer_state();
  multiplayer::keep_on_loopback(hosting);
  hosting.game_port_text = std::to_string(multiplayer::free_port());
  const std::uint16_t responder = multiplayer::free_port();
  hosting.lan_responder_bind = multiplayer::loopback(responder);
  ASSERT_TRUE(host_harness.click_node(ui::Role::ListBoxOption, "Local network"));
  (void)host_harness.frame();
  ASSERT_TRUE(host_harness.click_node(ui::Role::Button, "Create a Game")) << hosting.status_text;
  (void)host_harness.frame();
  ASSERT_TRUE(host_harness.click_node(ui::Role::Button, "Open Door")) << hosting.status_text;
  (void)host_harness.frame();

  // The member's Local network tab lists the host's game.
  desktop_->store_player("Bob", 12);
  open(shell::kHomeMultiplayer);
  multiplayer::MultiplayerState& member = desktop_->multiplayer_state();
  member.lan_search_text = fmt::format("127.0.0.1:{}", responder);
  click(ui::Role::ListBoxOption, "Local network");
  const auto row = [&] {
    for (const auto& [id, node] : harness_->tree().nodes)
      if (ui_testkit::node_name(node).starts_with("Ann's game")) return std::optional<ui::WidgetId>(id);
    return std::optional<ui::WidgetId>{};
  };
  ASSERT_TRUE(both_until(
      [&] {
        if (auto& browser = member.lan_browser; browser && browser->last_query)
          browser->last_query = network_lan::LanClock::now();
        return row().has_value();
      },
      std::chrono::seconds(30)))
      << member.lan_browse_error.value_or("") << names();
  const ui::AccessNode* found = harness_->node(*row());
  ASSERT_TRUE(found != nullptr && found->bounds.has_value());
  const std::array<double, 4>& b = *found->bounds;
  harness_->click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
  frames(1);
  check("classic_pages_local_network_game_found.png");

  // Joined by its row: the game's lobby, with a line of chat from each player.
  click(ui::Role::Button, "Join A Game");
  ASSERT_TRUE(both_until(
      [&] {
        const auto* joined = std::get_if<network_host::MemberLobby>(&member.game.lobby);
        return joined != nullptr && joined->view && joined->view->members.size() == 2 && joined->setup &&
               member.setup_check_result.has_value();
      },
      std::chrono::seconds(60)))
      << member.status_text << names();
  hosting.chat_draft = "Welcome, Bob!";
  (void)host_harness.frame();
  ASSERT_TRUE(host_harness.click_node(ui::Role::Button, "Send"));
  ASSERT_TRUE(harness_->find_node_id(ui::Role::TextInput, "Message").has_value()) << names();
  harness_->push(
      ui::InputEvent::set_value_text(*harness_->find_node_id(ui::Role::TextInput, "Message"), "Hello, Ann!"));
  frames(1);
  click(ui::Role::Button, "Send");
  ASSERT_TRUE(both_until(
      [&] {
        const auto* joined = std::get_if<network_host::MemberLobby>(&member.game.lobby);
        return joined != nullptr && joined->chat.history.size() >= 2;
      },
      std::chrono::seconds(20)))
      << member.status_text;

  // Its Your Teams tab lists the library; a team of it entered into the game.
  click(ui::Role::Button, "Your Teams");
  ASSERT_TRUE(harness_->click_node(ui::Role::ListBoxOption, "Bob Rovers")) << names();
  // The host's Setup changed with the team: the picture waits for the member's check of the new Setup
  // against its game data to end, as its line of the status reads the outcome.
  ASSERT_TRUE(both_until(
      [&] {
        return harness_->find_node_id(ui::Role::ListBoxOption, "In game: Bob Rovers").has_value() &&
               !member.setup_check_job.has_value() && member.setup_check_result.has_value() &&
               member.status_text.find("Checking the host's Setup") == std::string::npos;
      },
      std::chrono::seconds(30)))
      << member.status_text << names();
  check("classic_pages_lobby_member_library_team.png");
  click(ui::Role::Button, "Teams");
  ASSERT_TRUE(both_until(
      [&] {
        for (const auto& [id, node] : harness_->tree().nodes)
          if (ui_testkit::node_name(node).find("Bob Rovers: Bob") != std::string::npos) return true;
        return false;
      },
      std::chrono::seconds(30)))
      << names();
  check("classic_pages_lobby_member.png");

  // The host leaves: the member's Multiplayer page says so.
  ASSERT_TRUE(host_harness.click_node(ui::Role::Button, "Leave game"));
  ASSERT_TRUE(both_until(
      [&] { return multiplayer::network_game_state(member) == multiplayer::NetworkGameState::Idle; },
      std::chrono::seconds(30)))
      << member.status_text;
  check("classic_pages_host_left.png");
  multiplayer::leave_network_session(member);
  multiplayer::leave_network_session(hosting);
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(std::chrono::seconds(60)));
}

TEST_F(ClassicPagesImageTest, TheSetupPage) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open_setup();
  check("classic_pages_setup.png");
}

TEST_F(ClassicPagesImageTest, TheSchemeEditors) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open_setup();
  click(ui::Role::Button, "Option editor");
  check("classic_pages_option_editor.png");
  click(ui::Role::Button, "Scheme files and tools");
  check("classic_pages_option_files.png");
}

TEST_F(ClassicPagesImageTest, TheWeaponEditor) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open_setup();
  click(ui::Role::Button, "Weapon editor");
  check("classic_pages_weapon_editor.png");
}

TEST_F(ClassicPagesImageTest, TheTeamEditor) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open_setup();
  ASSERT_TRUE(
      harness_->act_on_node(ui::Role::ListBoxOption, "Remove team Player 1", ui::kActionShowContextMenu))
      << names();
  settle([this] { return harness_->find_node(ui::Role::Label, "Team details dialog") != nullptr; });
  check("classic_pages_team_editor.png");
  click(ui::Role::Button, "Team library and speech");
  frames(3);
  check("classic_pages_team_library.png");
  // The window in its speech mode, as "Choose speech bank" of the team details opens it.
  desktop_->team_editor().options_speech_mode = true;
  settle([this] {
    return harness_->find_node(ui::Role::ComboBox, team_form::kSpeechBankChooserLabel) != nullptr &&
           desktop_->data().slot.empty() && jobs_.empty();
  });
  click(ui::Role::ComboBox, team_form::kSpeechBankChooserLabel);
  check("classic_pages_speech_banks.png");
  // The list closed again, the window's "Open sound banks" opens the sound bank window.
  click(ui::Role::ComboBox, team_form::kSpeechBankChooserLabel);
  click(ui::Role::Button, "Open sound banks");
  settle([this] { return desktop_->data().slot.empty() && jobs_.empty(); });
  ASSERT_EQ(desktop_->page(), shell::ShellPage::SetupEditor) << names();
  check("classic_pages_sound_banks.png");
}

TEST_F(ClassicPagesImageTest, TheTerrainPage) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open_setup();
  click(ui::Role::Button, "Terrain editor");
  settle([this] { return desktop_->data().slot.empty() && jobs_.empty(); });
  ASSERT_EQ(desktop_->page(), shell::ShellPage::SetupEditor) << names();
  check("classic_pages_terrain_editor.png");
}

TEST_F(ClassicPagesImageTest, TheLibraryPage) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open(shell::kHomeLibrary);
  check("classic_pages_library.png");
  click(ui::Role::Button, "Options schemes");
  settle([this] { return desktop_->data().slot.empty() && jobs_.empty(); });
  ASSERT_EQ(desktop_->page(), shell::ShellPage::LibraryEditor) << names();
  check("classic_pages_library_options.png");
}

// Teams of the Library page opens the team pages; the frame never says the page is missing.
TEST_F(ClassicPagesImageTest, TeamsOfTheLibraryPageOpensTheTeamPages) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  open(shell::kHomeLibrary);
  click(ui::Role::Button, "Teams");
  frames(3);
  EXPECT_EQ(desktop_->page(), shell::ShellPage::LibraryEditor);
  EXPECT_EQ(harness_->find_node(ui::Role::Label, frontend_root::kPageNotAvailable), nullptr) << names();
  settle([this] { return desktop_->data().slot.empty() && jobs_.empty(); });
  check("classic_pages_library_teams.png");
}

TEST_F(ClassicPagesImageTest, TheCreditsPage) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  frames(3);
  click(ui::Role::Button, "Credits");
  settle([] { return false; }, 10);
  check("classic_pages_credits.png");
}

}  // namespace
}  // namespace zk::pelmora_classic_pages_image_test
