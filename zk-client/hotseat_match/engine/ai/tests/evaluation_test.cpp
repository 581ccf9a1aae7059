#include "zk/ai/evaluation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <ostream>

#include "ai_test_support.h"
#include "zk/configuration/match_configuration.h"
#include "zk/sim/cpu_navigation.h"
#include "zk/sim/trig.h"

namespace zk::ai {

// A flight's end as the failures show it.
void PrintTo(const ThrowFlight& f, std::ostream* out) {
  *out << "(" << f.x << ", " << f.y << ") after " << f.ticks << " ticks" << (f.hit ? ", hit" : "")
       << (f.refused ? ", refused" : "");
}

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
// Throw flights.

constexpr int kFlightWidth = 640;
constexpr int kFlightHeight = 720;

// Rolling ground with a pit through to the bottom, a plateau whose top is row 500, a thin spike and
// a floating block: open air, ground to land on, edges to graze and a way down into the water.
bool flight_ground(int x, int y) {
  if (x >= 200 && x < 260) return y >= 500;             // the plateau
  if (x == 400) return y >= 450;                        // the spike
  if (x >= 480 && x < 520) return y >= 300 && y < 330;  // the floating block
  if (x >= 300 && x < 360) return false;                // the pit
  const int phase = x % 80;
  return y >= 600 - (phase < 40 ? phase : 80 - phase);
}

struct FlightFixture {
  Fixture f{make_terrain(kFlightWidth, kFlightHeight, flight_ground)};
  explicit FlightFixture(bool occupants = false) {
    // A mine reaching beyond the plane's left edge leaves pixels outside the plane to the bodies, so
    // that the grid test cannot call them free without asking.
    if (occupants) f.add_target(engine::kCpuTargetMine, 0, 200);
  }
};

// Both ways of flying, which must agree exactly.
ThrowFlight both(AiWorld& world, const ThrowFlightStart& start) {
  const ThrowFlight plain = fly_throw(world, start, FlightSteps::EachTick);
  const ThrowFlight fast = fly_throw(world, start, FlightSteps::OpenRuns);
  EXPECT_EQ(fast, plain) << "from " << start.x << "," << start.y << " at " << start.vx << "," << start.vy
                         << " pull " << start.gx << "," << start.gy << " for " << start.ticks;
  return plain;
}

enum class Outcome { Hit, Refused, Flown };
Outcome outcome_of(const ThrowFlight& f) {
  if (f.refused) return Outcome::Refused;
  return f.hit ? Outcome::Hit : Outcome::Flown;
}

// A table of throws, each flown tick by tick and with open runs: the same end, tick count, hit and
// refusal, and the outcome the case is about.
TEST(AiThrowFlight, OpenRunsLandWhereTheTickByTickFlightLands) {
  FlightFixture t;
  auto world = t.f.world();
  struct Case {
    const char* what;
    ThrowFlightStart start;
    Outcome outcome;
  };
  const std::int64_t g = kFullGravity;
  const Case cases[] = {
      {"a short lob ending in open air", {fx(100), fx(200), fx(3), -fx(4), 0, g, 40}, Outcome::Flown},
      {"a lob onto the rolling ground", {fx(100), fx(400), fx(4), -fx(3), 0, g, 200}, Outcome::Hit},
      {"a fast flat throw into the plateau's side", {fx(20), fx(520), fx(20), 0, 0, 0, 100}, Outcome::Hit},
      {"a flat throw whose grid passes one row above the plateau",
       {fx(150), fx(495) + 65'535, fx(7), 0, 0, 0, 30},
       Outcome::Flown},
      {"a flat throw whose grid touches the plateau's top",
       {fx(150), fx(496), fx(7), 0, 0, 0, 30},
       Outcome::Hit},
      {"a slow flat throw grazing the plateau", {fx(190), fx(495), fx(2), 0, 0, 0, 60}, Outcome::Flown},
      {"a throw into the floating block from below",
       {fx(440), fx(420), fx(3), -fx(9), 0, g, 100},
       Outcome::Hit},
      {"a slow throw striking the spike", {fx(380), fx(460), fx(5), 0, 0, g, 100}, Outcome::Hit},
      {"a throw leaving the world to the left",
       {fx(60), fx(300), -fx(12), -fx(2), 0, g, 100, false, true},
       Outcome::Refused},
      {"a lob through the roof", {fx(100), fx(200), fx(2), -fx(15), 0, g, 100, true}, Outcome::Refused},
      {"a drop into the pit and the water below the world",
       {fx(330), fx(100), 0, 0, 0, g, 400, false, true},
       Outcome::Refused},
      {"a drop into the pit without bounds, flown beside the plane",
       {fx(330), fx(100), 0, 0, 0, g, 400},
       Outcome::Flown},
      {"a throw beside the plane turned back by the wind",
       {fx(560), fx(200), fx(6), -fx(5), -10'000, g, 300},
       Outcome::Hit},
      {"a throw above the plane and back", {fx(40), fx(20), fx(3), -fx(12), 0, g, 300}, Outcome::Hit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outcome_of(both(*world, c.start)), c.outcome);
  }
}

// A sweep of launches from several points, with and without wind, over the plain world and over one
// with a body beyond the plane: every flight ends alike both ways, and the sweep meets every outcome.
TEST(AiThrowFlight, OpenRunsAgreeForASweepOfLaunches) {
  for (const bool occupants : {false, true}) {
    FlightFixture t(occupants);
    auto world = t.f.world();
    std::map<Outcome, int> outcomes;
    const std::int32_t starts[][2] = {{30, 560}, {150, 560}, {230, 494}, {330, 80}, {470, 560}, {600, 30}};
    for (const auto& [sx, sy] : starts) {
      for (std::int32_t direction = 0; direction < 65'536; direction += 4'096) {
        const sim::FixedPair unit = sim::angle_direction(static_cast<sim::BinaryAngle>(direction));
        for (const std::int64_t power : {8, 20, 45, 75}) {
          for (const std::int64_t wind : {0, -4'000}) {
            for (const bool bounds : {false, true}) {
              ThrowFlightStart start{fx(sx),
                                     fx(sy),
                                     unit.x * power * kThrowPowerUnit >> 16,
                                     unit.y * power * kThrowPowerUnit >> 16,
                                     wind,
                                     kFullGravity,
                                     150,
                                     bounds,
                                     bounds};
              ++outcomes[outcome_of(both(*world, start))];
            }
          }
        }
      }
    }
    EXPECT_GT(outcomes[Outcome::Hit], 100) << occupants;
    EXPECT_GT(outcomes[Outcome::Refused], 100) << occupants;
    EXPECT_GT(outcomes[Outcome::Flown], 100) << occupants;
  }
}

// Runs may hold the turn of a flight between their ends. Lobs from the open air under the floating
// block turn about 47 ticks up, inside the sixth run, whose ends lie well below the block, with their
// tops just short of it or just at it; flat throws that the wind turns back do the same at the spike.
// A run's box that left out the turn would miss the hits there.
TEST(AiThrowFlight, OpenRunsHoldTheTurnOfAFlight) {
  FlightFixture t;
  auto world = t.f.world();
  std::map<Outcome, int> lobs;
  for (std::int64_t k = 0; k < 48; ++k) {
    const ThrowFlight f = both(*world, {fx(500), fx(600), 0, -(fx(11) + k * 1'024), 0, kFullGravity, 200});
    ++lobs[outcome_of(f)];
    if (f.hit) {
      EXPECT_LT(f.y >> 16, 340);  // at the block's underside
    }
  }
  EXPECT_GT(lobs[Outcome::Hit], 10);
  EXPECT_GT(lobs[Outcome::Flown], 5);  // back down past the block into the water
  std::map<Outcome, int> turns;
  for (std::int64_t k = 0; k < 20; ++k) {
    const ThrowFlight f = both(*world, {fx(590), fx(470), -(fx(8) - 4'096 + k * 1'024), 0, 11'141, 0, 200});
    ++turns[outcome_of(f)];
    if (f.hit) {
      EXPECT_LE(f.x >> 16, 404);  // at the spike
    }
  }
  EXPECT_GT(turns[Outcome::Hit], 5);
  EXPECT_GT(turns[Outcome::Flown], 2);  // turned back and away beside the plane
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
