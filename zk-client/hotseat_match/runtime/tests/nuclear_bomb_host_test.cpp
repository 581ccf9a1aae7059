// The Nuclear Bomb in a running match, played as a player plays it: the bomb is selected and fired.
// The tumbet raises it, takes the bomb's pose for the tick it goes off in and rests again; the bomb's
// sound is played, the water starts to climb by the configured rise and reaches its new line over the
// rise's ten seconds, one bomb is spent when the turn ends and the match runs on over the turns after.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/control_records.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/runtime/gameplay_routing.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/movement_mode.h"

namespace zk::runtime {
namespace {

using sim::MovementMode;

constexpr std::uint8_t kNbNuclearCode = 47;
// The rise runs over ten seconds of 50 ticks; a few ticks more see it finished.
constexpr int kNbRiseTicks = 520;
constexpr int kNbRunOnTicks = 1500;

struct NuclearMatch : testing::PlayedTurn {
  NuclearMatch() : PlayedTurn(testing::stocked_recipe({{kNbNuclearCode, 2}})) {}
  explicit NuclearMatch(match_testkit::PreparedMatchRecipe recipe) : PlayedTurn(std::move(recipe)) {}

  [[nodiscard]] std::int32_t water_line() { return engine().trailer.entry_context.world_height; }
  // Steps until the tumbet's mode is `mode`, at most `limit` ticks; false when it never is.
  bool step_until(MovementMode mode, int limit) {
    for (int t = 0; t < limit; ++t) {
      if (tumbet().mode == mode) return true;
      step();
      if (::testing::Test::HasFatalFailure()) return false;
    }
    return tumbet().mode == mode;
  }
};

TEST(NuclearBombHost, TheBombIsFiredGoesOffAndTheWaterRisesByTheConfiguredAmount) {
  NuclearMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kNbNuclearCode));
  const std::int32_t stock = m.stock(kNbNuclearCode);
  const std::int32_t line = m.water_line();
  const std::int32_t rise = m.engine().configuration.nuclear.mode;
  ASSERT_GT(rise, 0);

  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  // The Fire commits the use and raises the bomb.
  EXPECT_EQ(m.controls().exit.exit_word, kNbNuclearCode);
  EXPECT_EQ(m.controls().exit.exit_count, 1);
  EXPECT_EQ(m.controls().exit.exit_limit, m.engine().configuration.nuclear.actions);

  // The bomb goes off in its pose: the rise starts from the water line by the configured amount.
  ASSERT_TRUE(m.step_until(MovementMode::kToolPose, 5)) << sim::mode_code(m.tumbet().mode);
  EXPECT_EQ(m.engine().environment.water_start, line * 65536);
  EXPECT_EQ(m.engine().environment.water_target, (line - rise) * 65536);
  EXPECT_EQ(m.engine().environment.water_coefficient, 10);
  EXPECT_EQ(m.controls().shooting.ammo_pending, 1);
  // The tumbet rests again on the next tick.
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_NE(m.tumbet().mode, MovementMode::kToolPose);

  // The water climbs over the rise and stops at the new line.
  std::int32_t previous = m.water_line();
  for (int t = 0; t < kNbRiseTicks; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    EXPECT_LE(m.water_line(), previous);
    previous = m.water_line();
  }
  EXPECT_EQ(m.water_line(), line - rise);
  EXPECT_EQ(m.engine().environment.water_progress, -1);

  // One bomb is spent, once, and the turns after run with no stop.
  ASSERT_NO_FATAL_FAILURE(m.run(kNbRunOnTicks));
  EXPECT_EQ(m.engine().inventory.ammo[m.controls().selected_weapon][m.slot / 8], stock - 1);
  EXPECT_EQ(m.water_line(), line - rise);
}

TEST(NuclearBombHost, AnotherWeaponChosenInTheTickOfTheFireLeavesTheBombToGoOff) {
  NuclearMatch m(testing::stocked_recipe({{kNbNuclearCode, 2}, {19, 2}}));
  ASSERT_NO_FATAL_FAILURE(m.select(kNbNuclearCode));
  const std::int32_t line = m.water_line();
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  const auto chosen = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kSelectWeapon, 19, 0});
  ASSERT_NO_FATAL_FAILURE(m.run(kNbRiseTicks));
  EXPECT_EQ(m.water_line(), line - m.engine().configuration.nuclear.mode) << chosen.has_value();
}

}  // namespace
}  // namespace zk::runtime
