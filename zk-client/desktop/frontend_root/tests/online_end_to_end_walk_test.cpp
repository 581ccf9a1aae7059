// The Online section end to end between two desktops, each from the title through the hub's Online
// card, over the fixture game folder with the match's files, with the lobby-service stand-in on
// 127.0.0.1 as their lobby service and no relay (games are hosted directly on loopback). The host
// hosts a game from the host game dialog and opens its door; the other desktop finds it in the game
// browser once it is listed and joins it by its row into the game's lobby page; it leaves, the host
// hosts again unlisted, and the other desktop joins the same way by the invite code the lobby
// service gave. In a second walk the host creates a room from the create room dialog, the other
// desktop enters it from its chip in the browser, and a line typed in the room chat dialog reaches
// the host's room chat. Every wait is bounded in wall-clock time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "desktop_walk.h"
#include "loopback_lobby.h"
#include "preparation_fixture.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_online/online_lobby_page.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online/room_view.h"
#include "zk/menu_online_browser/online_browser_page.h"
#include "zk/menu_online_dialogs/host_or_room_dialog.h"
#include "zk/menu_online_dialogs/online_dialogs.h"
#include "zk/menu_online_lobby/online_lobby_frame.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net_testkit/lobby_directory_stand_in.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using namespace std::chrono_literals;
using menu::MenuScreen;

struct OnlineDesktop {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  std::optional<shell::testing::DesktopWalk> steps;

  explicit OnlineDesktop(const std::string& lobby_service) {
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    game.add_required_files();
    const testkit::MatchDataFixture data = preparation::test::preparation_data();
    game.add_match_data(data);
    game.add_file("Data/land.dat", data.landscape);
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    install_frontend_root(*desktop);
    // The lobby service is the stand-in; games are hosted directly on loopback; the local network
    // is searched on loopback.
    multiplayer::keep_on_loopback(state());
    state().lobby_service_text = lobby_service;
    state().relay_server_text.clear();
    harness.set_app(desktop.get());
    steps.emplace(harness, *desktop);
    EXPECT_TRUE(steps->until_jobs_done()) << "the data job did not answer";
  }
  OnlineDesktop(const OnlineDesktop&) = delete;
  OnlineDesktop& operator=(const OnlineDesktop&) = delete;
  ~OnlineDesktop() {
    harness.set_app(nullptr);
    steps.reset();
    desktop.reset();
  }

  [[nodiscard]] multiplayer::MultiplayerState& state() { return desktop->multiplayer_state(); }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop->menu()); }
  [[nodiscard]] const ui::AccessNode* node(ui::WidgetId id) const { return harness.node(id); }
  void open_online() {
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) steps->key(ui::Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home) << steps->buttons();
    ASSERT_TRUE(steps->click(ui::widget_id_from_key_pair("menu-hub-card", "Online")));
    steps->frames(2);
    ASSERT_EQ(top(), MenuScreen::Online);
  }
  void type(ui::WidgetId field, const std::string& text) {
    ASSERT_TRUE(steps->click(field));
    harness.push(ui::InputEvent::set_value_text(field, text));
    steps->frames(1);
  }
  // A button that waits for the section's own job (the lobby service's listing) takes a click once
  // that job has ended.
  void click_once_enabled(ui::WidgetId button) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (node(button) == nullptr || node(button)->disabled) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << steps->buttons();
      steps->frames(1);
      std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(steps->click(button));
  }
  // Host game, the dialog's name typed, unlisted or not, and Host.
  void host_from_dialog(const std::string& name, bool unlisted) {
    ASSERT_NO_FATAL_FAILURE(click_once_enabled(ui::widget_id_from_key(menu_online::kOnlineHostKey)));
    steps->frames(40);
    const ui::WidgetId host = ui::widget_id_from_key(menu_online::kOnlineGameHostKey);
    ASSERT_NE(node(host), nullptr) << steps->buttons();
    ASSERT_NO_FATAL_FAILURE(type(ui::widget_id_from_key(menu_online::kOnlineGameNameKey), name));
    const ui::AccessNode* toggle = node(ui::widget_id_from_key(menu_online::kOnlineGameUnlistedKey));
    ASSERT_NE(toggle, nullptr);
    if (toggle->toggled.value_or(false) != unlisted)
      ASSERT_TRUE(steps->click(ui::widget_id_from_key(menu_online::kOnlineGameUnlistedKey)));
    ASSERT_TRUE(steps->click(host));
  }
  // Back in a game's lobby asks before leaving; its Leave answers.
  void leave_lobby() {
    steps->key(ui::Key::Escape);
    // The question springs open before its buttons take clicks.
    steps->frames(40);
    const ui::WidgetId leave = ui::widget_id_from_key(menu_online_lobby::kLeaveGoKey);
    ASSERT_NE(node(leave), nullptr) << steps->buttons();
    ASSERT_TRUE(steps->click(leave));
  }
};

// Frames of both desktops until `done`, at most 20 seconds.
template <typename Done>
[[nodiscard]] bool both_until(OnlineDesktop& a, OnlineDesktop& b, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    a.steps->frames(1);
    b.steps->frames(1);
    if (done()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

[[nodiscard]] ui::WidgetId slot_id(std::size_t index) {
  return ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kLobbySlotKey), index);
}

TEST(OnlineEndToEndWalk, AGameHostedFromTheDialogIsJoinedByItsBrowserRowAndByItsInviteCode) {
  auto directory = net_testkit::LobbyDirectoryStandIn::start();
  ASSERT_TRUE(directory.has_value()) << directory.error();
  OnlineDesktop host((*directory)->address());
  OnlineDesktop guest((*directory)->address());
  host.desktop->store_player("Ann", 7);
  guest.desktop->store_player("Bob", 12);
  ASSERT_NO_FATAL_FAILURE(host.open_online());
  ASSERT_NO_FATAL_FAILURE(guest.open_online());

  // Hosted from the dialog: the lobby page stands in for the root, and once the door is open the
  // lobby service lists the game.
  ASSERT_NO_FATAL_FAILURE(host.host_from_dialog("Evening duel", false));
  ASSERT_TRUE(both_until(host, guest, [&] {
    return multiplayer::network_game_state(host.state()) == multiplayer::NetworkGameState::Lobby;
  })) << host.state().status_text;
  ASSERT_EQ(multiplayer::set_room_door(host.state(), true), std::nullopt);
  ASSERT_TRUE(both_until(host, guest, [&] { return (*directory)->listings() == 1; }))
      << host.state().status_text;

  // The guest's browser shows it after a refresh; its row joins it.
  const ui::WidgetId first_row =
      ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kOnlineGameKey), 0);
  const ui::WidgetId refresh = ui::widget_id_from_key(menu_online::kOnlineRefreshKey);
  ASSERT_TRUE(both_until(host, guest,
                         [&] {
                           const ui::AccessNode* row = guest.node(first_row);
                           if (row != nullptr &&
                               ui_testkit::node_name(*row).find("Evening duel") != std::string::npos)
                             return true;
                           const ui::AccessNode* button = guest.node(refresh);
                           if (button != nullptr && !button->disabled) (void)guest.steps->click(refresh);
                           return false;
                         }))
      << guest.state().status_text << "; " << guest.steps->buttons();
  ASSERT_TRUE(guest.steps->click(first_row));
  ASSERT_TRUE(both_until(host, guest, [&] { return guest.node(slot_id(1)) != nullptr; }))
      << guest.state().status_text << "; " << guest.steps->buttons();

  // The guest leaves; the host leaves too and hosts again, unlisted: the lobby service gives the
  // game a join code, and the guest joins by it.
  ASSERT_NO_FATAL_FAILURE(guest.leave_lobby());
  ASSERT_TRUE(both_until(host, guest, [&] {
    return multiplayer::network_game_state(guest.state()) == multiplayer::NetworkGameState::Idle;
  }));
  ASSERT_NO_FATAL_FAILURE(host.leave_lobby());
  ASSERT_TRUE(both_until(host, guest, [&] {
    return multiplayer::network_game_state(host.state()) == multiplayer::NetworkGameState::Idle &&
           host.node(ui::widget_id_from_key(menu_online::kOnlineHostKey)) != nullptr;
  }));
  ASSERT_NO_FATAL_FAILURE(host.host_from_dialog("Private duel", true));
  ASSERT_TRUE(both_until(host, guest, [&] { return host.state().join_code.has_value(); }))
      << host.state().status_text;
  ASSERT_EQ(multiplayer::set_room_door(host.state(), true), std::nullopt);
  ASSERT_NO_FATAL_FAILURE(
      guest.type(ui::widget_id_from_key(menu_online::kOnlineJoinFieldKey), *host.state().join_code));
  ASSERT_TRUE(guest.steps->click(ui::widget_id_from_key(menu_online::kOnlineJoinKey)));
  EXPECT_TRUE(both_until(host, guest, [&] { return guest.node(slot_id(1)) != nullptr; }))
      << guest.state().status_text << "; " << guest.steps->buttons();
}

TEST(OnlineEndToEndWalk, ARoomCreatedFromTheDialogIsEnteredFromTheBrowserAndItsChatCarriesALine) {
  auto directory = net_testkit::LobbyDirectoryStandIn::start();
  ASSERT_TRUE(directory.has_value()) << directory.error();
  OnlineDesktop host((*directory)->address());
  OnlineDesktop guest((*directory)->address());
  host.desktop->store_player("Ann", 7);
  guest.desktop->store_player("Bob", 12);
  ASSERT_NO_FATAL_FAILURE(host.open_online());
  ASSERT_NO_FATAL_FAILURE(guest.open_online());

  ASSERT_NO_FATAL_FAILURE(host.click_once_enabled(ui::widget_id_from_key(menu_online::kOnlineRoomAddKey)));
  host.steps->frames(40);
  const ui::WidgetId create = ui::widget_id_from_key(menu_online::kOnlineRoomCreateKey);
  ASSERT_NE(host.node(create), nullptr) << host.steps->buttons();
  ASSERT_NO_FATAL_FAILURE(host.type(ui::widget_id_from_key(menu_online::kOnlineRoomNameKey), "Tea room"));
  ASSERT_TRUE(host.steps->click(create));
  ASSERT_TRUE(both_until(host, guest, [&] {
    return host.state().room_connection.has_value() && host.node(create) == nullptr;
  })) << host.state().status_text;
  ASSERT_TRUE(both_until(host, guest, [&] { return (*directory)->listings() == 1; }))
      << host.state().status_text;

  // The guest's browser shows the room's chip after a refresh; the chip enters the room.
  const ui::WidgetId chip = ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kOnlineRoomKey), 0);
  const ui::WidgetId refresh = ui::widget_id_from_key(menu_online::kOnlineRefreshKey);
  ASSERT_TRUE(both_until(host, guest,
                         [&] {
                           const ui::AccessNode* shown = guest.node(chip);
                           if (shown != nullptr &&
                               ui_testkit::node_name(*shown).find("Tea room") != std::string::npos)
                             return true;
                           const ui::AccessNode* button = guest.node(refresh);
                           if (button != nullptr && !button->disabled) (void)guest.steps->click(refresh);
                           return false;
                         }))
      << guest.state().status_text << "; " << guest.steps->buttons();
  ASSERT_TRUE(guest.steps->click(chip));
  const ui::WidgetId chat = ui::widget_id_from_key(menu_online::kOnlineRoomChatKey);
  ASSERT_TRUE(both_until(host, guest,
                         [&] {
                           return guest.state().room_connection.has_value() && guest.node(chat) != nullptr &&
                                  multiplayer::room_member_list(*host.state().room_connection).size() == 2;
                         }))
      << guest.state().status_text << "; " << guest.steps->buttons();

  // A line from the guest's room chat dialog reaches the host's room.
  ASSERT_TRUE(guest.steps->click(chat));
  guest.steps->frames(40);
  const ui::WidgetId entry = ui::widget_id_from_key(menu_online::kOnlineRoomChatEntryKey);
  ASSERT_NE(guest.node(entry), nullptr) << guest.steps->buttons();
  ASSERT_NO_FATAL_FAILURE(guest.type(entry, "Hello, room"));
  ASSERT_TRUE(guest.steps->click(ui::widget_id_from_key(menu_online::kOnlineRoomChatSendKey)));
  EXPECT_TRUE(both_until(host, guest, [&] {
    const std::optional<menu_online::RoomView> room = menu_online::current_room_view(host.state());
    return room && std::ranges::any_of(room->chat, [](const net::ChatLine& line) {
             return line.text.find("Hello, room") != std::string::npos;
           });
  })) << guest.state().status_text;
  EXPECT_EQ(guest.node(entry)->value.value_or(""), "") << "a line sent empties the draft";
}

}  // namespace
}  // namespace zk::frontend_root
