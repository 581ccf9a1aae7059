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
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "desktop_walk.h"
#include "folder_panel_arrangement.h"
#include "loopback_lobby.h"
#include "network_match_fixture.h"
#include "network_match_play.h"
#include "picture_check.h"
#include "shell_arrangement.h"
#include "team_library_file.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/match_menu/original_match_menu.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lan/lan_discovery.h"
#include "zk/network_match/network_match_runtime.h"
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
    if (plays_network_matches()) {
      add_network_match_data(game_);
    } else {
      game_.add_match_data(testkit::match_data_fixture());
    }
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user_.root();
    desktop_ = shell::DesktopState::new_desktop(game_.root(), discovery);
    // Every job after the folder's inspection runs here, when the frames ask for it.
    desktop_->data_job_slot().start_thread = [this](std::string_view, std::function<void()> body) {
      jobs_.push_back(std::move(body));
      return std::expected<void, std::string>{};
    };
    frontend_root::install_frontend_root(*desktop_);
    // The multiplayer page's servers and local network search stay on 127.0.0.1.
    multiplayer::keep_on_loopback(desktop_->own_multiplayer_state());
    desktop_->set_modern_menu(false);
    harness_ = picture_harness(nullptr);
    harness_->set_app(desktop_.get());
    ASSERT_TRUE(shell::testing::frames_until(
        [this] { return desktop_->asset_store() != nullptr || !desktop_->data_job_running(); },
        [this] { pelmora_pictures::apply_frame_textures(*renderer_, harness_->frame()); }))
        << desktop_->data_status();
    ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
    settle([this] { return installed(); }, 200);
    ASSERT_TRUE(installed()) << desktop_->data().menu_art_status();
  }

  // Whether the desktop plays network matches with another desktop: both then need the same match
  // data, the network match fixture's (the match preparation's with what drawing the match reads)
  // with its current landscape.
  [[nodiscard]] virtual bool plays_network_matches() const { return false; }
  static void add_network_match_data(testkit::GameFolder& folder) {
    const testkit::MatchDataFixture& data = network_match::test::shown_match_data();
    folder.add_match_data(data);
    folder.add_file("Data/land.dat", data.landscape);
  }

  [[nodiscard]] bool installed() const {
    return desktop_->data().artwork().menu_textures.contains(227) && !desktop_->data().artwork().upload;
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
  // Frames of this desktop and of another desktop's harness, whose frames are not drawn, until
  // `done` holds, at most `bound` of wall-clock time; `between` runs after each pair of frames.
  bool frames_with_until(ui_testkit::UiHarness& other, const std::function<bool()>& done,
                         std::chrono::seconds bound, const std::function<void()>& between = {}) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      (void)other.frame();
      frames(1);
      if (between) between();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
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
    ASSERT_TRUE(desktop_->open_local_setup_page());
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
    ASSERT_TRUE(desktop_->open_home_destination_page(destination));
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
  data_source::test_support::folder_panel_fields(desktop_->edit_data_source()).typed_folder_path =
      "/games/Tumbets 2";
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
  add_network_match_data(host_game);
  shell::DataFolderDiscovery host_discovery = shell::DataFolderDiscovery::none();
  host_discovery.user_folder = host_user.root();
  std::unique_ptr<shell::DesktopState> host =
      shell::DesktopState::new_desktop(host_game.root(), host_discovery);
  frontend_root::install_frontend_root(*host);
  host->set_modern_menu(false);
  ui_testkit::UiHarness host_harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  host_harness.set_app(host.get());
  const auto both_until = [&](const std::function<bool()>& done, std::chrono::seconds bound) {
    return frames_with_until(host_harness, done, bound);
  };
  ASSERT_TRUE(both_until([&] { return !host->data_job_running(); }, std::chrono::seconds(60)));
  ASSERT_NE(host->asset_store(), nullptr) << host->data_status();
  host->store_player("Ann", 7);
  ASSERT_TRUE(host->open_home_destination_page(shell::kHomeMultiplayer));
  (void)host_harness.frame();
  multiplayer::MultiplayerState& hosting = host->own_multiplayer_state();
  multiplayer::keep_on_loopback(hosting);
  hosting.drafts.game_port_text = std::to_string(multiplayer::free_port());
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
  multiplayer::MultiplayerState& member = desktop_->own_multiplayer_state();
  member.drafts.lan_search_text = fmt::format("127.0.0.1:{}", responder);
  // The Internet tab asked the lobby service for its games first, which cannot answer here: its
  // refusal lands before the tab changes, so that the Local network tab shows its own hint, however
  // long the refusal took.
  ASSERT_TRUE(both_until([&] { return !member.multiplayer_job.has_value(); }, std::chrono::seconds(30)))
      << member.status_text;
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
  hosting.drafts.chat_draft = "Welcome, Bob!";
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

// The fixture's desktop over the match preparation's data, so that it plays network matches with
// another desktop over the same data.
class ClassicNetworkHostImageTest : public ClassicPagesImageTest {
 protected:
  [[nodiscard]] bool plays_network_matches() const override { return true; }
};

// The node of any role with this accessible name in the harness's last frame.
std::optional<ui::WidgetId> named(const ui_testkit::UiHarness& harness, std::string_view name) {
  for (const auto& [id, node] : harness.tree().nodes)
    if (ui_testkit::node_name(node) == name) return id;
  return std::nullopt;
}

// Clicks the centre of the node and runs a frame; false without the node or its bounds.
bool click_centre(ui_testkit::UiHarness& harness, std::optional<ui::WidgetId> id) {
  const ui::AccessNode* node = id ? harness.node(*id) : nullptr;
  if (node == nullptr || !node->bounds) return false;
  const std::array<double, 4>& b = *node->bounds;
  harness.click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
  (void)harness.frame();
  return true;
}

// A network game through the original-style pages, as its host sees it: a member on another desktop
// over loopback joins by the host's address, taking the open team, and a line of chat goes each way
// (the host's lobby); both get ready and the host closes the door and starts; after a turn each the host
// opens the match window; then the host's player surrenders on its turns, the round ends on the results page,
// and Back to setup leads both to the between-round page. The match window's picture is written for a person
// to look at, not compared: the match behind it is placed by its own seed. The member's desktop runs its
// frames without drawing them; every wait is bounded.
TEST_F(ClassicNetworkHostImageTest, TheNetworkGamePagesOfAHost) {
  if (!surface_ready()) GTEST_SKIP() << "no display";
  using frontend_root::testing::TurnPlay;
  testkit::GameFolder member_game;
  testkit::GameFolder member_user;
  member_game.add_required_files();
  add_network_match_data(member_game);
  shell::DataFolderDiscovery member_discovery = shell::DataFolderDiscovery::none();
  member_discovery.user_folder = member_user.root();
  std::unique_ptr<shell::DesktopState> member =
      shell::DesktopState::new_desktop(member_game.root(), member_discovery);
  frontend_root::install_frontend_root(*member);
  member->set_modern_menu(false);
  ui_testkit::UiHarness member_harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  member_harness.set_app(member.get());
  // What each player gives on its own turns, once the walk says so.
  frontend_root::testing::MatchPlay host_play;
  frontend_root::testing::MatchPlay member_play;
  std::optional<TurnPlay> host_turns;
  std::optional<TurnPlay> member_turns;
  const auto both_until = [&](const std::function<bool()>& done, std::chrono::seconds bound) {
    return frames_with_until(member_harness, done, bound, [&] {
      if (host_turns) host_play.play_own_turn(*desktop_, *host_turns);
      if (member_turns) member_play.play_own_turn(*member, *member_turns);
    });
  };
  ASSERT_TRUE(both_until([&] { return !member->data_job_running(); }, std::chrono::seconds(60)));
  ASSERT_NE(member->asset_store(), nullptr) << member->data_status();

  // The host's game on its Local network tab, its door open.
  desktop_->store_player("Ann", 7);
  open(shell::kHomeMultiplayer);
  multiplayer::MultiplayerState& hosting = desktop_->own_multiplayer_state();
  hosting.drafts.game_port_text = std::to_string(multiplayer::free_port());
  click(ui::Role::ListBoxOption, "Local network");
  click(ui::Role::Button, "Create a Game");
  click(ui::Role::Button, "Open Door");
  ASSERT_TRUE(harness_->find_node(ui::Role::Button, "Close Door") != nullptr)
      << hosting.status_text << names();

  // The member joins by the host's address and checks the host's Setup against its own data.
  member->store_player("Bob", 12);
  ASSERT_TRUE(member->open_home_destination_page(shell::kHomeMultiplayer));
  (void)member_harness.frame();
  multiplayer::MultiplayerState& joining = member->own_multiplayer_state();
  multiplayer::keep_on_loopback(joining);
  ASSERT_TRUE(member_harness.click_node(ui::Role::ListBoxOption, "Local network"));
  const std::optional<ui::WidgetId> address =
      member_harness.find_node_id(ui::Role::TextInput, "Host address (enet://IP:PORT or noray://SERVER/ID)");
  ASSERT_TRUE(address.has_value());
  member_harness.push(ui::InputEvent::set_value_text(
      *address, fmt::format("enet://127.0.0.1:{}", hosting.drafts.game_port_text)));
  (void)member_harness.frame();
  ASSERT_TRUE(member_harness.click_node(ui::Role::Button, "Join")) << joining.status_text;
  ASSERT_TRUE(both_until(
      [&] {
        const auto* joined = std::get_if<network_host::MemberLobby>(&joining.game.lobby);
        return joined != nullptr && joined->view && joined->view->members.size() == 2 && joined->setup &&
               joining.setup_check_result.has_value() && !joining.setup_check_job.has_value();
      },
      std::chrono::seconds(60)))
      << joining.status_text;

  // A line of chat each way.
  hosting.drafts.chat_draft = "Welcome, Bob!";
  frames(1);
  click(ui::Role::Button, "Send");
  joining.drafts.chat_draft = "Hello, Ann!";
  (void)member_harness.frame();
  ASSERT_TRUE(member_harness.click_node(ui::Role::Button, "Send"));
  ASSERT_TRUE(both_until(
      [&] {
        const auto* lobby = std::get_if<network_host::HostLobby>(&hosting.game.lobby);
        return lobby != nullptr && lobby->chat.history.size() >= 2 &&
               harness_->find_node(ui::Role::ListBoxOption, "Player 2: Bob") != nullptr;
      },
      std::chrono::seconds(20)))
      << hosting.status_text << names();
  check("classic_pages_lobby_host.png");

  // The member holds the open team since it joined; both get ready, and the host closes the door
  // and starts.
  ASSERT_TRUE(both_until(
      [&] {
        return harness_->find_node_id(ui::Role::ListBoxOption, "Player 2: Bob").has_value() &&
               named(member_harness, "Ready").has_value() &&
               !member_harness.node(*named(member_harness, "Ready"))->disabled;
      },
      std::chrono::seconds(20)))
      << joining.status_text << names();
  ASSERT_TRUE(click_centre(member_harness, named(member_harness, "Ready")));
  ASSERT_TRUE(click_centre(*harness_, named(*harness_, "Ready")));
  ASSERT_TRUE(both_until(
      [&] {
        const auto* lobby = std::get_if<network_host::HostLobby>(&hosting.game.lobby);
        return lobby != nullptr && lobby->members.size() == 2 && lobby->members[0].ready &&
               lobby->members[1].ready;
      },
      std::chrono::seconds(20)))
      << hosting.status_text;
  click(ui::Role::Button, "Close Door");
  click(ui::Role::Button, "Go");
  ASSERT_TRUE(both_until(
      [&] {
        return desktop_->page() == shell::ShellPage::Match && member->page() == shell::ShellPage::Match &&
               frontend_root::testing::network_match_of(*desktop_) != nullptr &&
               frontend_root::testing::network_match_of(*member) != nullptr;
      },
      std::chrono::seconds(60)))
      << hosting.status_text << " / " << joining.status_text << names();

  // A turn each, skipped; then the host opens the match window.
  host_turns = TurnPlay::kSkip;
  member_turns = TurnPlay::kSkip;
  ASSERT_TRUE(both_until([&] { return host_play.played_at.has_value() && member_play.played_at.has_value(); },
                         std::chrono::seconds(120)))
      << frontend_root::testing::network_match_of(*desktop_)->status_line();
  host_turns.reset();
  member_turns.reset();
  ASSERT_TRUE(both_until(
      [&] {
        if (harness_->find_node(ui::Role::Button, match_menu::kQuitGameText) != nullptr) return true;
        if (!desktop_->match_menu_open()) harness_->key(ui::Key::Escape);
        return false;
      },
      std::chrono::seconds(20)))
      << names();
  // The match behind the window is placed by the match's own seed, chosen when the host starts it:
  // the picture is written for a person to look at, and the window's entries are checked instead.
  frames(3);
  for (const std::string_view entry : {match_menu::kQuitGameText, match_menu::kReturnText})
    EXPECT_NE(harness_->find_node(ui::Role::Button, entry), nullptr) << entry << names();
  (void)pelmora_pictures::write_picture("classic_pages_network_match_window.png", kWidth, kHeight,
                                        draw_output(harness_->frame()));
  ASSERT_TRUE(harness_->act_on_node(ui::Role::Button, match_menu::kReturnText, ui::kActionClick)) << names();

  // The host's player surrenders, the member's team wins: the results page, then Back to setup on
  // both leads to the between-round page.
  host_turns = TurnPlay::kSurrender;
  member_turns = TurnPlay::kSkip;
  ASSERT_TRUE(both_until(
      [&] {
        const network_match::NetworkMatchRuntime* match = frontend_root::testing::network_match_of(*desktop_);
        return desktop_->page() == shell::ShellPage::Results && member->page() == shell::ShellPage::Results &&
               match != nullptr && match->winning_team() != nullptr;
      },
      std::chrono::seconds(120)))
      << hosting.status_text << names();
  host_turns.reset();
  member_turns.reset();
  check("classic_pages_network_results.png");
  click(ui::Role::Button, "Back to setup");
  ASSERT_TRUE(member_harness.click_node(ui::Role::Button, "Back to setup"));
  ASSERT_TRUE(both_until(
      [&] {
        return desktop_->page() == shell::ShellPage::Multiplayer && hosting.between_round_page.has_value() &&
               member->page() == shell::ShellPage::Multiplayer && joining.between_round_page.has_value() &&
               named(*harness_, "Between rounds").has_value();
      },
      std::chrono::seconds(30)))
      << hosting.status_text << names();
  check("classic_pages_network_between_rounds.png");
  multiplayer::leave_network_session(joining);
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
  shell::testing::arrange_team_editor(*desktop_).options_speech_mode = true;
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
