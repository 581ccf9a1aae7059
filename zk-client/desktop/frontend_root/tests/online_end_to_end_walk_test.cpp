// The Online section end to end between two desktops, each from the title through the hub's Online
// card, over the fixture game folder with the match's files, with the lobby-service stand-in on
// 127.0.0.1 as their lobby service and no relay (games are hosted directly on loopback). The host
// hosts a game from the host game dialog and opens its door; the other desktop finds it in the game
// browser once it is listed and joins it by its row into the game's lobby page; it leaves, the host
// hosts again unlisted, and the other desktop joins the same way by the invite code the lobby
// service gave. In a second walk the host creates a room from the create room dialog, the other
// desktop enters it from its chip in the browser, and a line typed in the room chat dialog reaches
// the host's room chat. In a third walk a game hosted from the dialog and joined by its browser row
// plays a first-to-two series: the host raises Victories required in the lobby's settings and
// applies it, Go! refuses while the joiner is not ready and starts the match once everyone is; each
// round is played to its end with the same digests on both desktops, the round outcome's "Back to
// lobby" leads both to the network rounds page with the round counted alike, the rounds page's
// Ready and Go! start the next round, and the series ends with its winner named on both, after
// which each leaves the game by the rounds page for a working Online root. A quit from the match
// menu, in a first round or in a second one started from the rounds page, leaves both players on
// working Online roots. Every wait waits for what it needs (a page, a node, a worker's answer)
// within a wall-clock bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "desktop_walk.h"
#include "loopback_lobby.h"
#include "network_match_play.h"
#include "preparation_fixture.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/match_menu/original_match_menu.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_online/online_lobby_page.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online/room_view.h"
#include "zk/menu_online_browser/online_browser_page.h"
#include "zk/menu_online_dialogs/host_or_room_dialog.h"
#include "zk/menu_online_dialogs/online_dialogs.h"
#include "zk/menu_online_lobby/game_settings_panel.h"
#include "zk/menu_online_lobby/lobby_bottom_bar.h"
#include "zk/menu_online_lobby/online_lobby_frame.h"
#include "zk/menu_results/network_rounds_page.h"
#include "zk/menu_results/round_outcome_page.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/net_testkit/lobby_directory_stand_in.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/network_lobby/network_series.h"
#include "zk/platform/thread.h"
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

  // `user_root`, when given, is the user folder of an earlier desktop (a program started again over
  // the same folder); otherwise the desktop has a fresh one of its own. Without `wait_for_data` the
  // caller waits for the data job itself (while other desktops run their own workers).
  explicit OnlineDesktop(const std::string& lobby_service, const std::string* user_root = nullptr,
                         bool wait_for_data = true) {
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    game.add_required_files();
    const testkit::MatchDataFixture data = preparation::test::preparation_data();
    game.add_match_data(data);
    game.add_file("Data/land.dat", data.landscape);
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user_root != nullptr ? *user_root : user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    install_frontend_root(*desktop);
    // The lobby service is the stand-in; games are hosted directly on loopback; the local network
    // is searched on loopback.
    multiplayer::keep_on_loopback(state());
    state().lobby_service_text = lobby_service;
    state().relay_server_text.clear();
    harness.set_app(desktop.get());
    steps.emplace(harness, *desktop);
    if (wait_for_data) EXPECT_TRUE(steps->until_jobs_done()) << "the data job did not answer";
  }
  OnlineDesktop(const OnlineDesktop&) = delete;
  OnlineDesktop& operator=(const OnlineDesktop&) = delete;
  ~OnlineDesktop() {
    harness.set_app(nullptr);
    steps.reset();
    desktop.reset();
  }

  [[nodiscard]] multiplayer::MultiplayerState& state() { return desktop->own_multiplayer_state(); }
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
  // Frames until the node is shown where it stays: a dialog or frame springs open, and its
  // controls take clicks once it stands still; at most 20 seconds.
  [[nodiscard]] bool settled(ui::WidgetId id) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::optional<std::array<double, 4>> last;
    while (std::chrono::steady_clock::now() < deadline) {
      steps->frames(1);
      const ui::AccessNode* shown = node(id);
      const std::optional<std::array<double, 4>> now =
          shown != nullptr ? shown->bounds : std::optional<std::array<double, 4>>{};
      if (now && now == last) return true;
      last = now;
    }
    return false;
  }
  // A button that waits for the section's own job (the lobby service's listing) takes a click once
  // that job has ended.
  void click_once_enabled(ui::WidgetId button) {
    ASSERT_TRUE(steps->click_once_enabled(button)) << steps->buttons();
  }
  // The game port the servers dialog keeps, which a hosted game and a created room listen on: one
  // the system chose, so that walks running side by side never meet on the default port.
  void use_free_game_port() { state().drafts.game_port_text = std::to_string(multiplayer::free_port()); }
  // Host game, the dialog's name typed, unlisted or not, and Host.
  void host_from_dialog(const std::string& name, bool unlisted) {
    use_free_game_port();
    ASSERT_NO_FATAL_FAILURE(click_once_enabled(ui::widget_id_from_key(menu_online::kOnlineHostKey)));
    const ui::WidgetId host = ui::widget_id_from_key(menu_online::kOnlineGameHostKey);
    ASSERT_TRUE(settled(host)) << steps->buttons();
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
    const ui::WidgetId leave = ui::widget_id_from_key(menu_online_lobby::kLeaveGoKey);
    ASSERT_TRUE(settled(leave)) << steps->buttons();
    ASSERT_TRUE(steps->click(leave));
  }
};

// Frames of both desktops until `done`, at most `bound` of wall-clock time.
template <typename Done>
[[nodiscard]] bool both_until(OnlineDesktop& a, OnlineDesktop& b, Done done,
                              std::chrono::seconds bound = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    a.steps->frames(1);
    b.steps->frames(1);
    if (done()) return true;
    testing::pace_network_frames();
  }
  return false;
}

// Frames both desktops, refreshing the guest's browser, until `item` is listed with `text` in its
// name and no listing request is under way: the browser refuses a click on a game's row or a room's
// chip while the lobby service answers, and the item may show from an earlier answer while a later
// refresh runs.
[[nodiscard]] bool refresh_until_listed(OnlineDesktop& host, OnlineDesktop& guest, ui::WidgetId item,
                                        std::string_view text) {
  const ui::WidgetId refresh = ui::widget_id_from_key(menu_online::kOnlineRefreshKey);
  return both_until(host, guest, [&] {
    const ui::AccessNode* button = guest.node(refresh);
    if (button == nullptr || button->disabled) return false;
    const ui::AccessNode* shown = guest.node(item);
    if (shown != nullptr && ui_testkit::node_name(*shown).find(text) != std::string::npos) return true;
    (void)guest.steps->click(refresh);
    return false;
  });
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
  ASSERT_TRUE(refresh_until_listed(host, guest, first_row, "Evening duel"))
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
  ASSERT_NO_FATAL_FAILURE(guest.click_once_enabled(ui::widget_id_from_key(menu_online::kOnlineJoinKey)));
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

  host.use_free_game_port();
  ASSERT_NO_FATAL_FAILURE(host.click_once_enabled(ui::widget_id_from_key(menu_online::kOnlineRoomAddKey)));
  const ui::WidgetId create = ui::widget_id_from_key(menu_online::kOnlineRoomCreateKey);
  ASSERT_TRUE(host.settled(create)) << host.steps->buttons();
  ASSERT_NO_FATAL_FAILURE(host.type(ui::widget_id_from_key(menu_online::kOnlineRoomNameKey), "Tea room"));
  ASSERT_TRUE(host.steps->click(create));
  ASSERT_TRUE(both_until(host, guest, [&] {
    return host.state().room_connection.has_value() && host.node(create) == nullptr;
  })) << host.state().status_text;
  ASSERT_TRUE(both_until(host, guest, [&] { return (*directory)->listings() == 1; }))
      << host.state().status_text;

  // The guest's browser shows the room's chip after a refresh; the chip enters the room.
  const ui::WidgetId chip = ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kOnlineRoomKey), 0);
  ASSERT_TRUE(refresh_until_listed(host, guest, chip, "Tea room"))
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
  const ui::WidgetId entry = ui::widget_id_from_key(menu_online::kOnlineRoomChatEntryKey);
  ASSERT_TRUE(guest.settled(entry)) << guest.steps->buttons();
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

// A network series played through the modern pages by two desktops, each with the digests of its
// matches: the host's player surrenders on its turns and the joiner's skips them, so that the
// joiner's team wins every round.
struct SeriesWalk {
  OnlineDesktop& host;
  OnlineDesktop& guest;
  testing::MatchPlay host_play{};
  testing::MatchPlay guest_play{};
  // What each player gives on its own turns.
  testing::TurnPlay host_turn = testing::TurnPlay::kSurrender;
  testing::TurnPlay guest_turn = testing::TurnPlay::kSkip;

  // Frames of both desktops, each playing its own turns and keeping its digests, until `done`, at
  // most `bound` of wall-clock time.
  template <typename Done>
  [[nodiscard]] bool until(Done done, std::chrono::seconds bound = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      for (auto [desktop, play, turn] :
           {std::tuple{&host, &host_play, host_turn}, std::tuple{&guest, &guest_play, guest_turn}}) {
        play->play_own_turn(*desktop->desktop, turn);
        desktop->steps->frames(1);
        play->after_frame(*desktop->desktop);
      }
      if (done()) return true;
      testing::pace_network_frames();
    }
    return false;
  }
  // The node's accessible name on the desktop, empty while it is not shown.
  [[nodiscard]] static std::string name_of(const OnlineDesktop& desktop, ui::WidgetId id) {
    const ui::AccessNode* shown = desktop.node(id);
    return shown != nullptr ? ui_testkit::node_name(*shown) : std::string{};
  }
  // Where both desktops are, for a failure's message.
  [[nodiscard]] std::string where() {
    std::string text;
    for (auto [desktop, play] : {std::pair{&host, &host_play}, std::pair{&guest, &guest_play}}) {
      network_match::NetworkMatchRuntime* match = testing::network_match_of(*desktop->desktop);
      text += fmt::format(
          "[{}: page {} screen {} tick {} digests {}: {} / {}] ", desktop->state().player_name,
          static_cast<int>(desktop->desktop->page()), static_cast<int>(desktop->top()),
          match != nullptr ? match->world_tick().value_or(0) : 0, play->digests.size(),
          match != nullptr ? match->status_line() : std::string("no match"), desktop->state().status_text);
    }
    return text;
  }

  // Once the desktops' ready controls take clicks, each player gets ready with `ready` (the lobby's
  // box or the rounds page's toggle), and the host's lobby holds both ready.
  void ready_both(ui::WidgetId ready) {
    const auto takes_clicks = [&](OnlineDesktop& d) {
      const ui::AccessNode* shown = d.node(ready);
      return shown != nullptr && !shown->disabled;
    };
    const auto shown_ready = [&](OnlineDesktop& d) {
      const ui::AccessNode* shown = d.node(ready);
      return shown != nullptr && shown->toggled == std::optional<bool>(true);
    };
    ASSERT_TRUE(until([&] { return takes_clicks(host) && takes_clicks(guest); }, 120s))
        << where() << host.steps->buttons() << " / " << guest.steps->buttons();
    for (OnlineDesktop* each : {&host, &guest}) ASSERT_TRUE(each->settled(ready));
    const auto all_ready = [&] {
      const auto& members = std::get<network_host::HostLobby>(host.state().game.lobby).members;
      return members.size() == 2 && std::ranges::all_of(members, [](const auto& m) { return m.ready; });
    };
    for (OnlineDesktop* each : {&host, &guest})
      if (!shown_ready(*each)) ASSERT_TRUE(each->steps->click(ready));
    ASSERT_TRUE(until(all_ready)) << where();
    // Each control shows its player ready once the host's lobby says so.
    ASSERT_TRUE(until([&] { return shown_ready(host) && shown_ready(guest); })) << where();
  }

  // The round played to its end: both desktops show the round outcome with the same winner, and
  // every tick both applied has the same digests. The winner's name.
  void play_round_to_outcome(std::string& winner) {
    ASSERT_TRUE(until([&] {
      return host.desktop->page() == shell::ShellPage::Match &&
             guest.desktop->page() == shell::ShellPage::Match;
    })) << where();
    // The network match fills both windows, with no status page around it.
    ASSERT_TRUE(until([&] {
      return host.desktop->immersive_match() && guest.desktop->immersive_match();
    })) << where();
    const ui::WidgetId outcome = ui::widget_id_from_key(menu_results::kOutcomeKey);
    ASSERT_TRUE(until(
        [&] {
          return host.desktop->page() == shell::ShellPage::Results &&
                 guest.desktop->page() == shell::ShellPage::Results && host.node(outcome) != nullptr &&
                 guest.node(outcome) != nullptr;
        },
        180s))
        << where();
    // The outcome's row of the winning team says so, alike on both.
    const auto winner_row = [&](const OnlineDesktop& d) {
      for (std::size_t i = 0; i < 8; ++i) {
        const std::string row = name_of(d, ui::widget_id_from_key_index(menu_results::kTeamRowKey, i));
        if (row.ends_with(", winner")) return row.substr(0, row.find(','));
      }
      return std::string{};
    };
    winner = winner_row(host);
    EXPECT_FALSE(winner.empty()) << host.steps->buttons();
    EXPECT_EQ(winner_row(guest), winner);
    EXPECT_EQ(name_of(host, outcome), name_of(guest, outcome));
    testing::expect_equal_digests(host_play, guest_play, guest.state().player_name);
  }

  // "Back to lobby" on both round outcomes: both stand on the network rounds page of the
  // Multiplayer page, with the series counted alike.
  void back_to_rounds_page() {
    const ui::WidgetId back = ui::widget_id_from_key(menu_results::kBackKey);
    for (OnlineDesktop* each : {&host, &guest}) {
      ASSERT_TRUE(each->settled(back)) << each->steps->buttons();
      ASSERT_EQ(name_of(*each, back), "Back to lobby");
      ASSERT_TRUE(each->steps->click(back));
    }
    const ui::WidgetId series = ui::widget_id_from_key(menu_results::kRoundsSeriesKey);
    ASSERT_TRUE(until([&] {
      return std::ranges::all_of(std::array{&host, &guest}, [&](OnlineDesktop* each) {
        return each->desktop->page() == shell::ShellPage::Multiplayer && each->top() == MenuScreen::Results &&
               each->state().between_round_page.has_value() && each->node(series) != nullptr;
      });
    })) << where();
    const network_series::NetworkSeries& counted = host.state().game.series;
    EXPECT_EQ(guest.state().game.series.rounds, counted.rounds);
    EXPECT_EQ(guest.state().game.series.victories, counted.victories);
    EXPECT_EQ(guest.state().game.series.series_winner, counted.series_winner);
  }

  // The next round from the rounds page: both get ready with its toggle and the host presses its
  // Go!, which the member's page does not offer; both desktops then run the round's match.
  void go_from_rounds_page() {
    const ui::WidgetId rounds_go = ui::widget_id_from_key(menu_results::kRoundsGoKey);
    EXPECT_EQ(guest.node(rounds_go), nullptr) << "Go! is the host's";
    ASSERT_NO_FATAL_FAILURE(ready_both(ui::widget_id_from_key(menu_results::kRoundsReadyKey)));
    ASSERT_TRUE(until([&] { return host.node(rounds_go) != nullptr && !host.node(rounds_go)->disabled; }))
        << where() << host.steps->buttons();
    EXPECT_EQ(host.node(ui::widget_id_from_key(menu_results::kRoundsStartReasonKey)), nullptr)
        << "once Go! may start, no line says what it waits for";
    ASSERT_TRUE(host.steps->click(rounds_go));
    ASSERT_TRUE(until([&] {
      return std::ranges::all_of(std::array{&host, &guest}, [](OnlineDesktop* each) {
        return each->desktop->page() == shell::ShellPage::Match &&
               testing::network_match_of(*each->desktop) != nullptr;
      });
    })) << where();
  }

  // Leave on the rounds page and Leave in its confirmation: the player leaves the game for the
  // Online root.
  void leave_from_rounds_page(OnlineDesktop& leaver) {
    const ui::WidgetId leave = ui::widget_id_from_key(menu_results::kRoundsLeaveKey);
    ASSERT_TRUE(leaver.settled(leave)) << leaver.steps->buttons();
    ASSERT_TRUE(leaver.steps->click(leave));
    const ui::WidgetId confirm = ui::widget_id_from_key(menu_results::kRoundsConfirmLeaveKey);
    ASSERT_TRUE(until([&] { return leaver.node(confirm) != nullptr; })) << where() << leaver.steps->buttons();
    ASSERT_TRUE(leaver.settled(confirm)) << leaver.steps->buttons();
    ASSERT_TRUE(leaver.steps->click(confirm));
    ASSERT_TRUE(until([&] {
      return leaver.top() == MenuScreen::Online &&
             leaver.node(ui::widget_id_from_key(menu_online::kOnlineHostKey)) != nullptr;
    })) << where()
        << leaver.steps->buttons();
  }
};

// From both Online roots to a running match: the host hosts from the dialog and opens the door, the
// guest joins by its browser row, both get ready, the host closes the door and presses Go!, and both
// desktops show the match.
void start_network_match(SeriesWalk& walk, net_testkit::LobbyDirectoryStandIn& directory) {
  OnlineDesktop& host = walk.host;
  OnlineDesktop& guest = walk.guest;
  const auto bar = [](std::string_view name) {
    return ui::widget_id_from_key_pair(menu_online_lobby::kLobbyBarKey, name);
  };
  ASSERT_NO_FATAL_FAILURE(host.host_from_dialog("Quitters' duel", false));
  ASSERT_TRUE(both_until(host, guest, [&] { return host.node(bar("door")) != nullptr; }))
      << host.state().status_text << "; " << host.steps->buttons();
  ASSERT_TRUE(host.settled(bar("door")));
  ASSERT_TRUE(host.steps->click(bar("door")));
  ASSERT_TRUE(both_until(host, guest, [&] { return directory.listings() == 1; })) << host.state().status_text;
  const ui::WidgetId first_row =
      ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kOnlineGameKey), 0);
  ASSERT_TRUE(refresh_until_listed(host, guest, first_row, "Quitters' duel"))
      << guest.state().status_text << "; " << guest.steps->buttons();
  ASSERT_TRUE(guest.steps->click(first_row));
  ASSERT_TRUE(both_until(
      host, guest, [&] { return SeriesWalk::name_of(host, slot_id(1)).find("Bob") != std::string::npos; }))
      << guest.state().status_text << "; " << host.steps->buttons();
  ASSERT_NO_FATAL_FAILURE(walk.ready_both(ui::widget_id_from_key(menu_online_lobby::kLobbyReadyKey)));
  ASSERT_TRUE(host.steps->click(bar("door")));
  const ui::WidgetId go = bar("go");
  ASSERT_TRUE(walk.until([&] { return host.node(go) != nullptr && !host.node(go)->disabled; }))
      << walk.where() << host.steps->buttons();
  ASSERT_TRUE(host.steps->click(go));
  ASSERT_TRUE(walk.until([&] {
    return host.desktop->page() == shell::ShellPage::Match &&
           guest.desktop->page() == shell::ShellPage::Match &&
           testing::network_match_of(*host.desktop) != nullptr &&
           testing::network_match_of(*guest.desktop) != nullptr;
  })) << walk.where();
}

// Match menu, Quit game and Yes on the desktop's match: Escape opens the modern cards, and each
// button is pressed once it stands still, as an assistive tool presses it.
void quit_from_match_menu(SeriesWalk& walk, OnlineDesktop& quitter) {
  quitter.harness.key(ui::Key::Escape);
  for (const std::string_view name : {match_menu::kQuitGameText, match_menu::kYesText}) {
    std::optional<ui::WidgetId> button;
    ASSERT_TRUE(walk.until([&] {
      button = quitter.harness.find_node_id(ui::Role::Button, name);
      return button.has_value();
    })) << name
        << ": " << walk.where() << quitter.steps->buttons();
    ASSERT_TRUE(quitter.settled(*button)) << quitter.steps->buttons();
    ASSERT_TRUE(quitter.harness.act_on_node(ui::Role::Button, name, ui::kActionClick)) << name;
  }
}

// The Online root works: its tabs, Host game, Join and the games' list are shown, the sentence of
// the leave stays on its status line after the root's own listing of the games has answered, and
// Back leaves it for the hub.
void expect_working_online_root(OnlineDesktop& desktop, std::string_view sentence) {
  ASSERT_EQ(desktop.desktop->page(), shell::ShellPage::Multiplayer);
  ASSERT_EQ(desktop.top(), MenuScreen::Online);
  EXPECT_EQ(multiplayer::network_game_state(desktop.state()), multiplayer::NetworkGameState::Idle);
  const auto listed_by = std::chrono::steady_clock::now() + 20s;
  while ((!desktop.state().lobby_refresh_requested || desktop.state().multiplayer_job.has_value()) &&
         std::chrono::steady_clock::now() < listed_by)
    desktop.steps->frames(1);
  EXPECT_TRUE(desktop.state().lobby_refresh_requested && !desktop.state().multiplayer_job.has_value())
      << "the root's listing did not answer";
  EXPECT_EQ(desktop.state().status_text, sentence);
  EXPECT_NE(desktop.node(ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kOnlineTabsKey), 0)),
            nullptr)
      << desktop.steps->buttons();
  EXPECT_NE(desktop.node(ui::widget_id_from_key(menu_online::kOnlineHostKey)), nullptr);
  EXPECT_NE(desktop.node(ui::widget_id_from_key(menu_online::kOnlineJoinKey)), nullptr);
  // The games' list, with its Refresh.
  EXPECT_NE(desktop.node(ui::widget_id_from_key(menu_online::kOnlineRefreshKey)), nullptr);
  desktop.steps->key(ui::Key::Escape);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (desktop.top() != MenuScreen::Home && std::chrono::steady_clock::now() < deadline)
    desktop.steps->frames(1);
  EXPECT_EQ(desktop.top(), MenuScreen::Home) << desktop.steps->buttons();
  EXPECT_EQ(desktop.desktop->page(), shell::ShellPage::Home);
}

TEST(OnlineEndToEndWalk, AHostedGamePlaysASeriesOfTwoRoundsThroughTheLobbyAndTheRoundsPage) {
  auto directory = net_testkit::LobbyDirectoryStandIn::start();
  ASSERT_TRUE(directory.has_value()) << directory.error();
  OnlineDesktop host((*directory)->address());
  OnlineDesktop guest((*directory)->address());
  host.desktop->store_player("Ann", 7);
  guest.desktop->store_player("Bob", 12);
  ASSERT_NO_FATAL_FAILURE(host.open_online());
  ASSERT_NO_FATAL_FAILURE(guest.open_online());
  SeriesWalk walk{host, guest};
  const auto bar = [](std::string_view name) {
    return ui::widget_id_from_key_pair(menu_online_lobby::kLobbyBarKey, name);
  };

  // Hosted from the dialog: the lobby frame stands in for the root. The host raises Victories
  // required to 2 and applies it, and opens the door, after which the lobby service lists the game.
  ASSERT_NO_FATAL_FAILURE(host.host_from_dialog("Series night", false));
  const ui::WidgetId victories = ui::widget_id_from_key(menu_online_lobby::kSettingVictoriesKey);
  ASSERT_TRUE(both_until(host, guest, [&] { return host.node(victories) != nullptr; }))
      << host.state().status_text << "; " << host.steps->buttons();
  ASSERT_TRUE(host.settled(victories));
  EXPECT_EQ(SeriesWalk::name_of(host, victories), "Victories required: 1");
  ASSERT_TRUE(host.steps->click(victories));
  ASSERT_TRUE(host.state().room_settings_draft.has_value());
  EXPECT_EQ(host.state().room_settings_draft->victories_required, 2);
  EXPECT_EQ(SeriesWalk::name_of(host, victories), "Victories required: 2");
  ASSERT_TRUE(host.steps->click(bar("apply")));
  EXPECT_FALSE(host.state().room_settings_draft.has_value()) << host.state().status_text;
  EXPECT_EQ(std::get<network_host::HostLobby>(host.state().game.lobby).victories_required, 2);
  ASSERT_TRUE(host.steps->click(bar("door")));
  ASSERT_TRUE(both_until(host, guest, [&] { return (*directory)->listings() == 1; }))
      << host.state().status_text;

  // The guest's browser shows the game after a refresh; its row joins it into the lobby frame,
  // which shows the guest in the slot the host gave it.
  const ui::WidgetId first_row =
      ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kOnlineGameKey), 0);
  ASSERT_TRUE(refresh_until_listed(host, guest, first_row, "Series night"))
      << guest.state().status_text << "; " << guest.steps->buttons();
  ASSERT_TRUE(guest.steps->click(first_row));
  ASSERT_TRUE(both_until(host, guest,
                         [&] {
                           return SeriesWalk::name_of(guest, slot_id(1)).find("You") != std::string::npos &&
                                  SeriesWalk::name_of(host, slot_id(1)).find("Bob") != std::string::npos;
                         }))
      << guest.state().status_text << "; " << guest.steps->buttons() << " / " << host.steps->buttons();
  // A joiner reads the settings on tiles it cannot change.
  EXPECT_EQ(guest.node(victories), nullptr);
  const ui::AccessNode* victories_tile =
      guest.node(menu_online_lobby::setting_tile_id(menu_online_lobby::kVictoriesLabel));
  ASSERT_NE(victories_tile, nullptr) << guest.steps->buttons();
  EXPECT_EQ(victories_tile->value, std::optional<std::string>("2"));

  // Go! refuses while the joiner is not ready, saying why.
  const ui::WidgetId ready = ui::widget_id_from_key(menu_online_lobby::kLobbyReadyKey);
  const ui::WidgetId go = bar("go");
  ASSERT_TRUE(host.settled(go));
  EXPECT_TRUE(host.node(go)->disabled);
  ASSERT_TRUE(host.steps->click(go));
  EXPECT_EQ(host.desktop->menu().ui.notice.title, menu_online_lobby::kNotReadyToStartTitle);
  EXPECT_NE(multiplayer::network_game_state(host.state()), multiplayer::NetworkGameState::Running);

  std::string first_winner;
  for (std::uint32_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    if (round == 1) {
      // In the lobby: both get ready, the host closes the door and presses Go!.
      ASSERT_NO_FATAL_FAILURE(walk.ready_both(ready));
      ASSERT_TRUE(host.steps->click(bar("door")));
      ASSERT_TRUE(walk.until([&] { return host.node(go) != nullptr && !host.node(go)->disabled; }))
          << walk.where() << host.steps->buttons();
      ASSERT_TRUE(host.steps->click(go));
    } else {
      ASSERT_NO_FATAL_FAILURE(walk.go_from_rounds_page());
    }
    std::string winner;
    ASSERT_NO_FATAL_FAILURE(walk.play_round_to_outcome(winner));
    if (round == 1) first_winner = winner;
    EXPECT_EQ(winner, first_winner) << "the joiner's team wins every round";
    ASSERT_NO_FATAL_FAILURE(walk.back_to_rounds_page());

    // The rounds page on both: the series headline and the winner's round victories.
    const network_series::NetworkSeries& counted = host.state().game.series;
    EXPECT_EQ(counted.rounds, round);
    EXPECT_EQ(counted.series_winner.has_value(), round == 2) << walk.where();
    const std::string headline = round == 1
                                     ? "First to 2 wins takes the series \u00B7 1 round played"
                                     : winner + " wins the series. The next round starts a new series.";
    for (OnlineDesktop* each : {&host, &guest}) {
      SCOPED_TRACE(each->state().player_name);
      EXPECT_EQ(SeriesWalk::name_of(*each, ui::widget_id_from_key(menu_results::kRoundsSeriesKey)), headline);
      EXPECT_EQ(SeriesWalk::name_of(*each, ui::widget_id_from_key_index(menu_results::kRoundsTeamKey, 0)),
                fmt::format("{}: {} round wins", winner, round));
    }
  }
  ASSERT_TRUE(host.state().game.series.series_winner.has_value());
  EXPECT_EQ(host.state().game.series.series_winner->name, first_winner);

  // From the series' end each player leaves the game by the rounds page's Leave, the member first:
  // the host's page stays with the game until its own Leave, and both stand on a working Online
  // root.
  ASSERT_NO_FATAL_FAILURE(walk.leave_from_rounds_page(guest));
  ASSERT_TRUE(walk.until([&] {
    return std::get<network_host::HostLobby>(host.state().game.lobby).members.size() == 1;
  })) << walk.where();
  EXPECT_EQ(host.top(), MenuScreen::Results) << walk.where();
  EXPECT_NE(host.node(ui::widget_id_from_key(menu_results::kRoundsSeriesKey)), nullptr)
      << host.steps->buttons();
  // Alone, the host's Go! is grey and the line under the status says why.
  const ui::WidgetId reason = ui::widget_id_from_key(menu_results::kRoundsStartReasonKey);
  ASSERT_TRUE(walk.until([&] { return host.node(reason) != nullptr; }))
      << walk.where() << host.steps->buttons();
  EXPECT_EQ(SeriesWalk::name_of(host, reason), "Go! waits: Waiting for another player to join.");
  ASSERT_NE(host.node(ui::widget_id_from_key(menu_results::kRoundsGoKey)), nullptr);
  EXPECT_TRUE(host.node(ui::widget_id_from_key(menu_results::kRoundsGoKey))->disabled);
  ASSERT_NO_FATAL_FAILURE(expect_working_online_root(guest, network_host::kLeftGameText));
  ASSERT_NO_FATAL_FAILURE(walk.leave_from_rounds_page(host));
  ASSERT_NO_FATAL_FAILURE(expect_working_online_root(host, network_host::kLeftGameText));

  for (OnlineDesktop* each : {&guest, &host}) multiplayer::leave_network_session(each->state());
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
}

// Quitting a network match from the match menu is leaving the game: the one who quit stands on a
// working Online root with no game and no match, not on the local setup; when the host quits, the
// member's match ends within 2 seconds and the member stands on a working Online root too. The same
// in a second round started from the rounds page, where the host whose member quit leaves by the
// rounds page once its round has ended.
TEST(OnlineEndToEndWalk, QuittingANetworkMatchLeavesTheGameForAWorkingOnlineRoot) {
  struct Case {
    bool host_quits;
    bool second_round;
  };
  for (const auto [host_quits, second_round] :
       {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(fmt::format("{} in round {}", host_quits ? "the host quits" : "the member quits",
                             second_round ? 2 : 1));
    auto directory = net_testkit::LobbyDirectoryStandIn::start();
    ASSERT_TRUE(directory.has_value()) << directory.error();
    OnlineDesktop host((*directory)->address());
    OnlineDesktop guest((*directory)->address());
    host.desktop->store_player("Ann", 7);
    guest.desktop->store_player("Bob", 12);
    ASSERT_NO_FATAL_FAILURE(host.open_online());
    ASSERT_NO_FATAL_FAILURE(guest.open_online());
    // Both skip their turns: the match goes on until someone quits. Before a second round the host
    // surrenders the first, and the rounds page starts the next.
    SeriesWalk walk{host, guest};
    walk.host_turn = second_round ? testing::TurnPlay::kSurrender : testing::TurnPlay::kSkip;
    ASSERT_NO_FATAL_FAILURE(start_network_match(walk, **directory));
    if (second_round) {
      std::string winner;
      ASSERT_NO_FATAL_FAILURE(walk.play_round_to_outcome(winner));
      ASSERT_NO_FATAL_FAILURE(walk.back_to_rounds_page());
      walk.host_turn = testing::TurnPlay::kSkip;
      ASSERT_NO_FATAL_FAILURE(walk.go_from_rounds_page());
    }

    OnlineDesktop& quitter = host_quits ? host : guest;
    OnlineDesktop& stayer = host_quits ? guest : host;
    const net::PeerId member = testing::network_match_of(*guest.desktop)->session().local_peer;
    // The member quits on its own turn: the host plays the rest of that turn for it.
    if (!host_quits)
      ASSERT_TRUE(walk.until(
          [&] {
            const network_match::NetworkMatchRuntime* match = testing::network_match_of(*guest.desktop);
            return match != nullptr && match->local_turn();
          },
          120s))
          << walk.where();
    ASSERT_NO_FATAL_FAILURE(quit_from_match_menu(walk, quitter));
    const auto quit_at = std::chrono::steady_clock::now();
    if (!host_quits) {
      // The host's match plays the member's teams within 2 seconds and is not held for it.
      ASSERT_TRUE(walk.until(
          [&] {
            const network_match::NetworkMatchRuntime* match = testing::network_match_of(*host.desktop);
            return match != nullptr && testing::plays_on_for(*match, member);
          },
          5s))
          << walk.where();
      EXPECT_LT(std::chrono::steady_clock::now() - quit_at, 2s);
      // The host plays in the full window, without status panels: the match's own sentence for the
      // member who left stands in the notices' box over the match.
      const std::string left = fmt::format(fmt::runtime(network_match::kPeerRemovedText), member.value);
      const auto box_says_left = [&] {
        const ui::AccessNode* box = host.node(ui::widget_id_from_key(network_match::kMatchStatusKey));
        return box != nullptr && box->value && box->value->find(left) != std::string::npos;
      };
      ASSERT_TRUE(walk.until(box_says_left, 5s)) << walk.where() << host.steps->buttons();
      EXPECT_TRUE(host.desktop->immersive_match());
      EXPECT_LT(std::chrono::steady_clock::now() - quit_at, 2s);
      // The member's team surrenders on its turn: the host's team wins and the round's outcome shows.
      ASSERT_TRUE(walk.until(
          [&] {
            return host.desktop->page() == shell::ShellPage::Results &&
                   host.node(ui::widget_id_from_key(menu_results::kOutcomeKey)) != nullptr;
          },
          120s))
          << walk.where();
      // The host plays the first team, the member took the second.
      EXPECT_EQ(SeriesWalk::name_of(host, ui::widget_id_from_key(menu_results::kOutcomeKey)),
                "Player 1 wins!");
      if (second_round) {
        // Back to the rounds page, where the host alone is left, and the game is left from there.
        const ui::WidgetId back = ui::widget_id_from_key(menu_results::kBackKey);
        ASSERT_TRUE(host.settled(back)) << host.steps->buttons();
        ASSERT_TRUE(host.steps->click(back));
        ASSERT_TRUE(walk.until([&] {
          return host.top() == MenuScreen::Results &&
                 host.node(ui::widget_id_from_key(menu_results::kRoundsLeaveKey)) != nullptr;
        })) << walk.where()
            << host.steps->buttons();
        ASSERT_NO_FATAL_FAILURE(walk.leave_from_rounds_page(host));
        ASSERT_NO_FATAL_FAILURE(expect_working_online_root(host, network_host::kLeftGameText));
      }
    }
    if (host_quits) {
      // The member's match ends within 2 seconds, and the member stands on the Online root.
      ASSERT_TRUE(walk.until(
          [&] {
            return guest.desktop->match_runtime() == nullptr && guest.top() == MenuScreen::Online &&
                   guest.node(ui::widget_id_from_key(menu_online::kOnlineHostKey)) != nullptr;
          },
          5s))
          << walk.where();
      EXPECT_LT(std::chrono::steady_clock::now() - quit_at, 2s);
      ASSERT_NO_FATAL_FAILURE(expect_working_online_root(stayer, network_match::kHostLeftText));
    }
    ASSERT_TRUE(walk.until([&] {
      return quitter.top() == MenuScreen::Online &&
             quitter.node(ui::widget_id_from_key(menu_online::kOnlineHostKey)) != nullptr;
    })) << walk.where()
        << quitter.steps->buttons();
    ASSERT_NO_FATAL_FAILURE(expect_working_online_root(quitter, network_host::kLeftGameText));
    for (OnlineDesktop* each : {&guest, &host}) multiplayer::leave_network_session(each->state());
    EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
  }
}

// The text of the first node of the desktop's accessibility tree whose label or value begins with
// `start`, empty when none does.
[[nodiscard]] std::string shown_text_starting(const OnlineDesktop& desktop, std::string_view start) {
  for (const auto& [id, node] : desktop.harness.tree().nodes)
    for (const std::optional<std::string>& field : {node.label, node.value})
      if (field && field->starts_with(start)) return *field;
  return {};
}

// The seconds of the last "m:ss" in the text, or -1 when it holds none.
[[nodiscard]] int seconds_in(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 3 > text.size()) return -1;
  const auto digit = [&](std::size_t at) { return std::isdigit(static_cast<unsigned char>(text[at])) != 0; };
  if (!digit(colon - 1) || !digit(colon + 1) || !digit(colon + 2)) return -1;
  return (text[colon - 1] - '0') * 60 + (text[colon + 1] - '0') * 10 + (text[colon + 2] - '0');
}

// A member's program that stops without leaving (its desktop no longer runs, so its connection
// falls silent, and it is gone without a word) is awaited by the host, which names the player and
// the team it plays and counts down the time before the match goes on without them. The program
// started again over the same user folder and joining the same address is refused with a sentence
// and never takes the lost player's place in the host's lobby, while the host's match still waits.
TEST(OnlineEndToEndWalk, AMemberWhoseProgramStopsIsAwaitedByNameAndItsRestartCannotTakeTheLostPlace) {
  auto directory = net_testkit::LobbyDirectoryStandIn::start();
  ASSERT_TRUE(directory.has_value()) << directory.error();
  OnlineDesktop host((*directory)->address());
  // The member's user folder outlives its first desktop.
  testkit::GameFolder member_folder;
  auto guest = std::make_unique<OnlineDesktop>((*directory)->address(), &member_folder.root());
  host.desktop->store_player("Ann", 7);
  guest->desktop->store_player("Bob", 12);
  ASSERT_NO_FATAL_FAILURE(host.open_online());
  ASSERT_NO_FATAL_FAILURE(guest->open_online());
  SeriesWalk walk{host, *guest};
  walk.host_turn = testing::TurnPlay::kSkip;
  ASSERT_NO_FATAL_FAILURE(start_network_match(walk, **directory));
  network_match::NetworkMatchRuntime* hosted = testing::network_match_of(*host.desktop);
  ASSERT_NE(hosted, nullptr);
  const std::vector<net::PeerId>& players = hosted->session().members;
  const auto member = std::ranges::find_if(players, [](net::PeerId id) { return id != net::kHostPeer; });
  ASSERT_NE(member, players.end());
  const net::PeerId lost_peer = *member;

  // From here on only the host runs, within the wall-clock bound.
  const auto host_until = [&](auto done, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      walk.host_play.play_own_turn(*host.desktop, walk.host_turn);
      host.steps->frames(1);
      walk.host_play.after_frame(*host.desktop);
      if (done()) return true;
      testing::pace_network_frames();
    }
    return false;
  };
  // The member's program stops: its connection falls silent until the host's transport gives it
  // up, and the host's match waits for the player it names.
  constexpr std::string_view kWaiting = "Waiting for Bob [";
  ASSERT_TRUE(host_until([&] { return !shown_text_starting(host, kWaiting).empty(); }, 40s))
      << walk.where() << host.steps->buttons();
  ASSERT_EQ(hosted->session().departed.size(), 1U);
  EXPECT_EQ(hosted->session().departed[0].peer, lost_peer);
  EXPECT_EQ(hosted->waiting_notices().size(), 1U);
  const std::string first_notice = shown_text_starting(host, kWaiting);
  const int first_left = seconds_in(first_notice);
  EXPECT_GT(first_left, 100) << first_notice;
  EXPECT_LE(first_left, 120) << first_notice;
  EXPECT_NE(first_notice.find("]: "), std::string::npos) << first_notice;
  // The count goes down with the clock.
  ASSERT_TRUE(host_until([&] { return seconds_in(shown_text_starting(host, kWaiting)) < first_left; }, 5s))
      << shown_text_starting(host, kWaiting);
  // What is left of the stopped program goes without a word to the host.
  walk.guest_play = {};
  guest.reset();

  // The program started again over the same user folder joins the host's address.
  OnlineDesktop again((*directory)->address(), &member_folder.root(), false);
  ASSERT_TRUE(host_until(
      [&] {
        again.steps->frames(1);
        return !again.desktop->data_job_running();
      },
      30s))
      << "the data job did not answer";
  again.steps->frames(2);
  ASSERT_EQ(again.state().player_name, "Bob");
  ASSERT_NO_FATAL_FAILURE(again.open_online());
  ASSERT_NO_FATAL_FAILURE(again.type(ui::widget_id_from_key(menu_online::kOnlineJoinFieldKey),
                                     "enet://127.0.0.1:" + host.state().drafts.game_port_text));
  ASSERT_NO_FATAL_FAILURE(again.click_once_enabled(ui::widget_id_from_key(menu_online::kOnlineJoinKey)));
  const auto in_host_lobby = [&] {
    const auto& members = std::get<network_host::HostLobby>(host.state().game.lobby).members;
    return std::ranges::any_of(members, [](const net::LobbyMember& m) { return m.name == "Bob"; });
  };
  bool admitted = false;
  ASSERT_TRUE(host_until(
      [&] {
        again.steps->frames(1);
        admitted = admitted || in_host_lobby();
        return multiplayer::network_game_state(again.state()) == multiplayer::NetworkGameState::Idle &&
               !again.state().status_text.empty();
      },
      30s))
      << again.state().status_text << "; " << again.steps->buttons();
  EXPECT_FALSE(admitted) << "the restarted program was let into the host's lobby";
  // The refusal's own words stay on the Online page once the game is left.
  EXPECT_EQ(again.state().status_text, "the match has already started");
  EXPECT_EQ(again.top(), MenuScreen::Online);
  // The host's match still waits for the lost player, and nobody took its place.
  EXPECT_FALSE(shown_text_starting(host, kWaiting).empty()) << host.steps->buttons();
  EXPECT_EQ(testing::network_match_of(*host.desktop), hosted);
  multiplayer::leave_network_session(host.state());
  multiplayer::leave_network_session(again.state());
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
}

}  // namespace
}  // namespace zk::frontend_root
