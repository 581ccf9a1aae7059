// The multiplayer tick under the root frame: a game the desktop hosts takes in its lobby traffic
// every frame, so that a joiner on loopback is admitted and receives the lobby with nothing but the
// desktop's frames on the host's side.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "hotseat_fixture.h"
#include "loopback_lobby.h"
#include "network_desktops.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer_tick/multiplayer_tick.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

TEST(RootNetworkTick, EachFrameCarriesTheHostedGamesLobbyTraffic) {
  hotseat::test::HotseatDesktop d;
  multiplayer::MultiplayerState& host = d.desktop->multiplayer_state();
  const multiplayer::MultiplayerState loopback = multiplayer::loopback_state("Hostess");
  host.player_name = loopback.player_name;
  host.lobby_service_text = loopback.lobby_service_text;
  host.relay_server_text = loopback.relay_server_text;
  host.lan_responder_bind = loopback.lan_responder_bind;
  host.lan_presence_bind = loopback.lan_presence_bind;
  host.lan_presence_targets = loopback.lan_presence_targets;
  host.local_ip_text = loopback.local_ip_text;
  host.game_bind_address = loopback.game_bind_address;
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
  host.desktop->shell().page = shell::ShellPage::Multiplayer;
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

}  // namespace
}  // namespace zk::frontend_root
