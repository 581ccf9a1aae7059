// The loopback network games between desktops that the tests share: their machines' frames, and
// the host's game met, joined, readied, started and left.
#include "network_desktops.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/hotseat/session_setup_rebuild.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer_tick/room_operations.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/network_game.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/platform/thread.h"
#include "zk/runtime/round_outcome.h"
#include "zk/runtime/turn_hud.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::multiplayer_tick::test {

// Tumbets are named from the first two letters of the team and a number from 1, so "Red Foxes"
// gives "Re1", "Re2" and so on.
testkit::TeamRecordContent fixture_team(const std::string& name, const std::string& bank) {
  testkit::TeamRecordContent team;
  team.name = name;
  team.speech_bank = bank;
  for (std::size_t m = 0; m < team.tumbets.size(); ++m)
    team.tumbets[m] = name.substr(0, 2) + std::to_string(m + 1);
  return team;
}

// An unreadable file fails the test without stopping it, and an empty digest is returned so that
// the caller can still finish its Setup.
network_lobby::SetupDigest fixture_digest_of(const assets::AssetStore& store, std::string_view path) {
  auto file = assets::read_asset_file(store, path);
  EXPECT_TRUE(file.has_value());
  return file ? base::sha256(file->bytes) : network_lobby::SetupDigest{};
}

network_lobby::NetworkSetup fixture_match_setup(const assets::AssetStore& store) {
  network_lobby::NetworkSetup made;
  made.team_settings = {2, 2, 0, 0, 0, 0, 0, 0, 3};
  // The first two entries select teams 0 and 1 of the pool written below, Red Foxes and then Blue
  // Owls. Tests rely on that slot order.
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

// The match data must be in the folder before `open_game_data` indexes it. The match is given the
// clock's address, so the clock must outlive the machine.
DesktopMachine::DesktopMachine(const std::string& name, const platform::MonotonicClock& clock) {
  folder.add_match_data(preparation::test::preparation_data());
  desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  open_game_data();
  desktop->set_session_setup_rebuild(std::make_shared<const hotseat::ShellSessionSetupRebuild>());
  desktop->own_multiplayer_state() = multiplayer::loopback_state(name);
  match = std::make_unique<DesktopNetworkMatch>(&clock);
  // The harness draws nothing; it is here for the frame context that `drive_running_match` needs.
  harness = std::make_unique<ui_testkit::UiHarness>([](ui::Ui&) {}, ui::Vec2{640.0F, 480.0F});
}

// A fatal assertion returns from the function it stands in, which a constructor cannot do. After a
// failure here the constructor carries on with a desktop that has no game data.
void DesktopMachine::open_game_data() {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  desktop->use_indexed_game_data(std::make_shared<const assets::AssetStore>(*std::move(store)), folder.root());
}

MultiplayerState& DesktopMachine::state() {
  return desktop->own_multiplayer_state();
}

// Null both when no match runs and when the running match is not a network one.
network_match::NetworkMatchRuntime* DesktopMachine::runtime() {
  return dynamic_cast<network_match::NetworkMatchRuntime*>(desktop->match_runtime());
}

std::optional<std::string> DesktopMachine::round_winner() {
  network_match::NetworkMatchRuntime* running = runtime();
  if (running == nullptr) return std::nullopt;
  const auto outcome = running->winning_team();
  const auto hud = running->hud_snapshot();
  if (outcome == nullptr || !outcome->winning_team || hud == nullptr) return std::nullopt;
  // The outcome gives only a team number, so the name is looked up in the HUD rows; a number
  // without a row gives no winner.
  for (const runtime::HudTeamRow& row : hud->team_rows)
    if (row.team == *outcome->winning_team) return row.name;
  return std::nullopt;
}

network_lobby::NetworkSetup DesktopMachine::setup() const {
  return fixture_match_setup(*desktop->data().asset_store());
}

void DesktopMachine::frame() {
  if (custom_frame) {
    custom_frame();
    return;
  }
  (void)match->frame(*desktop);
  // Fetched after the match's own frame, since that call can install or end the runtime.
  network_match::NetworkMatchRuntime* running = runtime();
  if (running == nullptr) return;
  const std::uint64_t tick = running->world_tick().value_or(0);
  // A new match starts its ticks again, and its runtime may stand where the ended one's stood: a
  // turn input of the last match must not hold back the first turns of the next.
  if (running != surrendering || (surrendered_at && tick < *surrendered_at)) {
    surrendering = running;
    surrendered_at.reset();
  }
  // The submission comes last in the condition, so it is tried only when all else holds, and the
  // tick is recorded only if the input was accepted; a refused one is tried again next frame.
  // After an input at tick 100, the next can come at tick 125.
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

// `frames_until` only compares this text for change. A machine with a `custom_frame` that stores
// no digests shows progress only through its page and status line.
std::string NetworkDesktops::progress() const {
  std::string seen;
  for (const auto& machine : machines)
    seen += fmt::format("{}:{}:{}|", machine->digests.size(), static_cast<int>(machine->desktop->page()),
                        machine->desktop->own_multiplayer_state().status_text);
  return seen;
}

bool NetworkDesktops::frames_until(const std::function<bool()>& done, std::chrono::seconds bound) {
  const auto start = std::chrono::steady_clock::now();
  auto moved = start;
  std::string seen = progress();
  for (;;) {
    const auto at = std::chrono::steady_clock::now();
    // With a bound of 60 s, this gives up after 60 s without a change, or after 120 s in all even
    // if things still move.
    if (at - moved >= bound || at - start >= 2 * bound) return false;
    clock.advance(network_match::kTickPeriod);
    for (auto& machine : machines) machine->frame();
    // Tested after the frames, so at least one frame normally runs even if the condition already
    // held on entry.
    if (done()) return true;
    if (std::string now_seen = progress(); now_seen != seen) {
      seen = std::move(now_seen);
      moved = std::chrono::steady_clock::now();
    }
    // The match clock never runs ahead of the wall clock: the sessions limit how many messages a
    // peer may send in a second, and a fast build would otherwise play faster than any machine.
    const platform::Duration now = clock.now().value_or(platform::Duration{});
    // Match time minus the real time since construction: at 2.0 s of match time and 1.5 s of real
    // time it sleeps 0.5 s. When the match is behind, the difference is negative and the sleep is
    // 1 ms, which lets a slow run catch up.
    const auto ahead = std::chrono::seconds(now.seconds) + std::chrono::nanoseconds(now.nanoseconds) -
                       (std::chrono::steady_clock::now() - started_);
    std::this_thread::sleep_for(std::max<std::chrono::nanoseconds>(ahead, 1ms));
  }
}

void NetworkDesktops::add_machines() {
  if (!machines.empty()) return;
  // The order is fixed: `host()` is machine 0 and `member()` is machine 1.
  machines.push_back(std::make_unique<DesktopMachine>("Hostess", clock));
  machines.push_back(std::make_unique<DesktopMachine>("Guest", clock));
}

multiplayer::HostRequest NetworkDesktops::two_team_request() {
  multiplayer::HostRequest request;
  request.room_setup = host().setup();
  request.teams = {network_host::SetupTeamEntry{0, 0}, network_host::SetupTeamEntry{0, 0}};
  return request;
}

void NetworkDesktops::meet() {
  add_machines();
  // A fatal failure inside `join` only returns from `join`; the wrapper also ends `meet`, so
  // nobody gets ready in a game that was never joined.
  ASSERT_NO_FATAL_FAILURE(join(two_team_request()));
  ASSERT_NO_FATAL_FAILURE(get_ready());
}

void NetworkDesktops::join(const multiplayer::HostRequest& request) {
  // Hosting comes first because the address to join needs the port, which is known only once the
  // game is hosted.
  ASSERT_EQ(multiplayer::host_network_game(host().state(), host().desktop->multiplayer_desktop(), request),
            std::nullopt)
      << host().state().status_text;
  ASSERT_EQ(multiplayer::set_room_door(host().state(), true), std::nullopt);
  ASSERT_EQ(multiplayer::join_game_by_address(
                member().state(), member().desktop->multiplayer_desktop(),
                fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host().state()))),
            std::nullopt);
  // A successful join call is only the beginning, so this waits until the Setup and a view listing
  // both members have arrived.
  ASSERT_TRUE(frames_until([&] {
    const auto* lobby = std::get_if<network_host::MemberLobby>(&member().state().game.lobby);
    return lobby != nullptr && lobby->setup && lobby->view && lobby->view->members.size() == 2;
  })) << member().state().status_text;
}

void NetworkDesktops::get_ready() {
  network_host::LobbyPageFields page;
  for (auto& machine : machines)
    network_host::apply_lobby_actions(machine->state().game, machine->desktop->multiplayer_desktop(),
                                      network_host::LobbyActions{.ready = true}, page);
  // Readiness is read from the host's own list, which the member's answer reaches some frames
  // later. The size check keeps a list that lacks a machine from passing.
  ASSERT_TRUE(frames_until([&] {
    const auto& all = std::get<network_host::HostLobby>(host().state().game.lobby).members;
    return all.size() == machines.size() &&
           std::all_of(all.begin(), all.end(), [](const net::LobbyMember& each) { return each.ready; });
  })) << page.status;
  // Closing the door does not stop later joins by address, which the watcher tests depend on.
  ASSERT_EQ(multiplayer::set_room_door(host().state(), false), std::nullopt);
}

// Returns once the start is accepted, before any runtime need exist; callers wait on `all_running`
// next.
void NetworkDesktops::go() {
  ASSERT_EQ(network_host::start_network_match(host().state().game, host().desktop->multiplayer_desktop()),
            std::nullopt);
}

bool NetworkDesktops::all_running() {
  return std::all_of(machines.begin(), machines.end(),
                     [](const auto& machine) { return machine->match->running(*machine->desktop); });
}

void NetworkDesktops::leave_all() {
  // All machines leave before the wait, so it covers the workers of every one. The fixture's
  // teardown calls this after failed tests too, and with no machines only the wait remains.
  for (auto& machine : machines) {
    multiplayer::leave_network_session(machine->state());
    leave_room(machine->state());
  }
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(60s));
}

}  // namespace zk::multiplayer_tick::test
