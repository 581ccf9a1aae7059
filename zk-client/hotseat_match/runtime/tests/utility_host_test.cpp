// Skip Go and Surrender in a running match, used as a player uses them. On the ground the utility is
// selected and fired: the tumbet takes its pose, and when the pose has played a Skip Go ends the turn
// with its unit spent and the next team's tumbet plays, while a Surrender marks the team surrendered and,
// once its turn is over, the match ends with the other team the winner. On the Bungee's cord a Fire does
// nothing, the tumbet hangs on, and the skip of the held utility ends the turn; a surrender from the cord
// ends the match.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/control_records.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/gameplay_routing.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"

namespace zk::runtime {
namespace {

using sim::MovementMode;

constexpr std::uint8_t kUtilitySkipGoCode = 45;
constexpr std::uint8_t kUtilitySurrenderCode = 46;
constexpr std::uint8_t kUtilityBungeeCode = 30;
constexpr std::uint8_t kUtilityStock = 2;
// The utility's pose plays in a few ticks; the settlement between the turns takes a few seconds more.
constexpr int kUtilityPoseTicks = 20;
constexpr int kUtilityNextTurnTicks = 600;
constexpr int kUtilityRunOnTicks = 300;
constexpr int kUtilityMatchOverTicks = 1500;
constexpr std::uint32_t kUtilitySkipGoSeconds = 7;

struct UtilityMatch : testing::PlayedTurn {
  UtilityMatch()
      : PlayedTurn(testing::stocked_recipe({{kUtilitySkipGoCode, kUtilityStock},
                                            {kUtilitySurrenderCode, kUtilityStock},
                                            {kUtilityBungeeCode, kUtilityStock}})) {
    // The match preparation records the Bungee's movement sprites for every tumbet; the test match is
    // built without that step.
    EXPECT_TRUE(sim::ensure_mobility_profile(sprites, engine().actors.edit(slot).metadata, kUtilityBungeeCode)
                    .has_value());
  }

  [[nodiscard]] std::uint64_t team() const { return slot / 8; }
  // Steps until `done`, at most `limit` ticks; whether it came.
  template <typename Done>
  bool step_until(Done done, int limit) {
    for (int t = 0; t < limit && !done(); ++t) {
      step();
      if (::testing::Test::HasFatalFailure()) return false;
    }
    return done();
  }
  [[nodiscard]] bool other_team_plays() {
    const std::optional<std::uint64_t> active = active_slot(engine());
    return engine().turn.phase == sim::TurnPhase::Active && active.has_value() && *active / 8 != team();
  }
  [[nodiscard]] bool match_over() { return engine().turn.phase == sim::TurnPhase::MatchOver; }
};

TEST(UtilityHost, ASkipGoFiredOnTheGroundEndsTheTurnWithItsUnitSpent) {
  UtilityMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kUtilitySkipGoCode));
  const std::int32_t stock = m.stock(kUtilitySkipGoCode);
  const std::uint32_t accounting = m.engine().inventory.accounting[m.slot];
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  // The Fire commits the use: the tumbet takes the utility's pose.
  EXPECT_EQ(m.controls().exit.exit_word, kUtilitySkipGoCode);
  EXPECT_EQ(m.tumbet().mode, MovementMode::kToolFirstStage) << sim::mode_code(m.tumbet().mode);

  // Once the pose has played the turn is over and the other team plays: the tumbet rests, its unit
  // is spent and its seven seconds are accounted.
  ASSERT_TRUE(m.step_until([&] { return m.other_team_plays(); }, kUtilityPoseTicks));
  EXPECT_EQ(m.tumbet().mode, MovementMode::kIdle) << sim::mode_code(m.tumbet().mode);
  EXPECT_EQ(m.controls().exit.exit_word, 0u);
  EXPECT_EQ(m.stock(kUtilitySkipGoCode), stock - 1);
  EXPECT_GE(m.engine().inventory.accounting[m.slot], accounting + kUtilitySkipGoSeconds);
  EXPECT_EQ(m.engine().inventory.surrendered[m.team()], 0);

  // The match runs on over the turns after.
  ASSERT_NO_FATAL_FAILURE(m.run(kUtilityRunOnTicks));
  EXPECT_FALSE(m.match_over());
}

TEST(UtilityHost, ASurrenderFiredOnTheGroundEndsTheMatchWithTheOtherTeamTheWinner) {
  UtilityMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kUtilitySurrenderCode));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.tumbet().mode, MovementMode::kToolFirstStage) << sim::mode_code(m.tumbet().mode);

  // The pose marks the team surrendered; the tumbet rests in the surrendered pose with its turn still
  // running, and the match is not over before the turn ends.
  ASSERT_TRUE(
      m.step_until([&] { return m.engine().inventory.surrendered[m.team()] != 0; }, kUtilityPoseTicks));
  ASSERT_TRUE(m.step_until([&] { return m.tumbet().mode == MovementMode::kIdle; }, kUtilityPoseTicks));
  EXPECT_EQ(m.engine().turn.phase, sim::TurnPhase::Active);
  EXPECT_FALSE(m.match_over());

  // Its player skips the rest of the turn: the surrendered team is out and the other team wins.
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_TRUE(m.step_until([&] { return m.match_over(); }, kUtilityMatchOverTicks));
  EXPECT_EQ(m.engine().turn.no_winner, 0);
  EXPECT_EQ(m.engine().turn.outcome_team, 2 - m.team());
}

enum class UtilityEnd : std::uint8_t { kSkip, kSurrender };

class UtilityFromTheBungee : public ::testing::TestWithParam<UtilityEnd> {};

TEST_P(UtilityFromTheBungee, TheHeldUtilityEndsTheTurnFromTheCord) {
  const bool surrender = GetParam() == UtilityEnd::kSurrender;
  UtilityMatch m;
  ASSERT_NO_FATAL_FAILURE(m.hang_from_bungee(kUtilityBungeeCode));
  const std::uint8_t utility = surrender ? kUtilitySurrenderCode : kUtilitySkipGoCode;
  ASSERT_NO_FATAL_FAILURE(m.hold(utility));

  // A Fire on the cord uses nothing: the tumbet hangs on, the utility still in its hand.
  const auto fired = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
  ASSERT_NO_FATAL_FAILURE(m.run(5));
  EXPECT_EQ(m.tumbet().mode, MovementMode::kMobilityPoseAlternate) << fired.has_value();
  EXPECT_EQ(m.selected_code(), utility);
  EXPECT_EQ(m.engine().turn.phase, sim::TurnPhase::Active);

  ASSERT_NO_FATAL_FAILURE(m.route(surrender ? GameplayKind::kSurrender : GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_NE(m.engine().turn.phase, sim::TurnPhase::Active);
  if (surrender) {
    EXPECT_NE(m.engine().inventory.surrendered[m.team()], 0);
    ASSERT_TRUE(m.step_until([&] { return m.match_over(); }, kUtilityMatchOverTicks));
    EXPECT_EQ(m.engine().turn.outcome_team, 2 - m.team());
  } else {
    EXPECT_EQ(m.engine().inventory.surrendered[m.team()], 0);
    ASSERT_TRUE(m.step_until([&] { return m.other_team_plays(); }, kUtilityNextTurnTicks));
    EXPECT_FALSE(m.match_over());
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, UtilityFromTheBungee,
                         ::testing::Values(UtilityEnd::kSkip, UtilityEnd::kSurrender),
                         [](const ::testing::TestParamInfo<UtilityEnd>& param_info) {
                           return std::string(param_info.param == UtilityEnd::kSkip ? "SkipTurn"
                                                                                    : "Surrender");
                         });

}  // namespace
}  // namespace zk::runtime
