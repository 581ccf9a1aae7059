// The network match runtime over a session of a real two-machine game, taken from the session rig
// once a turn is in progress: input only on this machine's turn and through the action gate, the
// refusals of what only a local match may do, the chat's function keys, the team controllers, the
// result only after the end wait, and the cells shared with the multiplayer tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "network_match_fixture.h"
#include "zk/network_session/session_operations.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/runtime/round_outcome.h"
#include "zk/runtime/turn_hud.h"

namespace zk::network_match {
namespace {

using test::NetworkMatchRig;

// Folds the outcome into one string, so a single comparison covers both cases: the empty string
// means the call was accepted, and a refusal is compared by its whole sentence.
std::string answer_of(const std::expected<void, base::TextError>& answer) {
  return answer ? std::string{} : answer.error().message();
}

// The three leading fields stay zero, so these tests tell inputs apart by kind and code alone.
runtime::ControlInput control(std::uint8_t kind, std::uint8_t code) {
  return runtime::ControlInput{0, 0, 0, kind, code};
}

// The byte carries what the action needs, such as the slot of kSelectWeapon or the 1 given to
// kPause; actions without a payload leave it zero.
runtime::GameplayAction action(runtime::GameplayKind kind, std::uint8_t byte = 0) {
  return runtime::GameplayAction{kind, byte, 0, {}};
}

// Each test gets its own rig. Taking a runtime moves that machine's session out of the rig, so a
// test takes a given machine once. The runtimes are locals of the test bodies and so are destroyed
// before the rig, which owns the game they came from.
class NetworkMatchRuntimeTest : public testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, which is why the bodies use the rig
  // without checking it for null.
  void SetUp() override {
    auto opened = NetworkMatchRig::open_at_first_turn();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    rig = std::move(*opened);
  }
  std::unique_ptr<NetworkMatchRig> rig;
};

TEST_F(NetworkMatchRuntimeTest, OnItsOwnTurnAMachineQueuesEightInputsAndRefusesTheNinth) {
  const std::unique_ptr<NetworkMatchRuntime> runtime = rig->take_runtime(rig->turn_machine());
  ASSERT_TRUE(runtime->local_turn());
  EXPECT_TRUE(runtime->is_network_match());
  EXPECT_TRUE(runtime->local_control_view().has_value());
  // Control kind 3 with value 4 becomes shortcut 18; with 23 it would wrap and is refused.
  EXPECT_EQ(answer_of(runtime->submit_control_input(control(3, 4))), "");
  EXPECT_EQ(answer_of(runtime->submit_control_input(control(3, 23))), kNotPlayerCommandText);
  // The refused 23 must leave no entry behind, so the queue holds the accepted shortcut alone.
  ASSERT_EQ(runtime->pending_actions().size(), 1u);
  EXPECT_EQ(runtime->pending_actions()[0].kind, kShortcutKind);
  EXPECT_EQ(runtime->pending_actions()[0].value, 18);
  // Six more inputs after the shortcut make seven, and the weapon selection below makes eight,
  // which fills the queue.
  for (std::uint8_t i = 0; i < 6; ++i) EXPECT_EQ(answer_of(runtime->submit_control_input(control(0, i))), "");
  EXPECT_EQ(answer_of(runtime->submit_gameplay_action(action(runtime::GameplayKind::kSelectWeapon, 3))), "");
  // Control inputs and gameplay actions share one bound: with eight entries waiting, both ways in
  // are refused with the same sentence.
  EXPECT_EQ(answer_of(runtime->submit_control_input(control(1, 2))), kTooManyCommandsText);
  EXPECT_EQ(answer_of(runtime->submit_gameplay_action(action(runtime::GameplayKind::kSkipTurn))),
            kTooManyCommandsText);
  ASSERT_EQ(runtime->pending_actions().size(), kMaxPendingActions);
  // The last slot still holds the weapon selection, so the refused inputs neither replaced nor
  // pushed out an entry. A weapon selection is queued with its slot in words[0], whereas the
  // shortcut at index 0 carries its number in value.
  EXPECT_EQ(runtime->pending_actions()[7].kind, 3);
  EXPECT_EQ(runtime->pending_actions()[7].words[0], 3u);
}

TEST_F(NetworkMatchRuntimeTest, WhatOnlyALocalMatchMayDoIsRefusedWithItsOwnSentence) {
  // The machine in turn is taken on purpose: on the waiting one, a refusal could come from the
  // turn check instead of the rule under test.
  const std::unique_ptr<NetworkMatchRuntime> runtime = rig->take_runtime(rig->turn_machine());
  using runtime::GameplayKind;
  // Code 11 counts as a pause under control kind 0 and kind 1 alike, and the pause action below
  // gets the same sentence, so every route to a pause tried here is closed.
  EXPECT_EQ(answer_of(runtime->submit_control_input(control(0, 11))), kNoPauseText);
  EXPECT_EQ(answer_of(runtime->submit_control_input(control(1, 11))), kNoPauseText);
  EXPECT_EQ(answer_of(runtime->submit_gameplay_action(action(GameplayKind::kPause, 1))), kNoPauseText);
  EXPECT_EQ(answer_of(runtime->submit_gameplay_action(action(GameplayKind::kDraw))), kNoDrawText);
  EXPECT_EQ(answer_of(runtime->submit_gameplay_action(action(GameplayKind::kSuddenDeath))),
            kNoSuddenDeathText);
  EXPECT_EQ(answer_of(runtime->submit_gameplay_action(action(static_cast<GameplayKind>(30)))),
            kNotPlayerCommandText);
  // This input is handed to the gate in its recorded form, without the conversion from a control
  // or an action, so the gate itself has to turn down kind 20.
  EXPECT_EQ(answer_of(runtime->gate_network_action(replay::RecordedInput{20, 0, {}})), kNotPlayerCommandText);
  // A refusal must not leave a half-accepted entry: after all the attempts above the queue is
  // still empty.
  EXPECT_TRUE(runtime->pending_actions().empty());
  EXPECT_FALSE(runtime->sudden_death_available());
  EXPECT_FALSE(runtime->draw_available());
  EXPECT_FALSE(runtime->local_shortcuts_enabled());
  EXPECT_EQ(runtime->save_action_replay().error().message(), runtime::kNoReplaySavingText);
  EXPECT_EQ(runtime->load_action_replay({1, 2}).error().message(), runtime::kNoReplayLoadingText);
  EXPECT_EQ(runtime->cancel_action_replay(), nullptr);
  EXPECT_EQ(runtime->music_timeline(), std::nullopt);
}

TEST_F(NetworkMatchRuntimeTest, OnAnotherMachinesTurnEveryInputWaitsForItsTurn) {
  const std::unique_ptr<NetworkMatchRuntime> runtime = rig->take_runtime(rig->waiting_machine());
  ASSERT_FALSE(runtime->local_turn());
  using runtime::GameplayKind;
  // Control kinds 0, 3 and 2 are tried in turn, because they are converted differently before they
  // are queued, and all of them must meet the turn check.
  EXPECT_EQ(answer_of(runtime->submit_control_input(control(0, 6))), kWaitForTurnText);
  EXPECT_EQ(answer_of(runtime->submit_control_input(control(3, 4))), kWaitForTurnText);
  EXPECT_EQ(answer_of(runtime->submit_control_input(control(2, 7))), kWaitForTurnText);
  EXPECT_EQ(answer_of(runtime->submit_gameplay_action(action(GameplayKind::kSelectWeapon, 2))),
            kWaitForTurnText);
  EXPECT_EQ(answer_of(runtime->submit_gameplay_action(action(GameplayKind::kSurrender))), kWaitForTurnText);
  // The refusals of local-only commands come first, on any turn.
  EXPECT_EQ(answer_of(runtime->submit_gameplay_action(action(GameplayKind::kDraw))), kNoDrawText);
  // The operations that answer nothing queue nothing.
  runtime->set_input_active(false);
  // Opening the menu succeeds here although nothing is queued; on the machine's own turn the same
  // call queues a release of every control.
  EXPECT_TRUE(runtime->set_match_menu_open(true).has_value());
  EXPECT_TRUE(runtime->pending_actions().empty());
  // Outside its turn the machine gets empty answers for everything a player would steer by, rather
  // than the values of the team that is playing.
  EXPECT_EQ(runtime->local_control_view(), std::nullopt);
  EXPECT_EQ(runtime->classic_shortcut_state(), nullptr);
  EXPECT_EQ(runtime->ready_weapon_slot(), std::nullopt);
  EXPECT_FALSE(runtime->direction_prompt_due());
}

// Both machines see the same team in turn; the record names the member who plays it, and only that
// member's machine is told the turn is its own. The waiting one is told whose turn it is.
TEST_F(NetworkMatchRuntimeTest, TheHudNamesThePlayerInTurnAndTellsTheWaitingMachine) {
  const std::size_t turn = rig->turn_machine();
  const std::unique_ptr<NetworkMatchRuntime> playing = rig->take_runtime(turn);
  // The waiting machine is looked up after the first session has left the rig, so turn_machine()
  // has to keep answering without that session.
  const std::unique_ptr<NetworkMatchRuntime> waiting = rig->take_runtime(rig->waiting_machine());
  // The player number in the record is the peer id of the machine that plays the team, so it can
  // be read from the session in turn and expected on both machines.
  const std::uint32_t player = playing->session().local_peer.value;
  ASSERT_NE(player, waiting->session().local_peer.value);
  const std::shared_ptr<const runtime::TurnHud> own = playing->hud_snapshot();
  const std::shared_ptr<const runtime::TurnHud> other = waiting->hud_snapshot();
  ASSERT_NE(own, nullptr);
  ASSERT_NE(other, nullptr);
  // These assertions guard the dereferences that follow; an empty optional must end the test here.
  ASSERT_TRUE(own->turn_holder.has_value());
  ASSERT_TRUE(other->turn_holder.has_value());
  ASSERT_TRUE(own->active_tumbet.has_value());
  EXPECT_EQ(own->turn_holder->team, own->active_tumbet->team);
  EXPECT_EQ(other->turn_holder->team, own->turn_holder->team);
  EXPECT_EQ(other->turn_holder->team_name, own->turn_holder->team_name);
  EXPECT_FALSE(own->turn_holder->team_name.empty());
  EXPECT_EQ(own->turn_holder->player, player);
  EXPECT_EQ(other->turn_holder->player, player);
  EXPECT_TRUE(own->turn_holder->local);
  EXPECT_FALSE(other->turn_holder->local);
  EXPECT_FALSE(other->turn_holder->computer);
  // The machine in turn gets no waiting line at all. For the other one, a team named Reds played
  // by peer 2 would read: Reds's turn (Player 2).
  EXPECT_EQ(runtime::waiting_turn_text(own.get()), std::nullopt);
  EXPECT_EQ(runtime::waiting_turn_text(other.get()),
            own->turn_holder->team_name + "'s turn (Player " + std::to_string(player) + ").");
  // Apart from who plays the turn, the machines' records agree.
  runtime::TurnHud same = *other;
  // Once this flag is levelled, the whole records are compared, so a compared field that comes to
  // differ between machines will fail here until it is levelled too.
  same.turn_holder->local = true;
  EXPECT_EQ(same, *own);
}

TEST_F(NetworkMatchRuntimeTest, ReleasingInputOnItsOwnTurnQueuesOneReleaseOfEveryControl) {
  const std::unique_ptr<NetworkMatchRuntime> runtime = rig->take_runtime(rig->turn_machine());
  runtime->set_input_active(true);
  EXPECT_TRUE(runtime->pending_actions().empty());
  runtime->set_input_active(false);
  EXPECT_TRUE(runtime->set_match_menu_open(false).has_value());
  EXPECT_TRUE(runtime->set_match_menu_open(true).has_value());
  // Two entries are expected from the four calls: one for switching input off and one for opening
  // the menu. Switching input on and closing the menu release nothing.
  ASSERT_EQ(runtime->pending_actions().size(), 2u);
  for (const replay::RecordedInput& input : runtime->pending_actions())
    EXPECT_EQ(input.kind, kReleaseAllKind);
}

TEST_F(NetworkMatchRuntimeTest, CameraCommandsStayOnThisMachine) {
  const std::unique_ptr<NetworkMatchRuntime> runtime = rig->take_runtime(rig->turn_machine());
  EXPECT_TRUE(runtime->camera_command(runtime::kInertCameraCommand).has_value());
  // The same number 7 is refused as a camera command here and accepted as a shortcut key below;
  // its meaning depends on the call it comes through.
  EXPECT_EQ(answer_of(runtime->camera_command(7)), kNotCameraCommandText);
  // The inert camera command through a shortcut key does nothing else; another key is a shortcut.
  EXPECT_EQ(answer_of(runtime->submit_control_input(control(2, runtime::kInertCameraCommand))), "");
  // An empty answer does not prove that something was queued: the inert command is accepted and
  // leaves no entry for the other machines.
  EXPECT_TRUE(runtime->pending_actions().empty());
  EXPECT_EQ(answer_of(runtime->submit_control_input(control(2, 7))), "");
  ASSERT_EQ(runtime->pending_actions().size(), 1u);
  // Control kind 2 passes its code through unchanged, so 7 stays 7, whereas kind 3 turns 4 into
  // shortcut 18.
  EXPECT_EQ(runtime->pending_actions()[0], (replay::RecordedInput{kShortcutKind, 7, {}}));
}

TEST_F(NetworkMatchRuntimeTest, TeamControllersTellThisMachinesTeamFromTheOthers) {
  const std::unique_ptr<NetworkMatchRuntime> host = rig->take_runtime(0);
  const std::unique_ptr<NetworkMatchRuntime> member = rig->take_runtime(1);
  // The first two fields are the arguments; the last two are the answers expected from the host's
  // and the member's runtime for those same arguments.
  struct Case {
    std::uint8_t kind;
    std::uint8_t team;
    std::uint8_t host;
    std::uint8_t member;
  };
  // Teams count from 1, with the host playing team 1 and the member team 2. Only kind 1 depends on
  // the machine asking; for kinds 0 and 2 both machines answer with the local controller.
  const Case cases[] = {
      {1, 1, kOwnTeamController, kOtherTeamController},
      {1, 2, kOtherTeamController, kOwnTeamController},
      {1, 3, kOtherTeamController, kOtherTeamController},  // no such team
      {1, 0, kOtherTeamController, kOtherTeamController},
      {0, 1, runtime::kLocalTeamController, runtime::kLocalTeamController},
      {2, 2, runtime::kLocalTeamController, runtime::kLocalTeamController},
  };
  for (const Case& c : cases) {
    // The casts make a failure print numbers; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(host->team_controller(c.kind, c.team), c.host) << int(c.kind) << "/" << int(c.team);
    EXPECT_EQ(member->team_controller(c.kind, c.team), c.member) << int(c.kind) << "/" << int(c.team);
  }
  // Neither runtime has been advanced since it left the rig, so both must still stand at the same
  // tick.
  EXPECT_EQ(host->world_tick(), member->world_tick());
  EXPECT_EQ(host->world_tick(), network_session::session_core(host->session())->match->engine_tick());
  // The mask is indexed from 0 while teams count from 1: team 1 is the first entry and team 2 the
  // second.
  EXPECT_EQ(host->team_mask(), (std::vector<bool>{true, false}));
  EXPECT_EQ(member->team_mask(), (std::vector<bool>{false, true}));
}

TEST_F(NetworkMatchRuntimeTest, TheChatsFunctionKeysNameAMachineOrToggleItsExclusion) {
  const std::unique_ptr<NetworkMatchRuntime> runtime = rig->take_runtime(0);
  net::ChatState& chat = runtime->session().chat;
  // The ids leave a gap at 3, so a key number cannot be mistaken for a peer id: with the own
  // machine left out, F1 is peer 2 and F2 is peer 4.
  chat.machines = {{net::PeerId{1}, "Alice"}, {net::PeerId{2}, "Bob"}, {net::PeerId{4}, "Dora"}};
  chat.own_id = net::PeerId{1};
  EXPECT_EQ(runtime->chat_machines(), (std::vector<std::string>{"F1: Bob", "F2: Dora"}));
  // Without the toggle the key answers the start of a private message, with a trailing space so
  // that the text can follow directly.
  EXPECT_EQ(runtime->chat_command(1, false).value(), std::optional<std::string>{"/msg Bob "});
  EXPECT_EQ(runtime->chat_command(2, true).value(), std::optional<std::string>{"*** OK ***"});
  EXPECT_EQ(runtime->chat_command(1, true).value(), std::optional<std::string>{"*** OK ***"});
  // Peer 4 was excluded before peer 2, yet the list reads 2, 4: it does not follow the order in
  // which the keys were pressed.
  EXPECT_EQ(chat.excluded, (std::vector<net::PeerId>{net::PeerId{2}, net::PeerId{4}}));
  // A second press takes peer 4 off the list again and leaves peer 2 excluded.
  EXPECT_EQ(runtime->chat_command(2, true).value(), std::optional<std::string>{"*** OK ***"});
  EXPECT_EQ(chat.excluded, (std::vector<net::PeerId>{net::PeerId{2}}));
  // With two other machines the valid keys are 1 and 2. Zero, the first key past the end and a far
  // one are not errors: the call succeeds, answers no text and leaves the exclusions alone.
  for (const std::uint8_t missing : {std::uint8_t{0}, std::uint8_t{3}, std::uint8_t{12}}) {
    for (const bool toggle : {false, true})
      EXPECT_EQ(runtime->chat_command(missing, toggle).value(), std::nullopt) << int(missing);
  }
  EXPECT_EQ(chat.excluded, (std::vector<net::PeerId>{net::PeerId{2}}));
  // No history line is added by the function keys.
  EXPECT_TRUE(runtime->chat_history().empty());
}

TEST_F(NetworkMatchRuntimeTest, ChatGoesThroughTheHostsRouting) {
  const std::unique_ptr<NetworkMatchRuntime> host = rig->take_runtime(0);
  const std::unique_ptr<NetworkMatchRuntime> member = rig->take_runtime(1);
  // Both chat states are filled by hand with the same names, which the commands below need to find
  // a machine; own_id has to match each session's own peer.
  for (NetworkMatchRuntime* runtime : {host.get(), member.get()}) {
    net::ChatState& chat = runtime->session().chat;
    chat.machines = {{net::PeerId{1}, "Alice"}, {net::PeerId{2}, "Bob"}};
    chat.own_id = runtime->session().local_peer;
  }
  // A line that cannot be sent is refused with its sentence and kept in the history.
  const auto refused = member->send_chat("/msg Nobody hi");
  ASSERT_FALSE(refused.has_value());
  EXPECT_FALSE(refused.error().message().empty());
  // A local command is handled here.
  EXPECT_TRUE(member->send_chat("/ex Alice").has_value());
  EXPECT_EQ(member->session().chat.excluded, std::vector<net::PeerId>{net::PeerId{1}});
  EXPECT_TRUE(member->send_chat("/inc").has_value());
  // The member's line goes to the host, which routes it back out; the host's own line is routed at once.
  EXPECT_TRUE(member->send_chat("hello there").has_value());
  EXPECT_TRUE(host->send_chat("welcome").has_value());
  runtime::RepaintDeadline deadline;
  // The clock moves only when told to, here 20 times 20 ms, or 400 ms in all. Both runtimes
  // advance in every round because the member's line needs two trips, to the host and back.
  for (int i = 0; i < 20; ++i) {
    rig->rig().clock().advance(platform::Duration::from_millis(20));
    host->advance(deadline);
    member->advance(deadline);
  }
  // Searches for a part of a line, so whatever else the history puts around the text does not
  // matter.
  const auto holds = [](const std::vector<std::string>& lines, std::string_view part) {
    return std::ranges::any_of(lines,
                               [&](const std::string& line) { return line.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(holds(host->chat_history(), "hello there"));
  EXPECT_TRUE(holds(host->chat_history(), "welcome"));
  EXPECT_TRUE(holds(member->chat_history(), "welcome"));
  EXPECT_TRUE(holds(member->chat_history(), "hello there"));
}

TEST_F(NetworkMatchRuntimeTest, TheWinningTeamWaitsForTheEndOfTheEndWait) {
  const std::unique_ptr<NetworkMatchRuntime> runtime = rig->take_runtime(0);
  EXPECT_EQ(runtime->winning_team(), nullptr);
  network_session::end_session(runtime->session(), kMatchOverReason);
  ASSERT_TRUE(std::holds_alternative<network_session::Concluded>(runtime->session().stage));
  // Ending the session concludes it at once, but the wait after the match is still running; the
  // winner must stay null for that time.
  EXPECT_NE(runtime->session().end_wait.stage, network_session::EndOfMatchWait::Stage::Done);
  EXPECT_EQ(runtime->winning_team(), nullptr);
  // Inputs are no longer taken once the session is over.
  EXPECT_FALSE(runtime->local_turn());
  EXPECT_EQ(answer_of(runtime->submit_control_input(control(0, 6))), kWaitForTurnText);
  // The wait is finished by hand. Nothing else changes between the two questions about the winner,
  // so this stage alone decides whether the result is given.
  runtime->session().end_wait.stage = network_session::EndOfMatchWait::Stage::Done;
  EXPECT_NE(runtime->winning_team(), nullptr);
}

TEST(NetworkMatchCells, TheFirstEndReasonStaysAndTheOtherCellsAreTakenWhole) {
  NetworkMatchCells cells;
  EXPECT_EQ(end_reason(cells), network_session::kNoEndReason);
  // The return value tells whether this call set the reason. The later 1 is turned away and 3
  // stays, so a second cause cannot overwrite the first.
  EXPECT_TRUE(keep_end_reason(cells, 3));
  EXPECT_FALSE(keep_end_reason(cells, 1));
  EXPECT_EQ(end_reason(cells), 3);

  // The multiplayer tick asks from its side while the step takes the requests.
  std::thread tick([&] {
    for (std::uint32_t i = 2; i < 6; ++i) request_catch_up(cells, net::PeerId{i});
  });
  // Joining before the take guarantees that all four requests, for peers 2 to 5, are in the cell
  // and in the order they were made.
  tick.join();
  EXPECT_EQ(take_catch_up_requests(cells),
            (std::vector<net::PeerId>{net::PeerId{2}, net::PeerId{3}, net::PeerId{4}, net::PeerId{5}}));
  // Taking empties the cell, so a request is handed out once.
  EXPECT_TRUE(take_catch_up_requests(cells).empty());

  EXPECT_EQ(take_shared_replay(cells), std::nullopt);
  store_shared_replay(cells, network_replay::KeptSharedReplay{{}, "first"});
  // The cell holds one replay: a later store replaces one that was not yet taken, and taking it
  // leaves the cell empty.
  store_shared_replay(cells, network_replay::KeptSharedReplay{{}, "second"});
  const std::optional<network_replay::KeptSharedReplay> taken = take_shared_replay(cells);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->label, "second");
  EXPECT_EQ(take_shared_replay(cells), std::nullopt);
}

}  // namespace
}  // namespace zk::network_match
