// The Online section's team choice and start controls end to end, between two desktops over
// loopback, each from the title through the hub's Online card on the Local network tab, each with
// its own saved team library in its user folder. Neither player has a name yet: the first Host
// game and the first Join open the player card, whose Done closes it once the name is typed, and the
// choice goes on (the host game dialog opens; the typed address is joined). The joiner's Your team
// lists its library, and Add my team enters the team into the host's game, where the joiner holds
// it; both get ready. While the door is open the host's Go! is grey and the line beside it says why;
// once the door is closed Go! starts the match on both desktops. Every wait waits for what it needs
// (a page, a node, the other desktop's answer) within a wall-clock bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop_walk.h"
#include "loopback_lobby.h"
#include "network_match_play.h"
#include "preparation_fixture.h"
#include "team_library_file.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_hub/hub.h"
#include "zk/menu_online/online_lobby_page.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online/start_reason.h"
#include "zk/menu_online_dialogs/host_or_room_dialog.h"
#include "zk/menu_online_lobby/game_settings_panel.h"
#include "zk/menu_online_lobby/lobby_bottom_bar.h"
#include "zk/menu_online_lobby/online_lobby_frame.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"
#include "zk/platform/thread.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/team_library/team_library.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using namespace std::chrono_literals;
using menu::MenuScreen;

using testing::teams_library_file;

struct TeamsDesktop {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  std::optional<shell::testing::DesktopWalk> steps;

  explicit TeamsDesktop(const std::vector<std::string>& library) {
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    game.add_required_files();
    const testkit::MatchDataFixture data = preparation::test::preparation_data();
    game.add_match_data(data);
    game.add_file("Data/land.dat", data.landscape);
    user.add_file(team_library::kTeamLibraryFileName, teams_library_file(library));
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    install_frontend_root(*desktop);
    // Nothing beyond this machine is reached: the servers are a loopback port where nothing
    // listens, and the local network is searched on loopback.
    multiplayer::keep_on_loopback(state());
    harness.set_app(desktop.get());
    steps.emplace(harness, *desktop);
    EXPECT_TRUE(steps->until_jobs_done()) << "the data job did not answer";
  }
  TeamsDesktop(const TeamsDesktop&) = delete;
  TeamsDesktop& operator=(const TeamsDesktop&) = delete;
  ~TeamsDesktop() {
    harness.set_app(nullptr);
    steps.reset();
    desktop.reset();
  }

  [[nodiscard]] multiplayer::MultiplayerState& state() { return desktop->own_multiplayer_state(); }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop->menu()); }
  [[nodiscard]] const ui::AccessNode* node(ui::WidgetId id) const { return harness.node(id); }
  [[nodiscard]] std::string name_of(ui::WidgetId id) const {
    const ui::AccessNode* shown = node(id);
    return shown != nullptr ? ui_testkit::node_name(*shown) : std::string{};
  }
  // Frames until `done`, at most `bound` of wall-clock time.
  template <typename Done>
  [[nodiscard]] bool until(Done done, std::chrono::seconds bound = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      steps->frames(1);
      if (done()) return true;
      testing::pace_network_frames();
    }
    return false;
  }
  // Frames until the node stands still where it is shown: a dialog or frame springs open, and its
  // controls take clicks once it has.
  [[nodiscard]] bool settled(ui::WidgetId id) {
    std::optional<std::array<double, 4>> last;
    return until([&] {
      const ui::AccessNode* shown = node(id);
      const std::optional<std::array<double, 4>> now =
          shown != nullptr ? shown->bounds : std::optional<std::array<double, 4>>{};
      const bool still = now && now == last;
      last = now;
      return still;
    });
  }
  void type(ui::WidgetId field, const std::string& text) {
    ASSERT_TRUE(steps->click(field));
    harness.push(ui::InputEvent::set_value_text(field, text));
    steps->frames(1);
  }
  // From the title to the Online card's Local network tab.
  void open_online_on_local_network() {
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) steps->key(ui::Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home) << steps->buttons();
    ASSERT_TRUE(steps->click(ui::widget_id_from_key_pair("menu-hub-card", "Online")));
    steps->frames(2);
    ASSERT_EQ(top(), MenuScreen::Online);
    ASSERT_TRUE(
        steps->click(ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kOnlineTabsKey), 1)));
    steps->frames(2);
    ASSERT_EQ(state().multiplayer_tab, multiplayer::kLocalNetworkTab);
  }
  // The player card, opened by a choice made without a name: the name typed, then Done.
  void give_name_on_player_card(const std::string& name) {
    ASSERT_TRUE(until([&] { return desktop->menu().modal == menu::kPlayerCardModal; })) << steps->buttons();
    EXPECT_EQ(desktop->menu().ui.notice.title, menu_online::kChoosePlayerNameNotice.title);
    const ui::WidgetId done = ui::widget_id_from_key(menu_hub::kPlayerCardDoneKey);
    ASSERT_TRUE(settled(done)) << steps->buttons();
    ASSERT_NO_FATAL_FAILURE(type(ui::widget_id_from_key("menu-player-name"), name));
    EXPECT_EQ(desktop->player_name(), name);
    ASSERT_TRUE(steps->click(done));
    ASSERT_TRUE(until([&] { return desktop->menu().modal == menu::kNoModal; })) << steps->buttons();
  }
};

// Frames of both desktops until `done`, at most `bound` of wall-clock time.
template <typename Done>
[[nodiscard]] bool teams_both_until(TeamsDesktop& a, TeamsDesktop& b, Done done,
                                    std::chrono::seconds bound = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    a.steps->frames(1);
    b.steps->frames(1);
    if (done()) return true;
    testing::pace_network_frames();
  }
  return false;
}

[[nodiscard]] ui::WidgetId teams_bar(std::string_view name) {
  return ui::widget_id_from_key_pair(menu_online_lobby::kLobbyBarKey, name);
}

[[nodiscard]] ui::WidgetId teams_slot(std::size_t index) {
  return ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kLobbySlotKey), index);
}

TEST(OnlineTeamsWalk, BothPlayersNameThemselvesOnTheCardTheJoinerBringsALibraryTeamAndGoWaitsForTheDoor) {
  TeamsDesktop host({"Ann Rangers", "Ann Guards"});
  TeamsDesktop guest({"Bob Rovers", "Bob Vipers"});
  ASSERT_NO_FATAL_FAILURE(host.open_online_on_local_network());
  ASSERT_NO_FATAL_FAILURE(guest.open_online_on_local_network());
  ASSERT_TRUE(host.desktop->player_name().empty());
  ASSERT_TRUE(guest.desktop->player_name().empty());

  // The first Host game asks for a name on the player card; after Done the host game dialog opens,
  // and its Host hosts the game, whose lobby stands in for the root.
  const ui::WidgetId host_game = ui::widget_id_from_key(menu_online::kOnlineHostKey);
  ASSERT_TRUE(host.until([&] { return host.node(host_game) != nullptr && !host.node(host_game)->disabled; }))
      << host.steps->buttons();
  host.state().drafts.game_port_text = std::to_string(multiplayer::free_port());
  ASSERT_TRUE(host.steps->click(host_game));
  ASSERT_NO_FATAL_FAILURE(host.give_name_on_player_card("Ann"));
  const ui::WidgetId host_button = ui::widget_id_from_key(menu_online::kOnlineGameHostKey);
  ASSERT_TRUE(host.settled(host_button))
      << "the host game dialog opens after the card: " << host.steps->buttons();
  ASSERT_TRUE(host.steps->click(host_button));
  ASSERT_TRUE(host.until([&] {
    return multiplayer::network_game_state(host.state()) == multiplayer::NetworkGameState::Lobby &&
           host.node(teams_bar("door")) != nullptr;
  })) << host.state().status_text;
  // Each player may play two teams: the host raises Teams per player and applies it.
  const ui::WidgetId per_player = ui::widget_id_from_key(menu_online_lobby::kSettingPerPlayerKey);
  ASSERT_TRUE(host.settled(per_player)) << host.steps->buttons();
  ASSERT_TRUE(host.steps->click(per_player));
  ASSERT_TRUE(host.state().room_settings_draft.has_value());
  EXPECT_EQ(host.state().room_settings_draft->teams_per_player, 2);
  ASSERT_TRUE(host.steps->click(teams_bar("apply")));
  EXPECT_EQ(std::get<network_host::HostLobby>(host.state().game.lobby).teams_per_player, 2)
      << host.state().status_text;
  ASSERT_TRUE(host.settled(teams_bar("door")));
  ASSERT_TRUE(host.steps->click(teams_bar("door")));
  ASSERT_TRUE(host.until([&] { return host.name_of(teams_bar("door")) == "Close door"; }));
  const std::uint16_t port = multiplayer::hosted_port(host.state());
  ASSERT_NE(port, 0);

  // The first Join asks the joiner for a name the same way; after Done the typed address is joined.
  ASSERT_NO_FATAL_FAILURE(guest.type(ui::widget_id_from_key(menu_online::kOnlineJoinFieldKey),
                                     "enet://127.0.0.1:" + std::to_string(port)));
  ASSERT_TRUE(guest.steps->click_once_enabled(ui::widget_id_from_key(menu_online::kOnlineJoinKey)))
      << guest.steps->buttons();
  ASSERT_NO_FATAL_FAILURE(guest.give_name_on_player_card("Bob"));
  const ui::WidgetId pick = ui::widget_id_from_key(menu_online::kLobbyTeamPickKey);
  ASSERT_TRUE(teams_both_until(host, guest,
                               [&] {
                                 return multiplayer::network_game_state(guest.state()) ==
                                            multiplayer::NetworkGameState::Lobby &&
                                        guest.node(pick) != nullptr &&
                                        guest.name_of(teams_slot(1)).find("You") != std::string::npos;
                               }))
      << guest.state().status_text << "; " << guest.steps->buttons();

  // The joiner's Your team lists its own library, in library order; Add my team enters the team
  // under the cursor into the host's game, held by the joiner.
  EXPECT_EQ(guest.name_of(pick), "Your team: Bob Rovers") << guest.steps->buttons();
  const ui::WidgetId add = ui::widget_id_from_key(menu_online::kLobbyTeamAddKey);
  ASSERT_TRUE(guest.settled(add));
  ASSERT_FALSE(guest.node(add)->disabled);
  ASSERT_TRUE(guest.steps->click(add));
  const auto joiner_holds_own_team = [&](TeamsDesktop& d, std::string_view occupant) {
    for (std::size_t i = 0; i < 6; ++i) {
      const std::string row = d.name_of(teams_slot(i));
      if (row.find("Bob Rovers") != std::string::npos && row.find(occupant) != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(teams_both_until(host, guest,
                               [&] {
                                 return joiner_holds_own_team(host, "Bob") &&
                                        joiner_holds_own_team(guest, "You") &&
                                        guest.name_of(pick) == "Your team: Bob Rovers \u00B7 in game";
                               }))
      << host.state().status_text << " / " << guest.state().status_text << "; " << host.steps->buttons()
      << " / " << guest.steps->buttons();

  // Both get ready once their Ready boxes take clicks.
  const ui::WidgetId ready = ui::widget_id_from_key(menu_online_lobby::kLobbyReadyKey);
  const auto takes_clicks = [&](TeamsDesktop& d) {
    return d.node(ready) != nullptr && !d.node(ready)->disabled;
  };
  ASSERT_TRUE(teams_both_until(
      host, guest, [&] { return takes_clicks(host) && takes_clicks(guest); }, 60s))
      << host.state().status_text << " / " << guest.state().status_text;
  for (TeamsDesktop* each : {&host, &guest}) {
    ASSERT_TRUE(each->settled(ready));
    ASSERT_TRUE(each->steps->click(ready));
  }
  const auto all_ready = [&] {
    const auto& members = std::get<network_host::HostLobby>(host.state().game.lobby).members;
    return members.size() == 2 && std::ranges::all_of(members, [](const auto& m) { return m.ready; });
  };
  ASSERT_TRUE(teams_both_until(host, guest, all_ready))
      << host.state().status_text << " / " << guest.state().status_text;

  // With the door open Go! is grey, and the line beside it says why.
  const ui::WidgetId go = teams_bar("go");
  const ui::WidgetId reason = ui::widget_id_from_key(menu_online::kStartReasonKey);
  ASSERT_TRUE(teams_both_until(host, guest, [&] { return host.node(reason) != nullptr; }))
      << host.steps->buttons();
  ASSERT_NE(host.node(go), nullptr);
  EXPECT_TRUE(host.node(go)->disabled);
  EXPECT_EQ(host.name_of(reason), "Go! waits: Close the door before starting.");
  EXPECT_EQ(guest.node(reason), nullptr) << "only the host starts the match";

  // Closed, the door lets Go! start the match on both desktops.
  ASSERT_TRUE(host.steps->click(teams_bar("door")));
  ASSERT_TRUE(
      teams_both_until(host, guest, [&] { return host.node(go) != nullptr && !host.node(go)->disabled; }))
      << host.state().status_text << "; " << host.steps->buttons();
  EXPECT_EQ(host.node(reason), nullptr);
  ASSERT_TRUE(host.steps->click(go));
  EXPECT_TRUE(teams_both_until(
      host, guest,
      [&] {
        return host.desktop->page() == shell::ShellPage::Match &&
               guest.desktop->page() == shell::ShellPage::Match;
      },
      120s))
      << host.state().status_text << " / " << guest.state().status_text;

  for (TeamsDesktop* each : {&guest, &host}) multiplayer::leave_network_session(each->state());
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
}

}  // namespace
}  // namespace zk::frontend_root
