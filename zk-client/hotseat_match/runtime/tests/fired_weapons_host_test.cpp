// Launched weapons fired on the ground through the runtime of a running match, as a player fires
// them: the weapon is selected, aimed at the landscape (a homing weapon at a chosen target first),
// charged and let go. The weapon leaves the tumbet as a live body of the world, it and every fragment
// it releases go off, the landscape is cratered, one unit of the weapon is spent and the match runs
// on to the next turn without a failed tick. A homing weapon steers for the chosen target and hurts
// the tumbet standing there; the Homing Cluster flies unsteered and its fragments take the target.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/trig.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kFwBazooka = 1;
constexpr std::uint8_t kFwHomingMissile = 2;
constexpr std::uint8_t kFwMortar = 3;
constexpr std::uint8_t kFwHomingPigeon = 4;
constexpr std::uint8_t kFwClusterBomb = 6;
constexpr std::uint8_t kFwBananaBomb = 7;
constexpr std::uint8_t kFwHomingCluster = 8;
constexpr std::uint8_t kFwStock = 2;
// The nearest the landscape may be along the aim: far enough that the tumbet is not in its own blast.
constexpr std::int32_t kFwNearest = 60;
constexpr int kFwChargeTicks = 25;
constexpr int kFwLaunchTicks = 10;
// Longer than the longest fuse of the test match's weapons (13 seconds at 50 ticks a second).
constexpr int kFwFlightTicks = 900;
constexpr int kFwRunOnTicks = 300;

// A steering time that a weapon scheme's editor admits (0 to 8,000 ms). The test kit's scheme fills
// its words by a pattern, which leaves the homing weapons a few milliseconds of steering.
constexpr std::int32_t kFwSteeringMs = 4000;

// How the weapon is aimed before it is charged and let go.
enum class FwUse : std::uint8_t {
  kCharged,           // at the landscape
  kHoming,            // at a chosen target, then at the landscape; the body steers
  kSteeredFragments,  // at a chosen target, then at the landscape; the fragments steer
};

struct FwCase {
  const char* name;
  std::uint8_t weapon;
  FwUse use;
  // Whether the blast reaches the chosen target's team.
  bool hurts_target = false;
};

match_testkit::PreparedMatchRecipe fw_recipe() {
  return testing::stocked_recipe({{kFwBazooka, kFwStock},
                                  {kFwHomingMissile, kFwStock},
                                  {kFwMortar, kFwStock},
                                  {kFwHomingPigeon, kFwStock},
                                  {kFwClusterBomb, kFwStock},
                                  {kFwBananaBomb, kFwStock},
                                  {kFwHomingCluster, kFwStock}});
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
  // The live body of the weapon with this code, if any: sparks and debris of its blasts are not its
  // bodies.
  [[nodiscard]] std::optional<std::size_t> weapon_body(std::uint8_t code) {
    for (std::size_t i = 0; i < engine().projectile.size(); ++i) {
      const engine::ProjectileRecord& r = engine().projectile[i];
      if (!r.vacant() && r.removed() == 0 && r.fire_spark.present == 0 && r.common_debris.present == 0 &&
          r.weapon < engine().configuration.weapons.size() && code_of(r) == code)
        return i;
    }
    return std::nullopt;
  }
  // The live fragments of the weapon with this code.
  [[nodiscard]] std::vector<engine::ProjectileRecord> fragments_of(std::uint8_t code) {
    std::vector<engine::ProjectileRecord> found;
    for (const engine::ProjectileRecord& r : engine().projectile) {
      if (!r.vacant() && r.removed() == 0 && r.fragment != 0 && r.fire_spark.present == 0 &&
          r.common_debris.present == 0 && r.weapon < engine().configuration.weapons.size() &&
          code_of(r) == code)
        found.push_back(r);
    }
    return found;
  }
  // Gives the weapon, and its fragments, the steering time of an edited scheme.
  void steer_for(std::uint8_t code, std::int32_t ms) {
    for (configuration::ConfiguredWeapon& w : engine().configuration.weapons) {
      if (w.id != code) continue;
      if (w.has_homing()) w.homing.duration = ms;
      if (w.has_children()) w.children.homing.duration = ms;
    }
  }
  [[nodiscard]] std::int32_t team_health(std::uint64_t first) {
    std::int32_t total = 0;
    for (std::uint64_t s = first; s < first + 8; ++s) {
      if (engine().actors[s].occupied()) total += engine().actors[s].health.record.health;
    }
    return total;
  }
  // Chooses the first tumbet of the other team as the target.
  void choose_enemy() {
    const std::uint64_t first = slot < 8 ? 8 : 0;
    std::uint64_t enemy = first;
    while (enemy < first + 8 && !engine().actors[enemy].occupied()) ++enemy;
    ASSERT_LT(enemy, first + 8);
    enemy_team = first;
    const sim::MovementRecord& t = engine().actors[enemy].movement;
    target = sim::FixedPair{t.x, t.y};
    const TargetChoice choice{engine_next_tick(engine()), state().epoch, engine().turn.owner_team,
                              engine().turn.owner_member, t.x,           t.y};
    const auto chosen =
        runtime->submit_gameplay_action(GameplayAction{GameplayKind::kChooseTarget, 0, 0, choice});
    ASSERT_TRUE(chosen.has_value()) << chosen.error().message();
    ASSERT_NO_FATAL_FAILURE(step());
  }

  sim::FixedPair target{};
  std::uint64_t enemy_team = 0;
};

class FiredWeaponCases : public ::testing::TestWithParam<FwCase> {};

TEST_P(FiredWeaponCases, TheWeaponIsFiredCratersTheLandscapeAndSpendsOneUnit) {
  const FwCase& c = GetParam();
  FwMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(c.weapon));
  const std::int32_t stock = m.stock(c.weapon);
  ASSERT_GT(stock, 0);
  const bool targeted = c.use != FwUse::kCharged;
  if (targeted) {
    m.steer_for(c.weapon, kFwSteeringMs);
    ASSERT_NO_FATAL_FAILURE(m.choose_enemy());
  }
  // A steered body is sent up into the open air and left to find its target; the others are aimed
  // at the landscape.
  const std::optional<std::int32_t> aim =
      c.use == FwUse::kHoming ? m.aim_into_open_air() : m.aim_at_landscape(kFwNearest);
  ASSERT_TRUE(aim.has_value());
  ASSERT_NO_FATAL_FAILURE(m.aim_up_to(*aim));
  const std::size_t solid = m.solid_pixels();
  const std::uint32_t turn = m.engine().turn.owner_team;
  const std::int32_t enemy_health = targeted ? m.team_health(m.enemy_team) : 0;

  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.run(kFwChargeTicks));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  std::optional<std::size_t> body = m.weapon_body(c.weapon);
  for (int t = 0; t < kFwLaunchTicks && !body; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    body = m.weapon_body(c.weapon);
  }
  ASSERT_TRUE(body.has_value());
  const engine::ProjectileRecord launched = m.engine().projectile[*body];
  EXPECT_EQ(launched.owner_team, m.slot / 8 + 1);
  EXPECT_TRUE(launched.body.vx != 0 || launched.body.vy != 0);
  if (c.use == FwUse::kHoming) {
    EXPECT_NE(launched.homing.present, 0);
    EXPECT_EQ(launched.homing.target_x, m.target.x);
    EXPECT_EQ(launched.homing.target_y, m.target.y);
  }
  if (c.use == FwUse::kSteeredFragments) {
    EXPECT_EQ(launched.homing.present, 0);
  }
  // The body goes off within the longest fuse, and so does every fragment it releases.
  ASSERT_TRUE(m.wait_until_gone(*body, launched.order, kFwFlightTicks));
  bool steered_fragments = false;
  for (int t = 0; t < kFwFlightTicks && m.weapon_body(c.weapon).has_value(); ++t) {
    for (const engine::ProjectileRecord& f : m.fragments_of(c.weapon)) {
      if (f.homing.present == 0) continue;
      EXPECT_EQ(f.homing.target_x, m.target.x);
      EXPECT_EQ(f.homing.target_y, m.target.y);
      steered_fragments = true;
    }
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_FALSE(m.weapon_body(c.weapon).has_value());
  EXPECT_EQ(steered_fragments, c.use == FwUse::kSteeredFragments);

  EXPECT_LT(m.solid_pixels(), solid);
  EXPECT_EQ(m.stock(c.weapon), stock - 1);
  if (c.hurts_target) {
    EXPECT_LT(m.team_health(m.enemy_team), enemy_health);
  }
  // The turn passes on to the other team and the match runs on.
  for (int t = 0; t < kFwFlightTicks && m.engine().turn.owner_team == turn; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_NE(m.engine().turn.owner_team, turn);
  ASSERT_NO_FATAL_FAILURE(m.run(kFwRunOnTicks));
}

// The launched weapons fired on the ground.
const FwCase kFwCases[] = {
    {"Bazooka", kFwBazooka, FwUse::kCharged},
    // The missile steers straight for the target and meets the landscape short of it on this map.
    {"HomingMissile", kFwHomingMissile, FwUse::kHoming},
    {"Mortar", kFwMortar, FwUse::kCharged},
    {"HomingPigeon", kFwHomingPigeon, FwUse::kHoming, true},
    {"ClusterBomb", kFwClusterBomb, FwUse::kCharged},
    {"BananaBomb", kFwBananaBomb, FwUse::kCharged},
    {"HomingCluster", kFwHomingCluster, FwUse::kSteeredFragments, true},
};

INSTANTIATE_TEST_SUITE_P(OnTheGround, FiredWeaponCases, ::testing::ValuesIn(kFwCases),
                         [](const ::testing::TestParamInfo<FwCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace zk::runtime
