#include "zk/ai/evaluation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "ai_test_support.h"
#include "zk/configuration/match_configuration.h"
#include "zk/sim/cpu_navigation.h"

namespace zk::ai {
namespace {

using namespace test_support;

constexpr std::int32_t kFullGravity = 15'728;  // 100 % gravity, 16.16 pixels per tick squared
constexpr std::int32_t kOnePercentGravity = kFullGravity / 100;

// The reference of the melee reach: the loop the closed form replaces, run in 64-bit.
std::int64_t looped_reach(std::int32_t percent, std::int32_t gravity) {
  std::int64_t v = std::int64_t{percent} * 6 * 65'536 / 100;
  std::int64_t height = 0;
  do {
    height += v;
    v -= gravity;
  } while (v >= 1);
  return (height >> 16) + 15;
}

// ---------------------------------------------------------------------------------------------
// Sampling and classes.

TEST(AiEvaluationSampling, NineRoutePointsGiveStrideOneAndTwentyFiveGiveTwo) {
  EXPECT_EQ(route_sample_stride(9), 1u);
  EXPECT_EQ(route_sample_stride(25), 2u);
  EXPECT_EQ(route_sample_stride(0), 1u);
  EXPECT_EQ(route_sample_stride(128), 12u);
}

TEST(AiEvaluationSampling, WeaponsFallIntoTheirEvaluationClasses) {
  EXPECT_EQ(evaluation_class(1), kOptionThrown);
  EXPECT_EQ(evaluation_class(9), kOptionFirearm);
  EXPECT_EQ(evaluation_class(13), kOptionMelee);
  EXPECT_EQ(evaluation_class(17), kOptionPlaced);
  EXPECT_EQ(evaluation_class(21), kOptionStrike);
  EXPECT_EQ(evaluation_class(2), kOptionNone);
  EXPECT_EQ(evaluation_class(32), kOptionNone);
}

// ---------------------------------------------------------------------------------------------
// Blast value.

struct BlastFixture {
  Fixture f{empty_terrain()};
  BlastFixture(std::int32_t enemy_health) {
    f.view.tumbets.push_back(
        engine::CpuTumbetView{.x = fx(60), .y = fx(40), .health = enemy_health, .team = 2, .member = 1});
  }
  BlastValue at_enemy(std::int32_t radius, std::int32_t damage) {
    auto world = f.world();
    return estimate_blast_value(
        *world, BlastQuery{.point = {fx(60), fx(40)}, .radius = radius, .max_damage = damage});
  }
};

TEST(AiBlastValue, ARadiusOfZeroIsWorthNothing) {
  BlastFixture b(100);
  EXPECT_EQ(b.at_enemy(0, 50), (BlastValue{0, 0}));
  EXPECT_EQ(b.at_enemy(-3, 50), (BlastValue{0, 0}));
}

TEST(AiBlastValue, ATumbetAtTheRadiusContributesNothing) {
  BlastFixture b(100);
  auto world = b.f.world();
  // The enemy is 10 + 0 pixels (Manhattan) from (50, 40); the acting tumbet far beyond.
  const BlastQuery at_edge{.point = {fx(50), fx(40)}, .radius = 10, .max_damage = 50};
  EXPECT_EQ(estimate_blast_value(*world, at_edge), (BlastValue{0, 0}));
  const BlastQuery inside{.point = {fx(50), fx(40)}, .radius = 11, .max_damage = 50};
  EXPECT_GT(estimate_blast_value(*world, inside).enemy, 0);
}

TEST(AiBlastValue, DamageBelowElevenIsNotCappedByHealthAndAboveItIs) {
  // 10 against 5 health counts as 10; 30 against 12 health counts as 12.
  EXPECT_EQ(BlastFixture(5).at_enemy(20, 10), BlastFixture(100).at_enemy(20, 10));
  EXPECT_EQ(BlastFixture(12).at_enemy(20, 30), BlastFixture(100).at_enemy(20, 12));
  EXPECT_LT(BlastFixture(12).at_enemy(20, 30).enemy, BlastFixture(100).at_enemy(20, 30).enemy);
}

TEST(AiBlastValue, TheActingTeamCountsAsOwnValue) {
  Fixture f(empty_terrain());
  auto world = f.world();
  const BlastValue v =
      estimate_blast_value(*world, BlastQuery{.point = {fx(10), fx(10)}, .radius = 20, .max_damage = 40});
  EXPECT_EQ(v.enemy, 0);
  EXPECT_GT(v.own, 0);
}

// ---------------------------------------------------------------------------------------------
// Footing.

// The fixture's one obstacle is a mine covering the pixels 48 ..= 52 both ways.
TEST(AiFooting, ClimbsOntoAnObstacleWithinEightRows) {
  Fixture f(empty_terrain());
  auto world = f.world();
  const auto footing = ai_find_footing(*world, fx(47), fx(52), fx(1), std::nullopt, std::nullopt);
  ASSERT_TRUE(footing) << footing.error().message();
  EXPECT_EQ(*footing, (FootingStep{fx(48), fx(47), FootingResult::Standing}));
}

TEST(AiFooting, SettlesOnAnObstacleBelowAndDropsWithoutOne) {
  Fixture f(empty_terrain());
  auto world = f.world();
  const auto onto = ai_find_footing(*world, fx(47), fx(40), fx(1), std::nullopt, std::nullopt);
  ASSERT_TRUE(onto);
  EXPECT_EQ(*onto, (FootingStep{fx(48), fx(47), FootingResult::Standing}));
  const auto drop = ai_find_footing(*world, fx(47), fx(39), fx(1), std::nullopt, std::nullopt);
  ASSERT_TRUE(drop);
  EXPECT_EQ(*drop, (FootingStep{fx(48), fx(39), FootingResult::Drop}));
}

TEST(AiFooting, AFailedContactBuildIsReturned) {
  Fixture f(empty_terrain());
  f.holders.failure = "no holders";
  auto world = f.world();
  const auto footing = ai_find_footing(*world, fx(47), fx(52), fx(1), std::nullopt, std::nullopt);
  ASSERT_FALSE(footing);
  EXPECT_EQ(footing.error().message(), "no holders");
}

// ---------------------------------------------------------------------------------------------
// Melee reach.

TEST(AiMeleeReach, MatchesTheLoopAtOnePercentGravityWhereThirtyTwoBitsOverflow) {
  for (const std::int32_t percent : {1, 50, 100, 150}) {
    EXPECT_EQ(*melee_reach(percent, kOnePercentGravity), looped_reach(percent, kOnePercentGravity))
        << percent;
    EXPECT_EQ(*melee_reach(percent, kFullGravity), looped_reach(percent, kFullGravity)) << percent;
  }
  // At 250 % power and 1 % gravity the climb (16.16) passes the 32-bit range before it is scaled
  // down to pixels.
  EXPECT_GT((looped_reach(250, kOnePercentGravity) - 15) * 65'536,
            std::int64_t{std::numeric_limits<std::int32_t>::max()});
  EXPECT_EQ(*melee_reach(250, kOnePercentGravity), looped_reach(250, kOnePercentGravity));
  EXPECT_EQ(*melee_reach(100, 1), looped_reach(100, 1));
}

TEST(AiMeleeReach, SaturatesInsteadOfWrapping) {
  EXPECT_EQ(*melee_reach(std::numeric_limits<std::int32_t>::max(), 1),
            std::numeric_limits<std::int32_t>::max());
}

TEST(AiMeleeReach, NoPowerReachesFifteenAndAGravityBelowOneUnitIsRefused) {
  EXPECT_EQ(*melee_reach(0, 0), 15);
  EXPECT_EQ(*melee_reach(-5, kFullGravity), 15);
  const auto refused = melee_reach(50, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), kMeleeGravityText);
}

// ---------------------------------------------------------------------------------------------
// Throw quantisation.

TEST(AiThrowLaunch, SpeedsOutsideTheRangeAreRefusedAndTheEndsGiveTheirPowers) {
  EXPECT_FALSE(quantise_launch(167'615, 0));
  const auto slowest = quantise_launch(167'616, 0);
  ASSERT_TRUE(slowest);
  EXPECT_EQ(slowest->power, 8);
  const auto fastest = quantise_launch(1'592'351, 0);
  ASSERT_TRUE(fastest);
  EXPECT_EQ(fastest->power, 75);
  EXPECT_FALSE(quantise_launch(1'592'352, 0));
  EXPECT_EQ(slowest->direction % 256, 0);
}

// The speed is the exact integer square root: a vector whose square lies just below the slowest
// speed's is refused and one just above it is taken, whatever its direction; the largest words give
// no overflow.
TEST(AiThrowLaunch, TheSpeedIsTheFlooredSquareRoot) {
  struct Case {
    std::int64_t vx, vy;
    bool taken;
  };
  const Case cases[] = {
      {167'615, 578, false},  // 167,616^2 - 1,147
      {167'615, 579, true},   // 167,616^2 + 10
      {-578, -167'615, false},
      {-579, 167'615, true},
      {-1'592'351, 0, true},
      {2'147'483'647, 2'147'483'647, false},
      {-2'147'483'647, -2'147'483'647, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quantise_launch(c.vx, c.vy).has_value(), c.taken) << c.vx << "," << c.vy;
  EXPECT_EQ(quantise_launch(-1'592'351, 0)->power, 75);
}

TEST(AiThrowLaunch, AHundredthOfASecondIsNoWholeTick) {
  EXPECT_EQ(flight_ticks(655), 0);  // 0.01 s
  EXPECT_EQ(flight_ticks(65'536), 50);
}

// ---------------------------------------------------------------------------------------------
// The evaluator's refusals.

struct EvaluatorFixture {
  Fixture f{make_terrain(128, 128, [](int, int y) { return y >= 100; })};
  configuration::CpuSettings settings;
  CpuEvaluationInputs inputs;
  sim::NavigationRecord navigation;
  EvaluatorFixture() {
    f.view.tumbets.push_back(
        engine::CpuTumbetView{.x = fx(80), .y = fx(98), .health = 100, .team = 2, .member = 1});
    f.settings.weapon_counts[1] = 3;
    f.settings.weapon_counts[13] = 3;
    f.settings.gravity = kFullGravity;
    inputs.settings = &settings;
    navigation.route_count = 1;
    navigation.routes[0].end_x = 20;
    navigation.routes[0].end_y = 98;
  }
  // Weapon 13 with every descriptor cell 50, tagged 9.
  std::expected<engine::CpuEvaluation, base::TextError> evaluate_melee(sim::EngineRandom& word) {
    settings.descriptor.push_back(configuration::CpuWeaponDescriptor{.physical = 13, .cell = {}});
    settings.descriptor.back().cell.fill(50);
    auto world = f.world();
    CpuEvaluator evaluator(inputs);
    return evaluator.evaluate_cpu_turn(*world, 13, 50, 0, sim::EngineRandom{9}, word, navigation);
  }
};

TEST(AiEvaluator, AnUnevaluatedWeaponOrAnEmptyStockFindsNothingAndDrawsNothing) {
  EvaluatorFixture e;
  auto world = e.f.world();
  CpuEvaluator evaluator(e.inputs);
  for (const std::uint8_t weapon : {std::uint8_t{2}, std::uint8_t{5}}) {
    sim::EngineRandom word{1234};
    const auto result =
        evaluator.evaluate_cpu_turn(*world, weapon, 50, 0, sim::EngineRandom{9}, word, e.navigation);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, kOptionNone);
    EXPECT_EQ(result->weapon, weapon);
    EXPECT_EQ(word.state, 1234u);
  }
}

TEST(AiEvaluator, AWeaponWithoutDescriptorIsRefusedAndChangesNothing) {
  EvaluatorFixture e;
  auto world = e.f.world();
  CpuEvaluator evaluator(e.inputs);
  sim::EngineRandom word{1234};
  const sim::NavigationRecord before = e.navigation;
  const auto result = evaluator.evaluate_cpu_turn(*world, 1, 50, 0, sim::EngineRandom{9}, word, e.navigation);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), kNoDescriptorText);
  EXPECT_EQ(word.state, 1234u);
  EXPECT_EQ(e.navigation, before);
}

TEST(AiEvaluator, AMeleeRefusedForItsGravityLeavesTheWordAsItWas) {
  EvaluatorFixture e;
  e.f.settings.gravity = 0;
  sim::EngineRandom word{1234};
  const auto result = e.evaluate_melee(word);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), kMeleeGravityText);
  EXPECT_EQ(word.state, 1234u);
}

TEST(AiEvaluator, AnOptionCarriesTheTagAndTheActingTumbet) {
  EvaluatorFixture e;
  sim::EngineRandom word{1234};
  const auto result = e.evaluate_melee(word);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->tumbet, 1);
  EXPECT_EQ(result->weapon, 13);
  if (result->kind != kOptionNone) {
    EXPECT_EQ(result->words[0], 9);
  }
}

}  // namespace
}  // namespace zk::ai
