// The modern menu's Online section end to end, headless through the UI test kit over the
// program's desktop with the root frame installed as the program installs it: from the title
// through the hub's Online card the shell's Multiplayer page shows the online root (not the
// original-style multiplayer screen). The servers are a loopback port where nothing listens, set
// before the first frame the section draws, so that the Internet tab's listing fails at once; the
// Local network tab saves the connection choice in the multiplayer record; without a player name
// Host game opens the player card; a typed address joins through the multiplayer state's join, the
// game's lobby stands in for the root with its Connecting overlay, and Back there cancels the join
// and brings the root back; Back on the root leaves for the hub. The servers dialog saves servers
// that a new desktop reads back and refuses a shared replay that is not there; a name the host
// refused is replaced in the choose another name dialog, and the join goes on with it. Between the
// rounds of a network series the Results section's rounds panel stands on the Multiplayer page
// instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "desktop_walk.h"
#include "loopback_lobby.h"
#include "network_match_play.h"
#include "network_desktops.h"
#include "preparation_fixture.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online/online_lobby_page.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online_browser/online_browser_page.h"
#include "zk/menu_online_dialogs/host_or_room_dialog.h"
#include "zk/menu_online_dialogs/online_dialogs.h"
#include "zk/menu_online_lobby/game_settings_panel.h"
#include "zk/menu_online_lobby/lobby_bottom_bar.h"
#include "zk/menu_online_lobby/lobby_landscape_chat.h"
#include "zk/menu_online_lobby/online_lobby_frame.h"
#include "zk/menu_results/network_rounds_page.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/multiplayer/servers.h"
#include "zk/net_testkit/loopback_port.h"
#include "zk/network_lan/lan_discovery.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/network_game.h"
#include "zk/network_lobby/network_series.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using shell::ShellPage;
using ui::Key;
using ui::Role;

[[nodiscard]] std::string online_record_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct OnlineWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  std::optional<shell::testing::DesktopWalk> steps;
  // The port this walk holds on 127.0.0.1, where its local network is searched: nothing but the walk
  // hears there, so no game that another program on this machine hosts is ever listed.
  const std::expected<net_testkit::HeldLoopbackPort, std::string> quiet =
      net_testkit::HeldLoopbackPort::open();

  // With `match_data` the game data holds a match's files, which a host's Setup is prepared from.
  explicit OnlineWalk(bool match_data = false) {
    game.add_required_files();
    if (match_data) {
      const testkit::MatchDataFixture data = preparation::test::preparation_data();
      game.add_match_data(data);
      game.add_file("Data/land.dat", data.landscape);
    }
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    install_frontend_root(*desktop);
    // Nothing beyond this machine is reached: the servers are a loopback port where nothing
    // listens, and the local network is searched on the walk's own port.
    multiplayer::keep_on_loopback(state(), quiet);
    harness.set_app(desktop.get());
    steps.emplace(harness, *desktop);
    EXPECT_TRUE(steps->until_jobs_done()) << "the data job did not answer";
  }
  OnlineWalk(const OnlineWalk&) = delete;
  OnlineWalk& operator=(const OnlineWalk&) = delete;
  ~OnlineWalk() {
    harness.set_app(nullptr);
    steps.reset();
    desktop.reset();
  }

  [[nodiscard]] multiplayer::MultiplayerState& state() { return desktop->own_multiplayer_state(); }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop->menu()); }
  // Frames until `done`, at most ten seconds of wall-clock time.
  template <typename Done>
  [[nodiscard]] bool frames_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      steps->frames(1);
      if (done()) return true;
      testing::pace_network_frames();
    }
    return false;
  }
  void open_online() {
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) steps->key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home);
    ASSERT_TRUE(steps->click(ui::widget_id_from_key_pair("menu-hub-card", "Online")));
    steps->frames(2);
    ASSERT_EQ(desktop->page(), ShellPage::Multiplayer);
    ASSERT_EQ(top(), MenuScreen::Online);
  }
  [[nodiscard]] const ui::AccessNode* node(ui::WidgetId id) const { return harness.node(id); }
};

// Frames on two desktops until `done` holds, for at most 20 s.
auto frames_on_both(OnlineWalk& host, OnlineWalk& guest) {
  return [&host, &guest](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      host.steps->frames(1);
      guest.steps->frames(1);
      if (done()) return true;
      testing::pace_network_frames();
    }
    return false;
  };
}

// The host's game of three open teams with its door open, hosted through the multiplayer state; its
// port.
void host_open_three_team_game(OnlineWalk& host, std::uint16_t& port) {
  ASSERT_EQ(multiplayer::host_network_game(host.state(), host.desktop->multiplayer_desktop(),
                                           multiplayer::three_team_request()),
            std::nullopt)
      << host.state().status_text;
  ASSERT_EQ(multiplayer::set_room_door(host.state(), true), std::nullopt);
  port = multiplayer::hosted_port(host.state());
  ASSERT_NE(port, 0);
}

TEST(OnlineWalk, TheOnlineCardLeadsFromTheTitleToTheOnlineRootAndItsChoicesReachTheMultiplayerState) {
  OnlineWalk w;
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.desktop->data_status();
  ASSERT_NO_FATAL_FAILURE(w.open_online());
  const ui::WidgetId host = ui::widget_id_from_key(menu_online::kOnlineHostKey);
  const ui::WidgetId quick = ui::widget_id_from_key(menu_online::kOnlineQuickKey);
  ASSERT_NE(w.node(host), nullptr) << w.steps->buttons();
  EXPECT_NE(w.node(quick), nullptr);
  EXPECT_NE(w.harness.find_node(Role::TextInput, "Invite code or address"), nullptr);
  EXPECT_NE(w.harness.find_node(Role::Button, "Servers\u2026"), nullptr);

  // The Internet tab asked the lobby service for its games, which cannot answer here: the listing
  // ends with its sentence, and hosting on the Internet waits for a lobby.
  EXPECT_TRUE(w.state().lobby_refresh_requested);
  ASSERT_TRUE(w.frames_until([&] {
    return !w.state().multiplayer_job &&
           w.state().lobby_listing_error.kind == multiplayer::LobbyListingOutcome::Kind::Failed;
  })) << w.state().status_text;
  w.steps->frames(2);
  ASSERT_NE(w.node(host), nullptr);
  EXPECT_TRUE(w.node(host)->disabled);

  // The Local network tab: stored and saved in the multiplayer record, no Quick join, and hosting
  // is offered.
  const std::string record = w.user.path("multiplayer-v1.conf");
  ASSERT_TRUE(
      w.steps->click(ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kOnlineTabsKey), 1)));
  w.steps->frames(2);
  EXPECT_EQ(w.state().multiplayer_tab, multiplayer::kLocalNetworkTab);
  EXPECT_EQ(w.state().connection_mode, 2);
  EXPECT_NE(online_record_text(record).find("connection=2\n"), std::string::npos)
      << online_record_text(record);
  EXPECT_EQ(w.node(quick), nullptr);
  ASSERT_NE(w.node(host), nullptr);
  EXPECT_FALSE(w.node(host)->disabled);

  // Without a player name Host game asks for one on the player card.
  ASSERT_TRUE(w.desktop->player_name().empty());
  ASSERT_TRUE(w.steps->click(host));
  w.steps->frames(1);
  EXPECT_EQ(w.desktop->menu().ui.notice.title, menu_online::kChoosePlayerNameNotice.title);
  EXPECT_EQ(w.desktop->menu().modal, menu::kPlayerCardModal);
  // Escape ends the name's editing first, then closes the card.
  for (int i = 0; i < 3 && w.desktop->menu().modal != menu::kNoModal; ++i) {
    w.steps->key(Key::Escape);
    w.steps->frames(2);
  }
  ASSERT_EQ(w.desktop->menu().modal, menu::kNoModal);
  ASSERT_EQ(w.top(), MenuScreen::Online);

  // With a name, a typed address joins through the multiplayer state; the section shows the game
  // then, and leaving it brings the root back.
  w.desktop->store_player("Ada", 3);
  const ui::WidgetId field = ui::widget_id_from_key(menu_online::kOnlineJoinFieldKey);
  ASSERT_TRUE(w.steps->click(field));
  const std::string address = "enet://127.0.0.1:" + std::to_string(multiplayer::free_port());
  w.harness.push(ui::InputEvent::set_value_text(field, address));
  w.steps->frames(1);
  // Join takes a click once the section's own job (the lobby service's listing) has ended.
  ASSERT_TRUE(w.steps->click_once_enabled(ui::widget_id_from_key(menu_online::kOnlineJoinKey)))
      << w.steps->buttons();
  w.steps->frames(1);
  EXPECT_EQ(multiplayer::network_game_state(w.state()), multiplayer::NetworkGameState::Lobby)
      << w.state().status_text;
  EXPECT_EQ(w.node(host), nullptr) << "the game's lobby stands in for the root";
  // Nobody answers: the lobby's Connecting overlay waits, and Back there cancels the join; the root
  // comes back.
  EXPECT_NE(w.node(ui::widget_id_from_key(menu_online_lobby::kOverlayCancelKey)), nullptr)
      << w.steps->buttons();
  w.steps->key(Key::Escape);
  w.steps->frames(2);
  EXPECT_EQ(multiplayer::network_game_state(w.state()), multiplayer::NetworkGameState::Idle);
  EXPECT_EQ(w.state().status_text, "Connection cancelled. Your local Setup is retained.");
  ASSERT_NE(w.node(host), nullptr);
  EXPECT_EQ(w.desktop->page(), ShellPage::Multiplayer);

  // Back closes the servers dialog first (Escape ends the edit of its first field before that),
  // then leaves the Multiplayer page for the hub.
  ASSERT_TRUE(w.steps->click(ui::widget_id_from_key(menu_online::kOnlineServersKey)));
  w.steps->frames(1);
  const ui::WidgetId servers_close = ui::widget_id_from_key(menu_online::kOnlineServersCloseKey);
  ASSERT_NE(w.node(servers_close), nullptr);
  for (int i = 0; i < 3 && w.node(servers_close) != nullptr; ++i) {
    w.steps->key(Key::Escape);
    w.steps->frames(2);
  }
  EXPECT_EQ(w.node(servers_close), nullptr);
  EXPECT_EQ(w.desktop->page(), ShellPage::Multiplayer);
  EXPECT_EQ(w.top(), MenuScreen::Online);
  w.steps->key(Key::Escape);
  w.steps->frames(3);
  EXPECT_EQ(w.desktop->page(), ShellPage::Home);
  EXPECT_EQ(w.top(), MenuScreen::Home);
}

// The game browser over the real multiplayer state: the lobby service that cannot be reached gives
// the connection card, whose "Play on local network" moves to the Local network tab and saves the
// choice; the local network's browser lists no game yet and says so.
TEST(OnlineWalk, TheBrowserShowsTheUnreachableLobbyAndLeadsToTheLocalNetwork) {
  OnlineWalk w;
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.desktop->data_status();
  w.desktop->store_player("Ada", 3);
  ASSERT_NO_FATAL_FAILURE(w.open_online());
  const ui::WidgetId try_again = ui::widget_id_from_key(menu_online::kOnlineTryAgainKey);
  ASSERT_TRUE(w.frames_until([&] {
    return !w.state().multiplayer_job &&
           w.state().lobby_listing_error.kind == multiplayer::LobbyListingOutcome::Kind::Failed &&
           w.node(try_again) != nullptr;
  })) << w.state().status_text;
  EXPECT_NE(w.harness.find_node(Role::Button, "Play on local network"), nullptr);
  EXPECT_EQ(w.node(ui::widget_id_from_key(menu_online::kOnlineBrowserTitleKey)), nullptr);

  // The browser is the Local network's once its search has sent its first query and the page has
  // drawn its state; nothing else answers on the walk's port, so it has no game.
  ASSERT_TRUE(w.steps->click(ui::widget_id_from_key(menu_online::kOnlineToLanKey)));
  const auto searched = [&] {
    const std::optional<network_lan::LanSearch>& browser = w.state().lan_browser;
    return browser && browser->last_query && !w.state().lan_browse_error &&
           w.node(ui::widget_id_from_key(menu_online::kOnlineBrowserTitleKey)) != nullptr;
  };
  ASSERT_TRUE(w.frames_until(searched)) << w.state().lan_browse_error.value_or("") << w.steps->buttons();
  EXPECT_EQ(w.state().multiplayer_tab, multiplayer::kLocalNetworkTab);
  EXPECT_EQ(w.state().connection_mode, 2);
  EXPECT_NE(online_record_text(w.user.path("multiplayer-v1.conf")).find("connection=2\n"), std::string::npos);
  const ui::AccessNode* title = w.node(ui::widget_id_from_key(menu_online::kOnlineBrowserTitleKey));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->value, "Local network");
  const ui::AccessNode* empty = w.node(ui::widget_id_from_key(menu_online::kOnlineBrowserEmptyKey));
  ASSERT_NE(empty, nullptr) << "listed: " << w.state().lan_browser->games.size() << " games";
  EXPECT_EQ(empty->value, std::string(menu_online::kNoLanGamesText));

  // Refresh on the Local network tab searches afresh: the browser is opened again by the tick, and
  // its new search finds no game either.
  ASSERT_TRUE(w.steps->click(ui::widget_id_from_key(menu_online::kOnlineRefreshKey)));
  EXPECT_EQ(w.state().multiplayer_tab, multiplayer::kLocalNetworkTab);
  EXPECT_FALSE(w.state().multiplayer_job);
  ASSERT_TRUE(w.frames_until(searched)) << w.state().lan_browse_error.value_or("");
  EXPECT_TRUE(w.state().lan_browser->games.empty());
  EXPECT_NE(w.node(ui::widget_id_from_key(menu_online::kOnlineBrowserEmptyKey)), nullptr);
}

// Host game opens the dialog over the root; its Host goes to the multiplayer state's hosting, whose
// refusal here (no local setup in this folder) shows in the dialog, which stays open with the draft
// until Cancel closes it.
TEST(OnlineWalk, TheHostGameDialogHostsThroughTheMultiplayerStateAndShowsItsRefusal) {
  OnlineWalk w;
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.desktop->data_status();
  w.desktop->store_player("Ada", 3);
  ASSERT_NO_FATAL_FAILURE(w.open_online());
  ASSERT_TRUE(
      w.steps->click(ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kOnlineTabsKey), 1)));
  // Host game takes a click once the section's own job (the lobby service's listing) has ended.
  const ui::WidgetId host_game = ui::widget_id_from_key(menu_online::kOnlineHostKey);
  ASSERT_TRUE(w.frames_until([&] {
    const ui::AccessNode* shown = w.node(host_game);
    return shown != nullptr && !shown->disabled;
  })) << w.steps->buttons();
  ASSERT_TRUE(w.steps->click(host_game));
  // The dialog springs open before its buttons take clicks: its Host stands still once it has.
  const ui::WidgetId host = ui::widget_id_from_key(menu_online::kOnlineGameHostKey);
  std::optional<std::array<double, 4>> last;
  ASSERT_TRUE(w.frames_until([&] {
    const ui::AccessNode* shown = w.node(host);
    const std::optional<std::array<double, 4>> now =
        shown != nullptr ? shown->bounds : std::optional<std::array<double, 4>>{};
    const bool still = now && now == last;
    last = now;
    return still;
  })) << w.steps->buttons();
  EXPECT_EQ(w.node(ui::widget_id_from_key(menu_online::kOnlineGameUnlistedKey)), nullptr);
  ASSERT_TRUE(w.steps->click(host));
  w.steps->frames(2);
  EXPECT_EQ(multiplayer::network_game_state(w.state()), multiplayer::NetworkGameState::Idle);
  EXPECT_EQ(w.desktop->menu().ui.notice.title, "Game not created");
  EXPECT_FALSE(w.state().status_text.empty());
  EXPECT_EQ(w.desktop->menu().ui.notice.message, w.state().status_text);
  ASSERT_NE(w.node(host), nullptr);
  ASSERT_TRUE(w.steps->click(ui::widget_id_from_key(menu_online::kOnlineGameCancelKey)));
  w.steps->frames(1);
  EXPECT_EQ(w.node(host), nullptr);
  EXPECT_NE(w.node(ui::widget_id_from_key(menu_online::kOnlineHostKey)), nullptr);
}

// Two desktops over loopback: one hosts a game of three open teams through the multiplayer state's
// hosting; the other joins it by address from the online root and sees the game's lobby page with
// the host's slots; through its slot rows it gives up the slot the host gave it and claims the open
// one, and the host's lobby follows.
TEST(OnlineWalk, AJoinerClaimsASlotOfAHostedGameFromTheLobbyPage) {
  OnlineWalk host;
  OnlineWalk guest;
  ASSERT_NO_FATAL_FAILURE(host.open_online());
  ASSERT_NO_FATAL_FAILURE(guest.open_online());
  host.desktop->store_player("Ann", 7);
  guest.desktop->store_player("Bob", 12);
  const auto both_until = frames_on_both(host, guest);

  std::uint16_t port = 0;
  ASSERT_NO_FATAL_FAILURE(host_open_three_team_game(host, port));

  const ui::WidgetId field = ui::widget_id_from_key(menu_online::kOnlineJoinFieldKey);
  ASSERT_TRUE(guest.steps->click(field));
  guest.harness.push(ui::InputEvent::set_value_text(field, "enet://127.0.0.1:" + std::to_string(port)));
  guest.steps->frames(1);
  // Join takes a click once the section's own job (the lobby service's listing) has ended: under load
  // it can still run here, and a click on the disabled button does nothing.
  ASSERT_TRUE(guest.steps->click_once_enabled(ui::widget_id_from_key(menu_online::kOnlineJoinKey)))
      << guest.steps->buttons();
  // The host holds the first slot and gave the joiner the next; the third is open.
  const auto slot_id = [](std::size_t index) {
    return ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kLobbySlotKey), index);
  };
  const auto slot_reads = [&](std::size_t index, std::string_view caption) {
    const ui::AccessNode* slot = guest.node(slot_id(index));
    return slot != nullptr && ui_testkit::node_name(*slot).find(caption) != std::string::npos;
  };
  const auto host_slot = [&](std::size_t index) -> std::optional<net::TeamSlot> {
    const auto* lobby = std::get_if<network_host::HostLobby>(&host.state().game.lobby);
    if (lobby == nullptr || index >= lobby->slots.size()) return std::nullopt;
    return lobby->slots[index];
  };
  ASSERT_TRUE(both_until([&] {
    return slot_reads(1, "You \u00B7 choose to give up") && slot_reads(2, "Open");
  })) << guest.state().status_text
      << "; " << guest.steps->buttons();
  EXPECT_TRUE(guest.node(slot_id(0))->disabled) << "the host's slot";
  // The lobby's frame springs open before its rows take clicks.
  ASSERT_TRUE(both_until([&, frames = 0]() mutable { return ++frames >= 40; }));
  const std::uint32_t guest_id = host_slot(1).value_or(net::TeamSlot{}).owner.value;
  ASSERT_NE(guest_id, 0U);

  // Giving up its slot and claiming the open one moves the joiner there in the host's lobby.
  ASSERT_TRUE(guest.steps->click(slot_id(1)));
  ASSERT_TRUE(both_until([&] { return host_slot(1) && host_slot(1)->kind == net::kFreeSlot; }))
      << host.state().status_text << " / " << guest.state().status_text;
  ASSERT_TRUE(both_until([&] { return slot_reads(2, "Open"); }));
  ASSERT_TRUE(guest.steps->click(slot_id(2)));
  ASSERT_TRUE(both_until([&] {
    return host_slot(2) && host_slot(2)->kind == net::kMemberSlot && host_slot(2)->owner.value == guest_id;
  })) << host.state().status_text
      << " / " << guest.state().status_text;
  EXPECT_TRUE(both_until([&] { return slot_reads(2, "You \u00B7 choose to give up"); }));
}

// The servers dialog over the online root: its drafts start as the servers in force, "Use
// defaults" fills them with the default servers, "Save servers" writes the record that a new
// desktop over the same user folder reads, and "Verify" of a replay file that is not there says so on
// the dialog's status line. Closing it on the Internet tab leaves the root as it was.
TEST(OnlineWalk, TheServersDialogSavesServersThatANewDesktopReadsBack) {
  OnlineWalk w;
  ASSERT_NO_FATAL_FAILURE(w.open_online());
  const std::string lobby_in_force = w.state().lobby_service_text;
  ASSERT_TRUE(w.steps->click(ui::widget_id_from_key(menu_online::kOnlineServersKey)));
  w.steps->frames(40);
  const ui::WidgetId lobby_field = menu_online::online_server_field_id(menu_online::kLobbyServerDraftField);
  const ui::WidgetId relay_field = menu_online::online_server_field_id(menu_online::kRelayServerDraftField);
  ASSERT_NE(w.node(lobby_field), nullptr) << w.steps->buttons();
  ASSERT_TRUE(w.state().drafts.servers_draft);
  EXPECT_EQ(w.state().drafts.servers_draft->first, lobby_in_force);

  ASSERT_TRUE(w.steps->click(ui::widget_id_from_key(menu_online::kOnlineServersDefaultsKey)));
  w.steps->frames(1);
  EXPECT_EQ(w.state().drafts.servers_draft->first, multiplayer::default_relay_servers().lobby);
  EXPECT_EQ(w.state().lobby_service_text, lobby_in_force) << "nothing is saved yet";

  ASSERT_TRUE(w.steps->click(lobby_field));
  w.harness.push(ui::InputEvent::set_value_text(lobby_field, "lobby.example.test:9981"));
  w.steps->frames(1);
  ASSERT_TRUE(w.steps->click(relay_field));
  w.harness.push(ui::InputEvent::set_value_text(relay_field, ""));
  w.steps->frames(1);
  ASSERT_TRUE(w.steps->click(ui::widget_id_from_key(menu_online::kOnlineServersSaveKey)));
  w.steps->frames(1);
  EXPECT_EQ(w.state().lobby_service_text, "lobby.example.test:9981") << w.state().status_text;
  EXPECT_EQ(w.state().relay_server_text, "");

  // A replay file that is not there is refused on the status line.
  const ui::WidgetId replay_field = menu_online::online_server_field_id(menu_online::kReplayPathField);
  ASSERT_TRUE(w.steps->click(replay_field));
  w.harness.push(ui::InputEvent::set_value_text(replay_field, w.user.path("missing.replay")));
  w.steps->frames(1);
  w.state().status_text.clear();
  ASSERT_TRUE(w.steps->click(ui::widget_id_from_key(menu_online::kOnlineReplayVerifyKey)));
  ASSERT_TRUE(w.frames_until([&] { return !w.state().status_text.empty(); }));

  ASSERT_TRUE(w.steps->click(ui::widget_id_from_key(menu_online::kOnlineServersCloseKey)));
  w.steps->frames(2);
  EXPECT_EQ(w.node(lobby_field), nullptr);
  EXPECT_NE(w.node(ui::widget_id_from_key(menu_online::kOnlineServersKey)), nullptr);

  // A new desktop over the same user folder starts with the saved servers.
  shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
  discovery.user_folder = w.user.root();
  const std::unique_ptr<shell::DesktopState> again =
      shell::DesktopState::new_desktop(w.game.root(), discovery);
  EXPECT_EQ(again->multiplayer_state().lobby_service_text, "lobby.example.test:9981");
  EXPECT_EQ(again->multiplayer_state().relay_server_text, "");
}

// Two desktops over loopback. The host refuses a name only when nothing is left of it once cleaned,
// which this desktop checks before it joins, so the walk leaves what the session leaves after such
// a refusal: the refused name with the address joined. The choose another name dialog offers the
// refused name, refuses an empty one, and with a new name the player name is saved and the same
// game is joined again, this time into its lobby page.
TEST(OnlineWalk, ANameTheHostRefusedIsReplacedAndTheJoinGoesOn) {
  OnlineWalk host;
  OnlineWalk guest;
  ASSERT_NO_FATAL_FAILURE(host.open_online());
  ASSERT_NO_FATAL_FAILURE(guest.open_online());
  host.desktop->store_player("Ann", 7);
  guest.desktop->store_player("Ann", 12);
  const auto both_until = frames_on_both(host, guest);
  std::uint16_t port = 0;
  ASSERT_NO_FATAL_FAILURE(host_open_three_team_game(host, port));

  guest.state().rename_retry = multiplayer::RenameRetry{"Ann", "enet://127.0.0.1:" + std::to_string(port)};
  const ui::WidgetId retry = ui::widget_id_from_key(menu_online::kOnlineNameRetryKey);
  ASSERT_TRUE(both_until([&] { return guest.node(retry) != nullptr; }))
      << guest.state().status_text << "; " << guest.steps->buttons();
  guest.steps->frames(40);
  const ui::WidgetId draft = ui::widget_id_from_key(menu_online::kOnlineNameDraftKey);
  ASSERT_NE(guest.node(draft), nullptr);
  EXPECT_EQ(guest.node(draft)->value, std::optional<std::string>("Ann"));

  ASSERT_TRUE(guest.steps->click(draft));
  guest.harness.push(ui::InputEvent::set_value_text(draft, "  "));
  guest.steps->frames(1);
  ASSERT_TRUE(guest.steps->click(retry));
  EXPECT_EQ(guest.desktop->menu().ui.notice.title, "Type a name");
  EXPECT_TRUE(guest.state().rename_retry);

  ASSERT_TRUE(guest.steps->click(draft));
  guest.harness.push(ui::InputEvent::set_value_text(draft, "Bob"));
  guest.steps->frames(1);
  ASSERT_TRUE(guest.steps->click(retry));
  EXPECT_EQ(guest.desktop->player_name(), "Bob");
  EXPECT_FALSE(guest.state().rename_retry);
  const auto slot_id = [](std::size_t index) {
    return ui::widget_id_with_index(ui::widget_id_from_key(menu_online::kLobbySlotKey), index);
  };
  EXPECT_TRUE(both_until([&] { return guest.node(slot_id(1)) != nullptr; }))
      << guest.state().status_text << "; " << guest.steps->buttons();
  // The new name was saved in the multiplayer record.
  const std::string record = online_record_text(guest.user.path("multiplayer-v1.conf"));
  EXPECT_NE(record.find("Bob"), std::string::npos) << record;
}

// A hosted game between the rounds of its series (as a finished round leaves it): the Results
// section's rounds panel stands on the Multiplayer page with the series headline and the host's Go!
// and Ready; Ready reaches the host's lobby; Leave asks first, and leaving ends the game and brings
// the online root back.
TEST(OnlineWalk, BetweenRoundsTheRoundsPanelStandsOnTheMultiplayerPageAndLeaveAsksFirst) {
  OnlineWalk w;
  w.desktop->store_player("Ann", 7);
  ASSERT_NO_FATAL_FAILURE(w.open_online());
  ASSERT_EQ(multiplayer::host_network_game(w.state(), w.desktop->multiplayer_desktop(),
                                           multiplayer::three_team_request()),
            std::nullopt)
      << w.state().status_text;
  w.state().game.series = network_series::NetworkSeries{.enabled = true, .target = 3, .rounds = 1};
  w.state().between_round_page.emplace();
  ASSERT_TRUE(w.frames_until([&] { return w.top() == MenuScreen::Results; })) << w.steps->buttons();
  EXPECT_EQ(w.desktop->page(), ShellPage::Multiplayer);
  const auto id = [](std::string_view key) { return ui::widget_id_from_key(key); };
  ASSERT_TRUE(w.frames_until([&] { return w.node(id(menu_results::kRoundsSeriesKey)) != nullptr; }));
  EXPECT_EQ(ui_testkit::node_name(*w.node(id(menu_results::kRoundsSeriesKey))),
            "First to 3 wins takes the series \u00B7 1 round played");
  ASSERT_NE(w.node(id(menu_results::kRoundsGoKey)), nullptr);

  const auto own_ready = [&] {
    const std::optional<menu_online::LobbyPageView> view = menu_online::build_lobby_page_view(w.state(), {});
    return view && view->own_ready;
  };
  ASSERT_FALSE(own_ready());
  ASSERT_TRUE(w.steps->click(id(menu_results::kRoundsReadyKey)));
  EXPECT_TRUE(w.frames_until(own_ready));

  ASSERT_TRUE(w.steps->click(id(menu_results::kRoundsLeaveKey)));
  // The confirmation springs open before its buttons take clicks; the game goes on meanwhile.
  w.steps->frames(40);
  ASSERT_NE(w.node(id(menu_results::kRoundsConfirmLeaveKey)), nullptr) << w.steps->buttons();
  EXPECT_NE(multiplayer::network_game_state(w.state()), multiplayer::NetworkGameState::Idle);
  ASSERT_TRUE(w.steps->click(id(menu_results::kRoundsConfirmLeaveKey)));
  EXPECT_TRUE(w.frames_until([&] {
    return multiplayer::network_game_state(w.state()) == multiplayer::NetworkGameState::Idle &&
           w.top() == MenuScreen::Online;
  })) << w.steps->buttons();
  EXPECT_FALSE(w.state().between_round_page.has_value());
}

// The host's lobby through its game settings panel and bottom bar: a step of Teams allowed is kept
// as the settings draft, which Cancel changes drops with its status; another step and Apply put it
// in force; the door button closes the door and Ready marks the host ready.
TEST(OnlineWalk, TheHostEditsTheGameSettingsCancelsAndAppliesThemFromTheLobby) {
  OnlineWalk w(true);
  w.desktop->store_player("Ann", 7);
  ASSERT_NO_FATAL_FAILURE(w.open_online());
  ASSERT_EQ(multiplayer::host_network_game(w.state(), w.desktop->multiplayer_desktop(),
                                           multiplayer::three_team_request()),
            std::nullopt)
      << w.state().status_text;
  const auto id = [](std::string_view key) { return ui::widget_id_from_key(key); };
  const auto bar = [](std::string_view name) {
    return ui::widget_id_from_key_pair(menu_online_lobby::kLobbyBarKey, name);
  };
  const ui::WidgetId allowed = id(menu_online_lobby::kSettingAllowedKey);
  ASSERT_TRUE(w.frames_until([&] { return w.node(allowed) != nullptr; })) << w.steps->buttons();
  // The lobby's frame springs open before its controls take clicks.
  w.steps->frames(40);
  const std::optional<multiplayer::RoomSettings> in_force = multiplayer::current_room_settings(w.state());
  ASSERT_TRUE(in_force);
  ASSERT_GT(in_force->teams_allowed, 2);
  // The picker's left arrow stands 4.6 u left of its right edge.
  const auto step_down = [&] {
    const ui::AccessNode* picker = w.node(allowed);
    ASSERT_TRUE(picker != nullptr && picker->bounds);
    const auto& b = *picker->bounds;
    w.harness.click_at({static_cast<float>(b[2]) - 4.6F * 16.0F, static_cast<float>((b[1] + b[3]) / 2.0)});
    w.steps->frames(2);
  };
  ASSERT_NO_FATAL_FAILURE(step_down());
  ASSERT_TRUE(w.state().room_settings_draft);
  EXPECT_EQ(w.state().room_settings_draft->teams_allowed, in_force->teams_allowed - 1);
  ASSERT_TRUE(w.steps->click(bar("cancel")));
  w.steps->frames(1);
  EXPECT_FALSE(w.state().room_settings_draft);
  EXPECT_EQ(w.state().status_text, "Unapplied settings cancelled.");

  ASSERT_NO_FATAL_FAILURE(step_down());
  ASSERT_TRUE(w.state().room_settings_draft);
  ASSERT_TRUE(w.steps->click(bar("apply")));
  w.steps->frames(1);
  EXPECT_FALSE(w.state().room_settings_draft) << w.state().status_text;
  EXPECT_EQ(w.state().teams_allowed, in_force->teams_allowed - 1) << w.state().status_text;

  const auto door_open = [&] {
    const auto* lobby = std::get_if<network_host::HostLobby>(&w.state().game.lobby);
    return lobby != nullptr && lobby->door_open;
  };
  const bool was_open = door_open();
  ASSERT_TRUE(w.steps->click(bar("door")));
  EXPECT_TRUE(w.frames_until([&] { return door_open() != was_open; })) << w.state().status_text;

  const auto own_ready = [&] {
    const std::optional<menu_online::LobbyPageView> view = menu_online::build_lobby_page_view(w.state(), {});
    return view && view->own_ready;
  };
  ASSERT_FALSE(own_ready());
  ASSERT_TRUE(w.steps->click(id(menu_online_lobby::kLobbyReadyKey)));
  EXPECT_TRUE(w.frames_until(own_ready)) << w.state().status_text;
}

// The host's own Setup goes through the one Setup check, as a member's does: the lobby's landscape
// panel shows its picture once the check has prepared the match, and a line typed in the chat and
// sent with Enter reaches the game's chat.
TEST(OnlineWalk, TheHostsLobbyShowsTheLandscapeItsSetupBuildsAndSendsAChatLine) {
  OnlineWalk w(true);
  w.desktop->store_player("Ann", 7);
  ASSERT_NO_FATAL_FAILURE(w.open_online());
  ASSERT_NE(w.desktop->data().asset_store(), nullptr);
  multiplayer::HostRequest request;
  request.room_setup = multiplayer_tick::test::fixture_match_setup(*w.desktop->data().asset_store());
  request.teams = {network_host::SetupTeamEntry{0, 0}, network_host::SetupTeamEntry{0, 0}};
  ASSERT_EQ(multiplayer::host_network_game(w.state(), w.desktop->multiplayer_desktop(), std::move(request)),
            std::nullopt)
      << w.state().status_text;
  const ui::WidgetId picture = ui::widget_id_from_key(menu_online_lobby::kLandscapeKey);
  const auto label = [&] {
    const ui::AccessNode* found = w.node(picture);
    return found != nullptr ? ui_testkit::node_name(*found) : std::string{};
  };
  ASSERT_TRUE(w.frames_until([&] { return !label().empty(); })) << w.steps->buttons();
  // The check prepares the whole match on its worker; its answer shows in a later frame.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (label() == menu_online_lobby::kBuildingLandscapeText && std::chrono::steady_clock::now() < deadline) {
    w.steps->frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto* lobby = std::get_if<network_host::HostLobby>(&w.state().game.lobby);
  ASSERT_NE(lobby, nullptr);
  ASSERT_TRUE(w.state().setup_check_result.has_value()) << label();
  EXPECT_EQ(w.state().setup_check_result->outcome, multiplayer::SetupCheckResult::Outcome::Passed)
      << w.state().setup_check_result->text;
  EXPECT_EQ(w.state().received_terrain_preview.digest, lobby->setup_digest);
  EXPECT_EQ(label(), menu_online_lobby::landscape_caption(&*lobby->setup).title +
                         (menu_online_lobby::landscape_caption(&*lobby->setup).subtitle
                              ? ", " + *menu_online_lobby::landscape_caption(&*lobby->setup).subtitle
                              : std::string{}));

  // The lobby's frame springs open before its controls take clicks.
  w.steps->frames(40);
  const ui::WidgetId chat = ui::widget_id_from_key(menu_online_lobby::kLobbyChatKey);
  ASSERT_TRUE(w.steps->click(chat));
  w.harness.push(ui::InputEvent::set_value_text(chat, "Welcome all"));
  w.steps->frames(1);
  w.steps->key(Key::Enter);
  const auto heard = [&] {
    return std::ranges::any_of(lobby->chat.history, [](const net::ChatLine& line) {
      return line.text.find("Welcome all") != std::string::npos;
    });
  };
  EXPECT_TRUE(w.frames_until(heard)) << w.state().status_text;
  EXPECT_TRUE(w.state().drafts.chat_draft.empty());
}

}  // namespace
}  // namespace zk::frontend_root
