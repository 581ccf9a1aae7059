// The conversions of local input into recorded inputs, the action gate's rules, the local-turn test
// and the team mask, as pure functions.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "zk/network_match/network_input.h"

namespace zk::network_match {
namespace {

using runtime::GameplayAction;
using runtime::GameplayKind;

// The fields not set here keep their defaults, so the tests can compare a whole waiting input with
// one made by this function.
replay::RecordedInput input_of(std::uint8_t kind, std::uint8_t value = 0) {
  replay::RecordedInput input;
  input.kind = kind;
  input.value = value;
  return input;
}

// An accepted input gives an empty text, so one comparison checks both that an input was refused
// and for which reason.
std::string refusal_of(const std::expected<replay::RecordedInput, base::TextError>& made) {
  return made ? std::string{} : made.error().message();
}

// Control kinds 2 and 3 share the recorded kind 19. Kind 2 keeps its value, while kind 3 counts
// down from 22: 4 becomes 18, 0 becomes 22 and 22 becomes 0.
TEST(NetworkInput, ControlInputsBecomeTheRecordedInputsOfTheirKind) {
  struct Case {
    std::uint8_t kind;
    std::uint8_t value;
    std::uint8_t recorded_kind;
    std::uint8_t recorded_value;
  };
  const Case cases[] = {
      {0, 6, 0, 6},   {1, 6, 1, 6},   {2, 7, 19, 7}, {3, 4, 19, 18},
      {3, 0, 19, 22}, {3, 22, 19, 0}, {4, 3, 2, 3},  {5, 1, 22, 1},
  };
  for (const Case& c : cases) {
    const auto made = control_input_record(c.kind, c.value);
    // Fatal, because the next lines read the record, which a refused input does not have.
    ASSERT_TRUE(made.has_value()) << int(c.kind) << "/" << int(c.value);
    EXPECT_EQ(made->kind, c.recorded_kind) << int(c.kind) << "/" << int(c.value);
    EXPECT_EQ(made->value, c.recorded_value) << int(c.kind) << "/" << int(c.value);
  }
  // A pointer button above 22 would wrap into another shortcut; an unknown control kind is nobody's.
  for (const auto& [kind, value] : {std::pair<std::uint8_t, std::uint8_t>{3, 23}, {3, 255}, {6, 0}, {255, 1}})
    EXPECT_EQ(refusal_of(control_input_record(kind, value)), kNotPlayerCommandText)
        << int(kind) << "/" << int(value);
}

// Kinds 0 to 15 in the table are recorded three higher, so 2 becomes 5 and 15 becomes 18. What
// varies is where the content goes: kind 0 puts its byte into the first word, kinds 2 and 3 put
// their value there, and kinds 7, 10 and 16 keep the byte as the recorded value.
TEST(NetworkInput, GameplayActionsBecomeTheRecordedInputsOfTheirKind) {
  struct Case {
    GameplayAction action;
    std::uint8_t recorded_kind;
    std::uint8_t recorded_value;
    std::uint32_t word;
  };
  // Takes the kind as a plain number, so that the table can set it beside the recorded kind.
  const auto action = [](std::uint8_t kind, std::uint8_t byte = 0, std::int32_t value = 0) {
    return GameplayAction{static_cast<GameplayKind>(kind), byte, value, {}};
  };
  const Case cases[] = {
      {action(0, 5), 3, 0, 5},
      {action(2, 0, 9), 5, 0, 9},
      {action(3, 0, 2), 6, 0, 2},
      {action(4), 7, 0, 0},
      {action(7, 1), 10, 1, 0},
      {action(10, 1), 13, 1, 0},
      {action(11), 14, 0, 0},
      {action(13), 16, 0, 0},
      {action(14), 17, 0, 0},
      {action(15), 18, 0, 0},
      {action(16, 4), 21, 4, 0},
      // A control action: its byte is the control kind, its value the control's value.
      {action(17, 0, 6), 0, 6, 0},
      {action(17, 3, 4), 19, 18, 0},
      {action(17, 4, 9), 2, 0, 0},
      // Any other command stands as a point input, which the gate refuses.
      {action(18, 2, 7), 20, 0, 1},
  };
  for (const Case& c : cases) {
    const auto made = gameplay_action_record(c.action);
    const int kind = static_cast<int>(c.action.kind);
    ASSERT_TRUE(made.has_value()) << kind << ": " << refusal_of(made);
    EXPECT_EQ(made->kind, c.recorded_kind) << kind;
    EXPECT_EQ(made->value, c.recorded_value) << kind;
    EXPECT_EQ(made->words[0], c.word) << kind;
  }
  // Checked apart from the table because a target fills all four words. The first two fields of
  // the choice do not appear in them, and the negative coordinate travels as its unsigned 32-bit
  // pattern: -50 becomes 4294967246.
  GameplayAction target = action(1);
  target.target = runtime::TargetChoice{0, 0, 2, 3, 100, -50};
  const auto chosen = gameplay_action_record(target);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->kind, 4);
  EXPECT_EQ(chosen->words, (std::array<std::uint32_t, 4>{2, 3, 100, static_cast<std::uint32_t>(-50)}));
  // A control action is held to the limits of the control conversion: button 23 would give 22 -
  // 23, so it is refused here as well.
  EXPECT_EQ(refusal_of(gameplay_action_record(action(17, 3, 23))), kNotPlayerCommandText);
}

// The neighbours of a refused value are in the table on purpose: for kinds 0 and 1 the value 11 is
// refused, while 10 and 12 pass.
TEST(NetworkInput, TheGateRefusesWhatOnlyALocalMatchMayDoBeforeItLooksAtTheTurn) {
  struct Case {
    replay::RecordedInput input;
    std::string_view refusal;  // empty: accepted
  };
  const Case cases[] = {
      {input_of(0, 11), kNoPauseText},
      {input_of(1, 11), kNoPauseText},
      {input_of(13), kNoPauseText},
      {input_of(13, 1), kNoPauseText},
      {input_of(16), kNoDrawText},
      {input_of(17), kNoSuddenDeathText},
      {input_of(20), kNotPlayerCommandText},
      {input_of(23), kNotPlayerCommandText},
      {input_of(0, 10), ""},
      {input_of(1, 12), ""},
      {input_of(2), ""},
      {input_of(19, 18), ""},
      {input_of(14), ""},
  };
  for (const Case& c : cases) {
    for (const bool own_turn : {true, false}) {
      std::vector<replay::RecordedInput> pending;
      const auto gated = gate_input(pending, own_turn, c.input);
      // The input's own refusal wins over the turn's. Kind 16 is refused with the draw text on
      // either side's turn, while kind 14 passes on the own turn and is told to wait on another's.
      const std::string_view expected = !c.refusal.empty() ? c.refusal : own_turn ? "" : kWaitForTurnText;
      EXPECT_EQ(gated ? std::string{} : gated.error().message(), expected)
          << int(c.input.kind) << "/" << own_turn;
      // A refused input must leave nothing behind in the waiting list.
      EXPECT_EQ(pending.size(), expected.empty() ? 1u : 0u);
    }
  }
}

// The waiting entry is compared, not the input handed in: the value 4 must already be gone, or
// this machine would hold something other than what its peers receive.
TEST(NetworkInput, AnAcceptedInputWaitsAsEveryPeerWillApplyIt) {
  // A release of one control keeps no code on the wire: every machine releases every control.
  std::vector<replay::RecordedInput> pending;
  ASSERT_TRUE(gate_input(pending, true, input_of(kReleaseAllKind, 4)).has_value());
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0], input_of(kReleaseAllKind, 0));
}

TEST(NetworkInput, TheNinthInputOfAMomentIsRefusedAndTheFirstEightStay) {
  std::vector<replay::RecordedInput> pending;
  for (std::uint8_t i = 0; i < 8; ++i) ASSERT_TRUE(gate_input(pending, true, input_of(0, i)).has_value());
  // The ninth has another kind than the first eight, so the limit is shown to count all waiting
  // inputs together.
  const auto ninth = gate_input(pending, true, input_of(1, 3));
  ASSERT_FALSE(ninth.has_value());
  EXPECT_EQ(ninth.error().message(), kTooManyCommandsText);
  ASSERT_EQ(pending.size(), kMaxPendingActions);
  // The refused input neither pushed out an earlier one nor changed their order.
  for (std::uint8_t i = 0; i < 8; ++i) EXPECT_EQ(pending[i], input_of(0, i));
}

// The order of the controllers matters: the first entry is team 1, the second team 2, and so on.
net::SessionConfig config_of(std::vector<net::TeamController> controllers,
                             std::vector<net::PeerId> participants) {
  net::SessionConfig config;
  config.controllers = std::move(controllers);
  config.participants = std::move(participants);
  return config;
}

// Three conditions have to meet: the match runs, somebody has the turn, and that team's controller
// is a player with this machine's peer. The table breaks them one at a time.
TEST(NetworkInput, OnlyARunningTurnOfThisMachinesOwnPlayerTeamIsLocal) {
  using Kind = net::TeamController::Kind;
  const net::PeerId host{1};
  const net::PeerId member{2};
  const net::SessionConfig config = config_of(
      {{Kind::Player, host, 0}, {Kind::Player, member, 0}, {Kind::Computer, {}, 50}}, {host, member});
  const auto actor = [](std::uint8_t team) {
    return std::optional<net::ActorRef>{net::ActorRef{team, 0, 7}};
  };
  struct Case {
    net::PeerId own;
    bool running;
    std::optional<net::ActorRef> actor;
    bool local;
  };
  // Teams count from 1, so with three controllers team 0 lies before the list and teams 4 and 7
  // behind it. Team 0 matters most, since taking 1 from it for an index would wrap.
  const Case cases[] = {
      {host, true, actor(1), true},
      {member, true, actor(2), true},
      {member, true, actor(1), false},
      {host, false, actor(1), false},
      {host, true, std::nullopt, false},
      // A computer team is nobody's turn to play, a team the configuration lacks neither.
      {host, true, actor(3), false},
      {member, true, actor(3), false},
      {host, true, actor(4), false},
      {host, true, actor(0), false},
      {host, true, actor(7), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(local_turn(config, c.own, c.running, c.actor), c.local)
        << c.own.value << "/" << c.running << "/" << (c.actor ? int(c.actor->team) : -1);
}

// Needs neither the own peer nor whether the match runs, so every machine with the same
// configuration and actor gets the same answer.
TEST(NetworkInput, TheTurnsPlayerIsThePlayerOfTheTeamInTurn) {
  using Kind = net::TeamController::Kind;
  const net::PeerId host{1};
  const net::PeerId member{2};
  const net::SessionConfig config = config_of(
      {{Kind::Player, host, 0}, {Kind::Player, member, 0}, {Kind::Computer, {}, 50}}, {host, member});
  struct Case {
    std::optional<std::uint8_t> team;
    std::optional<net::PeerId> player;
  };
  // A computer team has no player, and neither has a team the configuration lacks.
  const Case cases[] = {{1, host},         {2, member},       {3, std::nullopt},           {4, std::nullopt},
                        {0, std::nullopt}, {7, std::nullopt}, {std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    // A case without a team stands for a moment when nobody has the turn, which must give no
    // player rather than fall back to the first team.
    const std::optional<net::ActorRef> actor =
        c.team ? std::optional<net::ActorRef>{net::ActorRef{*c.team, 0, 7}} : std::nullopt;
    EXPECT_EQ(turn_player(config, actor), c.player) << (c.team ? int(*c.team) : -1);
  }
}

// The mask has one entry for each controller, starting at index 0 for team 1. Peer 1 therefore
// hears entries 0 and 2, its own team and the computer's, but not entry 1.
TEST(NetworkInput, TheTeamMaskHearsTheComputerAndOwnTeamsAndAWatcherEveryTeam) {
  using Kind = net::TeamController::Kind;
  const net::SessionConfig config = config_of(
      {{Kind::Player, net::PeerId{1}, 0}, {Kind::Player, net::PeerId{2}, 0}, {Kind::Computer, {}, 50}},
      {net::PeerId{1}, net::PeerId{2}});
  EXPECT_EQ(team_mask(config, net::PeerId{1}), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(team_mask(config, net::PeerId{2}), (std::vector<bool>{false, true, true}));
  // Peer 3 controls no team and is not among the participants, which makes it a watcher here.
  EXPECT_EQ(team_mask(config, net::PeerId{3}), (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace zk::network_match
