// An Aim up or Aim down action (the panels' buttons) turns the aim by its one step in the tick that
// takes it, whether or not an aim key is held or the pointer aims at the same time; the held aim goes
// on from the next tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "runtime_test_support.h"
#include "turn_match.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/match_runtime.h"

namespace zk::runtime {
namespace {

struct ActionAimMatch : testing::TurnMatch {
  ActionAimMatch() {
    route(GameplayKind::kSelectWeapon, testing::kBazookaCode);
    step();
  }
  void route(GameplayKind kind, std::uint8_t byte = 0) {
    const auto routed = runtime->submit_gameplay_action(GameplayAction{kind, byte, 0});
    ASSERT_TRUE(routed.has_value()) << routed.error().message();
  }
  void control(std::uint8_t kind, std::uint8_t code) {
    const LocalControlView view = *runtime->local_control_view();
    const auto applied =
        runtime->submit_control_input(ControlInput{view.tick, view.epoch, ++ordinal, kind, code});
    ASSERT_TRUE(applied.has_value()) << applied.error().message();
  }
  [[nodiscard]] std::int32_t aim() {
    return engine().inventory.actor_controls[*active_slot(engine())].shooting.aim;
  }
  std::uint64_t ordinal = 0;
};

constexpr std::uint8_t kActionPressControl = 0;
constexpr std::uint8_t kActionPointerAimControl = 5;
constexpr std::uint8_t kActionAimUpCode = 4;
constexpr std::uint8_t kActionPointerUp = 1;

TEST(AimActionThroughTheRuntime, TheActionsStepIsNotOverriddenByTheHeldAim) {
  struct Case {
    const char* name;
    std::optional<std::uint8_t> control_kind;
    std::uint8_t code = 0;
  };
  for (const Case& c :
       {Case{"nothing held", std::nullopt}, Case{"Aim up held", kActionPressControl, kActionAimUpCode},
        Case{"the pointer aiming up", kActionPointerAimControl, kActionPointerUp}}) {
    SCOPED_TRACE(c.name);
    ActionAimMatch m;
    if (c.control_kind) {
      ASSERT_NO_FATAL_FAILURE(m.control(*c.control_kind, c.code));
      ASSERT_NO_FATAL_FAILURE(m.step());
    }
    const std::int32_t before = m.aim();
    ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kAimDown));
    ASSERT_NO_FATAL_FAILURE(m.step());
    const std::int32_t after = m.aim();
    EXPECT_LT(after, before);
    // The next tick aims as the keys or the pointer say.
    ASSERT_NO_FATAL_FAILURE(m.step());
    if (c.control_kind) {
      EXPECT_GT(m.aim(), after);
    } else {
      EXPECT_EQ(m.aim(), after);
    }
  }
}

}  // namespace
}  // namespace zk::runtime
