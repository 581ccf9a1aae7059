// The aim of a tumbet played through the runtime of a running match: the aim the controls apply in
// the tick is kept as the actor's aim record, which marks the tumbet as aiming and holds the aim its
// aiming pose shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "runtime_test_support.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/actor_slot.h"

namespace zk::runtime {
namespace {

using testing::kBazookaCode;

constexpr std::int32_t kAimStep = 512;

struct AimMatch : testing::TestMatch {
  AimMatch() : TestMatch(testing::armed_recipe(1)) {}

  void step() {
    const auto stepped = run_match_step(state());
    ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
    ASSERT_FALSE(state().pacing.stop_error.has_value()) << *state().pacing.stop_error;
  }
  void route(GameplayKind kind, std::uint8_t byte = 0) {
    const auto routed = runtime->submit_gameplay_action(GameplayAction{kind, byte, 0});
    ASSERT_TRUE(routed.has_value()) << routed.error().message();
  }
  [[nodiscard]] std::int32_t aim() { return engine().inventory.actor_controls[0].shooting.aim; }
};

TEST(AimThroughTheRuntime, TheEngineKeepsTheAimTheControlsApply) {
  AimMatch m;
  for (int t = 0; t < 60 && active_slot(m.engine()) != std::optional<std::uint64_t>{0}; ++t)
    ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(active_slot(m.engine()), std::optional<std::uint64_t>{0});
  EXPECT_EQ(m.engine().actor_inventory.aim[0], engine::ActorAimRecord{});
  // The selection keeps the aim put into the Bazooka's domain.
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kBazookaCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.engine().actor_inventory.aim[0], (engine::ActorAimRecord{1, m.aim()}));

  const std::int32_t from = m.aim();
  for (int k = 1; k <= 4; ++k) {
    ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kAimUp));
    ASSERT_NO_FATAL_FAILURE(m.step());
    EXPECT_EQ(m.aim(), from + k * kAimStep) << k;
    EXPECT_EQ(m.engine().actor_inventory.aim[0], (engine::ActorAimRecord{1, m.aim()})) << k;
  }
  EXPECT_EQ(m.engine().actors[0].movement.mode, sim::MovementMode::kAiming);
  // The other team's tumbet has not aimed.
  EXPECT_EQ(m.engine().actor_inventory.aim[8], engine::ActorAimRecord{});
}

}  // namespace
}  // namespace zk::runtime
