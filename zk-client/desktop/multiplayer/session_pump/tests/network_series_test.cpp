// A network series between real desktops over loopback ENet: the member offers a team of its own,
// which is merged into the host's Setup within the limits; the real runtimes play the match to its
// end; the results lead every machine back to the lobby with the round counted alike; the host's
// room reopens and every member confirms again, with the member's own team entered again; the next
// Go! starts round two with the next seed, which is played to its end and counted too.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "network_desktops.h"
#include "zk/formats/team_record.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/network_game.h"
#include "zk/network_lobby/network_series.h"
#include "zk/runtime/round_outcome.h"
#include "zk/testkit/team_writer.h"

namespace zk::multiplayer_tick {
namespace {

using namespace test;

class NetworkSeriesTest : public ::testing::Test, public NetworkDesktops {
 protected:
  void TearDown() override { leave_all(); }

  [[nodiscard]] network_host::HostLobby& lobby() {
    return std::get<network_host::HostLobby>(host().state().game.lobby);
  }

  // Every machine on the results of the match it played.
  void play_to_results() {
    ASSERT_TRUE(frames_until([&] { return all_running(); })) << member().state().status_text;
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

  // The results lead every machine back to the lobby: the round counted alike everywhere, its
  // winner's series entry one win up.
  void back_to_lobby(std::uint16_t rounds) {
    const std::optional<std::string> winner = host().round_winner();
    std::map<std::string, int> wins_before;
    for (const auto& victory : host().state().game.series.victories)
      wins_before[victory.team.name] = victory.wins;
    for (auto& machine : machines) {
      SCOPED_TRACE(machine->state().player_name);
      EXPECT_TRUE(machine->match->continue_after_round(*machine->desktop));
      EXPECT_EQ(machine->desktop->match_runtime(), nullptr);
      EXPECT_EQ(multiplayer::network_game_state(machine->state()), NetworkGameState::Lobby);
      EXPECT_EQ(machine->state().game.series.rounds, rounds);
      EXPECT_TRUE(machine->state().shared_replay.kept.has_value());
      EXPECT_FALSE(machine->state().status_text.empty());
    }
    EXPECT_EQ(host().state().game.series, member().state().game.series);
    // Every machine is between rounds, its page's rows the shared Setup's teams with the series'
    // victories; once the host's Setup for the next round has the member's team again and reached
    // the member, both show the same.
    for (auto& machine : machines) {
      SCOPED_TRACE(machine->state().player_name);
      ASSERT_TRUE(machine->state().between_round_page.has_value());
      EXPECT_TRUE(machine->state().drafts.chat_draft.empty());
      EXPECT_FALSE(machine->state().between_round_page->rows.empty());
    }
    ASSERT_TRUE(frames_until([&] {
      const auto* view = std::get_if<network_host::MemberLobby>(&member().state().game.lobby);
      return lobby().setup && lobby().setup->team_selection[2] >= 0 && view != nullptr &&
             view->setup == lobby().setup &&
             member().state().between_round_page->rows == host().state().between_round_page->rows;
    }));
    // The member's view of the host's Setup shows the one it received, the round's Setup before it.
    const auto* joined = std::get_if<network_host::MemberLobby>(&member().state().game.lobby);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(member().state().host_setup_view.shown_host_setup, joined->setup);
    EXPECT_TRUE(member().state().host_setup_view.previous_host_setup.has_value());
    int shown_wins = 0;
    for (const multiplayer::RosterRow& row : host().state().between_round_page->rows) {
      ASSERT_TRUE(row.victories.has_value()) << row.name;
      shown_wins += *row.victories;
    }
    int series_wins = 0;
    for (const auto& victory : host().state().game.series.victories) series_wins += victory.wins;
    EXPECT_EQ(shown_wins, series_wins);
    if (winner) {
      const auto& victories = host().state().game.series.victories;
      const auto entry = std::find_if(victories.begin(), victories.end(),
                                      [&](const auto& victory) { return victory.team.name == *winner; });
      ASSERT_NE(entry, victories.end()) << *winner;
      EXPECT_EQ(entry->wins, wins_before[*winner] + 1) << *winner;
    }
    // A second request finds no finished match.
    EXPECT_FALSE(host().match->continue_after_round(*host().desktop));
  }
};

TEST_F(NetworkSeriesTest, AMergedTeamPlaysARoundThatIsCountedAndTheNextGoStartsRoundTwo) {
  add_machines();
  ASSERT_NO_FATAL_FAILURE(join(two_team_request()));
  lobby().victories_required = 2;
  lobby().teams_per_player = 2;

  // The member offers a team of its own; the host merges it into its Setup as the third team, and
  // with three teams each fields at most six tumbets.
  const std::vector<testkit::TeamRecordContent> own{fixture_team("Green Eels", "BankG")};
  const std::vector<std::uint8_t> pool = testkit::write_team_pool(own);
  const auto record = formats::team_pool_record(pool, 0);
  ASSERT_TRUE(record.has_value());
  const auto bytes = formats::team_record_bytes(*record);
  auto* joined = std::get_if<network_host::MemberLobby>(&member().state().game.lobby);
  ASSERT_NE(joined, nullptr);
  ASSERT_TRUE(network_host::send_lobby_message(
                  *joined->endpoint, net::kHostPeer,
                  net::OfferedTeams{{std::vector<std::uint8_t>(bytes.begin(), bytes.end())}})
                  .has_value());
  // The tick rebuilds the host's Setup from the offer: three teams, each held to the three-team
  // limit of six tumbets.
  ASSERT_TRUE(frames_until([&] { return lobby().setup && lobby().setup->team_selection[2] >= 0; }))
      << host().state().status_text;
  for (std::size_t team = 0; team < 3; ++team) {
    EXPECT_GE(lobby().setup->team_settings[team], 1) << team;
    EXPECT_LE(lobby().setup->team_settings[team], 6) << team;
  }

  // The host plays its two teams, the member its own.
  network_host::LobbyPageFields page;
  network_host::apply_lobby_actions(host().state().game, host().desktop->multiplayer_desktop(),
                                    network_host::LobbyActions{.pick_slot = 1}, page);
  ASSERT_TRUE(frames_until([&] {
    const auto* lobby_view = std::get_if<network_host::MemberLobby>(&member().state().game.lobby);
    return lobby_view != nullptr && lobby_view->setup && lobby_view->setup->team_selection[2] >= 0 &&
           lobby_view->view && lobby_view->view->slots.size() == 3;
  }));
  network_host::apply_lobby_actions(member().state().game, member().desktop->multiplayer_desktop(),
                                    network_host::LobbyActions{.pick_slot = 2}, page);
  ASSERT_TRUE(frames_until([&] {
    return lobby().slots.size() == 3 &&
           std::none_of(lobby().slots.begin(), lobby().slots.end(),
                        [](const net::TeamSlot& slot) { return slot.kind == net::kFreeSlot; });
  })) << page.status;
  ASSERT_NO_FATAL_FAILURE(get_ready());
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_NO_FATAL_FAILURE(play_to_results());
  for (auto& machine : machines) EXPECT_EQ(machine->state().game.match_setup->team_selection[2], 2);
  // What the player typed before the round is not the between-round page's.
  for (auto& machine : machines) machine->state().drafts.chat_draft = "typed in the lobby";
  ASSERT_NO_FATAL_FAILURE(back_to_lobby(1));
  // The page's choices last into the next rounds.
  host().state().between_round_page->private_board = true;
  host().state().between_round_page->sort_by_victories = true;
  // The host's room is open to the next round: its start forgotten, its Setup the room's with the
  // next seed, and everyone asked to confirm again.
  EXPECT_FALSE(lobby().started);
  ASSERT_TRUE(lobby().setup.has_value());
  EXPECT_EQ(lobby().setup->seed, kFirstSeed + 1);
  EXPECT_TRUE(std::none_of(lobby().members.begin(), lobby().members.end(),
                           [](const net::LobbyMember& each) { return each.ready; }));

  // The member's own team is entered for round two too: the host's Setup takes its offer again.
  ASSERT_TRUE(frames_until([&] { return lobby().setup && lobby().setup->team_selection[2] >= 0; }))
      << host().state().status_text;
  EXPECT_EQ(lobby().setup->seed, kFirstSeed + 1);

  // Round two: the member takes a free team again, everyone confirms, Go!.
  ASSERT_TRUE(frames_until([&] {
    const auto* lobby_view = std::get_if<network_host::MemberLobby>(&member().state().game.lobby);
    return lobby_view != nullptr && lobby_view->setup && lobby_view->setup->seed == kFirstSeed + 1 &&
           lobby_view->setup->team_selection[2] >= 0 && lobby_view->view &&
           lobby_view->view->slots.size() == 3;
  }));
  for (std::size_t slot = 0; slot < lobby().slots.size(); ++slot)
    if (lobby().slots[slot].kind == net::kFreeSlot)
      network_host::apply_lobby_actions(member().state().game, member().desktop->multiplayer_desktop(),
                                        network_host::LobbyActions{.pick_slot = slot}, page);
  ASSERT_TRUE(frames_until([&] {
    return std::none_of(lobby().slots.begin(), lobby().slots.end(),
                        [](const net::TeamSlot& slot) { return slot.kind == net::kFreeSlot; });
  })) << page.status;
  ASSERT_NO_FATAL_FAILURE(get_ready());
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_TRUE(frames_until([&] { return all_running(); })) << member().state().status_text;
  for (auto& machine : machines)
    EXPECT_EQ(machine->desktop->match_fields().last_seed_text, std::to_string(kFirstSeed + 1));
  ASSERT_NO_FATAL_FAILURE(play_to_results());
  ASSERT_NO_FATAL_FAILURE(back_to_lobby(2));
  EXPECT_EQ(host().state().game.series.target, 2);
  EXPECT_FALSE(host().state().game.series.incomplete);
  EXPECT_TRUE(host().state().between_round_page->private_board);
  EXPECT_TRUE(host().state().between_round_page->sort_by_victories);

  // Leaving the game by the lobby's Leave drops the page at the next frame.
  network_host::apply_lobby_actions(member().state().game, member().desktop->multiplayer_desktop(),
                                    network_host::LobbyActions{.leave = true}, page);
  ASSERT_TRUE(member().state().between_round_page.has_value());
  member().frame();
  EXPECT_FALSE(member().state().between_round_page.has_value());
}

}  // namespace
}  // namespace zk::multiplayer_tick
