// A whole network series played headless by four desktops over loopback ENet, every frame running
// the real multiplayer tick: the host hosts a password game; two members and a watcher join, each
// through a link that loses, duplicates, reorders and delays its datagrams, and answer the
// password; one member offers a team of its own, which the host's trial on its worker merges into
// the Setup; the players pick their teams and get ready; the host applies new room settings (a
// first-to-two series) and everyone confirms again; the door closes and Go! starts the match. Every
// machine plays it with the same digests on every tick to its end (only the members surrender); the
// results lead everyone back to the lobby with the round counted alike; round two starts on the
// next seed with the member's team entered again; each round is credited to the team its match
// declared the winner, the series is counted alike on every machine, and every machine keeps the
// shared replay.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <algorithm>
#include <memory>
#include <vector>

#include "network_desktops.h"
#include "shell_arrangement.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/multiplayer_tick/own_teams.h"
#include "zk/multiplayer_tick/room_operations.h"
#include "zk/net_testkit/udp_fault_link.h"
#include "zk/network_host/join_request.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/network_game.h"
#include "zk/network_lobby/network_series.h"
#include "zk/runtime/round_outcome.h"
#include "zk/testkit/team_writer.h"

namespace zk::multiplayer_tick {
namespace {

using namespace test;

constexpr std::string_view kPassword = "sesame";

// The local setup as the room last applied it: unchanged, so that applying settings prepares
// nothing again.
class SameLocalSetup final : public multiplayer::HostedSetupDesktop {
 public:
  [[nodiscard]] multiplayer::RoomSetupSnapshot current_room_setup() const override { return {}; }
  [[nodiscard]] std::expected<multiplayer::PreparedHostSetup, std::string> prepare_hosted_setup() override {
    return std::unexpected(std::string("the local setup is not prepared again here"));
  }
};

class SeriesMilestone : public ::testing::Test, public NetworkDesktops {
 protected:
  void TearDown() override { leave_all(); }

  [[nodiscard]] network_host::HostLobby& lobby() {
    return std::get<network_host::HostLobby>(host().state().game.lobby);
  }
  [[nodiscard]] static network_host::MemberLobby* member_lobby(DesktopMachine& machine) {
    return std::get_if<network_host::MemberLobby>(&machine.state().game.lobby);
  }
  [[nodiscard]] bool all_hold_setup() {
    return std::all_of(machines.begin() + 1, machines.end(), [this](const auto& machine) {
      const network_host::MemberLobby* joined = member_lobby(*machine);
      return joined != nullptr && joined->view && joined->setup &&
             joined->setup_digest == joined->view->setup_digest &&
             joined->view->members.size() == machines.size() && lobby().setup &&
             joined->setup_digest == lobby().setup_digest;
    });
  }
  [[nodiscard]] bool merged() { return lobby().setup && lobby().setup->team_selection[2] >= 0; }

  // The members take the two teams the host does not play: Guest the second, Green its own.
  void pick_teams() {
    network_host::LobbyPageFields page;
    ASSERT_TRUE(frames_until([&] { return merged() && all_hold_setup() && lobby().slots.size() == 3; }))
        << host().state().status_text;
    const auto holder = [&](std::size_t slot) { return lobby().slots.at(slot); };
    // The lobby lists its members in the order they were admitted.
    const auto id_of = [&](std::size_t machine) {
      for (const net::LobbyMember& each : lobby().members)
        if (each.name == machines.at(machine)->state().player_name) return each.id;
      return net::PeerId{};
    };
    // The watcher gives up a team it was handed on joining.
    const net::TeamSlot watched{net::kMemberSlot, id_of(3)};
    for (std::size_t slot = 0; slot < lobby().slots.size(); ++slot)
      if (holder(slot) == watched)
        network_host::apply_lobby_actions(machines.at(3)->state().game,
                                          machines.at(3)->desktop->multiplayer_desktop(),
                                          network_host::LobbyActions{.give_up_slot = slot}, page);
    ASSERT_TRUE(frames_until([&] {
      return std::ranges::find(lobby().slots, watched) == lobby().slots.end();
    })) << page.status
        << " / " << slots_text();
    for (const std::size_t machine : {std::size_t{1}, std::size_t{2}}) {
      if (holder(machine) == net::TeamSlot{net::kMemberSlot, id_of(machine)}) continue;
      network_host::apply_lobby_actions(machines.at(machine)->state().game,
                                        machines.at(machine)->desktop->multiplayer_desktop(),
                                        network_host::LobbyActions{.pick_slot = machine}, page);
    }
    ASSERT_TRUE(frames_until([&] {
      return holder(1) == net::TeamSlot{net::kMemberSlot, id_of(1)} &&
             holder(2) == net::TeamSlot{net::kMemberSlot, id_of(2)} &&
             holder(0) == net::TeamSlot{net::kMemberSlot, net::kHostPeer};
    })) << page.status
        << " / " << host().state().status_text << " / " << slots_text();
  }
  [[nodiscard]] std::string slots_text() {
    std::string text;
    for (const net::TeamSlot& slot : lobby().slots)
      text += fmt::format("[{} {}]", slot.kind, slot.owner.value);
    for (const net::LobbyMember& each : lobby().members)
      text += fmt::format(" {}={}", each.name, each.id.value);
    return text;
  }

  void play_to_results() {
    ASSERT_TRUE(frames_until([&] { return all_running(); })) << host().state().status_text;
    ASSERT_TRUE(frames_until(
        [&] {
          return std::all_of(machines.begin(), machines.end(), [](const auto& machine) {
            return machine->desktop->page() == shell::ShellPage::Results && machine->runtime() != nullptr &&
                   machine->runtime()->winning_team() != nullptr;
          });
        },
        120s))
        << host().state().status_text << " / " << member().state().status_text;
  }

  // Every machine applied the host's ticks with the host's digests.
  void digests_agree(std::uint32_t seed) {
    std::size_t ticks = 0;
    for (const auto& [key, digests] : host().digests) {
      if (key.first != seed) continue;
      ++ticks;
      for (std::size_t i = 1; i < machines.size(); ++i) {
        const auto found = machines[i]->digests.find(key);
        ASSERT_NE(found, machines[i]->digests.end())
            << machines[i]->state().player_name << " tick " << key.second;
        ASSERT_EQ(found->second, digests) << machines[i]->state().player_name << " tick " << key.second;
      }
    }
    EXPECT_GT(ticks, 50u);
  }

  // Every machine back in the lobby with the round counted alike; answers the name the host's match
  // gave the round's winner.
  std::optional<std::string> back_to_lobby(std::uint16_t rounds) {
    std::optional<std::string> winner = host().round_winner();
    for (auto& machine : machines) {
      SCOPED_TRACE(machine->state().player_name);
      EXPECT_TRUE(machine->match->continue_after_round(*machine->desktop));
      EXPECT_EQ(multiplayer::network_game_state(machine->state()), NetworkGameState::Lobby);
      EXPECT_EQ(machine->state().game.series.rounds, rounds);
      EXPECT_TRUE(machine->state().shared_replay.kept.has_value());
    }
    for (std::size_t i = 1; i < machines.size(); ++i)
      EXPECT_EQ(machines[i]->state().game.series, host().state().game.series)
          << machines[i]->state().player_name;
    return winner;
  }

  std::vector<std::unique_ptr<net_testkit::UdpFaultLink>> links;
};

TEST_F(SeriesMilestone, APasswordSeriesWithAWatcherOverFaultyLinksIsPlayedAlikeEverywhere) {
  for (const char* name : {"Hostess", "Guest", "Green", "Watcher"})
    machines.push_back(std::make_unique<DesktopMachine>(name, clock));
  // The host's team wins: it skips each of its turns, as its player would, and the watcher plays
  // no turn at all.
  host().turn_play = DesktopMachine::TurnPlay::kSkip;
  machines.at(3)->turn_play = DesktopMachine::TurnPlay::kNothing;

  // A password game; each joiner reaches it through a faulty link of its own.
  multiplayer::HostRequest request = two_team_request();
  request.password = std::string(kPassword);
  ASSERT_EQ(multiplayer::host_network_game(host().state(), host().desktop->multiplayer_desktop(), request),
            std::nullopt)
      << host().state().status_text;
  ASSERT_EQ(multiplayer::set_room_door(host().state(), true), std::nullopt);
  net_testkit::UdpFaultSettings faults;
  faults.loss = 0.05;
  faults.duplication = 0.02;
  faults.reorder_depth = 2;
  faults.delay = std::chrono::milliseconds(10);
  faults.jitter = std::chrono::milliseconds(10);
  for (std::size_t i = 1; i < machines.size(); ++i) {
    faults.seed = 0x5E1E5 + i;
    auto link = net_testkit::UdpFaultLink::start(
        {platform::IpAddress::loopback_v4(), multiplayer::hosted_port(host().state())}, faults);
    ASSERT_TRUE(link.has_value()) << link.error();
    ASSERT_EQ(
        multiplayer::join_game_by_address(machines[i]->state(), machines[i]->desktop->multiplayer_desktop(),
                                          fmt::format("enet://127.0.0.1:{}", (*link)->address().port)),
        std::nullopt);
    links.push_back(std::move(*link));
  }
  // Each is asked for the password and answers it, then receives the Setup.
  ASSERT_TRUE(frames_until([&] {
    return std::all_of(machines.begin() + 1, machines.end(), [](const auto& machine) {
      return machine->state().status_text == multiplayer::kGameNeedsPasswordText;
    });
  })) << member().state().status_text;
  EXPECT_EQ(lobby().members.size(), 1u) << "nobody is in before the password";
  for (std::size_t i = 1; i < machines.size(); ++i)
    ASSERT_TRUE(network_host::submit_join_password(*member_lobby(*machines[i]), kPassword).has_value());
  ASSERT_TRUE(frames_until([&] { return all_hold_setup(); })) << member().state().status_text;

  // Green offers a team of its own; the host's trial on its worker merges it as the third team.
  DesktopMachine& green = *machines.at(2);
  const std::vector<testkit::TeamRecordContent> own{fixture_team("Green Eels", "BankG")};
  const std::vector<std::uint8_t> records = testkit::write_team_pool(own);
  auto pool = formats::retain_team_pool(base::Bytes(records));
  ASSERT_TRUE(pool.has_value());
  shell::testing::arrange_shell(*green.desktop).team_pool = *pool;
  ASSERT_EQ(pack_own_teams(green.state(), &*green.desktop->shell().team_pool, {0}), std::nullopt);
  ASSERT_NO_FATAL_FAILURE(pick_teams());
  ASSERT_TRUE(frames_until([&] { return green.state().in_game_own_teams == std::vector<std::size_t>{0}; }));

  // New room settings: a first-to-two series, which every player confirms again.
  SameLocalSetup local;
  host().state().applied_room_setup = local.current_room_setup();
  multiplayer::RoomSettings settings = *multiplayer::current_room_settings(host().state());
  settings.victories_required = 2;
  host().state().room_settings_draft = settings;
  const std::uint32_t revision = lobby().revision;
  ASSERT_EQ(apply_room_settings(host().state(), host().desktop->multiplayer_desktop(), local), std::nullopt);
  EXPECT_EQ(host().state().status_text, kSettingsAppliedText);
  EXPECT_EQ(lobby().victories_required, 2);
  EXPECT_GT(lobby().revision, revision);
  ASSERT_TRUE(frames_until([&] {
    return std::all_of(machines.begin() + 1, machines.end(), [](const auto& machine) {
      const network_host::MemberLobby* joined = member_lobby(*machine);
      return joined != nullptr && joined->view && joined->view->victories_required == 2;
    });
  }));

  // Ready, the door closed, Go!.
  ASSERT_NO_FATAL_FAILURE(get_ready());
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_NO_FATAL_FAILURE(play_to_results());
  ASSERT_NO_FATAL_FAILURE(digests_agree(kFirstSeed));
  // The series credits the team the match declared the winner, known by its record.
  const std::optional<std::string> first = back_to_lobby(1);
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(host().state().game.series.victories.size(), 1u);
  EXPECT_EQ(host().state().game.series.victories.front().team.name, *first);
  EXPECT_FALSE(host().state().game.series.series_winner.has_value());

  // Round two on the next seed, the member's own team entered again.
  ASSERT_NO_FATAL_FAILURE(pick_teams());
  EXPECT_EQ(lobby().setup->seed, kFirstSeed + 1);
  ASSERT_NO_FATAL_FAILURE(get_ready());
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_NO_FATAL_FAILURE(play_to_results());
  for (auto& machine : machines)
    EXPECT_EQ(machine->desktop->match_fields().last_seed_text, std::to_string(kFirstSeed + 1));
  ASSERT_NO_FATAL_FAILURE(digests_agree(kFirstSeed + 1));
  const std::optional<std::string> second = back_to_lobby(2);
  ASSERT_TRUE(second.has_value());
  // First to two: a team that won both rounds takes the series; otherwise each has one win and the
  // series goes on. Either way every machine counts it alike.
  for (auto& machine : machines) {
    SCOPED_TRACE(machine->state().player_name);
    const network_series::NetworkSeries& series = machine->state().game.series;
    EXPECT_FALSE(series.incomplete);
    if (*first == *second) {
      ASSERT_TRUE(series.series_winner.has_value());
      EXPECT_EQ(series.series_winner->name, *first);
    } else {
      EXPECT_FALSE(series.series_winner.has_value());
      ASSERT_EQ(series.victories.size(), 2u);
      for (const network_series::SeriesVictory& victory : series.victories)
        EXPECT_EQ(victory.wins, 1) << victory.team.name;
      EXPECT_TRUE(network_series::series_continues(series));
    }
  }
  for (const auto& link : links) EXPECT_GT(link->dropped(), 0u);
}

}  // namespace
}  // namespace zk::multiplayer_tick
