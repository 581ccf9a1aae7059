// Network games between real desktops over loopback ENet for the tests: each machine a desktop
// state with its own copy of the preparation tests' game folder and the shell's rebuild of the
// host's Setup, its network match record, and a frame context for driving its running match. Every
// socket is on 127.0.0.1 with a port the system chooses; every wait is bounded in wall-clock time.
// The matches run on a manual clock that each frame moves by one tick's period.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_lobby.h"
#include "preparation_fixture.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/hotseat/session_setup_rebuild.h"
#include "zk/match_hosting/running_match.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer_tick/desktop_network_match.h"
#include "zk/multiplayer_tick/room_operations.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/network_game.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/platform/thread.h"
#include "zk/runtime/round_outcome.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_tick::test {

using namespace std::chrono_literals;
using multiplayer::MultiplayerState;
using multiplayer::NetworkGameState;

inline constexpr std::uint32_t kFirstSeed = 4242;
// A turn input is given again at the earliest this many ticks later (a machine may play two teams).
inline constexpr std::uint64_t kSurrenderSpacing = 25;

// A team of the fixture's pool: its name and the names of its tumbets.
inline testkit::TeamRecordContent fixture_team(const std::string& name, const std::string& bank) {
  testkit::TeamRecordContent team;
  team.name = name;
  team.speech_bank = bank;
  for (std::size_t m = 0; m < team.tumbets.size(); ++m)
    team.tumbets[m] = name.substr(0, 2) + std::to_string(m + 1);
  return team;
}

// The digest a Setup names a file of the game data by.
inline network_lobby::SetupDigest fixture_digest_of(const assets::AssetStore& store, std::string_view path) {
  auto file = assets::read_asset_file(store, path);
  EXPECT_TRUE(file.has_value());
  return file ? base::sha256(file->bytes) : network_lobby::SetupDigest{};
}

// A Setup of two fixture teams on the fixture's landscape, which the fixture's game data prepares.
inline network_lobby::NetworkSetup fixture_match_setup(const assets::AssetStore& store) {
  network_lobby::NetworkSetup made;
  made.team_settings = {2, 2, 0, 0, 0, 0, 0, 0, 3};
  made.team_selection = {0, 1, -1, -1, -1, -1};
  made.seed = kFirstSeed;
  made.seed_present = true;
  made.landscape_path = std::string(testkit::kMatchLandscape);
  made.landscape_digest = fixture_digest_of(store, testkit::kMatchLandscape);
  made.sprite_archive_path = std::string(testkit::kMatchSpriteArchive);
  made.sprite_archive_digest = fixture_digest_of(store, testkit::kMatchSpriteArchive);
  const std::vector<testkit::TeamRecordContent> teams{fixture_team("Red Foxes", "BankR"),
                                                      fixture_team("Blue Owls", "BankB")};
  made.team_pool = testkit::write_team_pool(teams);
  made.options_file = testkit::write_default_option_scheme();
  made.weapons_file = testkit::write_playable_weapon_scheme();
  return made;
}

// One machine: a desktop over its own copy of the fixture game folder, preparing network matches
// through the shell's rebuild of the host's Setup, with the tick's match start and a frame context.
struct DesktopMachine {
  testkit::GameFolder folder;
  std::unique_ptr<shell::DesktopState> desktop;
  std::unique_ptr<DesktopNetworkMatch> match;
  std::unique_ptr<ui_testkit::UiHarness> harness;
  match_hosting::MatchEndServices end;
  // The runtime this machine plays its turns in and the tick of its last turn-ending input.
  const network_match::NetworkMatchRuntime* surrendering = nullptr;
  std::optional<std::uint64_t> surrendered_at;

  // Replaces the frame below, as a desktop drawn by another owner runs it.
  std::function<void()> custom_frame;
  // What this machine plays on each of its own turns: a surrender, which ends the match quickly; a
  // skip of the turn, given as the player's Skip Go does, so that its team stays in the match but no
  // turn of its runs to its full time; or nothing (a watcher, or a player who lets the turn run out).
  enum class TurnPlay { kSurrender, kSkip, kNothing };
  TurnPlay turn_play = TurnPlay::kSurrender;
  // The digests of every tick its matches applied, by match seed and tick: the snapshot and the
  // chained digest.
  std::map<std::pair<std::uint32_t, std::uint64_t>, std::pair<net::DigestRecord, net::DigestRecord>> digests;

  DesktopMachine(const std::string& name, const platform::MonotonicClock& clock) {
    folder.add_match_data(preparation::test::preparation_data());
    desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
    open_game_data();
    desktop->set_session_setup_rebuild(std::make_shared<const hotseat::ShellSessionSetupRebuild>());
    desktop->multiplayer_state() = multiplayer::loopback_state(name);
    match = std::make_unique<DesktopNetworkMatch>(&clock);
    harness = std::make_unique<ui_testkit::UiHarness>([](ui::Ui&) {}, ui::Vec2{640.0F, 480.0F});
  }

  void open_game_data() {
    auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    ASSERT_TRUE(store.has_value());
    desktop->edit_data_source().asset_store = std::make_shared<const assets::AssetStore>(*std::move(store));
    desktop->edit_data_source().data_folder = folder.root();
  }

  [[nodiscard]] MultiplayerState& state() { return desktop->multiplayer_state(); }
  [[nodiscard]] network_match::NetworkMatchRuntime* runtime() {
    return dynamic_cast<network_match::NetworkMatchRuntime*>(desktop->match_runtime());
  }
  // The name the running match gives the team that won it; none for a draw or before its end.
  [[nodiscard]] std::optional<std::string> round_winner() {
    network_match::NetworkMatchRuntime* running = runtime();
    if (running == nullptr) return std::nullopt;
    const auto outcome = running->winning_team();
    const auto hud = running->hud_snapshot();
    if (outcome == nullptr || !outcome->winning_team || hud == nullptr) return std::nullopt;
    for (const runtime::HudTeamRow& row : hud->team_rows)
      if (row.team == *outcome->winning_team) return row.name;
    return std::nullopt;
  }

  // The host's Setup of two pool teams (one reserved for nobody), the fixture's landscape and
  // sprite archive with this folder's digests, default options and playable weapons, and a seed.
  [[nodiscard]] network_lobby::NetworkSetup setup() const { return fixture_match_setup(*desktop->data().asset_store); }
  // One frame as the desktop runs it: the tick with the match start, then the running match driven
  // (its audio let go, as the desktop does without an audio output). On each of its own turns the
  // machine plays its turn input through the runtime's gameplay action, the way a player's input
  // reaches the match, again after a while if the turn goes on.
  void frame() {
    if (custom_frame) {
      custom_frame();
      return;
    }
    (void)match->frame(*desktop);
    network_match::NetworkMatchRuntime* running = runtime();
    if (running == nullptr) return;
    const std::uint64_t tick = running->world_tick().value_or(0);
    // A new match starts its ticks again, and its runtime may stand where the ended one's stood: a
    // turn input of the last match must not hold back the first turns of the next.
    if (running != surrendering || (surrendered_at && tick < *surrendered_at)) {
      surrendering = running;
      surrendered_at.reset();
    }
    if (turn_play != TurnPlay::kNothing && tick > 0 && running->local_turn() &&
        running->pending_actions().empty() &&
        (!surrendered_at || tick >= *surrendered_at + kSurrenderSpacing) &&
        running->submit_gameplay_action(runtime::GameplayAction{turn_play == TurnPlay::kSurrender
                                                                    ? runtime::GameplayKind::kSurrender
                                                                    : runtime::GameplayKind::kSkipTurn,
                                                                0}))
      surrendered_at = tick;
    match_hosting::drive_running_match(*desktop, harness->context(), end);
    if (const network_session::LockstepCore* core = network_session::session_core(running->session());
        core != nullptr && state().game.match_setup)
      for (auto record = core->records.tick_records.rbegin(); record != core->records.tick_records.rend();
           ++record)
        if (!digests
                 .try_emplace({state().game.match_setup->seed, record->tick}, record->snapshot_digest,
                              record->chained_digest)
                 .second)
          break;  // the older ones are in already
  }
};

class NetworkDesktops {
 public:
  platform::ManualClock clock;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<DesktopMachine>> machines;

  DesktopMachine& host() { return *machines.at(0); }
  DesktopMachine& member() { return *machines.at(1); }

  // What the machines have come to: the ticks they applied, their pages and their status lines.
  [[nodiscard]] std::string progress() const {
    std::string seen;
    for (const auto& machine : machines)
      seen += fmt::format("{}:{}:{}|", machine->digests.size(), static_cast<int>(machine->desktop->page()),
                          machine->desktop->multiplayer_state().status_text);
    return seen;
  }

  // Frames of every machine until `done`, as long as a machine applied a tick or changed its page or
  // status line within the last `bound` of wall-clock time, and for at most twice `bound`: a loaded
  // machine plays slower but goes on, a stalled play stands still. The match clock moves by one tick
  // each frame.
  bool frames_until(const std::function<bool()>& done, std::chrono::seconds bound = 60s) {
    const auto start = std::chrono::steady_clock::now();
    auto moved = start;
    std::string seen = progress();
    for (;;) {
      const auto at = std::chrono::steady_clock::now();
      if (at - moved >= bound || at - start >= 2 * bound) return false;
      clock.advance(network_match::kTickPeriod);
      for (auto& machine : machines) machine->frame();
      if (done()) return true;
      if (std::string now_seen = progress(); now_seen != seen) {
        seen = std::move(now_seen);
        moved = std::chrono::steady_clock::now();
      }
      // The match clock never runs ahead of the wall clock: the sessions limit how many messages a
      // peer may send in a second, and a fast build would otherwise play faster than any machine.
      const platform::Duration now = clock.now().value_or(platform::Duration{});
      const auto ahead = std::chrono::seconds(now.seconds) + std::chrono::nanoseconds(now.nanoseconds) -
                         (std::chrono::steady_clock::now() - started_);
      std::this_thread::sleep_for(std::max<std::chrono::nanoseconds>(ahead, 1ms));
    }
  }

  // The host ("Hostess") and one member ("Guest"), unless the test made its own.
  void add_machines() {
    if (!machines.empty()) return;
    machines.push_back(std::make_unique<DesktopMachine>("Hostess", clock));
    machines.push_back(std::make_unique<DesktopMachine>("Guest", clock));
  }

  // The host's request of its two-team Setup.
  [[nodiscard]] multiplayer::HostRequest two_team_request() {
    multiplayer::HostRequest request;
    request.room_setup = host().setup();
    request.teams = {network_host::SetupTeamEntry{0, 0}, network_host::SetupTeamEntry{0, 0}};
    return request;
  }

  // The host and its member over loopback, both ready in the host's two-team game with the door
  // closed.
  void meet() {
    add_machines();
    ASSERT_NO_FATAL_FAILURE(join(two_team_request()));
    ASSERT_NO_FATAL_FAILURE(get_ready());
  }

  // The host opens its game with `request` and the member joins and receives the lobby and Setup.
  void join(const multiplayer::HostRequest& request) {
    ASSERT_EQ(multiplayer::host_network_game(host().state(), host().desktop->multiplayer_desktop(), request),
              std::nullopt)
        << host().state().status_text;
    ASSERT_EQ(multiplayer::set_room_door(host().state(), true), std::nullopt);
    ASSERT_EQ(multiplayer::join_game_by_address(
                  member().state(), member().desktop->multiplayer_desktop(),
                  fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host().state()))),
              std::nullopt);
    ASSERT_TRUE(frames_until([&] {
      const auto* lobby = std::get_if<network_host::MemberLobby>(&member().state().game.lobby);
      return lobby != nullptr && lobby->setup && lobby->view && lobby->view->members.size() == 2;
    })) << member().state().status_text;
  }

  void get_ready() {
    network_host::LobbyPageFields page;
    for (auto& machine : machines)
      network_host::apply_lobby_actions(machine->state().game, machine->desktop->multiplayer_desktop(),
                                        network_host::LobbyActions{.ready = true}, page);
    ASSERT_TRUE(frames_until([&] {
      const auto& all = std::get<network_host::HostLobby>(host().state().game.lobby).members;
      return all.size() == machines.size() &&
             std::all_of(all.begin(), all.end(), [](const net::LobbyMember& each) { return each.ready; });
    })) << page.status;
    ASSERT_EQ(multiplayer::set_room_door(host().state(), false), std::nullopt);
  }

  void go() {
    ASSERT_EQ(network_host::start_network_match(host().state().game, host().desktop->multiplayer_desktop()),
              std::nullopt);
  }

  bool all_running() {
    return std::all_of(machines.begin(), machines.end(),
                       [](const auto& machine) { return machine->match->running(*machine->desktop); });
  }

  // Every machine leaves its game and its room; then the workers their lobbies started (a host's
  // trial of its members' teams, which a round's end may have begun, a room's advertiser) are waited
  // for, so that none outlives the test.
  void leave_all() {
    for (auto& machine : machines) {
      multiplayer::leave_network_session(machine->state());
      leave_room(machine->state());
    }
    EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
  }
};

}  // namespace zk::multiplayer_tick::test
