// The network game's share of the multiplayer tick over loopback ENet: the end texts, a tick with no
// game, the end of a running match, the connecting line, and a host with two members from the
// lobby through Go! to running sessions with nothing done by hand but the players' own actions.
// Every socket is on 127.0.0.1 with a port the system chooses; every wait is bounded.
#include "zk/multiplayer_tick/multiplayer_tick.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "zk/multiplayer/hosting.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_transport/endpoint.h"

#include "loopback_lobby.h"

namespace zk::multiplayer_tick {
namespace {

using namespace std::chrono_literals;
using multiplayer::MultiplayerState;
using multiplayer::NetworkGameState;
using multiplayer::StillMatchDesktop;

// Every machine but one prepares the match; this one refuses.
class RefusingDesktop final : public network_host::MultiplayerDesktop {
 public:
  [[nodiscard]] bool has_game_data() const override { return true; }
  [[nodiscard]] bool room_setup_changed() const override { return false; }
  [[nodiscard]] bool censor_chat() const override { return false; }
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override { return std::nullopt; }
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup&) override {
    // Refuses whatever setup it is given. The text travels as the error of the std::expected and
    // comes back as the refused member's status line, which
    // AMemberWhoseStartFailsLeavesAndTheHostSeesItGo compares word for word, so both places must
    // change together.
    return std::unexpected(std::string("The landscape could not be prepared."));
  }
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup&) override {
    return nullptr;
  }
};

// Borrows both pointers, so the state and the desktop must outlive it and stay at their addresses.
// Copying a Machine shares the state but not `last`.
struct Machine {
  MultiplayerState* state;
  network_host::MultiplayerDesktop* desktop;
  // Holds the outcome of the latest tick only and is overwritten on each pass. A condition over
  // several machines therefore holds only when they all report that outcome in the same pass.
  TickOutcome last = TickOutcome::Continue;
};

// Ticks every machine once a frame until `done` holds, at most `bound` of wall-clock time.
bool ticks_until(std::vector<Machine>& machines, const std::function<bool()>& done, std::chrono::seconds bound = 40s) {
  // Real time, since the sockets need it; tests that check exact seconds call tick_network_game
  // themselves with a ManualClock.
  const platform::SteadyMonotonicClock clock;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // The deadline is looked at between passes only, so a pass that has begun is finished even if it
  // runs past the bound.
  while (std::chrono::steady_clock::now() < deadline) {
    for (Machine& machine : machines)
      machine.last = tick_network_game(*machine.state, *machine.desktop, TickInput{.clock = &clock});
    // Asked after a whole pass, never before the first one, so a condition that is true from the
    // start still gives every machine exactly one frame. It runs on the same thread as the ticks
    // and sees no machine halfway through its tick.
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  // The bound ran out. Callers wrap the call in ASSERT_TRUE, because the steps after a wait rely
  // on what it waited for.
  return false;
}

// Only for a state that holds a HostLobby: std::get throws std::bad_variant_access otherwise. The
// reference points into the variant, so it is fetched anew for each use and not kept across ticks.
[[nodiscard]] network_host::HostLobby& host_lobby(MultiplayerState& state) {
  return std::get<network_host::HostLobby>(state.game.lobby);
}
// Null when the state holds another kind of lobby, which lets a wait condition ask before the
// member has one.
[[nodiscard]] const network_host::MemberLobby* member_lobby(const MultiplayerState& state) {
  return std::get_if<network_host::MemberLobby>(&state.game.lobby);
}

TEST(MatchEndText, EveryReasonHasItsTextAndOthersNone) {
  struct Case {
    std::uint8_t reason;
    std::optional<std::string_view> text;
  };
  // Reason 3 has a text here although the tick does not end the game for it. 6 is the first value
  // past the known reasons and 255 is the value for no reason at all; both must give nullopt and
  // not an empty text.
  const std::vector<Case> cases{
      {0, "The host left the game."},
      {1, "The connection to the host was lost."},
      {2, "The game stopped because the players' games no longer agreed."},
      {3, "The match is over."},
      {4, "The game stopped because it reached a session limit."},
      {5, "A player could not reconnect in time, so the host ended the game."},
      {6, std::nullopt},
      {255, std::nullopt},
  };
  // The cast to int makes a failure print the number; a std::uint8_t would be streamed as a
  // character.
  for (const Case& each : cases) EXPECT_EQ(match_end_text(each.reason), each.text) << int{each.reason};
}

TEST(TickNetworkGame, WithoutAGameNothingChanges) {
  StillMatchDesktop desktop;
  MultiplayerState state = multiplayer::loopback_state("Ann");
  // Set beforehand so that a tick that writes or clears the line would show.
  state.status_text = "Servers saved.";
  const platform::ManualClock clock;
  EXPECT_EQ(tick_network_game(state, desktop, TickInput{.clock = &clock}), TickOutcome::Continue);
  EXPECT_EQ(state.status_text, "Servers saved.");
  EXPECT_EQ(multiplayer::network_game_state(state), NetworkGameState::Idle);
}

TEST(TickNetworkGame, AnEndReasonOtherThanTheMatchBeingOverLeavesTheGameWithItsText) {
  StillMatchDesktop desktop;
  const platform::ManualClock clock;
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  // An empty optional means the game is hosted. The checks below need a game to keep or to leave,
  // so a failure here ends the test.
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
  host.status_text = "Keep me.";

  // Over (3) and none (255) keep the game and the status line.
  for (const std::uint8_t reason : {std::uint8_t{3}, network_session::kNoEndReason}) {
    // Both reasons are tried on the same hosted game before reason 2, which ends it; in the other
    // order there would be no game left to keep.
    EXPECT_EQ(tick_network_game(host, desktop, TickInput{.clock = &clock, .running_end_reason = reason}),
              TickOutcome::Continue);
    EXPECT_EQ(host.status_text, "Keep me.");
    EXPECT_NE(multiplayer::network_game_state(host), NetworkGameState::Idle);
  }
  // The text is the one match_end_text gives for reason 2, and leaving also clears the hosted
  // address.
  EXPECT_EQ(tick_network_game(host, desktop, TickInput{.clock = &clock, .running_end_reason = 2}), TickOutcome::Ended);
  EXPECT_EQ(host.status_text, "The game stopped because the players' games no longer agreed.");
  EXPECT_EQ(multiplayer::network_game_state(host), NetworkGameState::Idle);
  EXPECT_FALSE(host.hosted_game_address.has_value());
}

TEST(TickNetworkGame, TheConnectingLineCountsUntilAnotherStatusReplacesIt) {
  StillMatchDesktop desktop;
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
  // The host is never ticked: the joiner waits for its view.
  MultiplayerState member = multiplayer::loopback_state("Guest");
  // The port is read back from the host because the system chose it.
  ASSERT_EQ(multiplayer::join_game_by_address(member, desktop,
                                              fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host))),
            std::nullopt);
  // Joining must set the start time itself; only then does the test replace it with a fixed one,
  // so that the seconds do not depend on the real clock.
  ASSERT_TRUE(member.join_started_at.has_value());
  platform::ManualClock clock;
  member.join_started_at = platform::Duration{100, 0};
  // 107 less the start at 100 gives 7 whole seconds; the small remainder in the second field does
  // not show.
  clock.set(platform::Duration{107, 5});
  EXPECT_EQ(tick_network_game(member, desktop, TickInput{.clock = &clock}), TickOutcome::Continue);
  EXPECT_EQ(member.status_text, network_transport::connecting_status_text(7));
  EXPECT_EQ(member.status_text, "Connecting to the host\u2026 0:00:07");
  // 3825 - 100 = 3725 seconds, which is one hour (3600), two minutes (120) and 5 seconds, so
  // minutes and seconds are padded to two digits and hours are not.
  clock.set(platform::Duration{3'825, 0});
  (void)tick_network_game(member, desktop, TickInput{.clock = &clock});
  EXPECT_EQ(member.status_text, "Connecting to the host\u2026 1:02:05");

  // The tick finds a text that is not its connecting line, keeps it and drops the start time,
  // which ends the count.
  member.status_text = "Entering the room\u2026";
  (void)tick_network_game(member, desktop, TickInput{.clock = &clock});
  EXPECT_FALSE(member.join_started_at.has_value());
  EXPECT_EQ(member.status_text, "Entering the room\u2026");
}

// A host and two members meet over loopback with nothing but the tick each frame and the players'
// own actions (ready, the door, Go!); each member starts on the host's announcement through the
// tick, and every tick reports its match prepared.
TEST(TickNetworkGame, GoFromTheLobbyPreparesTheMatchOnEveryMachine) {
  const auto started = std::chrono::steady_clock::now();
  StillMatchDesktop desktop;
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
  // The door is set to true before anyone joins and back to false just before the start, once all
  // are ready.
  ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);
  // Both members are added before `machines` takes their addresses; a later push_back could move
  // the elements and leave those pointers dangling.
  std::vector<MultiplayerState> members;
  members.push_back(multiplayer::loopback_state("Guest"));
  members.push_back(multiplayer::loopback_state("Visitor"));
  std::vector<Machine> machines{{&host, &desktop}, {&members[0], &desktop}, {&members[1], &desktop}};
  for (MultiplayerState& member : members)
    ASSERT_EQ(multiplayer::join_game_by_address(
                  member, desktop, fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host))),
              std::nullopt);
  ASSERT_TRUE(ticks_until(machines, [&] {
    return std::all_of(members.begin(), members.end(), [](const MultiplayerState& member) {
      // The joins return before the lobby has arrived, so the lobby, its setup and its view are
      // each checked before use. Three members are the host and the two guests.
      const network_host::MemberLobby* lobby = member_lobby(member);
      return lobby != nullptr && lobby->setup && lobby->view && lobby->view->members.size() == 3;
    });
  }));
  // The frame after the view arrived no longer counts the connecting seconds.
  ASSERT_TRUE(ticks_until(machines, [] { return true; }));
  for (const MultiplayerState& member : members) {
    EXPECT_FALSE(member.join_started_at.has_value());
    EXPECT_FALSE(member.status_text.starts_with("Connecting")) << member.status_text;
  }

  network_host::LobbyPageFields page;
  for (Machine& machine : machines)
    network_host::apply_lobby_actions(machine.state->game, desktop, network_host::LobbyActions{.ready = true}, page);
  ASSERT_TRUE(ticks_until(machines, [&] {
    // Readiness is read from the host's list, since the start is made there; the members' own
    // answers reach it only through further ticks.
    const auto& all = host_lobby(host).members;
    return std::all_of(all.begin(), all.end(), [](const net::LobbyMember& member) { return member.ready; });
  })) << page.status;
  ASSERT_EQ(multiplayer::set_room_door(host, false), std::nullopt);
  ASSERT_EQ(network_host::start_network_match(host.game, desktop), std::nullopt);

  ASSERT_TRUE(ticks_until(machines, [&] {
    return std::all_of(machines.begin(), machines.end(),
                       [](const Machine& machine) { return machine.last == TickOutcome::MatchPrepared; });
  })) << members[0].status_text << " / " << members[1].status_text;
  for (const Machine& machine : machines) {
    EXPECT_TRUE(multiplayer::session_runs(*machine.state)) << machine.state->player_name;
    EXPECT_EQ(multiplayer::network_game_state(*machine.state), NetworkGameState::Running);
  }
  // Tighter than the waits together, which could take 40 seconds each.
  EXPECT_LE(std::chrono::steady_clock::now() - started, 90s);
}

// While the start waits for a member, the host names it on its status line and tells the other
// members, who name it too; once it starts every machine prepares its match.
TEST(TickNetworkGame, TheStartNamesWhomItWaitsFor) {
  StillMatchDesktop desktop;
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
  ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);
  std::vector<MultiplayerState> members;
  members.push_back(multiplayer::loopback_state("Guest"));
  members.push_back(multiplayer::loopback_state("Visitor"));
  std::vector<Machine> machines{{&host, &desktop}, {&members[0], &desktop}, {&members[1], &desktop}};
  for (MultiplayerState& member : members)
    ASSERT_EQ(multiplayer::join_game_by_address(
                  member, desktop, fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host))),
              std::nullopt);
  ASSERT_TRUE(ticks_until(machines, [&] {
    return std::all_of(members.begin(), members.end(), [](const MultiplayerState& member) {
      const network_host::MemberLobby* lobby = member_lobby(member);
      return lobby != nullptr && lobby->setup && lobby->view && lobby->view->members.size() == 3;
    });
  }));
  network_host::LobbyPageFields page;
  for (Machine& machine : machines)
    network_host::apply_lobby_actions(machine.state->game, desktop, network_host::LobbyActions{.ready = true}, page);
  ASSERT_TRUE(ticks_until(machines, [&] {
    const auto& all = host_lobby(host).members;
    return std::all_of(all.begin(), all.end(), [](const net::LobbyMember& member) { return member.ready; });
  }));
  ASSERT_EQ(multiplayer::set_room_door(host, false), std::nullopt);
  ASSERT_EQ(network_host::start_network_match(host.game, desktop), std::nullopt);
  // What the lobby page shows after Go!.
  host.status_text = std::string(network_session::kStartingMatchText);

  // Visitor's machine is not ticked: it never starts.
  std::vector<Machine> without_visitor{machines[0], machines[1]};
  const std::vector<std::string> visitor{"Visitor"};
  ASSERT_TRUE(ticks_until(without_visitor, [&] {
    // Compares whole lists, so a further name beside Visitor would keep the wait from ending.
    return host.waiting_for_names == visitor && members[0].waiting_for_names == visitor;
  })) << host.status_text;
  EXPECT_EQ(host.status_text, "Starting the match\u2026 Waiting for: Visitor");
  ASSERT_TRUE(host.waiting_for_members.has_value());
  // The third entry of the host's list is taken to be Visitor, after the host and Guest, in the
  // order they joined.
  EXPECT_EQ(*host.waiting_for_members, std::vector<net::PeerId>{host_lobby(host).members.at(2).id});
  // Visitor has not been ticked since Go!, so nothing can have reached its state.
  EXPECT_TRUE(members[1].waiting_for_names.empty());

  // With Visitor ticked again the start can complete.
  ASSERT_TRUE(ticks_until(machines, [&] {
    return std::all_of(machines.begin(), machines.end(),
                       [](const Machine& machine) { return machine.last == TickOutcome::MatchPrepared; });
  }));
  EXPECT_TRUE(host.waiting_for_names.empty());
}

// A member whose start fails after the host's announcement leaves the game with the failure's text,
// and the host, whose match already waits, sees it leave.
TEST(TickNetworkGame, AMemberWhoseStartFailsLeavesAndTheHostSeesItGo) {
  StillMatchDesktop desktop;
  RefusingDesktop refusing;
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
  ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);
  std::vector<MultiplayerState> members;
  members.push_back(multiplayer::loopback_state("Guest"));
  members.push_back(multiplayer::loopback_state("Visitor"));
  // Only Visitor's ticks get the refusing desktop. Its join and its ready go through the ordinary
  // one, so the refusal can come only from a tick.
  std::vector<Machine> machines{{&host, &desktop}, {&members[0], &desktop}, {&members[1], &refusing}};
  for (MultiplayerState& member : members)
    ASSERT_EQ(multiplayer::join_game_by_address(
                  member, desktop, fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host))),
              std::nullopt);
  ASSERT_TRUE(ticks_until(machines, [&] {
    const network_host::MemberLobby* lobby = member_lobby(members[1]);
    return lobby != nullptr && lobby->setup && lobby->view && lobby->view->members.size() == 3 &&
           member_lobby(members[0])->view && member_lobby(members[0])->view->members.size() == 3;
  }));
  network_host::LobbyPageFields page;
  for (Machine& machine : machines)
    network_host::apply_lobby_actions(machine.state->game, desktop, network_host::LobbyActions{.ready = true}, page);
  ASSERT_TRUE(ticks_until(machines, [&] {
    const auto& all = host_lobby(host).members;
    return std::all_of(all.begin(), all.end(), [](const net::LobbyMember& member) { return member.ready; });
  }));
  ASSERT_EQ(multiplayer::set_room_door(host, false), std::nullopt);
  ASSERT_EQ(network_host::start_network_match(host.game, desktop), std::nullopt);

  ASSERT_TRUE(ticks_until(machines, [&] {
    // Visitor turns idle in its own tick, while the host learns of it over the network, so both
    // are waited for; the list goes from three members to two.
    return multiplayer::network_game_state(members[1]) == NetworkGameState::Idle &&
           host_lobby(host).members.size() == 2;
  })) << members[1].status_text;
  EXPECT_EQ(members[1].status_text, "The landscape could not be prepared.");
  // The count of two does not tell who left, so the names are checked as well.
  for (const net::LobbyMember& member : host_lobby(host).members) EXPECT_NE(member.name, "Visitor");
}

}  // namespace
}  // namespace zk::multiplayer_tick
