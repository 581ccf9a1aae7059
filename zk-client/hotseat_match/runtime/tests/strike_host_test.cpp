// The strikes from the air in a running match, played as a player plays them: the strike is selected,
// a target chosen through the gameplay action and the Fire given. The tumbet calls the strike on the
// radio, the carrier crosses the sky towards the target and drops its payloads, which go off where
// they land: the landscape is cratered, the tumbet under the target loses health, one strike is spent
// and the match runs on. The Napalm Strike's bombs burst into flames that burn and go out. A Fire without a
// target is refused by the routing, and one that reaches the tick anyway does nothing. The strikes
// without a carrier are uncarried_strike_host_test.cpp's.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/gameplay_routing.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/movement_mode.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::runtime {
namespace {

// The strikes whose profile the test match's weapon scheme gives: Air Strike, Homing Strike, Napalm
// Strike and Mail Strike.
constexpr std::uint8_t kShAirStrike = 21;
constexpr std::uint8_t kShHomingStrike = 22;
constexpr std::uint8_t kShNapalmStrike = 23;
constexpr std::uint8_t kShMailStrike = 24;
// Long enough for the carrier to cross from its start and every payload to land, shorter than a turn.
constexpr int kShFlightTicks = 400;
constexpr int kShRunOnTicks = 300;

match_testkit::PreparedMatchRecipe strike_recipe() {
  return testing::stocked_recipe(
      {{kShAirStrike, 2}, {kShHomingStrike, 2}, {kShNapalmStrike, 2}, {kShMailStrike, 2}});
}

struct StrikeMatch : testing::PlayedTurn {
  StrikeMatch() : PlayedTurn(strike_recipe()) {}

  // A tumbet of the other team, the one the strike is aimed at.
  [[nodiscard]] std::uint64_t enemy() {
    const std::uint64_t first = slot < 8 ? 8 : 0;
    for (std::uint64_t s = first; s < first + 8; ++s) {
      if (engine().actors[s].occupied()) return s;
    }
    return first;
  }
  [[nodiscard]] TargetChoice target_at(std::int32_t x, std::int32_t y) {
    return TargetChoice{engine_next_tick(engine()),
                        state().epoch,
                        engine().turn.owner_team,
                        engine().turn.owner_member,
                        x,
                        y};
  }
  void choose(const TargetChoice& target) {
    const auto chosen =
        runtime->submit_gameplay_action(GameplayAction{GameplayKind::kChooseTarget, 0, 0, target});
    ASSERT_TRUE(chosen.has_value()) << chosen.error().message();
    ASSERT_NO_FATAL_FAILURE(step());
  }
  // The set pixels of the landscape as the match now has it.
  [[nodiscard]] std::size_t solid_pixels() {
    const sim::BitPlane plane = terrain_source::terrain_layout_view(engine().terrain).plane;
    const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(engine().terrain);
    std::size_t count = 0;
    for (std::int32_t y = 0; y < layout.height; ++y) {
      for (std::int32_t x = 0; x < layout.width; ++x) count += sim::plane_bit_at(plane, x, y) ? 1 : 0;
    }
    return count;
  }
  [[nodiscard]] std::size_t flames() {
    std::size_t count = 0;
    for (const engine::ProjectileRecord& r : engine().projectile)
      count += !r.vacant() && r.flame.present != 0;
    return count;
  }
  [[nodiscard]] std::size_t live(bool carriers) {
    std::size_t count = 0;
    for (const engine::ProjectileRecord& r : engine().projectile) {
      if (r.vacant()) continue;
      if (carriers ? r.strike.carrier.present != engine::kAbsentPartTag : r.strike.payload.present == 1)
        ++count;
    }
    return count;
  }
};

// What a strike's payloads do within the flight ticks with the test kit's words: the Air Strike's
// missiles fall on the target and burst there, the Homing Strike's steer and burst in the landscape,
// the Napalm Strike's go off on their one-second fuse in the air and the Mail Strike's letters are
// still drifting down.
struct ShCase {
  std::uint8_t weapon;
  bool craters;
  bool hurts_the_target;
};

class StrikeHostCases : public ::testing::TestWithParam<ShCase> {};

TEST_P(StrikeHostCases, TheCarrierCrossesDropsItsPayloadsAndOneStrikeIsSpent) {
  const ShCase& c = GetParam();
  StrikeMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(c.weapon));
  const weapons::ConfiguredWeapon& weapon = m.engine().configuration.weapons[m.controls().selected_weapon];
  ASSERT_TRUE(weapon.has_strike());
  const std::uint64_t enemy = m.enemy();
  const sim::MovementRecord target = m.engine().actors[enemy].movement;
  const std::int32_t health = m.engine().actors[enemy].health.record.health;
  const std::int32_t stock = m.stock(c.weapon);
  const std::size_t solid = m.solid_pixels();

  ASSERT_NO_FATAL_FAILURE(m.choose(m.target_at(target.x, target.y)));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  // The Fire is the radio call; nothing flies yet.
  EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kToolFirstStage);
  EXPECT_EQ(m.controls().shooting.phase, 2);
  EXPECT_EQ(m.live(true), 0u);

  std::vector<sim::MovementMode> modes{m.tumbet().mode};
  std::optional<std::int32_t> first_carrier_x;
  std::optional<std::int32_t> first_drop_x;
  std::size_t most_payloads = 0;
  for (int t = 0; t < kShFlightTicks; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    if (m.engine().actors[m.slot].occupied() && m.tumbet().mode != modes.back())
      modes.push_back(m.tumbet().mode);
    for (const engine::ProjectileRecord& r : m.engine().projectile) {
      if (r.vacant()) continue;
      if (r.strike.carrier.present != engine::kAbsentPartTag && !first_carrier_x)
        first_carrier_x = r.strike.carrier.x;
      if (r.strike.payload.present == 1 && !first_drop_x) first_drop_x = r.body.x;
    }
    most_payloads = std::max(most_payloads, m.live(false));
  }
  // The tumbet lowered the radio, stepped back and stands idle again.
  ASSERT_EQ(modes.size(), 4u);
  EXPECT_EQ(modes[1], sim::MovementMode::kToolSecondStage);
  EXPECT_EQ(modes[2], sim::MovementMode::kToolLastStage);
  EXPECT_EQ(modes[3], sim::MovementMode::kIdle);
  // The carrier came in 1024 pixels before the target (the direction defaults to left to right; it
  // is seen after its first tick of flight) and dropped its first payload on the way to the target.
  ASSERT_TRUE(first_carrier_x.has_value());
  EXPECT_LE(*first_carrier_x, target.x - (1024 << 16) + (weapon.strike.carrier.spacing << 16));
  ASSERT_TRUE(first_drop_x.has_value());
  EXPECT_GT(*first_drop_x, *first_carrier_x);
  EXPECT_LE(*first_drop_x, target.x);
  EXPECT_GT(most_payloads, 0u);
  EXPECT_EQ(m.live(true), 0u);  // it flew off beyond the world's side
  EXPECT_EQ(m.stock(c.weapon), stock - 1);
  if (c.craters) {
    EXPECT_LT(m.solid_pixels(), solid);
  }
  if (c.hurts_the_target) {
    EXPECT_LT(m.engine().actors[enemy].health.record.health, health);
  }
  ASSERT_NO_FATAL_FAILURE(m.run(kShRunOnTicks));
}

INSTANTIATE_TEST_SUITE_P(EveryStrike, StrikeHostCases,
                         ::testing::Values(ShCase{kShAirStrike, true, true},
                                           ShCase{kShHomingStrike, true, false},
                                           ShCase{kShNapalmStrike, false, false},
                                           ShCase{kShMailStrike, false, false}));

// Long enough for the Napalm Strike's flames to burn out after the last bomb.
constexpr int kShNapalmBurnTicks = 3000;

TEST(StrikeHost, TheNapalmStrikesBombsBurstIntoFlamesThatBurnTheTumbetUnderThemAndGoOut) {
  StrikeMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kShNapalmStrike));
  const weapons::StrikePayload& payload =
      m.engine().configuration.weapons[m.controls().selected_weapon].strike.payload;
  ASSERT_NE(payload.fire.present, 0);
  const std::uint64_t enemy = m.enemy();
  const sim::MovementRecord target = m.engine().actors[enemy].movement;
  const std::int32_t health = m.engine().actors[enemy].health.record.health;
  ASSERT_NO_FATAL_FAILURE(m.choose(m.target_at(target.x, target.y)));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));

  std::optional<engine::FlameRequest> first_flame;
  std::size_t most_flames = 0;
  bool burnt_out = false;
  for (int t = 0; t < kShNapalmBurnTicks && !burnt_out; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    for (const engine::ProjectileRecord& r : m.engine().projectile) {
      if (!r.vacant() && r.flame.present != 0 && !first_flame) first_flame = r.flame.request;
    }
    most_flames = std::max(most_flames, m.flames());
    burnt_out = most_flames > 0 && m.flames() == 0 && m.live(true) == 0 && m.live(false) == 0;
  }
  // Each bomb lit a flame of the payload's fire words where it burst; the flames spread, and every
  // one of them went out again.
  ASSERT_TRUE(first_flame.has_value());
  EXPECT_EQ(first_flame->burn_weight, payload.fire.decay);
  EXPECT_EQ(first_flame->child_delay, payload.fire.child_delay);
  EXPECT_GT(most_flames,
            static_cast<std::size_t>(
                m.engine().configuration.weapons[m.controls().selected_weapon].strike.carrier.count));
  EXPECT_TRUE(burnt_out);
  // The tumbet under them was burnt (or burnt to death).
  EXPECT_TRUE(!m.engine().actors[enemy].occupied() || m.engine().actors[enemy].health.record.health < health);
  ASSERT_NO_FATAL_FAILURE(m.run(kShRunOnTicks));
}

TEST(StrikeHost, AStrikeCalledRightToLeftComesFromTheRightAndTheTurnMovesOn) {
  StrikeMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kShAirStrike));
  const sim::MovementRecord target = m.engine().actors[m.enemy()].movement;
  ASSERT_NO_FATAL_FAILURE(m.choose(m.target_at(target.x, target.y)));
  const auto turned =
      m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStrikeDirection, 0, -1});
  ASSERT_TRUE(turned.has_value()) << turned.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  std::optional<std::int32_t> first_carrier_x;
  for (int t = 0; t < kShFlightTicks && !first_carrier_x; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    for (const engine::ProjectileRecord& r : m.engine().projectile) {
      if (!r.vacant() && r.strike.carrier.present != engine::kAbsentPartTag)
        first_carrier_x = r.strike.carrier.x;
    }
  }
  ASSERT_TRUE(first_carrier_x.has_value());
  EXPECT_GE(*first_carrier_x, target.x + (1024 << 16) - (32 << 16));
  // The strike was the turn's shot: the turn passes to the other team.
  bool moved_on = false;
  for (int t = 0; t < kShFlightTicks * 3 && !moved_on; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    const std::optional<std::uint64_t> active = active_slot(m.engine());
    moved_on = active.has_value() && *active / 8 != m.slot / 8;
  }
  EXPECT_TRUE(moved_on);
}

TEST(StrikeHost, AFireWithoutATargetIsRefusedAndOneThatReachesTheTickDoesNothing) {
  StrikeMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kShAirStrike));
  const std::int32_t stock = m.stock(kShAirStrike);
  const auto refused = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kChooseTargetFirstText);

  // Past the routing, the strike host finds no target: nothing is called in.
  ASSERT_TRUE(
      admit_command_checked(m.state(), RuntimeCommand::gameplay(GameplayKind::kStartCharge), std::nullopt)
          .has_value());
  ASSERT_NO_FATAL_FAILURE(m.run(kShRunOnTicks));
  EXPECT_NE(m.tumbet().mode, sim::MovementMode::kToolFirstStage);
  EXPECT_EQ(m.live(true), 0u);
  EXPECT_EQ(m.stock(kShAirStrike), stock);
}

}  // namespace
}  // namespace zk::runtime
