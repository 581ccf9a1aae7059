// A member's own teams: their names, the offer and its refusals, the host's Setup rebuilt from the
// offers through the tick, the own teams that entered it with one sound each, the watching hint, and
// the host's refusals when the trial of the new Setup fails. Every socket is on 127.0.0.1 with a port
// the system chooses; every wait is bounded.
#include "zk/multiplayer_tick/own_teams.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer_tick/multiplayer_tick.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/lobby_leave.h"
#include "zk/network_host/network_game.h"
#include "zk/platform/thread.h"
#include "zk/testkit/team_writer.h"

#include "loopback_lobby.h"

namespace zk::multiplayer_tick::own_team_tests {
namespace {

using namespace std::chrono_literals;
using multiplayer::MultiplayerState;
using multiplayer::StillMatchDesktop;

[[nodiscard]] formats::TeamPool pool_of(const std::vector<std::string>& names) {
  std::vector<testkit::TeamRecordContent> teams;
  for (const std::string& name : names) teams.push_back(testkit::TeamRecordContent{.name = name});
  auto pool = formats::retain_team_pool(testkit::write_team_pool(teams));
  EXPECT_TRUE(pool.has_value());
  return std::move(*pool);
}

// A room of the host's two teams, Ann and Bert, both open to players.
[[nodiscard]] multiplayer::HostRequest two_team_request() {
  multiplayer::HostRequest request;
  request.room_setup.team_settings = {3, 3, 0, 0, 0, 0, 0, 0, 3};
  request.room_setup.team_selection = {0, 1, -1, -1, -1, -1};
  request.room_setup.landscape_path = "Data/Land.lnd";
  request.room_setup.sprite_archive_path = "Data/Sprites.dir";
  const std::vector<testkit::TeamRecordContent> teams{{.name = "Ann"}, {.name = "Bert"}};
  request.room_setup.team_pool = testkit::write_team_pool(teams);
  request.teams = {network_host::SetupTeamEntry{0, 0}, network_host::SetupTeamEntry{0, 0}};
  return request;
}

// Prepares as many teams as it is told, or has no game data.
class CountingDesktop final : public network_host::MultiplayerDesktop {
 public:
  CountingDesktop(bool game_data, std::size_t teams) : game_data_(game_data), teams_(teams) {}
  [[nodiscard]] bool has_game_data() const override { return game_data_; }
  [[nodiscard]] bool room_setup_changed() const override { return false; }
  [[nodiscard]] bool censor_chat() const override { return false; }
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override { return std::nullopt; }
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup& setup) override {
    auto prepared = still_.prepare_network_round(setup);
    if (prepared) prepared->checked.controllers.assign(teams_, network_session::ControllerKind{});
    return prepared;
  }
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup&) override {
    return nullptr;
  }

 private:
  StillMatchDesktop still_;
  bool game_data_;
  std::size_t teams_;
};

struct Machine {
  MultiplayerState* state;
  network_host::MultiplayerDesktop* desktop;
  const formats::TeamPool* pool = nullptr;
  const HostDryRunService* dry_run = nullptr;
};

bool ticks_until(std::vector<Machine>& machines, const std::function<bool()>& done, std::chrono::seconds bound = 40s) {
  const platform::SteadyMonotonicClock clock;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    for (Machine& machine : machines)
      (void)tick_network_game(*machine.state, *machine.desktop, TickInput{.clock = &clock, .team_pool = machine.pool, .host_dry_run = machine.dry_run});
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

[[nodiscard]] network_host::HostLobby& host_lobby(MultiplayerState& state) {
  return std::get<network_host::HostLobby>(state.game.lobby);
}
[[nodiscard]] const network_host::MemberLobby& member_lobby(const MultiplayerState& state) {
  return std::get<network_host::MemberLobby>(state.game.lobby);
}

[[nodiscard]] bool holds_setup(const MultiplayerState& state, std::size_t members) {
  const auto* lobby = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  return lobby != nullptr && lobby->view && lobby->view->members.size() == members && lobby->setup &&
         lobby->setup_digest == lobby->view->setup_digest;
}

[[nodiscard]] std::size_t setup_teams(const network_host::HostLobby& lobby) {
  return lobby.setup && lobby.setup->team_pool ? lobby.setup->team_pool->size() / formats::kTeamRecordBytes : 0;
}

TEST(OwnTeamNames, EachRecordByItsNameOrItsNumber) {
  const formats::TeamPool pool = pool_of({"Red Tide", "", std::string(66, 'x'), "Caf\xE9"});
  EXPECT_EQ(own_team_names(&pool), (std::vector<std::string>{"Red Tide", "", "Team 3", "Caf\u00E9"}));
  EXPECT_TRUE(own_team_names(nullptr).empty());
}

// Outside a game and while hosting nothing is offered, and the earlier offer stays.
TEST(PackOwnTeams, OnlyAJoinedMemberOffers) {
  const formats::TeamPool pool = pool_of({"Red Tide"});
  StillMatchDesktop desktop;
  MultiplayerState idle = multiplayer::loopback_state("Ann");
  idle.offered_own_teams = {0};
  EXPECT_EQ(pack_own_teams(idle, &pool, {0}), "Join a game first.");
  EXPECT_EQ(idle.offered_own_teams, std::vector<std::size_t>{0});

  MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, two_team_request()), std::nullopt);
  EXPECT_EQ(pack_own_teams(host, &pool, {0}), "Join a game first.");
  EXPECT_TRUE(host.offered_own_teams.empty());
}

// A member offers one of its own teams; the host's tick enters it into the Setup, reserved for the
// member, and the member's tick finds it there and asks for one sound, once. Withdrawing the offer
// takes the team out again.
TEST(OwnTeamsOverLoopback, AnOfferedTeamEntersTheHostsSetupOnceAndLeavesWhenWithdrawn) {
  StillMatchDesktop desktop;
  const formats::TeamPool own = pool_of({"Red Tide", std::string(66, 'x')});
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, two_team_request()), std::nullopt);
  ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);
  MultiplayerState member = multiplayer::loopback_state("Guest");
  ASSERT_EQ(multiplayer::join_game_by_address(member, desktop,
                                              fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host))),
            std::nullopt);
  EXPECT_EQ(pack_own_teams(member, &own, {0}), "Still joining the game.");
  std::vector<Machine> machines{{&host, &desktop}, {&member, &desktop, &own}};
  ASSERT_TRUE(ticks_until(machines, [&] { return holds_setup(member, 2); }));
  // Guest took the free slot of Bert, the host's team.
  EXPECT_EQ(spectator_hint(member), std::nullopt);

  EXPECT_EQ(pack_own_teams(member, &own, {1}), "An offered team has no name.");
  EXPECT_EQ(pack_own_teams(member, &own, {0, 5}), "Team record index 5 is outside 2 stored records.");
  EXPECT_TRUE(member.offered_own_teams.empty());
  ASSERT_EQ(pack_own_teams(member, &own, {0}), std::nullopt);
  EXPECT_EQ(member.offered_own_teams, std::vector<std::size_t>{0});
  ASSERT_EQ(member.held_other_teams.size(), 1u);  // Bert's record, never an own team

  ASSERT_TRUE(ticks_until(machines, [&] { return !member.in_game_own_teams.empty(); })) << host.status_text;
  EXPECT_EQ(member.in_game_own_teams, std::vector<std::size_t>{0});
  EXPECT_EQ(member.frontend_sound_requests, std::vector<std::uint8_t>{14});
  const network_host::HostLobby& lobby = host_lobby(host);
  EXPECT_EQ(setup_teams(lobby), 3u);
  const net::PeerId guest = lobby.members.at(1).id;
  EXPECT_EQ(lobby.reservations, (std::vector<std::optional<net::PeerId>>{std::nullopt, std::nullopt, guest}));
  EXPECT_EQ(lobby.slots.at(2), (net::TeamSlot{net::kMemberSlot, guest}));
  // Later frames keep the team in the game without another sound.
  for (int frame = 0; frame < 20; ++frame) ASSERT_TRUE(ticks_until(machines, [] { return true; }));
  EXPECT_EQ(member.frontend_sound_requests, std::vector<std::uint8_t>{14});
  EXPECT_EQ(member.in_game_own_teams, std::vector<std::size_t>{0});

  // The empty offer withdraws the team: the host's Setup is its own two teams again.
  ASSERT_EQ(pack_own_teams(member, &own, {}), std::nullopt);
  EXPECT_TRUE(member.offered_own_teams.empty());
  EXPECT_TRUE(member.in_game_own_teams.empty());
  ASSERT_TRUE(ticks_until(machines, [&] { return setup_teams(host_lobby(host)) == 2 && holds_setup(member, 2); }));
  EXPECT_EQ(*host_lobby(host).setup, two_team_request().room_setup);
  EXPECT_EQ(member.frontend_sound_requests, std::vector<std::uint8_t>{14});
}

// For the next round the member offers its own teams again and the host's Setup takes the offers
// again; a member who offered nothing and a game outside a lobby send nothing.
TEST(EnterOwnTeams, TheNextRoundTakesTheOffersAgain) {
  StillMatchDesktop desktop;
  const formats::TeamPool own = pool_of({"Red Tide"});
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, two_team_request()), std::nullopt);
  ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);
  MultiplayerState member = multiplayer::loopback_state("Guest");
  ASSERT_EQ(multiplayer::join_game_by_address(member, desktop,
                                              fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host))),
            std::nullopt);
  std::vector<Machine> machines{{&host, &desktop}, {&member, &desktop, &own}};
  ASSERT_TRUE(ticks_until(machines, [&] { return holds_setup(member, 2); }));
  EXPECT_EQ(enter_own_teams(member, desktop, &own, nullptr), std::nullopt) << "nothing offered, nothing sent";
  ASSERT_EQ(pack_own_teams(member, &own, {0}), std::nullopt);
  ASSERT_TRUE(ticks_until(machines, [&] { return setup_teams(host_lobby(host)) == 3; })) << host.status_text;

  // The room reopens with its own Setup, as after a round: the member's offer comes again and the
  // host's Setup takes it again.
  network_host::HostLobby& lobby = host_lobby(host);
  ASSERT_TRUE(network_host::host_reset_slots_and_apply_setup(lobby, two_team_request().room_setup,
                                                             two_team_request().teams));
  lobby.offered_teams.clear();
  ASSERT_EQ(setup_teams(lobby), 2u);
  EXPECT_EQ(enter_own_teams(member, desktop, &own, nullptr), std::nullopt);
  EXPECT_EQ(member.offered_own_teams, std::vector<std::size_t>{0});
  ASSERT_TRUE(ticks_until(machines, [&] { return setup_teams(host_lobby(host)) == 3; })) << host.status_text;

  // The host's own entry brings its Setup up to date with the offers it holds.
  ASSERT_TRUE(network_host::host_reset_slots_and_apply_setup(host_lobby(host), two_team_request().room_setup,
                                                             two_team_request().teams));
  EXPECT_EQ(enter_own_teams(host, desktop, nullptr, nullptr), std::nullopt);
  EXPECT_EQ(setup_teams(host_lobby(host)), 3u);

  MultiplayerState idle = multiplayer::loopback_state("Ann");
  idle.offered_own_teams = {0};
  EXPECT_EQ(enter_own_teams(idle, desktop, &own, nullptr), "Join a game first.");
  multiplayer::leave_network_session(member);
  multiplayer::leave_network_session(host);
}

// Without offers and with the Setup as the room has it, the rebuild sends nothing: no new revision.
TEST(SyncHostSetup, WithoutOffersAndAnUnchangedSetupNothingIsResent) {
  StillMatchDesktop desktop;
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, two_team_request()), std::nullopt);
  const std::uint32_t revision = host_lobby(host).revision;
  EXPECT_EQ(sync_host_setup(host, desktop), std::nullopt);
  EXPECT_EQ(host_lobby(host).revision, revision);
  // Outside a hosted game there is nothing to rebuild.
  MultiplayerState idle = multiplayer::loopback_state("Ann");
  EXPECT_EQ(sync_host_setup(idle, desktop), std::nullopt);
}

// When the trial of the Setup with a member's team fails, the host shows why and its lobby keeps
// the Setup and reservations it had.
TEST(SyncHostSetup, AFailedTrialKeepsTheLobbyAsItWas) {
  struct Case {
    bool game_data;
    std::size_t prepared_teams;
    std::string text;
  };
  const std::vector<Case> cases{
      {false, 3, "Choose the game data folder before hosting."},
      {true, 2, "The entered teams do not match the Setup."},
  };
  StillMatchDesktop still;
  const formats::TeamPool own = pool_of({"Red Tide"});
  for (const Case& each : cases) {
    CountingDesktop host_desktop(each.game_data, each.prepared_teams);
    MultiplayerState host = multiplayer::loopback_state("Hostess");
    ASSERT_EQ(multiplayer::host_network_game(host, host_desktop, two_team_request()), std::nullopt);
    ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);
    MultiplayerState member = multiplayer::loopback_state("Guest");
    ASSERT_EQ(multiplayer::join_game_by_address(
                  member, still, fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host))),
              std::nullopt);
    std::vector<Machine> machines{{&host, &host_desktop}, {&member, &still, &own}};
    ASSERT_TRUE(ticks_until(machines, [&] { return holds_setup(member, 2); }));
    const std::uint32_t revision = host_lobby(host).revision;
    const auto reservations = host_lobby(host).reservations;
    ASSERT_EQ(pack_own_teams(member, &own, {0}), std::nullopt);
    ASSERT_TRUE(ticks_until(machines, [&] { return host.status_text == each.text; })) << host.status_text;
    EXPECT_EQ(sync_host_setup(host, host_desktop), each.text);
    EXPECT_EQ(*host_lobby(host).setup, two_team_request().room_setup);
    EXPECT_EQ(host_lobby(host).reservations, reservations);
    EXPECT_EQ(host_lobby(host).revision, revision);
    EXPECT_TRUE(member.in_game_own_teams.empty());
  }
}

// A member without a slot who offered nothing is told it watches: with a free slot it may take it,
// with every slot taken it watches unless it enters a team of its own.
TEST(SpectatorHint, AMemberWithoutASlotIsToldItWatches) {
  StillMatchDesktop desktop;
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, two_team_request()), std::nullopt);
  ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);
  std::vector<MultiplayerState> members;
  members.push_back(multiplayer::loopback_state("Guest"));
  members.push_back(multiplayer::loopback_state("Visitor"));
  std::vector<Machine> machines{{&host, &desktop}, {&members[0], &desktop}, {&members[1], &desktop}};
  // Guest first, so that it takes the free team.
  const std::string address = fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host));
  ASSERT_EQ(multiplayer::join_game_by_address(members[0], desktop, address), std::nullopt);
  ASSERT_TRUE(ticks_until(machines, [&] { return holds_setup(members[0], 2); }));
  ASSERT_EQ(multiplayer::join_game_by_address(members[1], desktop, address), std::nullopt);
  ASSERT_TRUE(ticks_until(machines, [&] { return holds_setup(members[0], 3) && holds_setup(members[1], 3); }));
  // The host and Guest hold the two teams.
  EXPECT_EQ(spectator_hint(host), std::nullopt);
  EXPECT_EQ(spectator_hint(members[0]), std::nullopt);
  EXPECT_EQ(spectator_hint(members[1]),
            "Every team is taken, so you will watch as a spectator unless you enter a team of your own.");
  // Visitor offered a team: no hint while the offer stands.
  members[1].offered_own_teams = {0};
  EXPECT_EQ(spectator_hint(members[1]), std::nullopt);
  members[1].offered_own_teams.clear();

  ASSERT_TRUE(network_host::release_own_team_slots(members[0].game).has_value());
  ASSERT_TRUE(ticks_until(machines, [&] {
    const auto& view = member_lobby(members[1]).view;
    return view && std::any_of(view->slots.begin(), view->slots.end(),
                               [](const net::TeamSlot& slot) { return slot.kind == net::kFreeSlot; });
  }));
  EXPECT_EQ(spectator_hint(members[1]), "You are watching. Choose an open team to play it.");
  EXPECT_EQ(spectator_hint(members[0]), "You are watching. Choose an open team to play it.");
}

// The trials the worker runs: each waits until the gate opens, then answers with one open team
// control per team of the Setup.
struct TrialGate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  std::atomic<int> trials{0};
  std::vector<std::string> third_team_names;  // of each tried Setup, in order
};

[[nodiscard]] HostDryRunService gated_trials(const std::shared_ptr<TrialGate>& gate) {
  return [gate](const network_lobby::NetworkSetup& setup) -> multiplayer::HostDryRunAnswer {
    std::unique_lock lock(gate->mutex);
    ++gate->trials;
    const std::size_t teams = setup.team_pool ? setup.team_pool->size() / formats::kTeamRecordBytes : 0;
    if (teams >= 3) {
      auto pool = formats::retain_team_pool(base::Bytes(*setup.team_pool));
      if (pool) gate->third_team_names.push_back(own_team_names(&*pool).at(2));
    }
    gate->opened.wait_for(lock, std::chrono::seconds(30), [&] { return gate->open; });
    return std::vector<network_host::SetupTeamEntry>(teams, network_host::SetupTeamEntry{0, 0});
  };
}

void open_gate(TrialGate& gate) {
  {
    const std::lock_guard lock(gate.mutex);
    gate.open = true;
  }
  gate.opened.notify_all();
}

// Over loopback, the member's offer reaches the host's tick, whose trial runs on its worker; the
// Setup with the member's team arrives at the member as with a trial in the frame.
TEST(HostDryRun, TheTrialRunsOnItsWorkerAndTheTickAppliesItsSetup) {
  StillMatchDesktop desktop;
  auto gate = std::make_shared<TrialGate>();
  open_gate(*gate);
  const HostDryRunService trials = gated_trials(gate);
  const formats::TeamPool own = pool_of({"Red Tide"});
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, two_team_request()), std::nullopt);
  ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);
  MultiplayerState member = multiplayer::loopback_state("Guest");
  ASSERT_EQ(multiplayer::join_game_by_address(member, desktop,
                                              fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host))),
            std::nullopt);
  std::vector<Machine> machines{{&host, &desktop, nullptr, &trials}, {&member, &desktop, &own}};
  ASSERT_TRUE(ticks_until(machines, [&] { return holds_setup(member, 2); }));
  ASSERT_EQ(pack_own_teams(member, &own, {0}), std::nullopt);
  ASSERT_TRUE(ticks_until(machines, [&] { return member.in_game_own_teams == std::vector<std::size_t>{0}; }))
      << host.status_text;
  EXPECT_EQ(setup_teams(host_lobby(host)), 3u);
  EXPECT_EQ(gate->trials.load(), 1);
  EXPECT_FALSE(host.host_dry_run.answer.has_value());
}

// One trial at a time: while one runs, the newest request waits and replaces an older waiting one;
// a trial whose offers changed meanwhile is not applied, and the waiting one runs after it.
TEST(HostDryRun, OneTrialAtATimeAndAnOutOfDateOneIsDropped) {
  StillMatchDesktop desktop;
  auto gate = std::make_shared<TrialGate>();
  const HostDryRunService trials = gated_trials(gate);
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, two_team_request()), std::nullopt);
  network_host::HostLobby& lobby = host_lobby(host);
  const net::PeerId guest{2};
  lobby.members.push_back(net::LobbyMember{.name = "Guest", .id = guest});
  const auto offer = [&](std::string name) {
    lobby.offered_teams = {{guest, {testkit::write_team_record({.name = std::move(name)})}}};
  };
  const std::uint32_t revision = lobby.revision;

  offer("First");
  EXPECT_EQ(sync_host_setup(host, desktop, &trials), std::nullopt);
  EXPECT_TRUE(host.host_dry_run.answer.has_value());
  EXPECT_EQ(sync_host_setup(host, desktop, &trials), std::nullopt);  // the same request: nothing waits
  EXPECT_FALSE(host.host_dry_run.waiting.has_value());
  offer("Second");
  EXPECT_EQ(sync_host_setup(host, desktop, &trials), std::nullopt);
  offer("Third");
  EXPECT_EQ(sync_host_setup(host, desktop, &trials), std::nullopt);
  ASSERT_TRUE(host.host_dry_run.waiting.has_value());
  EXPECT_EQ(lobby.revision, revision);
  open_gate(*gate);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((host.host_dry_run.answer || host.host_dry_run.waiting) && std::chrono::steady_clock::now() < deadline) {
    // Guest has no connection here: the applied Setup cannot be sent to it, which it reports.
    (void)poll_host_dry_run(host, &trials);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(host.host_dry_run.answer.has_value());
  EXPECT_EQ(gate->trials.load(), 2);
  EXPECT_EQ(gate->third_team_names, (std::vector<std::string>{"First", "Third"}));
  ASSERT_EQ(setup_teams(lobby), 3u);
  auto pool = formats::retain_team_pool(base::Bytes(*lobby.setup->team_pool));
  ASSERT_TRUE(pool.has_value());
  EXPECT_EQ(own_team_names(&*pool), (std::vector<std::string>{"Ann", "Bert", "Third"}));
  EXPECT_EQ(lobby.reservations.back(), guest);
  EXPECT_GT(lobby.revision, revision);
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(std::chrono::seconds(30)));
}

// Every player ready on the Setup the lobby holds while the trial of the members' entered teams
// still runs: no round starts from it, since the trial's Setup replaces it. Once the trial's Setup
// is in, everyone confirms it and the round may start.
TEST(HostDryRun, NoRoundStartsWhileTheTrialOfTheEnteredTeamsRuns) {
  StillMatchDesktop desktop;
  auto gate = std::make_shared<TrialGate>();
  const HostDryRunService trials = gated_trials(gate);
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, two_team_request()), std::nullopt);
  network_host::HostLobby& lobby = host_lobby(host);
  const net::PeerId guest{2};
  lobby.members.push_back(net::LobbyMember{.name = "Guest", .id = guest});
  lobby.door_open = false;
  // Every player ready, with every open team played: the host plays those its slots leave free.
  const auto everyone_ready = [&] {
    for (net::LobbyMember& member : lobby.members) member.ready = true;
    for (net::TeamSlot& slot : lobby.slots)
      if (slot.kind == net::kFreeSlot) slot = net::TeamSlot{net::kMemberSlot, net::kHostPeer};
  };
  everyone_ready();
  ASSERT_EQ(network_host::start_blocker(lobby), std::nullopt);

  lobby.offered_teams = {{guest, {testkit::write_team_record({.name = "Red Tide"})}}};
  ASSERT_EQ(sync_host_setup(host, desktop, &trials), std::nullopt);
  ASSERT_TRUE(host.host_dry_run.answer.has_value());
  everyone_ready();
  EXPECT_EQ(network_host::start_blocker(lobby), network_host::kEnteredTeamsOnTrialText);
  // Go! says so and starts nothing.
  network_host::LobbyPageFields fields;
  network_host::apply_lobby_actions(host.game, desktop, network_host::LobbyActions{.go = true}, fields);
  EXPECT_EQ(fields.status, network_host::kEnteredTeamsOnTrialText);
  EXPECT_FALSE(lobby.started);
  EXPECT_FALSE(lobby.last_start.has_value());

  open_gate(*gate);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (host.host_dry_run.answer && std::chrono::steady_clock::now() < deadline) {
    // Guest has no connection here: the applied Setup cannot be sent to it, which it reports.
    (void)poll_host_dry_run(host, &trials);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(host.host_dry_run.answer.has_value());
  EXPECT_FALSE(lobby.setup_on_trial);
  ASSERT_EQ(setup_teams(lobby), 3u);
  EXPECT_NE(network_host::start_blocker(lobby), std::nullopt) << "the new Setup is confirmed again";
  EXPECT_FALSE(std::any_of(lobby.members.begin(), lobby.members.end(),
                           [](const net::LobbyMember& member) { return member.ready; }));
  everyone_ready();
  EXPECT_EQ(network_host::start_blocker(lobby), std::nullopt);
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(std::chrono::seconds(30)));
}

// A host that goes away while its trial runs waits for it: the trial reads what it was given (here
// a record that goes right after the host) only while that still exists. Without the wait the trial
// would read the record after it was freed, as one outliving the program reads its tables at exit.
TEST(HostDryRun, AHostThatGoesAwayWaitsForItsTrial) {
  StillMatchDesktop desktop;
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto record = std::make_unique<std::vector<std::string>>(std::vector<std::string>{"Ann", "Bert"});
  const HostDryRunService trial =
      [finished, started,
       read = record.get()](const network_lobby::NetworkSetup& setup) -> multiplayer::HostDryRunAnswer {
    started->store(true);
    std::this_thread::sleep_for(300ms);
    read->push_back("Guest's team");
    finished->store(true);
    const std::size_t teams = setup.team_pool ? setup.team_pool->size() / formats::kTeamRecordBytes : 0;
    return std::vector<network_host::SetupTeamEntry>(teams, network_host::SetupTeamEntry{0, 0});
  };
  {
    MultiplayerState host = multiplayer::loopback_state("Hostess");
    ASSERT_EQ(multiplayer::host_network_game(host, desktop, two_team_request()), std::nullopt);
    network_host::HostLobby& lobby = host_lobby(host);
    const net::PeerId guest{2};
    lobby.members.push_back(net::LobbyMember{.name = "Guest", .id = guest});
    lobby.offered_teams = {{guest, {testkit::write_team_record({.name = "Red Tide"})}}};
    ASSERT_EQ(sync_host_setup(host, desktop, &trial), std::nullopt);
    ASSERT_TRUE(host.host_dry_run.answer.has_value());
    EXPECT_EQ(host.workers.running(), 1U);
  }
  EXPECT_TRUE(finished->load()) << "the host went away before its trial ended";
  record.reset();
  EXPECT_TRUE(started->load());
}

}  // namespace
}  // namespace zk::multiplayer_tick::own_team_tests
