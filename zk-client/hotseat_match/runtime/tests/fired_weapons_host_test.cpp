// Launched weapons fired on the ground through the runtime of a running match, as a player fires
// them: the weapon is selected, aimed at the landscape (a homing weapon at a chosen target first),
// charged and let go. The weapon leaves the tumbet as a live body of the world, it and every fragment
// it releases go off, the landscape is cratered, one unit of the weapon is spent and the match runs
// on to the next turn without a failed tick.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/movement_mode.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kFwHomingMissile = 2;
constexpr std::uint8_t kFwClusterBomb = 6;
constexpr std::uint8_t kFwBananaBomb = 7;
constexpr std::uint8_t kFwStock = 2;
// The nearest the landscape may be along the aim: far enough that the tumbet is not in its own blast.
constexpr std::int32_t kFwNearest = 60;
constexpr int kFwChargeTicks = 25;
constexpr int kFwLaunchTicks = 10;
// Longer than the longest fuse of the test match's weapons (13 seconds at 50 ticks a second).
constexpr int kFwFlightTicks = 900;
constexpr int kFwRunOnTicks = 300;

// How the weapon is aimed before it is charged and let go.
enum class FwUse : std::uint8_t {
  kCharged,  // at the landscape
  kHoming,   // at a chosen target, then at the landscape
};

struct FwCase {
  const char* name;
  std::uint8_t weapon;
  FwUse use;
};

match_testkit::PreparedMatchRecipe fw_recipe() {
  return testing::stocked_recipe(
      {{kFwHomingMissile, kFwStock}, {kFwClusterBomb, kFwStock}, {kFwBananaBomb, kFwStock}});
}

struct FwMatch : testing::PlayedTurn {
  FwMatch() : PlayedTurn(fw_recipe()) {}

  // The set pixels of the landscape as the match now has it.
  [[nodiscard]] std::size_t solid_pixels() {
    const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(engine().terrain);
    std::size_t count = 0;
    for (std::int32_t y = 0; y < layout.height; ++y) {
      for (std::int32_t x = 0; x < layout.width; ++x) count += sim::plane_bit_at(layout.plane, x, y) ? 1 : 0;
    }
    return count;
  }
  // Chooses the first tumbet of the other team as the target.
  void choose_enemy() {
    const std::uint64_t first = slot < 8 ? 8 : 0;
    std::uint64_t enemy = first;
    while (enemy < first + 8 && !engine().actors[enemy].occupied()) ++enemy;
    ASSERT_LT(enemy, first + 8);
    const sim::MovementRecord& t = engine().actors[enemy].movement;
    const TargetChoice target{engine_next_tick(engine()), state().epoch, engine().turn.owner_team,
                              engine().turn.owner_member, t.x,           t.y};
    const auto chosen =
        runtime->submit_gameplay_action(GameplayAction{GameplayKind::kChooseTarget, 0, 0, target});
    ASSERT_TRUE(chosen.has_value()) << chosen.error().message();
    ASSERT_NO_FATAL_FAILURE(step());
  }
};

class FiredWeaponCases : public ::testing::TestWithParam<FwCase> {};

TEST_P(FiredWeaponCases, TheWeaponIsFiredCratersTheLandscapeAndSpendsOneUnit) {
  const FwCase& c = GetParam();
  FwMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(c.weapon));
  const std::int32_t stock = m.stock(c.weapon);
  ASSERT_GT(stock, 0);
  if (c.use == FwUse::kHoming) {
    ASSERT_NO_FATAL_FAILURE(m.choose_enemy());
  }
  const std::optional<std::int32_t> aim = m.aim_at_landscape(kFwNearest);
  ASSERT_TRUE(aim.has_value());
  ASSERT_NO_FATAL_FAILURE(m.aim_up_to(*aim));
  const std::size_t solid = m.solid_pixels();
  const std::uint32_t turn = m.engine().turn.owner_team;

  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.run(kFwChargeTicks));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  std::optional<std::size_t> body;
  for (int t = 0; t < kFwLaunchTicks && !body; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    body = m.body_of(c.weapon);
  }
  ASSERT_TRUE(body.has_value());
  const engine::ProjectileRecord launched = m.engine().projectile[*body];
  EXPECT_EQ(launched.owner_team, m.slot / 8 + 1);
  EXPECT_TRUE(launched.body.vx != 0 || launched.body.vy != 0);
  if (c.use == FwUse::kHoming) {
    EXPECT_NE(launched.homing.present, 0);
  }
  // The body (and every fragment it releases) goes off within the longest fuse.
  ASSERT_TRUE(m.wait_until_gone(*body, launched.order, kFwFlightTicks));
  for (int t = 0; t < kFwFlightTicks && m.body_of(c.weapon).has_value(); ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_FALSE(m.body_of(c.weapon).has_value());

  EXPECT_LT(m.solid_pixels(), solid);
  EXPECT_EQ(m.stock(c.weapon), stock - 1);
  // The turn passes on to the other team and the match runs on.
  for (int t = 0; t < kFwFlightTicks && m.engine().turn.owner_team == turn; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_NE(m.engine().turn.owner_team, turn);
  ASSERT_NO_FATAL_FAILURE(m.run(kFwRunOnTicks));
}

// The launched weapons the other host tests do not fire on the ground.
const FwCase kFwCases[] = {
    {"HomingMissile", kFwHomingMissile, FwUse::kHoming},
    {"ClusterBomb", kFwClusterBomb, FwUse::kCharged},
    {"BananaBomb", kFwBananaBomb, FwUse::kCharged},
};

INSTANTIATE_TEST_SUITE_P(OnTheGround, FiredWeaponCases, ::testing::ValuesIn(kFwCases),
                         [](const ::testing::TestParamInfo<FwCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace zk::runtime
