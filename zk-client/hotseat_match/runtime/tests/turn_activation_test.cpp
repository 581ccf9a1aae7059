// The turn start's activation of the remembered weapon through the runtime of a running match: a
// tumbet that chose a weapon in its team's last turn has it selected again when its team's next turn
// starts, and a tumbet whose remembered weapon has run out takes the team's smallest-code weapon.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime {
namespace {

using testing::kBazookaCode;
using testing::kGrenadeCode;

// Two human teams of one tumbet each, so that every turn of a team is its one tumbet's.
struct ActivationMatch : testing::TestMatch {
  ActivationMatch() : TestMatch(testing::armed_recipe(1)) {}

  void step() {
    const auto stepped = run_match_step(state());
    ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
    ASSERT_FALSE(state().pacing.stop_error.has_value()) << *state().pacing.stop_error;
  }
  void route(GameplayKind kind, std::uint8_t byte = 0) {
    const auto routed = runtime->submit_gameplay_action(GameplayAction{kind, byte, 0});
    ASSERT_TRUE(routed.has_value()) << routed.error().message();
  }
  // Steps until the turn belongs to `slot`, at most `limit` steps.
  void step_until_turn_of(std::uint64_t slot, int limit = 3000) {
    for (int t = 0; t < limit && active_slot(engine()) != slot; ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_EQ(active_slot(engine()), std::optional<std::uint64_t>{slot});
  }
  // Steps until the turn no longer belongs to `slot`.
  void step_until_turn_leaves(std::uint64_t slot, int limit = 3000) {
    for (int t = 0; t < limit && active_slot(engine()) == slot; ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NE(active_slot(engine()), std::optional<std::uint64_t>{slot});
  }
  [[nodiscard]] std::uint64_t row_of(std::uint8_t code) const {
    const auto& weapons = runtime->state().engine->configuration.weapons;
    std::uint64_t row = 0;
    while (row < weapons.size() && weapons[row].id != code) ++row;
    return row;
  }
  [[nodiscard]] const engine::ActorControls& controls(std::uint64_t slot) {
    return engine().inventory.actor_controls[slot];
  }
};

TEST(TurnActivationThroughTheRuntime, TheWeaponOfTheLastTurnIsSelectedAgainAtTheNextTurn) {
  ActivationMatch m;
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(0, 60));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.engine().inventory.remembered_present[0], 1);
  EXPECT_EQ(m.engine().inventory.remembered[0], kGrenadeCode);
  EXPECT_EQ(m.controls(0).selected_weapon, m.row_of(kGrenadeCode));

  // The team's turn ends unplayed; the other team's tumbet chooses nothing and ends its turn too.
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(8));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_leaves(8));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(0));

  EXPECT_EQ(m.controls(0).selection_present, 1);
  EXPECT_EQ(m.controls(0).selected_weapon, m.row_of(kGrenadeCode));
  EXPECT_EQ(m.engine().inventory.remembered_present[0], 1);
  EXPECT_EQ(m.engine().inventory.remembered[0], kGrenadeCode);
  // The second team's tumbet remembered nothing, so its turn started with the team's smallest-code
  // weapon (the Bazooka).
  EXPECT_EQ(m.engine().inventory.remembered[8], kBazookaCode);
  EXPECT_EQ(m.controls(8).selected_weapon, m.row_of(kBazookaCode));
}

TEST(TurnActivationThroughTheRuntime, ARememberedWeaponWithoutAmmunitionGivesWayToTheSmallestCode) {
  ActivationMatch m;
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(0, 60));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.controls(0).selected_weapon, m.row_of(kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(8));
  // The first team's Grenades run out while the other team plays.
  m.engine().inventory.ammo[m.row_of(kGrenadeCode)][0] = 0;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_leaves(8));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(0));

  EXPECT_EQ(m.controls(0).selection_present, 1);
  EXPECT_EQ(m.controls(0).selected_weapon, m.row_of(kBazookaCode));
  EXPECT_EQ(m.engine().inventory.remembered[0], kBazookaCode);
}

}  // namespace
}  // namespace zk::runtime
