// The multiplayer tick under the root frame: a game the desktop hosts takes in its lobby traffic
// every frame, so that a joiner on loopback is admitted and receives the lobby with nothing but the
// desktop's frames on the host's side; the installed front end gives the hosted room the local
// setup (the default one for a player who never opened it) and plays the sounds the tick asks for.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "hotseat_fixture.h"
#include "loopback_lobby.h"
#include "network_desktops.h"
#include "shell_arrangement.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/desktop_hosted_setup.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/multiplayer_tick/multiplayer_tick.h"
#include "zk/network_host/network_game.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

TEST(RootNetworkTick, EachFrameCarriesTheHostedGamesLobbyTraffic) {
  hotseat::test::HotseatDesktop d;
  multiplayer::MultiplayerState& host = d.desktop->own_multiplayer_state();
  host.player_name = "Hostess";
  multiplayer::keep_on_loopback(host);
  ASSERT_EQ(multiplayer::host_network_game(host, d.desktop->multiplayer_desktop(), multiplayer::three_team_request()),
            std::nullopt)
      << host.status_text;
  ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);

  multiplayer::StillMatchDesktop member_desktop;
  multiplayer::MultiplayerState member = multiplayer::loopback_state("Guest");
  ASSERT_EQ(multiplayer::join_game_by_address(member, member_desktop,
                                              fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host))),
            std::nullopt);

  OriginalRootFrame root{RootFrameParts{}};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { root.frontend_root_frame(*d.desktop, ui); },
                                ui::Vec2{1280.0F, 720.0F});
  const auto admitted = [&] {
    return multiplayer::room_member_list(member.game).size() == 2 &&
           multiplayer::room_member_list(host.game).size() == 2;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!admitted() && std::chrono::steady_clock::now() < deadline) {
    harness.frame();
    (void)multiplayer_tick::tick_network_game(member, member_desktop, multiplayer_tick::TickInput{});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(admitted()) << host.status_text << " / " << member.status_text;
  EXPECT_EQ(multiplayer::room_member_list(member.game).at(0).name, "Hostess");
  EXPECT_EQ(multiplayer::room_member_list(host.game).at(1).name, "Guest");
  multiplayer::leave_network_session(member);
  multiplayer::leave_network_session(host);
}

// Go! with the host's desktop drawn by the root frame: the frame's tick starts the prepared match and
// installs its network runtime as the desktop's running match, on the Match page.
TEST(RootNetworkTick, TheRootFrameInstallsTheNetworkMatchItsTickStarts) {
  multiplayer_tick::test::NetworkDesktops net;
  net.add_machines();
  multiplayer_tick::test::DesktopMachine& host = net.host();
  OriginalRootFrame root{RootFrameParts{}};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { root.frontend_root_frame(*host.desktop, ui); },
                                ui::Vec2{1280.0F, 720.0F});
  host.custom_frame = [&] { harness.frame(); };
  ASSERT_NO_FATAL_FAILURE(net.meet());
  shell::testing::arrange_shell(*host.desktop).page = shell::ShellPage::Multiplayer;
  ASSERT_NO_FATAL_FAILURE(net.go());
  ASSERT_TRUE(net.frames_until([&] {
    return dynamic_cast<network_match::NetworkMatchRuntime*>(host.desktop->match_runtime()) != nullptr &&
           net.member().match->running(*net.member().desktop);
  })) << host.state().status_text;
  EXPECT_EQ(host.desktop->page(), shell::ShellPage::Match);
  EXPECT_TRUE(host.desktop->match_runtime()->is_network_match());
  EXPECT_EQ(multiplayer::network_game_state(host.state()), multiplayer::NetworkGameState::Running);
  EXPECT_TRUE(host.state().status_text.empty()) << host.state().status_text;
  net.leave_all();
}

// The front end's audio that notes the sounds asked of it.
class NotedSounds final : public FrontendAudio {
 public:
  explicit NotedSounds(std::vector<std::uint8_t>& noted) : noted_(noted) {}
  void request_frontend_sound(shell::DesktopState& /*desktop*/, std::uint8_t sound) override { noted_.push_back(sound); }

 private:
  std::vector<std::uint8_t>& noted_;
};

TEST(RootNetworkTick, TheFrameGivesTheSoundsTheTickAskedForToTheFrontEndsAudio) {
  hotseat::test::HotseatDesktop d;
  std::vector<std::uint8_t> noted;
  RootFrameParts parts;
  parts.audio = std::make_unique<NotedSounds>(noted);
  OriginalRootFrame root{std::move(parts)};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { root.frontend_root_frame(*d.desktop, ui); },
                                ui::Vec2{1280.0F, 720.0F});
  d.desktop->own_multiplayer_state().frontend_sound_requests = {14, 9, 14};
  harness.frame();
  EXPECT_EQ(noted, (std::vector<std::uint8_t>{14, 9, 14}));
  EXPECT_TRUE(d.desktop->multiplayer_state().frontend_sound_requests.empty());
  harness.frame();
  EXPECT_EQ(noted.size(), 3U) << "each sound is played once";
}

// A desktop with the front end installed over a game-data folder, on the multiplayer pages, whose
// setup was never opened: hosting from the local-network tab prepares the default local setup
// (the two starter teams) and the game's lobby offers it.
TEST(RootNetworkTick, APlayerWhoNeverOpenedTheSetupHostsTheDefaultLocalSetup) {
  // The folder a desktop opens, its sprite archive and its current landscape those the match
  // preparation's fixture plays on.
  testkit::GameFolder game;
  game.add_required_files();
  const testkit::MatchDataFixture data = preparation::test::preparation_data();
  game.add_match_data(data);
  game.add_file("Data/land.dat", data.landscape);
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(game.root(), shell::DataFolderDiscovery::none());
  install_frontend_root(*desktop);
  auto* hosted = dynamic_cast<hotseat::DesktopHostedSetup*>(desktop->hosted_setup());
  ASSERT_NE(hosted, nullptr) << "the front end installs the desktop's hosted setup";

  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  harness.set_app(desktop.get());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((desktop->data().asset_store() == nullptr || desktop->data_job_running()) &&
         std::chrono::steady_clock::now() < deadline) {
    harness.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(desktop->data().asset_store(), nullptr) << desktop->data().status_line();
  shell::ShellState& shell = shell::testing::arrange_shell(*desktop);
  while (shell.page != shell::ShellPage::Home) ASSERT_TRUE(shell::shell_back(shell));
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomeMultiplayer));
  ASSERT_TRUE(shell.app->setup_draft().teams.empty());

  multiplayer::MultiplayerState& state = desktop->own_multiplayer_state();
  state = multiplayer::loopback_state("Hostess");
  state.multiplayer_tab = multiplayer::kLocalNetworkTab;
  state.drafts.game_port_text = std::to_string(multiplayer::free_port());
  ASSERT_EQ(multiplayer_tick::start_hosting(state, desktop->multiplayer_desktop(), *hosted, false, std::nullopt),
            std::nullopt)
      << state.status_text;
  EXPECT_EQ(multiplayer::network_game_state(state), multiplayer::NetworkGameState::Lobby);
  const auto& lobby = std::get<network_host::HostLobby>(state.game.lobby);
  ASSERT_TRUE(lobby.setup.has_value());
  EXPECT_EQ(lobby.setup->team_selection, (std::array<std::int32_t, 6>{0, 1, -1, -1, -1, -1}));
  EXPECT_EQ(desktop->shell().page, shell::ShellPage::Multiplayer);
  EXPECT_EQ(desktop->shell().app->setup_draft().teams.size(), 2U);
  harness.frame();
  EXPECT_EQ(multiplayer::network_game_state(state), multiplayer::NetworkGameState::Lobby) << state.status_text;
  multiplayer::leave_network_session(state);
}

}  // namespace
}  // namespace zk::frontend_root
