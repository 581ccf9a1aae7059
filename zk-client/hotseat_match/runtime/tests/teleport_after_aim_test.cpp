// A Teleport fired after the turn's tumbet has turned its aim or walked: the aim leaves the Teleport's
// aiming pose playing and a walk leaves an idle pose barely begun, yet the departure pose that the
// fire starts plays from its own start, so that the tumbet leaves within a few seconds, arrives at its
// target and spends one Teleport.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/movement_resources.h"

namespace zk::runtime {
namespace {

using testing::kTeleportWeaponCode;

// Far longer than the departure pose and the Teleport clock together, far shorter than a turn.
constexpr int kTaRunTicks = 600;
constexpr std::uint8_t kTaRightControl = 1;
constexpr int kTaSettleTicks = 200;

struct TeleportAfterAim : testing::PlayedTurn {
  TeleportAfterAim() : PlayedTurn(testing::armed_recipe()) {}
};

// An aim turned `steps` times by `turn`, or, with `walk`, a walk to the right of `steps` ticks.
struct TaCase {
  const char* name;
  bool walk;
  GameplayKind turn;
  int steps;
};

class TeleportAfterAimCases : public ::testing::TestWithParam<TaCase> {};

TEST_P(TeleportAfterAimCases, TheTumbetDepartsArrivesAndSpendsOne) {
  const TaCase& c = GetParam();
  TeleportAfterAim m;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kTeleportWeaponCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.selected_code(), kTeleportWeaponCode);
  const std::vector<TargetChoice> targets = m.teleport_targets(1);
  ASSERT_EQ(targets.size(), 1u);
  const TargetChoice* target = &targets[0];
  ASSERT_TRUE(admit_target_choice(m.state(), *target).has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());

  if (c.walk) {
    ASSERT_NO_FATAL_FAILURE(m.press(kTaRightControl));
    ASSERT_NO_FATAL_FAILURE(m.run(c.steps));
    const auto released = m.control(ControlSubKind::kRelease, kTaRightControl);
    ASSERT_TRUE(released.has_value()) << released.error().message();
    for (int t = 0; t < kTaSettleTicks && m.tumbet().mode != sim::MovementMode::kIdle; ++t)
      ASSERT_NO_FATAL_FAILURE(m.step());
    // The walk ended in a fresh idle pose.
    ASSERT_EQ(m.tumbet().mode, sim::MovementMode::kIdle);
  } else {
    for (int i = 0; i < c.steps; ++i) {
      ASSERT_NO_FATAL_FAILURE(m.route(c.turn));
      ASSERT_NO_FATAL_FAILURE(m.step());
    }
    // The aim put the tumbet in the Teleport's aiming pose, which has played on since.
    ASSERT_EQ(m.tumbet().mode, sim::MovementMode::kAiming);
  }
  const std::int32_t teleports = m.stock(kTeleportWeaponCode);

  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  bool departed = false;
  bool arrived = false;
  for (int t = 0; t < kTaRunTicks; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    if (m.tumbet().mode == sim::MovementMode::kToolInstalled) departed = true;
    if (m.tumbet().x == target->x && m.tumbet().y == target->y) arrived = true;
  }
  EXPECT_TRUE(departed);
  EXPECT_TRUE(arrived);
  EXPECT_NE(m.tumbet().mode, sim::MovementMode::kToolFirstStage);
  EXPECT_EQ(m.stock(kTeleportWeaponCode), teleports - 1);
  EXPECT_EQ(m.controls().shooting.ammo_pending, 0);
}

INSTANTIATE_TEST_SUITE_P(TeleportAfterAim, TeleportAfterAimCases,
                         ::testing::Values(TaCase{"OneStepUp", false, GameplayKind::kAimUp, 1},
                                           TaCase{"SeveralStepsUp", false, GameplayKind::kAimUp, 6},
                                           TaCase{"SeveralStepsDown", false, GameplayKind::kAimDown, 6},
                                           TaCase{"AShortWalk", true, GameplayKind::kAimUp, 12}),
                         [](const ::testing::TestParamInfo<TaCase>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
}  // namespace zk::runtime
