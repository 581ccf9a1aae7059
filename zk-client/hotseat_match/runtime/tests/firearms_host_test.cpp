// The firearms through the runtime of a running match, as a player fires them: the shooter and a tumbet of
// the other team stand a few steps apart on open ground, the firearm is selected and aimed at the other
// tumbet, and Fire is pressed (twice for the Shotgun, whose turn holds two volleys). Every shot of the
// volley is fired in turn, the shots hit the tumbet and crater the landscape, one unit of the firearm is
// spent and the turn passes to the other team without a failed tick.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "firearm_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/firearms.h"
#include "zk/engine/match_engine.h"
#include "zk/sim/movement_mode.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kFaShotgun = 9;
constexpr std::uint8_t kFaHandgun = 10;
constexpr std::uint8_t kFaUzi = 11;
constexpr std::uint8_t kFaMinigun = 12;
constexpr std::uint8_t kFaStock = 2;
// The test scheme's Shotgun fires two long volleys in a turn: fifteen shots, each raised, aimed and
// followed by its recoil and the pause between shots. The turn is long enough for both.
constexpr std::uint16_t kFaTurnSeconds = 90;
constexpr int kFaVolleyTicks = 2000;
constexpr int kFaTurnTicks = 6000;
constexpr int kFaRunOnTicks = 200;

struct FaCase {
  const char* name;
  std::uint8_t weapon;
  int volleys;  // the Fires of one turn
};

match_testkit::PreparedMatchRecipe fa_recipe() {
  match_testkit::PreparedMatchRecipe recipe = testing::stocked_recipe(
      {{kFaShotgun, kFaStock}, {kFaHandgun, kFaStock}, {kFaUzi, kFaStock}, {kFaMinigun, kFaStock}});
  recipe.turn_seconds = kFaTurnSeconds;
  return recipe;
}

struct FaMatch : testing::FirearmTurn {
  FaMatch() : FirearmTurn(fa_recipe()) {}
};

class FirearmCases : public ::testing::TestWithParam<FaCase> {};

TEST_P(FirearmCases, EveryShotIsFiredHitsTheTumbetInFrontCratersAndSpendsOneUnit) {
  const FaCase& c = GetParam();
  FaMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(c.weapon));
  const weapons::FirearmGroup profile = m.weapon(c.weapon).firearm;
  ASSERT_EQ(profile.actions, c.volleys);
  const std::optional<std::uint64_t> target = m.stand_target_in_front();
  ASSERT_TRUE(target.has_value());
  ASSERT_NO_FATAL_FAILURE(m.aim_to(m.aim_at(*target)));
  const std::int32_t stock = m.stock(c.weapon);
  ASSERT_GT(stock, 0);
  const std::int32_t health = m.engine().actors[*target].health.record.health;
  const std::size_t solid = m.solid_pixels();
  const std::uint32_t team = m.engine().turn.owner_team;

  for (int v = 1; v <= c.volleys; ++v) {
    SCOPED_TRACE(v);
    const std::uint32_t fired = m.fire_volley(kFaVolleyTicks);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(fired, static_cast<std::uint32_t>(profile.shots));
    EXPECT_EQ(m.controls().firearm.shot, static_cast<std::uint32_t>(profile.shots));
    EXPECT_EQ(m.controls().firearm.actions_used, v);
    if (v < c.volleys) {
      // Ready for the next volley of the turn, nothing spent yet.
      EXPECT_EQ(m.controls().firearm.phase, engine::kFirearmReady);
      EXPECT_EQ(m.tumbet().mode, sim::MovementMode::kAiming);
      EXPECT_EQ(m.stock(c.weapon), stock);
    }
  }
  EXPECT_EQ(m.controls().firearm.phase, engine::kFirearmFinished);
  EXPECT_LT(m.engine().actors[*target].health.record.health, health);
  EXPECT_LT(m.solid_pixels(), solid);
  EXPECT_EQ(m.stock(c.weapon), stock - 1);
  EXPECT_EQ(m.controls().shooting.ammo_pending, 0);

  // The turn passes on to the other team and the match runs on.
  for (int t = 0; t < kFaTurnTicks && m.engine().turn.owner_team == team; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
  }
  EXPECT_NE(m.engine().turn.owner_team, team);
  ASSERT_NO_FATAL_FAILURE(m.run(kFaRunOnTicks));
}

const FaCase kFaCases[] = {
    {"Shotgun", kFaShotgun, 2},
    {"Handgun", kFaHandgun, 1},
    {"Uzi", kFaUzi, 1},
    {"Minigun", kFaMinigun, 1},
};

INSTANTIATE_TEST_SUITE_P(InAFiredVolley, FirearmCases, ::testing::ValuesIn(kFaCases),
                         [](const ::testing::TestParamInfo<FaCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace zk::runtime
