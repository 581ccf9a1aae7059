// The original-style multiplayer screen walked end to end on two desktops over loopback, each over
// a game folder and a user folder written by our own writers, with the root frame installed as the
// program installs it, driven by clicks and typed values through the UI test kit and read back
// through the accessibility tree: from the Title to the Multiplayer page; the Options tab's servers
// pointed at a lobby directory stand-in on 127.0.0.1 and saved; the player name typed and a nation
// chosen; the tab changes that save the connection choice; a shared replay's check refused for want
// of a path; a game created from the Internet tab, listed on the other desktop, which joins it by its
// row and reaches the game lobby; Leave game on both, after which the game is no longer listed; a
// room created on the Rooms tab, entered from the other desktop, chatted in and left; on the local
// network tab each player nearby the other, and a game created there listed and joined by its row;
// and the saved records read back by a new desktop state. Then on the game lobby page: a game's door
// opened, an open team taken, a chat line sent and the room settings applied, which the member's
// Network tab marks, the member having passed the connecting dialog, and one of the member's own
// teams offered from its Your Teams tab; a password game joined
// through the join password prompt, Ready on both sides, Go with the waiting dialog and the match run
// with equal digests on both desktops; the host's options, weapons, landscape and room settings on
// a member's tabs; a member refused for its name renamed in the rename dialog
// and joined again; and a match started from the page played to its end by its
// players' surrenders, back to the game's lobby from the results, and its shared replay saved from
// the action bar and read back; and a game found in the Local network tab's list and joined by its
// row, chatted in both ways, played with a team of the member's saved library, and quit from the
// match window by the member or by the host, in the first round or in a second round started from
// the between-round page, after which the quitter's Multiplayer page works. Every socket is on 127.0.0.1
// with a port the system chooses; every wait is bounded in wall-clock time, and no worker outlives the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "desktop_walk.h"
#include "loopback_lobby.h"
#include "network_match_play.h"
#include "preparation_fixture.h"
#include "shell_arrangement.h"
#include "team_library_file.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/match_menu/original_match_menu.h"
#include "zk/menu/menu_root.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net_testkit/lobby_directory_stand_in.h"
#include "zk/net_testkit/loopback_port.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/network_game.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/network_replay/shared_replay_desktop.h"
#include "zk/network_lobby/network_series.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/platform/thread.h"
#include "zk/replay/shared_replay.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/round_outcome.h"
#include "zk/shell/desktop_state.h"
#include "zk/team_library/team_library.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using namespace std::chrono_literals;
using shell::DesktopState;
using shell::ShellPage;
using ui::Role;

[[nodiscard]] std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One desktop of the walk: the fixture's game folder (its sprite archive and current landscape
// those the match preparation's fixture plays on) and a user folder of its own.
struct WalkDesktop {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::unique_ptr<DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  // The port this desktop holds on 127.0.0.1, where its local network is searched until the walk
  // names the other desktop's game there.
  const std::expected<net_testkit::HeldLoopbackPort, std::string> quiet =
      net_testkit::HeldLoopbackPort::open();

  // `library`, when not empty, names the teams of the saved team library in the user folder.
  explicit WalkDesktop(const std::vector<std::string>& library = {}) {
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    game.add_required_files();
    const testkit::MatchDataFixture data = preparation::test::preparation_data();
    game.add_match_data(data);
    game.add_file("Data/land.dat", data.landscape);
    if (!library.empty())
      user.add_file(team_library::kTeamLibraryFileName, testing::teams_library_file(library));
    desktop = DesktopState::new_desktop(game.root(), discovery());
    install_frontend_root(*desktop);
    harness.set_app(desktop.get());
  }

  [[nodiscard]] shell::DataFolderDiscovery discovery() const {
    shell::DataFolderDiscovery found = shell::DataFolderDiscovery::none();
    found.user_folder = user.root();
    return found;
  }
  [[nodiscard]] multiplayer::MultiplayerState& state() { return desktop->own_multiplayer_state(); }
  [[nodiscard]] const ui::AccessNode* node(Role role, std::string_view name) const {
    return harness.find_node(role, name);
  }
  // The node of any role with this accessible name.
  [[nodiscard]] std::optional<ui::WidgetId> named(std::string_view name) const {
    for (const auto& [id, shown] : harness.tree().nodes)
      if (ui_testkit::node_name(shown) == name) return id;
    return std::nullopt;
  }
  [[nodiscard]] std::optional<ui::WidgetId> named_starting(std::string_view prefix) const {
    for (const auto& [id, shown] : harness.tree().nodes)
      if (ui_testkit::node_name(shown).starts_with(prefix)) return id;
    return std::nullopt;
  }
  [[nodiscard]] std::optional<ui::WidgetId> named_ending(std::string_view suffix) const {
    for (const auto& [id, shown] : harness.tree().nodes)
      if (ui_testkit::node_name(shown).ends_with(suffix)) return id;
    return std::nullopt;
  }
  [[nodiscard]] bool shows(std::string_view name) const { return named(name).has_value(); }
  [[nodiscard]] bool shows_containing(std::string_view part) const {
    for (const auto& [id, shown] : harness.tree().nodes)
      if (ui_testkit::node_name(shown).find(part) != std::string::npos) return true;
    return false;
  }
  [[nodiscard]] std::size_t count_containing(std::string_view part) const {
    return static_cast<std::size_t>(std::ranges::count_if(harness.tree().nodes, [&](const auto& entry) {
      return ui_testkit::node_name(entry.second).find(part) != std::string::npos;
    }));
  }
  // Clicks the centre of the node and runs a frame.
  bool click(std::optional<ui::WidgetId> id) {
    if (!id) return false;
    const ui::AccessNode* shown = harness.node(*id);
    if (shown == nullptr || !shown->bounds) return false;
    const std::array<double, 4>& b = *shown->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
    (void)harness.frame();
    return true;
  }
  bool button(std::string_view name) { return click(harness.find_node_id(Role::Button, name)); }
  // The tab row's tabs are the options of the "Multiplayer pages" list.
  bool tab(std::string_view name) { return click(harness.find_node_id(Role::ListBoxOption, name)); }
  // The text field's whole value replaced, as an assistive tool sets it, and a frame run.
  bool set_text(std::string_view field, std::string text) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(Role::TextInput, field);
    if (!id) return false;
    harness.push(ui::InputEvent::set_value_text(*id, std::move(text)));
    (void)harness.frame();
    return true;
  }

  // From the Title through the controls choice to the original-style home page and its Multiplayer
  // entry.
  void walk_to_multiplayer() {
    harness.frame();
    static_cast<void>(shell::testing::frames_until([this] { return !desktop->data_job_running(); },
                                                   [this] { static_cast<void>(harness.frame()); }));
    ASSERT_FALSE(desktop->data_job_running()) << "the inspection did not finish";
    ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();
    for (int i = 0; i < 200 && node(Role::Button, "Press any button") == nullptr; ++i) harness.frame();
    ASSERT_NE(node(Role::Button, "Press any button"), nullptr) << "the Title";
    harness.key(ui::Key::Enter);
    harness.frames(3);
    ASSERT_EQ(menu::menu_top(desktop->menu()), menu::MenuScreen::ControlsChoice);
    harness.key(ui::Key::Enter);
    harness.frames(3);
    ASSERT_EQ(desktop->page(), ShellPage::Home);
    desktop->set_modern_menu(false);
    harness.frames(2);
    stay_on_loopback();
    ASSERT_TRUE(harness.click_node(Role::Button, "Multiplayer"));
    harness.frames(2);
    ASSERT_EQ(desktop->page(), ShellPage::Multiplayer);
    ASSERT_TRUE(shows("Multiplayer pages")) << "the tab row";
  }

  // What no page offers, as a machine on a loopback network has it: the game and the local
  // network bound to 127.0.0.1, the local network searched on the desktop's own port there, this
  // computer's address, and a game port the system chose a moment ago. Until the Options tab names
  // the stand-in, the servers are a loopback port where nothing listens, so that entering the screen
  // reaches nothing beyond this machine.
  // The search address of the desktop's own port, as the Options tab takes it.
  [[nodiscard]] std::string quiet_text() const { return quiet ? quiet->text() : quiet.error(); }
  void stay_on_loopback() {
    multiplayer::keep_on_loopback(state(), quiet);
    state().drafts.game_port_text = std::to_string(multiplayer::free_port());
  }

  // The Options tab: the lobby service at the stand-in, no relay, the local network searched on
  // the desktop's own port, saved; the name typed and left to rest until it is saved.
  void set_up(const std::string& lobby_service, std::string_view name, std::uint8_t nation) {
    ASSERT_TRUE(tab("Options"));
    ASSERT_EQ(state().multiplayer_tab, multiplayer::kOptionsTab);
    ASSERT_TRUE(set_text("Lobby service (nohub)", lobby_service));
    ASSERT_TRUE(set_text("Relay (Noray), empty to host directly", ""));
    ASSERT_TRUE(set_text("LAN interface", "127.0.0.1"));
    ASSERT_TRUE(set_text("LAN search address", quiet_text()));
    ASSERT_TRUE(button("Save"));
    EXPECT_EQ(state().lobby_service_text, lobby_service) << state().status_text;
    EXPECT_TRUE(state().relay_server_text.empty());

    ASSERT_TRUE(set_text("Player name", std::string(name)));
    harness.advance_time(0.3);
    harness.frames(2);
    EXPECT_EQ(desktop->player_name(), state().player_name) << "saved once typing rested";

    ASSERT_TRUE(harness.click_node(Role::ComboBox, "Nation \u2014"));
    (void)harness.frame();
    ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, fmt::format("Nation {}", nation), ui::kActionClick));
    (void)harness.frame();
    EXPECT_EQ(state().nation, nation);
    EXPECT_EQ(desktop->player_nation(), nation);
  }
};

using testing::MatchPlay;

// Frames of every desktop until `done`, at most `bound` of wall-clock time; after each desktop's
// frame its match play, when it has one.
bool frames_until_all(const std::vector<std::pair<WalkDesktop*, MatchPlay*>>& desktops,
                      const std::function<bool()>& done, std::chrono::seconds bound = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& [desktop, play] : desktops) {
      (void)desktop->harness.frame();
      if (play != nullptr) play->after_frame(*desktop->desktop);
    }
    if (done()) return true;
    testing::pace_network_frames();
  }
  return false;
}

// Where a desktop's match is, for a failure's message.
[[nodiscard]] std::string match_text(WalkDesktop& d, const MatchPlay& play) {
  auto* running = testing::network_match_of(*d.desktop);
  if (running == nullptr)
    return fmt::format("no network match on page {}", static_cast<int>(d.desktop->page()));
  return fmt::format("page {} tick {} digests {}: {}", static_cast<int>(d.desktop->page()),
                     running->world_tick().value_or(0), play.digests.size(), running->status_line());
}

// The names of the buttons a desktop shows, for a failure's message.
[[nodiscard]] std::string button_names(const WalkDesktop& d) {
  std::string names;
  for (const auto& [id, shown] : d.harness.tree().nodes)
    if (shown.role == Role::Button) names += fmt::format("[{}] ", ui_testkit::node_name(shown));
  return names;
}

// Both desktops from the title to the Multiplayer screen's Local network tab, Ann's and Bob's names
// typed, and Ann's game created on a port the system chose, which `port` receives.
void meet_on_local_network(WalkDesktop& host, WalkDesktop& guest, std::uint16_t& port) {
  ASSERT_NO_FATAL_FAILURE(host.walk_to_multiplayer());
  ASSERT_NO_FATAL_FAILURE(guest.walk_to_multiplayer());
  for (auto [desktop, name] : {std::pair{&host, "Ann"}, std::pair{&guest, "Bob"}}) {
    ASSERT_TRUE(desktop->tab("Local network"));
    ASSERT_TRUE(desktop->set_text("Player name", name));
  }
  port = multiplayer::free_port();
  ASSERT_TRUE(host.set_text("Port", std::to_string(port)));
  ASSERT_TRUE(host.button("Create a Game"));
  ASSERT_EQ(multiplayer::network_game_state(host.state()), multiplayer::NetworkGameState::Lobby)
      << host.state().status_text;
  (void)host.harness.frame();
}

// Frames of both desktops until `done`, at most `bound` of wall-clock time.
bool frames_until(WalkDesktop& a, WalkDesktop& b, const std::function<bool()>& done,
                  std::chrono::seconds bound = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    (void)a.harness.frame();
    (void)b.harness.frame();
    if (done()) return true;
    testing::pace_network_frames();
  }
  return false;
}

// Whether the desktop's lobby chat holds a line with this text.
[[nodiscard]] bool holds_chat_line(WalkDesktop& d, std::string_view text) {
  const net::ChatState* chat = nullptr;
  if (const auto* host = std::get_if<network_host::HostLobby>(&d.state().game.lobby)) chat = &host->chat;
  if (const auto* member = std::get_if<network_host::MemberLobby>(&d.state().game.lobby))
    chat = &member->chat;
  return chat != nullptr && std::ranges::any_of(chat->history, [&](const net::ChatLine& line) {
           return line.text.find(text) != std::string::npos;
         });
}

// A network game walked on several desktops from their Multiplayer pages, the host first, each with
// the digests of its matches: the host creates a game on the local network tab and opens its door,
// the others join by its address, everyone gets ready, and the host closes the door and presses Go.
struct NetworkWalk {
  std::vector<WalkDesktop*> desktops;
  std::vector<MatchPlay> plays;
  std::uint16_t port = 0;
  std::optional<std::size_t> keeper;
  // The keeper's team that wins, and the match it was chosen in.
  const network_match::NetworkMatchRuntime* kept_in = nullptr;
  std::optional<std::uint8_t> kept_team;

  explicit NetworkWalk(std::vector<WalkDesktop*> all) : desktops(std::move(all)), plays(desktops.size()) {}

  [[nodiscard]] WalkDesktop& host() const { return *desktops.front(); }

  // Frames of every desktop until `done`, at most `bound` of wall-clock time.
  bool frames_until(const std::function<bool()>& done, std::chrono::seconds bound = 60s) {
    std::vector<std::pair<WalkDesktop*, MatchPlay*>> all;
    for (std::size_t i = 0; i < desktops.size(); ++i) all.emplace_back(desktops[i], &plays[i]);
    return frames_until_all(all, done, bound);
  }

  // The failure's message: where every desktop's match is, and what its lobby holds.
  [[nodiscard]] std::string where() const {
    std::string text;
    for (std::size_t i = 0; i < desktops.size(); ++i)
      text += fmt::format("[{}: {} / {} / {}] ", desktops[i]->state().player_name,
                          match_text(*desktops[i], plays[i]), desktops[i]->state().status_text,
                          lobby_text(desktops[i]->state()));
    return text;
  }
  // The lobby's revision and ready flags as this desktop holds them, and the host's trial of its
  // Setup or the member's check of it.
  [[nodiscard]] static std::string lobby_text(const multiplayer::MultiplayerState& state) {
    const auto flags = [](const std::vector<net::LobbyMember>& members) {
      std::string text;
      for (const net::LobbyMember& member : members) text += member.ready ? 'R' : '-';
      return text;
    };
    if (const auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby))
      return fmt::format("host revision {} ready {} trial {}{} offers {}", host->revision,
                         flags(host->members), state.host_dry_run.running ? "running" : "none",
                         state.host_dry_run.waiting ? "+waiting" : "", host->offered_teams.size());
    if (const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby)) {
      if (!member->view) return "member without a view";
      const bool checked =
          state.setup_check_result &&
          state.setup_check_result->outcome == multiplayer::SetupCheckResult::Outcome::Passed &&
          state.setup_check_result->digest == member->setup_digest;
      return fmt::format("member view revision {} ready {} setup {} check {}", member->view->revision,
                         flags(member->view->members),
                         member->setup_digest == member->view->setup_digest ? "held" : "awaited",
                         checked ? "passed" : "not passed");
    }
    return "no lobby";
  }

  // Every desktop on the Local network tab with its name; the host's game created and its door
  // opened.
  void open_game(const std::vector<std::string>& names) {
    ASSERT_EQ(names.size(), desktops.size());
    for (std::size_t i = 0; i < desktops.size(); ++i) {
      ASSERT_TRUE(desktops[i]->tab("Local network"));
      ASSERT_TRUE(desktops[i]->set_text("Player name", names[i]));
    }
    port = multiplayer::free_port();
    ASSERT_TRUE(host().set_text("Port", std::to_string(port)));
    ASSERT_TRUE(host().button("Create a Game"));
    ASSERT_EQ(multiplayer::network_game_state(host().state()), multiplayer::NetworkGameState::Lobby)
        << host().state().status_text;
    (void)host().harness.frame();
    ASSERT_TRUE(host().button("Open Door"));
  }

  // The desktop joins the host's game by its address and receives the lobby view and the Setup.
  void join(WalkDesktop& guest, std::size_t members) {
    ASSERT_TRUE(guest.set_text("Host address (enet://IP:PORT or noray://SERVER/ID)",
                               fmt::format("enet://127.0.0.1:{}", port)));
    ASSERT_TRUE(guest.button("Join"));
    ASSERT_TRUE(frames_until([&] {
      const auto* member = std::get_if<network_host::MemberLobby>(&guest.state().game.lobby);
      return member != nullptr && member->view && member->view->members.size() == members &&
             member->setup.has_value();
    })) << where();
    (void)guest.harness.frame();
    EXPECT_TRUE(guest.shows("Game lobby"));
  }

  // The desktop finds the host's game in its Local network tab's list, as the search lists it,
  // chooses its row and joins it; it receives the lobby view and the Setup.
  void join_by_row(WalkDesktop& guest, std::size_t members) {
    const std::string row = host().state().player_name + "'s game";
    ASSERT_TRUE(guest.button("Refresh"));
    // The browser asks again every few seconds by itself and keeps only the answers to its latest
    // query: on a machine whose frames take the seconds between queries every answer would come too
    // late, so the walk holds the next query back until the answer to the one sent has been read.
    ASSERT_TRUE(frames_until([&] {
      if (auto& browser = guest.state().lan_browser; browser && browser->last_query)
        browser->last_query = network_lan::LanClock::now();
      return guest.named_starting(row).has_value();
    })) << guest.state().lan_browse_error.value_or("")
        << button_names(guest);
    ASSERT_TRUE(guest.click(guest.named_starting(row)));
    ASSERT_TRUE(guest.button("Join A Game")) << button_names(guest);
    ASSERT_TRUE(frames_until([&] {
      const auto* member = std::get_if<network_host::MemberLobby>(&guest.state().game.lobby);
      return member != nullptr && member->view && member->view->members.size() == members &&
             member->setup.has_value();
    })) << where();
    (void)guest.harness.frame();
    EXPECT_TRUE(guest.shows("Game lobby"));
  }

  // A line typed on the lobby page of `from` and sent reaches the lobby chat of every desktop.
  void chat(WalkDesktop& from, const std::string& line) {
    ASSERT_TRUE(from.set_text("Message", line));
    ASSERT_TRUE(from.button("Send")) << button_names(from);
    EXPECT_TRUE(from.state().drafts.chat_draft.empty()) << from.state().status_text;
    ASSERT_TRUE(frames_until([&] {
      return std::all_of(desktops.begin(), desktops.end(), [&](WalkDesktop* each) {
        return holds_chat_line(*each, line) && each->shows_containing(line);
      });
    })) << where();
  }

  // Every player gives one turn input of its own, a skip of the turn, so that the match has passed
  // from side to side; the match goes on.
  void skip_a_turn_each() {
    for (MatchPlay& play : plays) play.played_at.reset();
    ASSERT_TRUE(frames_until(
        [&] {
          for (std::size_t i = 0; i < desktops.size(); ++i)
            plays[i].play_own_turn(*desktops[i]->desktop, testing::TurnPlay::kSkip);
          return std::all_of(plays.begin(), plays.end(),
                             [](const MatchPlay& play) { return play.played_at.has_value(); });
        },
        120s))
        << where();
  }

  [[nodiscard]] std::vector<net::LobbyMember> lobby_members() const {
    return std::get<network_host::HostLobby>(host().state().game.lobby).members;
  }
  // Whether the member holds a team slot in the host's lobby (a watcher is never waited for).
  [[nodiscard]] bool plays_a_team(net::PeerId id) const {
    const auto& slots = std::get<network_host::HostLobby>(host().state().game.lobby).slots;
    return std::any_of(slots.begin(), slots.end(), [&](const net::TeamSlot& slot) {
      return slot.kind == net::kMemberSlot && slot.owner == id;
    });
  }
  [[nodiscard]] std::string slot_text() const {
    std::string text;
    for (const net::TeamSlot& slot : std::get<network_host::HostLobby>(host().state().game.lobby).slots)
      text += fmt::format("<slot {} {}> ", static_cast<int>(slot.kind), slot.owner.value);
    return text;
  }

  // The lobby as this desktop last saw it: its revision and the digest of the Setup it holds. A
  // press of Ready confirms that lobby, so it is given again only when the desktop sees a newer one.
  [[nodiscard]] static std::optional<std::pair<std::uint32_t, net::DigestRecord>> seen_lobby(WalkDesktop& d) {
    if (const auto* host = std::get_if<network_host::HostLobby>(&d.state().game.lobby))
      return std::pair{host->revision, host->setup_digest};
    if (const auto* member = std::get_if<network_host::MemberLobby>(&d.state().game.lobby);
        member && member->view)
      return std::pair{member->view->revision, member->setup_digest};
    return std::nullopt;
  }

  // Ready on every desktop, each toggle waiting for its own check of the host's Setup. A member's
  // toggle shows what the host's lobby holds. Whenever the host's Setup changes (between rounds the
  // members' entered teams come in after the host's trial of them), every flag is cleared, and a
  // player presses again once its desktop sees the new lobby; the walk goes on when the host's lobby
  // holds every player ready with no trial left to run, and every player's toggle shows it. The
  // host's lobby lists the members in the order they joined, which is the walk's.
  void ready_all() {
    (void)host().button("Teams");
    std::vector<std::optional<std::pair<std::uint32_t, net::DigestRecord>>> pressed_for(desktops.size());
    ASSERT_TRUE(frames_until([&] {
      const auto& lobby = std::get<network_host::HostLobby>(host().state().game.lobby);
      const std::vector<net::LobbyMember>& all = lobby.members;
      bool shown = true;
      for (std::size_t i = 0; i < desktops.size(); ++i) {
        WalkDesktop& each = *desktops[i];
        const std::optional<ui::WidgetId> ready = each.named("Ready");
        const ui::AccessNode* toggle = ready ? each.harness.node(*ready) : nullptr;
        const bool on = toggle != nullptr && toggle->toggled == std::optional<bool>(true);
        const bool held = i < all.size() && all[i].ready;
        if (!(i < all.size() && !plays_a_team(all[i].id))) shown = shown && on;
        const auto seen = seen_lobby(each);
        if (toggle != nullptr && !toggle->disabled && !on && !held && seen && pressed_for[i] != seen) {
          (void)each.click(ready);
          pressed_for[i] = seen;
        }
      }
      return all.size() == desktops.size() && !lobby.setup_on_trial && shown &&
             std::all_of(all.begin(), all.end(),
                         [&](const net::LobbyMember& each) { return each.ready || !plays_a_team(each.id); });
    })) << where()
        << slot_text();
  }

  // The host closes the door and presses Go; every desktop reaches its match.
  void go() {
    if (host().shows("Close Door")) ASSERT_TRUE(host().button("Close Door"));
    // Go is pressed once the page offers it: nothing keeps the host from starting.
    ASSERT_TRUE(frames_until([&] {
      const ui::AccessNode* go = host().harness.find_node(Role::Button, "Go");
      return go != nullptr && !go->disabled;
    })) << where()
        << network_host::start_blocker(std::get<network_host::HostLobby>(host().state().game.lobby))
               .value_or("");
    ASSERT_TRUE(host().button("Go")) << button_names(host());
    (void)host().harness.frame();
    EXPECT_TRUE(host().shows("Cancel start")) << button_names(host()) << where();
    ASSERT_TRUE(frames_until([&] {
      return std::all_of(desktops.begin(), desktops.end(),
                         [](WalkDesktop* each) { return each->desktop->page() == ShellPage::Match; });
    })) << where();
  }

  [[nodiscard]] static network_match::NetworkMatchRuntime* running(WalkDesktop& d) {
    return testing::network_match_of(*d.desktop);
  }

  // On each desktop's own turns its player surrenders the team in turn (a player may hold two
  // teams); the keeper's player skips the turns of one of its teams instead, so that this team
  // wins. The keeper's other teams surrender too: a round goes on while two teams stand, even two
  // of one player, so skipping with each of them would never end it.
  void surrender_on_own_turns() {
    for (std::size_t i = 0; i < desktops.size(); ++i)
      plays[i].play_own_turn(*desktops[i]->desktop, keeper == i && keeps_team_in_turn(*desktops[i])
                                                        ? testing::TurnPlay::kSkip
                                                        : testing::TurnPlay::kSurrender);
  }
  // Whether the team in turn on the keeper's desktop is the one it keeps: the first of its teams
  // that came to a turn in this match.
  bool keeps_team_in_turn(WalkDesktop& d) {
    network_match::NetworkMatchRuntime* match = running(d);
    const network_session::LockstepCore* core =
        match ? network_session::session_core(match->session()) : nullptr;
    const std::optional<net::ActorRef> actor = core ? core->match->current_actor() : std::nullopt;
    if (!actor || !match->local_turn()) return true;
    if (kept_in != match) {
      kept_in = match;
      kept_team = actor->team;
    }
    return kept_team == actor->team;
  }

  // The round played to its end by surrenders: every desktop shows its results with the same
  // winner, and every tick two desktops both applied has the same digests.
  void play_round_to_results() {
    ASSERT_TRUE(frames_until(
        [&] {
          surrender_on_own_turns();
          return std::all_of(desktops.begin(), desktops.end(), [](WalkDesktop* each) {
            network_match::NetworkMatchRuntime* match = running(*each);
            return each->desktop->page() == ShellPage::Results && match != nullptr &&
                   match->winning_team() != nullptr;
          });
        },
        120s))
        << where();
    const auto first = running(host())->winning_team();
    for (WalkDesktop* each : desktops) EXPECT_EQ(*running(*each)->winning_team(), *first);
    expect_equal_digests();
  }

  // Every desktop leaves its results with "Back to setup", which a network round answers by going
  // back to the game's lobby, now the between-round page.
  void back_to_lobby() {
    for (WalkDesktop* each : desktops) {
      (void)each->harness.frame();
      ASSERT_TRUE(each->button("Back to setup")) << button_names(*each);
    }
    ASSERT_TRUE(frames_until([&] {
      return std::all_of(desktops.begin(), desktops.end(), [](WalkDesktop* each) {
        return each->desktop->page() == ShellPage::Multiplayer &&
               each->state().between_round_page.has_value() && each->desktop->match_runtime() == nullptr;
      });
    })) << where();
    for (WalkDesktop* each : desktops) (void)each->harness.frame();
  }

  void expect_equal_digests() const {
    for (std::size_t i = 1; i < desktops.size(); ++i)
      testing::expect_equal_digests(plays[0], plays[i], desktops[i]->state().player_name);
  }
};

TEST(MultiplayerWalk, FromTheTitleTwoDesktopsMeetOnTheInternetRoomsAndLocalNetworkTabs) {
  auto directory = net_testkit::LobbyDirectoryStandIn::start();
  ASSERT_TRUE(directory.has_value()) << directory.error();
  WalkDesktop host;
  WalkDesktop guest;
  ASSERT_NO_FATAL_FAILURE(host.walk_to_multiplayer());
  ASSERT_NO_FATAL_FAILURE(guest.walk_to_multiplayer());
  ASSERT_NO_FATAL_FAILURE(host.set_up((*directory)->address(), "Ann Lee", 7));
  ASSERT_NO_FATAL_FAILURE(guest.set_up((*directory)->address(), "Bob", 12));
  EXPECT_EQ(host.state().player_name, "Ann.Lee");

  // The Options tab keeps the connection choice; the local network tab chooses it and saves it.
  const std::string record = host.user.path("multiplayer-v1.conf");
  EXPECT_EQ(read_text(record), "zk-multiplayer\nversion=1\nname=Ann.Lee\nconnection=0\nnation=7\n");
  ASSERT_TRUE(host.tab("Local network"));
  EXPECT_EQ(host.state().connection_mode, 2);
  EXPECT_EQ(read_text(record), "zk-multiplayer\nversion=1\nname=Ann.Lee\nconnection=2\nnation=7\n");

  // "Verify replay" with no path says so on the status line.
  ASSERT_TRUE(host.tab("Options"));
  ASSERT_TRUE(host.button("Verify replay"));
  EXPECT_EQ(host.state().status_text, network_replay::kTypePathText);
  EXPECT_TRUE(host.shows(network_replay::kTypePathText));

  // The host creates a listed game from the Internet tab, which the lobby service then lists.
  ASSERT_TRUE(host.tab("Internet"));
  EXPECT_EQ(read_text(record), "zk-multiplayer\nversion=1\nname=Ann.Lee\nconnection=1\nnation=7\n");
  ASSERT_TRUE(frames_until(host, guest, [&] { return !host.state().multiplayer_job; }));
  ASSERT_TRUE(host.button("Create a Game"));
  ASSERT_EQ(multiplayer::network_game_state(host.state()), multiplayer::NetworkGameState::Lobby)
      << host.state().status_text;
  EXPECT_TRUE(host.state().status_text.starts_with("Hosting on port ")) << host.state().status_text;
  // A game opens with its door closed and is listed once the game lobby page's Open Door opens it.
  (void)host.harness.frame();
  ASSERT_TRUE(host.button("Open Door"));
  EXPECT_EQ(host.state().status_text, multiplayer::kDoorOpenText);
  ASSERT_TRUE(frames_until(host, guest, [&] { return (*directory)->listings() == 1; }))
      << host.state().status_text;
  EXPECT_TRUE(host.shows("Your game"));
  EXPECT_TRUE(host.shows("Leave game"));

  // The guest lists it, chooses its row and joins it; its screen shows the game's lobby.
  ASSERT_TRUE(guest.tab("Internet"));
  ASSERT_TRUE(frames_until(host, guest, [&] {
    if (!guest.state().multiplayer_job && !guest.named_starting("Ann.Lee's game"))
      (void)guest.button("Refresh");
    return guest.named_starting("Ann.Lee's game").has_value();
  })) << guest.state().status_text;
  ASSERT_TRUE(guest.click(guest.named_starting("Ann.Lee's game")));
  ASSERT_TRUE(guest.button("Join A Game"));
  ASSERT_TRUE(frames_until(host, guest,
                           [&] {
                             return multiplayer::room_member_list(guest.state().game).size() == 2 &&
                                    multiplayer::room_member_list(host.state().game).size() == 2;
                           }))
      << guest.state().status_text << " / " << host.state().status_text;
  (void)guest.harness.frame();
  EXPECT_TRUE(guest.shows("Game lobby"));
  EXPECT_EQ(multiplayer::room_member_list(host.state().game).at(1).name, "Bob");
  EXPECT_EQ(multiplayer::room_member_list(host.state().game).at(1).nation, 12);
  EXPECT_EQ(multiplayer::room_member_list(guest.state().game).at(0).name, "Ann.Lee");

  // Leave game returns to the tabs.
  ASSERT_TRUE(guest.button("Leave game"));
  EXPECT_EQ(multiplayer::network_game_state(guest.state()), multiplayer::NetworkGameState::Idle);
  EXPECT_EQ(guest.state().status_text, "You left the game.");
  ASSERT_TRUE(host.button("Leave game"));
  EXPECT_EQ(multiplayer::network_game_state(host.state()), multiplayer::NetworkGameState::Idle);
  EXPECT_EQ(host.state().status_text, "You left the game.");
  // The game the host left is no longer listed, and nothing of it is kept.
  EXPECT_FALSE(host.state().lobby_worker.has_value());
  EXPECT_FALSE(host.state().hosted_game_address.has_value());
  EXPECT_TRUE((*directory)
                  ->wait_for_lines(
                      [](const std::vector<std::string>& lines) {
                        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                          return line.find("delete") != std::string::npos;
                        });
                      },
                      10s));
  // The leave ran at the end of that frame: the next one draws the tab row again.
  (void)host.harness.frame();
  (void)guest.harness.frame();

  // The host creates a room on the Rooms tab (on the port after its game's, where nothing listens
  // now); the guest lists it, enters it, says hello and leaves.
  ASSERT_TRUE(host.tab("Rooms"));
  ASSERT_TRUE(host.set_text("Room name", "Friday hall"));
  ASSERT_TRUE(frames_until(host, guest, [&] { return !host.state().multiplayer_job; }));
  ASSERT_TRUE(host.button("Create Room"));
  ASSERT_TRUE(host.state().room_connection.has_value()) << host.state().status_text;
  EXPECT_EQ(host.state().status_text, "You created the room Friday hall.");
  ASSERT_TRUE(guest.tab("Rooms"));
  ASSERT_TRUE(frames_until(host, guest, [&] {
    if (!guest.state().multiplayer_job && !guest.named_starting("Friday hall")) (void)guest.button("Refresh");
    return guest.named_starting("Friday hall").has_value();
  })) << guest.state().status_text;
  ASSERT_TRUE(guest.click(guest.named_starting("Friday hall")));
  ASSERT_TRUE(guest.button("Enter Room"));
  ASSERT_TRUE(frames_until(host, guest, [&] {
    return guest.state().room_connection &&
           multiplayer::room_member_list(*guest.state().room_connection).size() == 2 &&
           multiplayer::room_member_list(*host.state().room_connection).size() == 2;
  })) << guest.state().status_text;
  EXPECT_TRUE(guest.shows("Leave Room")) << "the room page";
  EXPECT_TRUE(guest.shows("Games in this room"));
  ASSERT_TRUE(guest.harness.click_node(Role::TextInput, "Room chat"));
  ASSERT_TRUE(guest.set_text("Room chat", "Hello room"));
  guest.harness.key(ui::Key::Enter);
  (void)guest.harness.frame();
  EXPECT_TRUE(guest.state().drafts.chat_draft.empty()) << guest.state().status_text;
  ASSERT_TRUE(frames_until(host, guest, [&] { return host.shows_containing("Hello room"); }))
      << host.state().status_text;
  ASSERT_TRUE(guest.button("Leave Room"));
  EXPECT_FALSE(guest.state().room_connection.has_value());
  EXPECT_EQ(guest.state().status_text, "You left the room.");
  ASSERT_TRUE(frames_until(
      host, guest, [&] { return multiplayer::room_member_list(*host.state().room_connection).size() == 1; }));
  ASSERT_TRUE(host.button("Leave Room"));
  EXPECT_FALSE(host.state().room_connection.has_value());

  // The local network: each desktop's presence bound on loopback and sent to the other's, the
  // host's game answering the guest's search there. Both see each other nearby; the host creates a
  // game on the tab, which the guest lists and joins by its row.
  const std::uint16_t host_presence = multiplayer::free_port();
  const std::uint16_t guest_presence = multiplayer::free_port();
  const std::uint16_t responder = multiplayer::free_port();
  host.state().lan_presence_bind = multiplayer::loopback(host_presence);
  host.state().lan_presence_targets = {multiplayer::loopback(guest_presence)};
  host.state().lan_responder_bind = multiplayer::loopback(responder);
  guest.state().lan_presence_bind = multiplayer::loopback(guest_presence);
  guest.state().lan_presence_targets = {multiplayer::loopback(host_presence)};
  ASSERT_TRUE(guest.tab("Options"));
  ASSERT_TRUE(guest.set_text("LAN search address", fmt::format("127.0.0.1:{}", responder)));
  ASSERT_TRUE(host.tab("Local network"));
  ASSERT_TRUE(guest.tab("Local network"));
  ASSERT_TRUE(frames_until(host, guest, [&] { return host.shows("Bob") && guest.shows("Ann.Lee"); }))
      << host.state().status_text << " / " << guest.state().status_text;
  ASSERT_TRUE(host.set_text("Port", std::to_string(multiplayer::free_port())));
  ASSERT_TRUE(host.button("Create a Game"));
  ASSERT_EQ(multiplayer::network_game_state(host.state()), multiplayer::NetworkGameState::Lobby)
      << host.state().status_text;
  (void)host.harness.frame();
  ASSERT_TRUE(host.button("Open Door"));
  // The browser asks again every few seconds by itself; Refresh asks at once. A browser keeps only
  // the answers to its latest query, so on a machine slow enough that a frame of each desktop takes
  // the two seconds between queries every answer would come too late: the walk holds the guest's
  // next query back until the answer to the one sent has been read.
  ASSERT_TRUE(guest.button("Refresh"));
  ASSERT_TRUE(frames_until(guest, host, [&] {
    if (auto& browser = guest.state().lan_browser; browser && browser->last_query)
      browser->last_query = network_lan::LanClock::now();
    return guest.named_starting("Ann.Lee's game").has_value();
  })) << guest.state().lan_browse_error.value_or("");
  ASSERT_TRUE(guest.click(guest.named_starting("Ann.Lee's game")));
  ASSERT_TRUE(guest.button("Join A Game"));
  ASSERT_TRUE(frames_until(host, guest,
                           [&] {
                             return multiplayer::room_member_list(guest.state().game).size() == 2 &&
                                    multiplayer::room_member_list(host.state().game).size() == 2;
                           }))
      << guest.state().status_text << " / " << host.state().status_text;
  (void)guest.harness.frame();
  EXPECT_TRUE(guest.shows("Game lobby"));
  ASSERT_TRUE(guest.button("Leave game"));
  ASSERT_TRUE(host.button("Leave game"));
  EXPECT_FALSE(host.state().lan_presence.has_value()) << "the game's answers stop with it";

  // A new desktop state over the host's user folder reads the saved player and servers back.
  const std::unique_ptr<DesktopState> again = DesktopState::new_desktop(std::nullopt, host.discovery());
  EXPECT_EQ(again->player_name(), "Ann.Lee");
  EXPECT_EQ(again->player_nation(), 7);
  EXPECT_EQ(again->multiplayer_state().connection_mode, 2);
  EXPECT_EQ(again->multiplayer_state().multiplayer_tab, multiplayer::kLocalNetworkTab);
  EXPECT_EQ(again->multiplayer_state().lobby_service_text, (*directory)->address());
  EXPECT_TRUE(again->multiplayer_state().relay_server_text.empty());
  // No worker of either desktop outlives the games and the room they left.
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
}

// The game lobby page on both desktops: the host creates a game on the local network tab and opens
// its door on the page; the guest joins it by its address, takes an open team from the page's team
// list and chats; the host sees the guest among the players, raises the teams per player on the
// Settings tab and applies it, and the guest's lobby follows.
TEST(MultiplayerWalk, TwoDesktopsMeetOnTheGameLobbyPage) {
  WalkDesktop host;
  WalkDesktop guest;
  std::uint16_t port = 0;
  ASSERT_NO_FATAL_FAILURE(meet_on_local_network(host, guest, port));
  EXPECT_TRUE(host.shows("Your game"));
  ASSERT_TRUE(host.button("Open Door"));
  EXPECT_TRUE(std::get<network_host::HostLobby>(host.state().game.lobby).door_open);
  (void)host.harness.frame();
  EXPECT_TRUE(host.shows("Close Door"));

  const std::string address = fmt::format("enet://127.0.0.1:{}", port);
  ASSERT_TRUE(guest.set_text("Host address (enet://IP:PORT or noray://SERVER/ID)", address));
  ASSERT_TRUE(guest.button("Join"));
  // Until the host answers, the connecting dialog names the address joined.
  (void)guest.harness.frame();
  EXPECT_TRUE(guest.shows("Connecting to the host\u2026")) << button_names(guest);
  EXPECT_TRUE(guest.shows(address));
  ASSERT_TRUE(frames_until(host, guest,
                           [&] {
                             const auto* member =
                                 std::get_if<network_host::MemberLobby>(&guest.state().game.lobby);
                             return member != nullptr && member->view && member->view->members.size() == 2 &&
                                    member->setup.has_value();
                           }))
      << guest.state().status_text << " / " << host.state().status_text;
  (void)guest.harness.frame();
  EXPECT_TRUE(guest.shows("Game lobby"));
  EXPECT_FALSE(guest.shows("Connecting to the host\u2026"));
  EXPECT_TRUE(guest.shows("Remove My Team"));
  EXPECT_TRUE(guest.shows("Having a Look"));

  // The host's room settings on the guest's Network tab: the first ones it sees are not marked.
  ASSERT_TRUE(guest.button("Network")) << button_names(guest);
  (void)guest.harness.frame();
  EXPECT_TRUE(guest.shows("Teams Per Player: 1")) << button_names(guest);
  EXPECT_TRUE(guest.shows("Victories Required: 1"));
  EXPECT_TRUE(guest.shows("Password: Off"));
  ASSERT_TRUE(guest.button("Teams"));

  // The host gave the guest a team as it joined. The guest gives it up with Remove My Team and takes
  // it again from the page's team list.
  const auto guest_slots = [&] {
    const auto& slots = std::get<network_host::HostLobby>(host.state().game.lobby).slots;
    return std::count_if(slots.begin(), slots.end(), [](const net::TeamSlot& slot) {
      return slot.kind == net::kMemberSlot && slot.owner == net::PeerId{2};
    });
  };
  ASSERT_TRUE(
      frames_until(host, guest, [&] { return guest_slots() == 1 && guest.shows_containing(": Bob"); }));
  ASSERT_TRUE(guest.button("Remove My Team"));
  ASSERT_TRUE(frames_until(host, guest, [&] {
    return guest_slots() == 0 && guest.named_ending(" select to play").has_value();
  })) << guest.state().status_text;
  ASSERT_TRUE(guest.click(guest.named_ending(" select to play")));
  ASSERT_TRUE(frames_until(host, guest, [&] { return guest_slots() == 1; })) << guest.state().status_text;
  ASSERT_TRUE(
      frames_until(host, guest, [&] { return host.shows("Bob") && guest.shows_containing(": Bob"); }));

  // The guest's chat line reaches the host.
  ASSERT_TRUE(guest.set_text("Message", "hello from Bob"));
  ASSERT_TRUE(guest.button("Send"));
  EXPECT_TRUE(guest.state().drafts.chat_draft.empty()) << guest.state().status_text;
  ASSERT_TRUE(frames_until(host, guest, [&] { return host.shows_containing("hello from Bob"); }));

  // The host raises the teams per player on the Settings tab and applies it.
  ASSERT_TRUE(host.button("Settings"));
  ASSERT_TRUE(host.click(host.named("Teams Per Player: 1")));
  ASSERT_TRUE(host.harness.act_on_node(Role::Slider, "Teams Per Player", ui::kActionIncrement));
  (void)host.harness.frame();
  (void)host.harness.frame();
  ASSERT_TRUE(host.state().room_settings_draft.has_value());
  EXPECT_EQ(host.state().room_settings_draft->teams_per_player, 2);
  ASSERT_TRUE(host.button("Apply"));
  EXPECT_EQ(host.state().status_text, "Settings applied. Every player confirms them again.");
  ASSERT_TRUE(frames_until(host, guest, [&] {
    const auto* member = std::get_if<network_host::MemberLobby>(&guest.state().game.lobby);
    return member != nullptr && member->view && member->view->teams_per_player == 2;
  }));
  // On the guest's Network tab exactly the setting the host changed is marked.
  ASSERT_TRUE(guest.button("Network")) << button_names(guest);
  (void)guest.harness.frame();
  EXPECT_TRUE(guest.shows("Teams Per Player: 2 (changed)")) << button_names(guest);
  EXPECT_TRUE(guest.shows("Victories Required: 1"));
  EXPECT_TRUE(guest.shows("Password: Off"));
  EXPECT_EQ(guest.count_containing("(changed)"), 1U) << "only the teams per player";

  // With a team library of its own (as if imported in Setup) the guest offers one of its teams
  // from its Your Teams tab; the host holds the offer.
  std::vector<testkit::TeamRecordContent> own(1);
  own[0].name = "Night Owls";
  auto pool = formats::retain_team_pool(base::Bytes(testkit::write_team_pool(own)));
  ASSERT_TRUE(pool.has_value());
  shell::testing::arrange_shell(*guest.desktop).team_pool = std::move(*pool);
  ASSERT_TRUE(guest.button("Your Teams")) << button_names(guest);
  (void)guest.harness.frame();
  ASSERT_TRUE(guest.click(guest.harness.find_node_id(Role::ListBoxOption, "Night Owls")))
      << guest.state().status_text;
  EXPECT_EQ(guest.state().offered_own_teams, (std::vector<std::size_t>{0})) << guest.state().status_text;
  ASSERT_TRUE(frames_until(
      host, guest,
      [&] {
        const auto& offers = std::get<network_host::HostLobby>(host.state().game.lobby).offered_teams;
        return offers.size() == 1 && offers[0].member == net::PeerId{2} && offers[0].teams.size() == 1;
      }))
      << guest.state().status_text << " / " << host.state().status_text;
  (void)guest.harness.frame();
  EXPECT_TRUE(guest.shows_containing("Night Owls")) << button_names(guest);
  ASSERT_TRUE(guest.button("Teams"));

  // Escape over the rename dialog closes the dialog only: the game goes on.
  guest.state().rename_retry = multiplayer::RenameRetry{"Bob", std::nullopt};
  guest.harness.frames(2);
  ASSERT_TRUE(guest.shows("Enter New Name"));
  guest.harness.key(ui::Key::Escape);
  guest.harness.frames(2);
  EXPECT_FALSE(guest.state().rename_retry.has_value());
  EXPECT_TRUE(guest.state().focus_player_name);
  EXPECT_EQ(multiplayer::network_game_state(guest.state()), multiplayer::NetworkGameState::Lobby);

  ASSERT_TRUE(guest.button("Leave game"));
  ASSERT_TRUE(host.button("Leave game"));
  EXPECT_EQ(multiplayer::network_game_state(host.state()), multiplayer::NetworkGameState::Idle);
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
}

// A member whose name a host refused renames in the rename dialog and joins again. This program's
// host takes every name its own client sends (each is cleaned alike on both sides), so the walk opens
// the dialog as the tick does after another host refused the name: with the name and the address of
// the game joined. The new name typed in the dialog is taken, saved and used for the join again, the
// connecting dialog names that address, and the host lists the member by its new name.
TEST(MultiplayerWalk, AMemberRefusedForItsNameRenamesInTheDialogAndJoinsAgain) {
  WalkDesktop host;
  WalkDesktop guest;
  std::uint16_t port = 0;
  ASSERT_NO_FATAL_FAILURE(meet_on_local_network(host, guest, port));
  ASSERT_TRUE(host.button("Open Door"));

  const std::string address = fmt::format("enet://127.0.0.1:{}", port);
  guest.state().rename_retry = multiplayer::RenameRetry{"Bob", address};
  guest.harness.frames(2);
  ASSERT_TRUE(guest.shows("Enter New Name")) << button_names(guest);
  EXPECT_TRUE(guest.shows_containing("The host refused this player name."));
  // A name of control characters alone is empty: OK stays off.
  ASSERT_TRUE(guest.set_text("New player name", "\x01\x02"));
  (void)guest.harness.frame();
  const ui::AccessNode* ok = guest.node(Role::Button, "OK");
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->disabled);
  ASSERT_TRUE(guest.set_text("New player name", "Cid"));
  (void)guest.harness.frame();
  ASSERT_TRUE(guest.button("OK"));
  EXPECT_FALSE(guest.state().rename_retry.has_value());
  EXPECT_EQ(guest.state().player_name, "Cid");
  EXPECT_TRUE(guest.state().focus_player_name);
  (void)guest.harness.frame();
  EXPECT_TRUE(guest.shows("Connecting to the host\u2026")) << guest.state().status_text;
  EXPECT_TRUE(guest.shows(address));

  ASSERT_TRUE(frames_until(host, guest,
                           [&] {
                             const auto* member =
                                 std::get_if<network_host::MemberLobby>(&guest.state().game.lobby);
                             return member != nullptr && member->view && member->view->members.size() == 2;
                           }))
      << guest.state().status_text << " / " << host.state().status_text;
  const auto& members = std::get<network_host::HostLobby>(host.state().game.lobby).members;
  ASSERT_EQ(members.size(), 2U);
  EXPECT_EQ(members[1].name, "Cid");
  (void)guest.harness.frame();
  EXPECT_TRUE(guest.shows("Game lobby"));

  ASSERT_TRUE(guest.button("Leave game"));
  ASSERT_TRUE(host.button("Leave game"));
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
}

// A member's view of the host's Setup through the pages, tab by tab: the host's options, its
// weapons, its landscape by the name of its file, and its room settings, none of them marked while
// they are the first the member sees.
TEST(MultiplayerWalk, AMemberSeesTheHostsOptionsWeaponsLandscapeAndNetworkSettingsOnItsTabs) {
  WalkDesktop host;
  WalkDesktop guest;
  std::uint16_t port = 0;
  ASSERT_NO_FATAL_FAILURE(meet_on_local_network(host, guest, port));
  ASSERT_TRUE(host.button("Open Door"));
  ASSERT_TRUE(guest.set_text("Host address (enet://IP:PORT or noray://SERVER/ID)",
                             fmt::format("enet://127.0.0.1:{}", port)));
  ASSERT_TRUE(guest.button("Join"));
  ASSERT_TRUE(frames_until(host, guest,
                           [&] {
                             const auto* member =
                                 std::get_if<network_host::MemberLobby>(&guest.state().game.lobby);
                             return member != nullptr && member->view && member->setup.has_value();
                           }))
      << guest.state().status_text << " / " << host.state().status_text;
  (void)guest.harness.frame();
  ASSERT_TRUE(guest.state().host_setup_view.shown_host_setup.has_value());
  const network_lobby::NetworkSetup& shown = *guest.state().host_setup_view.shown_host_setup;
  EXPECT_EQ(shown, *std::get<network_host::HostLobby>(host.state().game.lobby).setup) << "the host's Setup";

  ASSERT_TRUE(guest.button("Options")) << button_names(guest);
  (void)guest.harness.frame();
  // Rows of the host's option words, read here from the Setup's scheme image.
  ASSERT_TRUE(shown.options_file.has_value());
  const auto word = [&](std::size_t index) {
    std::uint32_t value = 0;
    for (std::size_t b = 0; b < 4; ++b)
      value |= std::uint32_t{(*shown.options_file)[7 + 4 * index + b]} << (8 * b);
    return static_cast<std::int32_t>(value);
  };
  EXPECT_TRUE(guest.shows("Host options")) << button_names(guest);
  EXPECT_TRUE(guest.shows(fmt::format("Round time: {}", word(0))));
  EXPECT_TRUE(guest.shows(fmt::format("Turn time: {}", word(1))));
  EXPECT_EQ(guest.count_containing("(changed)"), 0U) << "the first Setup the member sees";
  ASSERT_TRUE(guest.button("Weapons"));
  (void)guest.harness.frame();
  EXPECT_TRUE(guest.shows("Host weapons")) << button_names(guest);
  EXPECT_TRUE(guest.named_ending(" settings").has_value()) << "the first weapon's settings";
  EXPECT_EQ(guest.count_containing("(changed)"), 0U);
  ASSERT_TRUE(guest.button("Landscape"));
  (void)guest.harness.frame();
  const std::string& path = shown.landscape_path;
  const std::size_t separator = path.find_last_of("/\\");
  const std::string file = separator == std::string::npos ? path : path.substr(separator + 1);
  EXPECT_TRUE(guest.shows("Landscape: " + file)) << path;
  ASSERT_TRUE(guest.button("Network"));
  (void)guest.harness.frame();
  EXPECT_TRUE(guest.shows("Teams Per Player: 1")) << button_names(guest);
  EXPECT_EQ(guest.count_containing("(changed)"), 0U) << "the first values the member sees";

  ASSERT_TRUE(guest.button("Leave game"));
  ASSERT_TRUE(host.button("Leave game"));
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
}

// A password game from the game lobby page to its running match: the host sets a password on the
// Settings tab and opens the door; the guest joins by address and answers the host through the join
// password prompt; both press Ready, the host closes the door, presses Go and waits in the waiting
// dialog until the guest confirms; the match then runs on both desktops with the same digests of
// every tick.
TEST(MultiplayerWalk, APasswordGameStartsThroughTheWaitingDialogAndRunsInStepOnBothDesktops) {
  WalkDesktop host;
  WalkDesktop guest;
  std::uint16_t port = 0;
  ASSERT_NO_FATAL_FAILURE(meet_on_local_network(host, guest, port));

  // The password, typed on the Settings tab and applied.
  ASSERT_TRUE(host.button("Settings")) << button_names(host);
  ASSERT_TRUE(host.click(host.named("Password: Off")));
  ASSERT_TRUE(host.set_text("Game password (empty for none)", "open sesame"));
  (void)host.harness.frame();
  ASSERT_TRUE(host.state().room_settings_draft.has_value());
  EXPECT_EQ(host.state().room_settings_draft->password, std::optional<std::string>("open sesame"));
  ASSERT_TRUE(host.button("Apply"));
  EXPECT_EQ(std::get<network_host::HostLobby>(host.state().game.lobby).password,
            std::optional<std::string>("open sesame"));
  EXPECT_EQ(host.state().status_text.find("sesame"), std::string::npos)
      << "the password stays off the status line";
  ASSERT_TRUE(host.button("Open Door"));

  // The guest joins; the host asks for the password, which the guest types into the prompt.
  ASSERT_TRUE(guest.set_text("Host address (enet://IP:PORT or noray://SERVER/ID)",
                             fmt::format("enet://127.0.0.1:{}", port)));
  ASSERT_TRUE(guest.button("Join"));
  ASSERT_TRUE(
      frames_until(host, guest, [&] { return guest.node(Role::TextInput, "Game password") != nullptr; }))
      << guest.state().status_text << " / " << host.state().status_text;
  EXPECT_TRUE(guest.shows("Password required"));
  {
    const auto* member = std::get_if<network_host::MemberLobby>(&guest.state().game.lobby);
    ASSERT_NE(member, nullptr);
    EXPECT_FALSE(member->view.has_value()) << "no lobby view before the password";
  }
  ASSERT_TRUE(guest.set_text("Game password", "open sesame"));
  ASSERT_TRUE(guest.button("OK"));
  EXPECT_EQ(guest.state().status_text.find("sesame"), std::string::npos) << guest.state().status_text;
  ASSERT_TRUE(frames_until(host, guest,
                           [&] {
                             const auto* member =
                                 std::get_if<network_host::MemberLobby>(&guest.state().game.lobby);
                             return member != nullptr && member->view && member->view->members.size() == 2 &&
                                    member->setup.has_value();
                           }))
      << guest.state().status_text << " / " << host.state().status_text;
  (void)guest.harness.frame();
  EXPECT_FALSE(guest.node(Role::TextInput, "Game password") != nullptr) << "the prompt is gone";
  EXPECT_TRUE(guest.shows("Game lobby"));

  // Ready on both sides: the guest's toggle waits for its own check of the host's Setup.
  const auto lobby_members = [&] {
    return std::get<network_host::HostLobby>(host.state().game.lobby).members;
  };
  const auto all_ready = [&] {
    const std::vector<net::LobbyMember> all = lobby_members();
    return all.size() == 2 &&
           std::all_of(all.begin(), all.end(), [](const net::LobbyMember& each) { return each.ready; });
  };
  ASSERT_TRUE(host.button("Teams")) << button_names(host);
  // A member's toggle shows what the host's lobby holds, so a press is given again only when the
  // lobby still has the player unready long after it.
  std::array<int, 2> since_press{1000, 1000};
  ASSERT_TRUE(frames_until(host, guest,
                           [&] {
                             const std::vector<net::LobbyMember> all = lobby_members();
                             for (std::size_t i = 0; i < 2; ++i) {
                               WalkDesktop& each = i == 0 ? host : guest;
                               const std::optional<ui::WidgetId> ready = each.named("Ready");
                               const ui::AccessNode* toggle = ready ? each.harness.node(*ready) : nullptr;
                               const bool held = i < all.size() && all[i].ready;
                               if (toggle != nullptr && !toggle->disabled && !held &&
                                   ++since_press[i] > 200) {
                                 (void)each.click(ready);
                                 since_press[i] = 0;
                               }
                             }
                             return all_ready();
                           }))
      << guest.state().status_text << " / " << host.state().status_text;
  // Each toggle shows the player ready once the host's lobby view says so.
  const auto shown_ready = [](const WalkDesktop& each) {
    const std::optional<ui::WidgetId> ready = each.named("Ready");
    const ui::AccessNode* toggle = ready ? each.harness.node(*ready) : nullptr;
    return toggle != nullptr && toggle->toggled == std::optional<bool>(true);
  };
  EXPECT_TRUE(frames_until(host, guest, [&] { return shown_ready(host) && shown_ready(guest); }));

  // Go, once the door is closed: the host waits in the waiting dialog until the guest confirmed the
  // start.
  EXPECT_TRUE(host.shows_containing(network_host::kCloseDoorText)) << "the page message under the status";
  ASSERT_TRUE(host.button("Close Door"));
  (void)host.harness.frame();
  ASSERT_TRUE(host.button("Go")) << button_names(host);
  (void)host.harness.frame();
  EXPECT_TRUE(host.shows("Cancel start")) << button_names(host);
  EXPECT_TRUE(host.named_starting("Waiting for players").has_value() || host.shows_containing("Waiting"));

  // The match runs on both desktops in step: every tick both applied has the same digests.
  MatchPlay host_play;
  MatchPlay guest_play;
  const std::vector<std::pair<WalkDesktop*, MatchPlay*>> both{{&host, &host_play}, {&guest, &guest_play}};
  ASSERT_TRUE(frames_until_all(
      both,
      [&] { return host.desktop->page() == ShellPage::Match && guest.desktop->page() == ShellPage::Match; }))
      << host.state().status_text << " / " << guest.state().status_text;
  EXPECT_FALSE(host.shows("Cancel start")) << "the waiting dialog closed with the start";
  constexpr std::uint64_t kTicks = 300;
  const auto applied = [](const MatchPlay& play) {
    return std::any_of(play.digests.begin(), play.digests.end(),
                       [](const auto& entry) { return entry.first.second >= kTicks; });
  };
  ASSERT_TRUE(frames_until_all(
      both, [&] { return applied(host_play) && applied(guest_play); }, 120s))
      << match_text(host, host_play) << " / " << match_text(guest, guest_play);
  std::size_t compared = 0;
  for (const auto& [tick, digests] : host_play.digests) {
    const auto other = guest_play.digests.find(tick);
    if (other == guest_play.digests.end()) continue;
    ++compared;
    EXPECT_EQ(digests, other->second) << "tick " << tick.second;
  }
  EXPECT_GE(compared, kTicks);
  EXPECT_EQ(multiplayer::network_game_state(host.state()), multiplayer::NetworkGameState::Running);
  EXPECT_EQ(multiplayer::network_game_state(guest.state()), multiplayer::NetworkGameState::Running);

  for (WalkDesktop* each : {&guest, &host}) multiplayer::leave_network_session(each->state());
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
}

// A match started through the game lobby page played to its end: on each desktop's own turn its
// player surrenders, the round ends on both with the same winner and both show the results. Back in
// the game's lobby each saves the shared replay from the action bar, and the file each wrote reads
// back through the shared replay reader as the match both played, with the same result.
TEST(MultiplayerWalk, AMatchStartedFromTheLobbyPageIsPlayedToItsEndAndItsSharedReplaySaved) {
  WalkDesktop host;
  WalkDesktop guest;
  ASSERT_NO_FATAL_FAILURE(host.walk_to_multiplayer());
  ASSERT_NO_FATAL_FAILURE(guest.walk_to_multiplayer());
  NetworkWalk walk({&host, &guest});
  ASSERT_NO_FATAL_FAILURE(walk.open_game({"Ann", "Bob"}));
  ASSERT_NO_FATAL_FAILURE(walk.join(guest, 2));
  ASSERT_NO_FATAL_FAILURE(walk.ready_all());
  ASSERT_NO_FATAL_FAILURE(walk.go());
  ASSERT_NO_FATAL_FAILURE(walk.play_round_to_results());
  ASSERT_NO_FATAL_FAILURE(walk.back_to_lobby());

  std::vector<replay::SharedReplay> read;
  for (WalkDesktop* each : {&host, &guest}) {
    SCOPED_TRACE(each->state().player_name);
    ASSERT_TRUE(each->state().shared_replay.kept.has_value());
    const network_replay::KeptSharedReplay kept = *each->state().shared_replay.kept;
    EXPECT_TRUE(each->shows("Between rounds"));
    ASSERT_TRUE(each->button("Save shared replay")) << button_names(*each);
    const std::string path =
        (std::filesystem::path(each->user.root()) / network_replay::kSharedReplayFolderName /
         (network_replay::shared_replay_file_stem(kept.label) +
          std::string(network_replay::kSharedReplayExtension)))
            .string();
    EXPECT_EQ(each->state().status_text, fmt::format("Saved the shared replay to {}.", path));
    const std::string bytes = read_text(path);
    ASSERT_FALSE(bytes.empty()) << path;
    auto decoded = replay::decode_shared_replay(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        [](std::span<const std::uint8_t> setup) -> std::expected<void, std::string> {
          auto made = network_lobby::decode_setup_message(setup);
          if (!made) return std::unexpected(made.error());
          return {};
        });
    ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
    EXPECT_EQ(decoded->result_tick, kept.shared.result_tick);
    EXPECT_EQ(decoded->result_digest, kept.shared.result_digest);
    EXPECT_EQ(decoded->setup_bytes, kept.shared.setup_bytes);
    EXPECT_FALSE(decoded->replay.commands.empty()) << "the surrenders";
    read.push_back(std::move(*decoded));
  }
  ASSERT_EQ(read.size(), 2u);
  // Both desktops kept the one match both played, named by its session.
  EXPECT_EQ(host.state().shared_replay.kept->label, guest.state().shared_replay.kept->label);
  EXPECT_EQ(read[0].result_tick, read[1].result_tick);
  EXPECT_EQ(read[0].result_digest, read[1].result_digest);
  EXPECT_EQ(read[0].replay.commands.size(), read[1].replay.commands.size());

  for (WalkDesktop* each : {&guest, &host}) multiplayer::leave_network_session(each->state());
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
}

// Network play from hosting to leaving through the original-style pages, on two desktops over
// loopback, the member with a saved team library of its own. The host creates a game on the Local
// network tab and opens its door; the member, with the tab's search as it stands, finds the game in
// the tab's list and joins it by its row; a line of chat goes each way; the
// host lets each player play two teams and the member enters a team of its library from its Your
// Teams tab, which both lobbies show by its name; both get ready and the host presses Go. In the
// match each side plays a turn. Quitting the match from the original-style match window is then leaving the game: the one
// who quit stands on the Multiplayer screen's tabs with no game and no match, not on the local setup,
// and its tabs, Create a Game and Join work and Back leads home. When the member quits, the host's
// match plays the member's teams within 2 seconds and goes on to the host's win; when the host
// quits, the member is told within 2 seconds with the host's end reason. The host quits in the first
// round, and again in a second round, started from the between-round page on both desktops after the
// first was played to its end.
TEST(MultiplayerWalk, QuittingANetworkMatchFromTheMatchWindowLeavesTheGame) {
  struct Case {
    bool host_quits;
    bool second_round;
  };
  for (const auto [host_quits, second_round] : {Case{false, false}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(fmt::format("{} in round {}", host_quits ? "the host quits" : "the member quits",
                             second_round ? 2 : 1));
    WalkDesktop host;
    WalkDesktop guest({"Bob Rovers", "Bob Vipers"});
    // What no page offers, as two programs on one machine have it: the host's game answers the
    // local network's queries on a loopback port this walk chose, and the member's search asks
    // there, where the tab's own search asks beside the address it is given.
    ASSERT_NO_FATAL_FAILURE(host.walk_to_multiplayer());
    ASSERT_NO_FATAL_FAILURE(guest.walk_to_multiplayer());
    const std::uint16_t responder = multiplayer::free_port();
    host.state().lan_responder_bind = multiplayer::loopback(responder);
    guest.state().drafts.lan_search_text = fmt::format("127.0.0.1:{}", responder);
    NetworkWalk walk({&host, &guest});
    ASSERT_NO_FATAL_FAILURE(walk.open_game({"Ann", "Bob"}));
    ASSERT_NO_FATAL_FAILURE(walk.join_by_row(guest, 2));
    ASSERT_NO_FATAL_FAILURE(walk.chat(guest, "hello from Bob"));
    ASSERT_NO_FATAL_FAILURE(walk.chat(host, "hello from Ann"));

    // The member plays a team of its library: two teams per player, applied on the Settings tab,
    // and the member enters "Bob Rovers" of its library from its Your Teams tab; both lobbies list
    // it with its player.
    {
      ASSERT_TRUE(host.button("Settings")) << button_names(host);
      ASSERT_TRUE(host.click(host.named("Teams Per Player: 1")));
      ASSERT_TRUE(host.harness.act_on_node(Role::Slider, "Teams Per Player", ui::kActionIncrement));
      (void)host.harness.frame();
      (void)host.harness.frame();
      ASSERT_TRUE(host.button("Apply"));
      ASSERT_TRUE(host.button("Teams")) << button_names(host);
      ASSERT_TRUE(walk.frames_until([&] {
        const auto* member = std::get_if<network_host::MemberLobby>(&guest.state().game.lobby);
        return member != nullptr && member->view && member->view->teams_per_player == 2;
      })) << walk.where();
      ASSERT_TRUE(guest.button("Your Teams")) << button_names(guest);
      (void)guest.harness.frame();
      EXPECT_TRUE(guest.harness.find_node_id(Role::ListBoxOption, "Bob Vipers").has_value())
          << "the library's teams: " << button_names(guest);
      ASSERT_TRUE(guest.click(guest.harness.find_node_id(Role::ListBoxOption, "Bob Rovers")))
          << guest.state().status_text << button_names(guest);
      ASSERT_TRUE(walk.frames_until([&] { return guest.shows("In game: Bob Rovers"); }))
          << walk.where() << button_names(guest);
      ASSERT_TRUE(guest.button("Teams")) << button_names(guest);
      ASSERT_TRUE(walk.frames_until([&] {
        return host.shows_containing("Bob Rovers: Bob") && guest.shows_containing("Bob Rovers: Bob");
      })) << walk.where()
          << button_names(host);
    }
    ASSERT_NO_FATAL_FAILURE(walk.ready_all());
    ASSERT_NO_FATAL_FAILURE(walk.go());
    ASSERT_TRUE(walk.frames_until([&] {
      return NetworkWalk::running(host) != nullptr && NetworkWalk::running(guest) != nullptr;
    })) << walk.where();
    const net::PeerId member = NetworkWalk::running(guest)->session().local_peer;
    if (!second_round) ASSERT_NO_FATAL_FAILURE(walk.skip_a_turn_each());
    if (second_round) {
      // The member keeps its teams while the host surrenders the round on its first turn; both go
      // back to the between-round page, get ready there and the host starts the second round with
      // its Go.
      walk.keeper = 1;
      ASSERT_NO_FATAL_FAILURE(walk.play_round_to_results());
      ASSERT_NO_FATAL_FAILURE(walk.back_to_lobby());
      for (WalkDesktop* each : {&host, &guest})
        EXPECT_TRUE(each->shows("Between rounds")) << button_names(*each);
      ASSERT_NO_FATAL_FAILURE(walk.ready_all());
      ASSERT_NO_FATAL_FAILURE(walk.go());
      ASSERT_TRUE(walk.frames_until([&] {
        return NetworkWalk::running(host) != nullptr && NetworkWalk::running(guest) != nullptr;
      })) << walk.where();
      ASSERT_NO_FATAL_FAILURE(walk.skip_a_turn_each());
      walk.keeper.reset();
    }

    // Escape opens the match window; its Quit game asks, and Yes answers (each pressed as an
    // assistive tool presses it: the match holds the pointer).
    WalkDesktop& quitter = host_quits ? host : guest;
    ASSERT_TRUE(walk.frames_until([&] {
      if (quitter.shows(match_menu::kQuitGameText)) return true;
      if (!quitter.desktop->match_menu_open()) quitter.harness.key(ui::Key::Escape);
      return false;
    })) << walk.where()
        << button_names(quitter);
    ASSERT_TRUE(quitter.harness.act_on_node(Role::Button, match_menu::kQuitGameText, ui::kActionClick));
    ASSERT_TRUE(walk.frames_until([&] { return quitter.shows(match_menu::kYesText); }))
        << button_names(quitter);
    ASSERT_TRUE(quitter.harness.act_on_node(Role::Button, match_menu::kYesText, ui::kActionClick));
    const auto quit_at = std::chrono::steady_clock::now();

    if (!host_quits) {
      // The host's match plays the member's teams within 2 seconds and is not held for it; the
      // member's teams surrender on their turns and the host's team wins the round.
      ASSERT_TRUE(walk.frames_until(
          [&] {
            const network_match::NetworkMatchRuntime* match = NetworkWalk::running(host);
            return match != nullptr && testing::plays_on_for(*match, member);
          },
          5s))
          << walk.where();
      EXPECT_LT(std::chrono::steady_clock::now() - quit_at, 2s);
      walk.keeper = 0;  // the host's player skips its turns
      ASSERT_TRUE(walk.frames_until(
          [&] {
            walk.surrender_on_own_turns();
            const network_match::NetworkMatchRuntime* match = NetworkWalk::running(host);
            return host.desktop->page() == ShellPage::Results && match != nullptr &&
                   match->winning_team() != nullptr;
          },
          120s))
          << walk.where();
    }
    if (host_quits) {
      ASSERT_TRUE(walk.frames_until(
          [&] {
            return guest.state().status_text == network_match::kHostLeftText &&
                   guest.desktop->page() == ShellPage::Multiplayer;
          },
          5s))
          << walk.where();
      EXPECT_LT(std::chrono::steady_clock::now() - quit_at, 2s);
    }
    ASSERT_TRUE(walk.frames_until([&] {
      return quitter.desktop->page() == ShellPage::Multiplayer &&
             multiplayer::network_game_state(quitter.state()) == multiplayer::NetworkGameState::Idle &&
             quitter.shows("Multiplayer pages");
    })) << walk.where()
        << button_names(quitter);
    EXPECT_EQ(quitter.state().status_text, network_host::kLeftGameText);
    EXPECT_EQ(quitter.desktop->match_runtime(), nullptr);
    // The screen's tabs work again: the local network tab offers a new game and a join by address,
    // and Back leads home.
    for (WalkDesktop* left : {&quitter, host_quits ? &guest : static_cast<WalkDesktop*>(nullptr)}) {
      if (left == nullptr) continue;
      SCOPED_TRACE(left->state().player_name);
      for (const auto& [name, number] : {std::pair{"Internet", multiplayer::kInternetTab},
                                         std::pair{"Rooms", multiplayer::kRoomsTab},
                                         std::pair{"Options", multiplayer::kOptionsTab},
                                         std::pair{"Local network", multiplayer::kLocalNetworkTab}}) {
        ASSERT_TRUE(left->tab(name)) << name << ": " << button_names(*left);
        EXPECT_EQ(left->state().multiplayer_tab, number) << name;
      }
      EXPECT_TRUE(left->shows("Create a Game")) << button_names(*left);
      ASSERT_TRUE(left->set_text("Host address (enet://IP:PORT or noray://SERVER/ID)",
                                 fmt::format("enet://{}", left->quiet_text())));
      const ui::AccessNode* join = left->harness.find_node(Role::Button, "Join");
      ASSERT_NE(join, nullptr) << button_names(*left);
      EXPECT_FALSE(join->disabled);
      // A new game is hosted from the tab and left again.
      ASSERT_TRUE(left->set_text("Port", std::to_string(multiplayer::free_port())));
      ASSERT_TRUE(left->button("Create a Game")) << button_names(*left);
      EXPECT_EQ(multiplayer::network_game_state(left->state()), multiplayer::NetworkGameState::Lobby)
          << left->state().status_text;
      (void)left->harness.frame();
      ASSERT_TRUE(left->button("Leave game")) << button_names(*left);
      ASSERT_TRUE(walk.frames_until([&] {
        return multiplayer::network_game_state(left->state()) == multiplayer::NetworkGameState::Idle &&
               left->shows("Multiplayer pages");
      })) << walk.where()
          << button_names(*left);
      ASSERT_TRUE(left->button("Back")) << button_names(*left);
      ASSERT_TRUE(walk.frames_until([&] { return left->desktop->page() == ShellPage::Home; }))
          << walk.where() << button_names(*left);
    }

    for (WalkDesktop* each : {&guest, &host}) multiplayer::leave_network_session(each->state());
    EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
  }
}

// A line sent from the between-round page: the board chosen, on the private board the recipient
// chosen in the member list, the line typed and sent with Enter.
void send_between_rounds(WalkDesktop& d, std::string_view board, std::optional<std::string_view> recipient,
                         std::string line) {
  ASSERT_TRUE(d.button(board)) << button_names(d);
  if (recipient) ASSERT_TRUE(d.click(d.harness.find_node_id(Role::ListBoxOption, *recipient)));
  ASSERT_TRUE(d.set_text("Message", std::move(line)));
  const std::optional<ui::WidgetId> entry = d.harness.find_node_id(Role::TextInput, "Message");
  ASSERT_TRUE(entry.has_value());
  ui::request_focus(d.harness.context(), *entry);
  (void)d.harness.frame();
  d.harness.key(ui::Key::Enter);
  (void)d.harness.frame();
  EXPECT_TRUE(d.state().drafts.chat_draft.empty()) << d.state().status_text;
}

// The host's Apply Setup on the between-round action bar with nothing changed since the last Apply:
// no Cancel changes, the button next to Ready, disabled.
void expect_idle_apply_setup(WalkDesktop& host) {
  EXPECT_FALSE(host.shows("Cancel changes")) << button_names(host);
  const ui::AccessNode* apply = host.harness.find_node(Role::Button, "Apply Setup");
  const std::optional<ui::WidgetId> ready_id = host.named("Ready");
  ASSERT_NE(apply, nullptr) << button_names(host);
  ASSERT_TRUE(ready_id.has_value());
  const ui::AccessNode* ready = host.harness.node(*ready_id);
  ASSERT_NE(ready, nullptr);
  ASSERT_TRUE(apply->bounds.has_value() && ready->bounds.has_value());
  EXPECT_TRUE(apply->disabled) << host.state().status_text;
  // Ready spans 80 points from x0 + 16; Apply Setup starts at x0 + 100, whatever the scale.
  const std::array<double, 4>& a = *apply->bounds;
  const std::array<double, 4>& r = *ready->bounds;
  EXPECT_NEAR((a[0] - r[0]) / (r[2] - r[0]), 84.0 / 80.0, 0.02);
  EXPECT_NEAR(a[1], r[1], 0.5) << "on the bar's one line";
}

// A series of two rounds on three desktops through the pages: the host sets Victories Required to 2 on the
// Settings tab and applies it, two players join by its address (the second, with no team left in the host's
// two-team Setup, watches) and, after the check of the Setup, the players get ready; the host closes the door
// and presses Go. Each round is played to its end by surrenders, with the same winner and digests on every
// desktop; every desktop goes back from its results to the game's lobby, where the between-round page shows
// the same victories on all three, the host's Apply Setup waits there disabled with nothing changed since
// the last Apply, and a private line written there reaches only its recipient; the host
// starts round two from that page once everyone is ready again, and after it the series has the same winner
// everywhere, shown on every page. One player skips his turns instead of surrendering, so that his team wins
// both rounds.
TEST(MultiplayerWalk, AHostAndTwoJoinersPlayASeriesOfTwoRoundsThroughThePages) {
  WalkDesktop host;
  WalkDesktop bob;
  WalkDesktop cid;
  for (WalkDesktop* each : {&host, &bob, &cid}) ASSERT_NO_FATAL_FAILURE(each->walk_to_multiplayer());
  NetworkWalk walk({&host, &bob, &cid});
  ASSERT_NO_FATAL_FAILURE(walk.open_game({"Ann", "Bob", "Cid"}));

  // Victories Required: 2, applied on the Settings tab.
  ASSERT_TRUE(host.button("Settings")) << button_names(host);
  ASSERT_TRUE(host.click(host.named("Victories Required: 1")));
  ASSERT_TRUE(host.harness.act_on_node(Role::Slider, "Victories Required", ui::kActionIncrement));
  (void)host.harness.frame();
  (void)host.harness.frame();
  ASSERT_TRUE(host.state().room_settings_draft.has_value());
  EXPECT_EQ(host.state().room_settings_draft->victories_required, 2);
  ASSERT_TRUE(host.button("Apply"));
  EXPECT_EQ(host.state().status_text, "Settings applied. Every player confirms them again.");
  EXPECT_EQ(std::get<network_host::HostLobby>(host.state().game.lobby).victories_required, 2);
  ASSERT_TRUE(host.button("Teams")) << button_names(host);

  ASSERT_NO_FATAL_FAILURE(walk.join(bob, 2));
  ASSERT_NO_FATAL_FAILURE(walk.join(cid, 3));
  // The host's Setup holds two teams: Ann and Bob play them, and Cid, who joined last, watches
  // (this desktop has no team library of its own to offer a third).
  ASSERT_TRUE(walk.frames_until([&] {
    const std::vector<net::LobbyMember> all = walk.lobby_members();
    return all.size() == 3 && walk.plays_a_team(all[0].id) && walk.plays_a_team(all[1].id) &&
           !walk.plays_a_team(all[2].id);
  })) << walk.slot_text();
  // Bob skips his turns while the others surrender: his team wins both rounds.
  walk.keeper = 1;
  for (std::uint32_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    ASSERT_NO_FATAL_FAILURE(walk.ready_all());
    ASSERT_NO_FATAL_FAILURE(walk.go());
    ASSERT_NO_FATAL_FAILURE(walk.play_round_to_results());
    ASSERT_NO_FATAL_FAILURE(walk.back_to_lobby());
    // Every desktop counted the round alike.
    const network_series::NetworkSeries& counted = host.state().game.series;
    EXPECT_EQ(counted.rounds, round);
    for (WalkDesktop* each : {&bob, &cid}) {
      EXPECT_EQ(each->state().game.series.rounds, counted.rounds) << each->state().player_name;
      EXPECT_EQ(each->state().game.series.victories, counted.victories) << each->state().player_name;
      EXPECT_EQ(each->state().game.series.series_winner, counted.series_winner) << each->state().player_name;
    }
    EXPECT_EQ(counted.series_winner.has_value(), round == 2) << walk.where();
    if (round == 1) {
      // The between-round page on every desktop: the teams with their victories, and where the
      // series stands on the status line.
      ASSERT_EQ(counted.victories.size(), 1u);
      EXPECT_EQ(counted.victories[0].wins, 1);
      for (WalkDesktop* each : {&host, &bob, &cid}) {
        SCOPED_TRACE(each->state().player_name);
        EXPECT_TRUE(each->shows("Victories")) << button_names(*each);
        EXPECT_EQ(each->state().status_text, network_series::series_status_sentence(counted, each == &host));
        EXPECT_TRUE(each->shows_containing("First to 2 wins takes the series."));
        EXPECT_EQ(each->harness.find_node(Role::Button, "Apply Setup") != nullptr, each == &host)
            << "only the host shares the next landscape: " << button_names(*each);
      }
      // Between rounds the host's action bar holds Apply Setup even with nothing to apply: with no
      // Cancel changes before it, it follows Ready, and it stays disabled while the local Setup and
      // the room settings are as the host last applied them.
      ASSERT_NO_FATAL_FAILURE(expect_idle_apply_setup(host));
      // On the private board Bob writes to Ann alone; then a public line, which reaches everyone
      // after it, shows that Cid was never sent the private one.
      ASSERT_NO_FATAL_FAILURE(send_between_rounds(bob, "Private", "Ann", "for Ann only"));
      ASSERT_TRUE(walk.frames_until([&] { return holds_chat_line(host, "for Ann only"); })) << walk.where();
      ASSERT_NO_FATAL_FAILURE(send_between_rounds(bob, "Public", std::nullopt, "to everyone"));
      ASSERT_TRUE(walk.frames_until([&] { return holds_chat_line(cid, "to everyone"); })) << walk.where();
      EXPECT_FALSE(holds_chat_line(cid, "for Ann only"));
    }
  }
  // The series' winner, the same team on every desktop, is named on every page.
  const std::string winner = host.state().game.series.series_winner->name;
  for (WalkDesktop* each : {&host, &bob, &cid}) {
    (void)each->harness.frame();
    EXPECT_TRUE(each->shows_containing(winner + " wins the series!")) << each->state().status_text;
  }

  for (WalkDesktop* each : {&cid, &bob, &host}) multiplayer::leave_network_session(each->state());
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
}

}  // namespace
}  // namespace zk::frontend_root
