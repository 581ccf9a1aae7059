// The network match on real desktops over loopback ENet: a host and a member meet in the lobby, get
// ready and start; the tick's match start installs each machine's network runtime as its desktop's
// running match, the end reason it shares ends the game with its text, the shared replay it leaves
// is kept, a start without the game-data folder leaves the game with its sentence, telling the
// other machines, the member whose turn it is not is told whose it is, and a player who joins a
// starting or running match is caught up and watches.
#include "zk/multiplayer_tick/desktop_network_match.h"
#include "folder_panel_arrangement.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <algorithm>

#include "network_desktops.h"
#include "shell_arrangement.h"
#include "zk/hotseat/status_page.h"
#include "zk/hotseat_panels/hotseat_panels.h"
#include "zk/match_hosting/match_host.h"
#include "zk/match_hosting/replay_hosting.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/network_game.h"
#include "zk/network_replay/shared_replay_desktop.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/runtime/round_outcome.h"
#include "zk/runtime/turn_hud.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/widget_id.h"

namespace zk::multiplayer_tick {
namespace {

using namespace test;

class DesktopNetworkMatchTest : public ::testing::Test, public NetworkDesktops {
 protected:
  void TearDown() override { leave_all(); }
};

// Go! in the lobby: on every machine the tick's start installs the network runtime as the desktop's
// running match on the Match page, with the status line emptied and the game running; the match is
// the host's Setup, played from its seed.
TEST_F(DesktopNetworkMatchTest, TheStartInstallsTheNetworkRuntimeAsTheDesktopsRunningMatch) {
  ASSERT_NO_FATAL_FAILURE(meet());
  for (auto& machine : machines)
    shell::testing::arrange_shell(*machine->desktop).page = shell::ShellPage::Multiplayer;
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_TRUE(frames_until([&] { return all_running(); })) << member().state().status_text;
  for (auto& machine : machines) {
    SCOPED_TRACE(machine->state().player_name);
    ASSERT_NE(machine->runtime(), nullptr);
    EXPECT_TRUE(machine->runtime()->is_network_match());
    EXPECT_EQ(machine->desktop->page(), shell::ShellPage::Match);
    EXPECT_EQ(multiplayer::network_game_state(machine->state()), NetworkGameState::Running);
    EXPECT_FALSE(machine->state().game.session.has_value()) << "the session is the runtime's";
    EXPECT_TRUE(machine->state().status_text.empty()) << machine->state().status_text;
    EXPECT_EQ(network_match::end_reason(*machine->match->cells()), network_session::kNoEndReason);
    ASSERT_TRUE(machine->desktop->match_fields().running_match.has_value());
    EXPECT_EQ(machine->desktop->match_fields().last_seed_text, std::to_string(kFirstSeed));
  }
}

// An end reason other than the match being over leaves the game with its text, ends the running
// match and puts back the page the player was on.
TEST_F(DesktopNetworkMatchTest, AnEndReasonLeavesTheGameAndEndsTheRunningMatch) {
  ASSERT_NO_FATAL_FAILURE(meet());
  for (auto& machine : machines)
    shell::testing::arrange_shell(*machine->desktop).page = shell::ShellPage::Multiplayer;
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_TRUE(frames_until([&] { return all_running(); }));
  ASSERT_TRUE(network_match::keep_end_reason(*member().match->cells(), 2));
  EXPECT_EQ(member().match->frame(*member().desktop), TickOutcome::Ended);
  EXPECT_EQ(member().state().status_text, "The game stopped because the players' games no longer agreed.");
  EXPECT_EQ(multiplayer::network_game_state(member().state()), NetworkGameState::Idle);
  EXPECT_EQ(member().desktop->match_runtime(), nullptr);
  EXPECT_FALSE(member().match->running(*member().desktop));
  EXPECT_EQ(member().desktop->page(), shell::ShellPage::Multiplayer);
}

// Closing the game-data folder after Go! but before the prepared match starts: the host, whose
// members already prepare the match it announced, takes its leave of them and leaves the game with
// the sentence, and the member is told the host left instead of waiting for it.
TEST_F(DesktopNetworkMatchTest, AHostWithoutTheGameDataFolderLeavesAndItsMembersSeeItGo) {
  ASSERT_NO_FATAL_FAILURE(meet());
  ASSERT_NO_FATAL_FAILURE(go());
  data_source::test_support::open_folder_fields(host().desktop->edit_data_source()).asset_store.reset();
  ASSERT_TRUE(frames_until([&] { return host().state().status_text == kChooseOriginalGameDataText; }))
      << host().state().status_text;
  EXPECT_EQ(host().desktop->match_runtime(), nullptr);
  EXPECT_EQ(multiplayer::network_game_state(host().state()), NetworkGameState::Idle);
  EXPECT_FALSE(host().state().game.session.has_value());
  ASSERT_TRUE(frames_until([&] { return multiplayer::network_game_state(member().state()) == NetworkGameState::Idle; }))
      << member().state().status_text;
  EXPECT_EQ(member().state().status_text, "The host left the game.");
  EXPECT_FALSE(member().match->running(*member().desktop));
}

// A member whose folder is closed once its match is prepared leaves the game with the sentence, so
// that the host's match, which already waits for it, goes on without it.
TEST_F(DesktopNetworkMatchTest, AMemberWithoutTheGameDataFolderLeavesWithTheSentence) {
  ASSERT_NO_FATAL_FAILURE(meet());
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_TRUE(frames_until([&] { return member().state().game.session.has_value(); }));
  data_source::test_support::open_folder_fields(member().desktop->edit_data_source()).asset_store.reset();
  ASSERT_TRUE(frames_until([&] { return member().state().status_text == kChooseOriginalGameDataText; }))
      << member().state().status_text;
  EXPECT_EQ(member().desktop->match_runtime(), nullptr);
  EXPECT_EQ(multiplayer::network_game_state(member().state()), NetworkGameState::Idle);
  ASSERT_TRUE(frames_until([&] {
    return std::get<network_host::HostLobby>(host().state().game.lobby).members.size() == 1;
  }));
}

// The match played to its end (whoever has the first turn surrenders): every machine reaches the
// results with the same winner, and the shared replay each runtime leaves is kept in the
// multiplayer state, named by the session.
TEST_F(DesktopNetworkMatchTest, AMatchPlayedToItsEndKeepsItsSharedReplay) {
  ASSERT_NO_FATAL_FAILURE(meet());
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_TRUE(frames_until([&] { return all_running(); }));
  ASSERT_TRUE(frames_until([&] {
    return std::all_of(machines.begin(), machines.end(), [](const auto& machine) {
      return machine->desktop->page() == shell::ShellPage::Results &&
             machine->state().shared_replay.kept.has_value();
    });
  }, 120s)) << host().state().status_text << " / " << member().state().status_text << " / "
            << host().runtime()->status_line();
  ASSERT_NE(host().runtime()->winning_team(), nullptr);
  ASSERT_NE(member().runtime()->winning_team(), nullptr);
  EXPECT_EQ(*host().runtime()->winning_team(), *member().runtime()->winning_team());
  const network_replay::KeptSharedReplay& kept = *host().state().shared_replay.kept;
  EXPECT_EQ(kept.label.size(), 32u);
  EXPECT_EQ(kept.label, member().state().shared_replay.kept->label);
  EXPECT_EQ(kept.shared.result_digest, member().state().shared_replay.kept->shared.result_digest);
  EXPECT_EQ(network_match::end_reason(*host().match->cells()), network_match::kMatchOverReason);
  EXPECT_EQ(multiplayer::network_game_state(host().state()), NetworkGameState::Running);
}

// Each player plays the team of the slot it holds, whichever order the round's seed gives the teams
// their turns in: on every machine's own turn the tumbet that has the turn is of that slot's team,
// in both rounds of a series (two seeds, which order the two teams differently).
TEST_F(DesktopNetworkMatchTest, EachPlayerPlaysTheTeamOfTheSlotItHoldsInEveryRound) {
  ASSERT_NO_FATAL_FAILURE(meet());
  auto& lobby = std::get<network_host::HostLobby>(host().state().game.lobby);
  // The Setup's teams in slot order.
  const std::vector<std::string> slot_teams{"Red Foxes", "Blue Owls"};
  std::vector<std::string> first_turns;
  for (std::uint32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    network_host::LobbyPageFields page;
    if (round > 0) {
      // The member takes a free team again, everyone confirms.
      for (std::size_t slot = 0; slot < lobby.slots.size(); ++slot)
        if (lobby.slots[slot].kind == net::kFreeSlot)
          network_host::apply_lobby_actions(member().state().game, member().desktop->multiplayer_desktop(),
                                            network_host::LobbyActions{.pick_slot = slot}, page);
      ASSERT_TRUE(frames_until([&] {
        return std::none_of(lobby.slots.begin(), lobby.slots.end(),
                            [](const net::TeamSlot& slot) { return slot.kind == net::kFreeSlot; });
      })) << page.status;
      ASSERT_NO_FATAL_FAILURE(get_ready());
    }
    ASSERT_TRUE(lobby.setup.has_value());
    ASSERT_EQ(lobby.setup->seed, kFirstSeed + round);
    ASSERT_EQ(lobby.setup->team_selection[0], 0);
    ASSERT_EQ(lobby.setup->team_selection[1], 1);
    ASSERT_EQ(lobby.slots.size(), slot_teams.size());
    // The team each machine holds: the host its slot, the member the other.
    std::vector<std::string> held(machines.size());
    for (std::size_t slot = 0; slot < lobby.slots.size(); ++slot) {
      ASSERT_EQ(lobby.slots[slot].kind, net::kMemberSlot);
      held[lobby.slots[slot].owner == net::kHostPeer ? 0 : 1] = slot_teams[slot];
    }
    ASSERT_NE(held[0], held[1]);

    for (auto& machine : machines) machine->turn_play = DesktopMachine::TurnPlay::kSkip;
    ASSERT_NO_FATAL_FAILURE(go());
    ASSERT_TRUE(frames_until([&] { return all_running(); })) << member().state().status_text;
    // The team of the tumbet that has the turn, on the turns each machine calls its own.
    std::vector<std::vector<std::string>> own_turns(machines.size());
    std::optional<std::string> first;
    ASSERT_TRUE(frames_until([&] {
      for (std::size_t i = 0; i < machines.size(); ++i) {
        network_match::NetworkMatchRuntime* running = machines[i]->runtime();
        if (running == nullptr) continue;
        const network_session::LockstepCore* core = network_session::session_core(running->session());
        const auto hud = running->hud_snapshot();
        if (core == nullptr || hud == nullptr || !running->local_turn()) continue;
        const std::optional<net::ActorRef> actor = core->match->current_actor();
        if (!actor || actor->team < 1 || actor->team > hud->team_rows.size()) continue;
        const std::string& team = hud->team_rows[actor->team - 1u].name;
        if (!first) first = team;
        if (own_turns[i].empty() || own_turns[i].back() != team) own_turns[i].push_back(team);
      }
      return std::none_of(own_turns.begin(), own_turns.end(), [](const auto& turns) { return turns.empty(); });
    }, 120s));
    for (std::size_t i = 0; i < machines.size(); ++i)
      EXPECT_EQ(own_turns[i], std::vector<std::string>{held[i]}) << machines[i]->state().player_name;
    first_turns.push_back(*first);

    // The round played to its end, and everyone back in the lobby.
    for (auto& machine : machines) machine->turn_play = DesktopMachine::TurnPlay::kSurrender;
    ASSERT_TRUE(frames_until([&] {
      return std::all_of(machines.begin(), machines.end(), [](const auto& machine) {
        return machine->desktop->page() == shell::ShellPage::Results && machine->runtime() != nullptr &&
               machine->runtime()->winning_team() != nullptr;
      });
    }, 120s)) << host().state().status_text << " / " << member().state().status_text;
    for (auto& machine : machines) EXPECT_TRUE(machine->match->continue_after_round(*machine->desktop));
  }
  // The two seeds gave the first turn to different teams: the start order was shuffled.
  EXPECT_NE(first_turns[0], first_turns[1]);
}

// A frame that drives the match without ever surrendering, so that it runs on.
void play_on(DesktopMachine& machine) {
  machine.custom_frame = [&machine] {
    (void)machine.match->frame(*machine.desktop);
    if (machine.runtime() != nullptr)
      match_hosting::drive_running_match(*machine.desktop, machine.harness->context(), machine.end);
  };
}

// A machine's match page as the front end draws it: the hotseat content with its in-match panels,
// or the immersive view, as the desktop chooses.
struct MatchPage {
  explicit MatchPage(DesktopMachine& shown)
      : machine(shown),
        replays(*shown.desktop, std::nullopt),
        harness(
            [this](ui::Ui& root) { match_hosting::host_match_frame(*machine.desktop, root, pages, replays); },
            ui::Vec2{800.0F, 600.0F}) {}
  DesktopMachine& machine;
  hotseat::HotseatMatchPages pages;
  match_hosting::ReplayHosting replays;
  ui_testkit::UiHarness harness;
};

// The member whose turn it is not is told whose it is, where the game controls would be and over
// the match in the immersive view: the team in turn and the player who plays it. The sentence that
// the match takes no controls is not shown to it. The machine whose turn it is has its controls and
// no such line.
TEST_F(DesktopNetworkMatchTest, TheMemberWhoseTurnItIsNotIsToldWhoseItIs) {
  add_machines();
  for (auto& machine : machines) play_on(*machine);
  ASSERT_NO_FATAL_FAILURE(meet());
  ASSERT_NO_FATAL_FAILURE(go());
  // Both desktops hold a record of the turn, and one of them plays it.
  const auto holder = [](DesktopMachine& machine) -> const runtime::HudTurnHolder* {
    const auto& running = machine.desktop->match_fields().running_match;
    if (!running || running->last_hud_snapshot == nullptr || !running->last_hud_snapshot->turn_holder)
      return nullptr;
    return &*running->last_hud_snapshot->turn_holder;
  };
  ASSERT_TRUE(frames_until([&] {
    return all_running() && holder(host()) != nullptr && holder(member()) != nullptr &&
           holder(host())->local != holder(member())->local;
  })) << host().state().status_text
      << " / " << member().state().status_text;
  DesktopMachine& playing = holder(host())->local ? host() : member();
  DesktopMachine& waiting = &playing == &host() ? member() : host();
  ASSERT_TRUE(playing.runtime()->local_turn());
  const std::string team = holder(waiting)->team_name;
  EXPECT_TRUE(team == "Red Foxes" || team == "Blue Owls") << team;
  EXPECT_EQ(holder(playing)->team_name, team);
  const std::string line =
      fmt::format("{}'s turn (Player {}).", team, playing.runtime()->session().local_peer.value);

  // The status page first, as each player may choose it.
  waiting.desktop->choose_full_window_matches(false);
  playing.desktop->choose_full_window_matches(false);
  MatchPage shown(waiting);
  shown.harness.frame();
  const ui::AccessNode* told = shown.harness.find_node(ui::Role::Label, line);
  ASSERT_NE(told, nullptr) << line;
  EXPECT_EQ(told->live, ui::LiveRegion::Polite);
  EXPECT_EQ(shown.harness.find_node(ui::Role::Label, hotseat_panels::kNoGameplayControlsText), nullptr);
  EXPECT_EQ(shown.harness.find_node(ui::Role::Button, hotseat_panels::kControlTumbetText), nullptr);
  shell::testing::arrange_match_fields(*waiting.desktop).immersive_view = true;
  shown.harness.frame();
  const ui::AccessNode* over = shown.harness.node(ui::widget_id_from_key(match_hosting::kTurnHolderKey));
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(shown.harness.find_node(ui::Role::Label, line), over);
  EXPECT_EQ(over->live, ui::LiveRegion::Polite);

  MatchPage own(playing);
  own.harness.frame();
  EXPECT_NE(own.harness.find_node(ui::Role::Button, hotseat_panels::kControlTumbetText), nullptr);
  EXPECT_EQ(own.harness.find_node(ui::Role::Label, line), nullptr);
  EXPECT_EQ(own.harness.find_node(ui::Role::Label, hotseat_panels::kNoGameplayControlsText), nullptr);
  shell::testing::arrange_match_fields(*playing.desktop).immersive_view = true;
  own.harness.frame();
  EXPECT_EQ(own.harness.node(ui::widget_id_from_key(match_hosting::kTurnHolderKey)), nullptr);
}

// A player who joins while the match runs watches it: the host's tick hands the newcomer to the
// running match's catch-up, and the watcher's own network match starts from it and runs.
TEST_F(DesktopNetworkMatchTest, APlayerWhoJoinsTheRunningMatchIsCaughtUpAndWatches) {
  add_machines();
  for (auto& machine : machines) play_on(*machine);
  ASSERT_NO_FATAL_FAILURE(meet());
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_TRUE(frames_until([&] { return all_running(); })) << host().state().status_text;

  machines.push_back(std::make_unique<DesktopMachine>("Watcher", clock));
  DesktopMachine& watcher = *machines.back();
  play_on(watcher);
  ASSERT_EQ(multiplayer::join_game_by_address(watcher.state(), watcher.desktop->multiplayer_desktop(),
                                              fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host().state()))),
            std::nullopt);
  ASSERT_TRUE(frames_until([&] { return watcher.match->running(*watcher.desktop); }))
      << watcher.state().status_text << " / " << host().state().status_text;
  EXPECT_EQ(std::get<network_host::HostLobby>(host().state().game.lobby).members.size(), 3u);
  EXPECT_TRUE(host().match->running(*host().desktop));
  EXPECT_TRUE(member().match->running(*member().desktop));
  ASSERT_TRUE(frames_until([&] { return watcher.runtime()->world_tick().value_or(0) > 0; }))
      << watcher.runtime()->status_line();
}

// A watcher who leaves the running match moves the host's lobby on from the revision the match
// started from; a player who joins after that still watches the match (the host's announcement of
// the running match names the revision it started from) instead of standing on the lobby page
// with slots and Ready that the host ignores.
TEST_F(DesktopNetworkMatchTest, APlayerWhoJoinsAfterAWatcherLeftTheRunningMatchWatchesIt) {
  add_machines();
  for (auto& machine : machines) play_on(*machine);
  ASSERT_NO_FATAL_FAILURE(meet());
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_TRUE(frames_until([&] { return all_running(); })) << host().state().status_text;
  const std::string address =
      fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host().state()));
  const auto members = [&] {
    return std::get<network_host::HostLobby>(host().state().game.lobby).members.size();
  };

  machines.push_back(std::make_unique<DesktopMachine>("Early", clock));
  DesktopMachine& early = *machines.back();
  play_on(early);
  ASSERT_EQ(multiplayer::join_game_by_address(early.state(), early.desktop->multiplayer_desktop(), address),
            std::nullopt);
  ASSERT_TRUE(frames_until([&] { return early.match->running(*early.desktop); }))
      << early.state().status_text << " / " << host().state().status_text;
  multiplayer::leave_network_session(early.state());
  ASSERT_TRUE(frames_until([&] { return members() == 2; })) << host().state().status_text;

  machines.push_back(std::make_unique<DesktopMachine>("Late", clock));
  DesktopMachine& late = *machines.back();
  play_on(late);
  ASSERT_EQ(multiplayer::join_game_by_address(late.state(), late.desktop->multiplayer_desktop(), address),
            std::nullopt);
  ASSERT_TRUE(frames_until([&] { return late.match->running(*late.desktop); }))
      << late.state().status_text << " / " << host().state().status_text;
  EXPECT_EQ(members(), 3u);
  EXPECT_TRUE(host().match->running(*host().desktop));
  ASSERT_TRUE(frames_until([&] { return late.runtime()->world_tick().value_or(0) > 0; }))
      << late.runtime()->status_line();
}

// A player who joins while the match is still starting watches it too: the host's starting session,
// which waits for a member that has not yet reported, sends the newcomer the match's configuration;
// once the match runs, the host's running match catches the watcher up, and the watcher's own
// network match starts from it and runs.
TEST_F(DesktopNetworkMatchTest, APlayerWhoJoinsTheStartingMatchIsCaughtUpAndWatches) {
  add_machines();
  for (auto& machine : machines) play_on(*machine);
  ASSERT_NO_FATAL_FAILURE(meet());
  // The member holds still, so that the host's start waits for it.
  member().custom_frame = [] {};
  ASSERT_NO_FATAL_FAILURE(go());
  const auto host_starting = [&] {
    return host().state().game.session &&
           std::holds_alternative<network_session::Starting>(host().state().game.session->stage);
  };
  ASSERT_TRUE(frames_until(host_starting)) << host().state().status_text;

  machines.push_back(std::make_unique<DesktopMachine>("Watcher", clock));
  DesktopMachine& watcher = *machines.back();
  play_on(watcher);
  ASSERT_EQ(multiplayer::join_game_by_address(watcher.state(), watcher.desktop->multiplayer_desktop(),
                                              fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host().state()))),
            std::nullopt);
  ASSERT_TRUE(frames_until([&] { return std::get<network_host::HostLobby>(host().state().game.lobby).members.size() == 3; }))
      << watcher.state().status_text << " / " << host().state().status_text;
  EXPECT_TRUE(host_starting()) << "the watcher was admitted while the match started";
  EXPECT_FALSE(host().match->running(*host().desktop));

  play_on(member());
  ASSERT_TRUE(frames_until([&] { return all_running(); })) << [&] {
    std::string text;
    for (auto& machine : machines)
      text += fmt::format("{}: {} {} '{}'; ", machine->state().player_name, machine->match->running(*machine->desktop),
                          static_cast<int>(multiplayer::network_game_state(machine->state())),
                          machine->state().status_text);
    return text;
  }();
  ASSERT_TRUE(frames_until([&] { return watcher.runtime()->world_tick().value_or(0) > 0; }))
      << watcher.runtime()->status_line();
  // It only watches: every team's private sounds are its to hear, and no turn is its own.
  const std::vector<bool> mask = watcher.runtime()->team_mask();
  EXPECT_TRUE(std::all_of(mask.begin(), mask.end(), [](bool heard) { return heard; }));
  EXPECT_FALSE(watcher.runtime()->local_turn());
}

}  // namespace
}  // namespace zk::multiplayer_tick
