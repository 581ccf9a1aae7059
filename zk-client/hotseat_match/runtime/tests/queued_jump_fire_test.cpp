// A Fire queued behind a jump in the same tick, through the runtime of a running match: the tick
// carries the jump out first, so the Fire meets the tumbet in the air, where the Kamikaze goes to a
// host this match does not have. Admission refuses such a Fire with its sentence and changes
// nothing; the jump goes on and the match runs on. The Holy Grenade's Fire in the air goes to the
// placed explosives, whose throw is from the rope only: it is admitted and throws nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/weapon_commands.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kQueuedKamikazeCode = 15;
constexpr std::uint8_t kQueuedHolyGrenadeCode = 34;
constexpr std::uint8_t kQueuedJumpControl = 2;
constexpr std::uint8_t kQueuedBackflipControl = 3;
constexpr int kQueuedRunTicks = 150;

struct QueuedMatch : testing::PlayedTurn {
  QueuedMatch()
      : PlayedTurn(testing::stocked_recipe({{kQueuedKamikazeCode, 2}, {kQueuedHolyGrenadeCode, 2}})) {}
  void select(std::uint8_t code) {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kSelectWeapon, code));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_EQ(selected_code(), code);
  }
  // A Fire by the pointer, the charge key or the gameplay action.
  [[nodiscard]] std::expected<void, base::TextError> fire(int way) {
    if (way == 0) return control(ControlSubKind::kPointerButton, 1);
    if (way == 1) return control(ControlSubKind::kPress, kChargeControlCode);
    const auto routed = runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
    if (!routed) return std::unexpected(routed.error());
    return {};
  }
};

struct QueuedLift {
  const char* name;
  ControlSubKind kind;
  std::uint8_t code;
};

constexpr QueuedLift kQueuedLifts[] = {
    {"jump key", ControlSubKind::kPress, kQueuedJumpControl},
    {"backflip key", ControlSubKind::kPress, kQueuedBackflipControl},
    {"tool shortcut", ControlSubKind::kShortcutKey, kToolShortcutCode},
};

TEST(QueuedJumpFire, AFireBehindAJumpWithAWeaponWithoutAnAirborneHostIsRefused) {
  for (const std::uint8_t weapon : {kQueuedKamikazeCode}) {
    for (const QueuedLift& lift : kQueuedLifts) {
      for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(::testing::Message()
                     << "weapon " << static_cast<int>(weapon) << ", " << lift.name << ", fire " << way);
        QueuedMatch m;
        ASSERT_NO_FATAL_FAILURE(m.select(weapon));
        ASSERT_FALSE(engine::weapon_actor_airborne(m.tumbet().mode));
        const auto lifted = m.control(lift.kind, lift.code);
        ASSERT_TRUE(lifted.has_value()) << lifted.error().message();
        const std::size_t pending = m.state().pending.size();
        const std::uint64_t receipt = m.state().next_receipt;
        const auto refused = m.fire(way);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message(), kUnhostedWeaponText);
        EXPECT_EQ(m.state().pending.size(), pending);
        EXPECT_EQ(m.state().next_receipt, receipt);
        EXPECT_FALSE(m.state().held[kChargeControlCode]);
        EXPECT_FALSE(m.state().pointer_pressed);
        const std::int32_t stock = m.stock(weapon);
        ASSERT_NO_FATAL_FAILURE(m.step());
        // The jump went on without the Fire.
        EXPECT_TRUE(engine::weapon_actor_airborne(m.tumbet().mode)) << sim::mode_code(m.tumbet().mode);
        ASSERT_NO_FATAL_FAILURE(m.run(kQueuedRunTicks));
        EXPECT_EQ(m.stock(weapon), stock);
      }
    }
  }
}

TEST(QueuedJumpFire, AHolyGrenadeFiredBehindAJumpThrowsNothingInTheAir) {
  for (const QueuedLift& lift : kQueuedLifts) {
    SCOPED_TRACE(lift.name);
    QueuedMatch m;
    ASSERT_NO_FATAL_FAILURE(m.select(kQueuedHolyGrenadeCode));
    const std::int32_t stock = m.stock(kQueuedHolyGrenadeCode);
    const std::size_t bodies = m.engine().projectile.size();
    const auto lifted = m.control(lift.kind, lift.code);
    ASSERT_TRUE(lifted.has_value()) << lifted.error().message();
    const auto fired = m.fire(2);
    ASSERT_TRUE(fired.has_value()) << fired.error().message();
    ASSERT_NO_FATAL_FAILURE(m.step());
    EXPECT_TRUE(engine::weapon_actor_airborne(m.tumbet().mode)) << sim::mode_code(m.tumbet().mode);
    EXPECT_EQ(m.engine().projectile.size(), bodies);
    ASSERT_NO_FATAL_FAILURE(m.run(kQueuedRunTicks));
    EXPECT_EQ(m.stock(kQueuedHolyGrenadeCode), stock);
  }
}

TEST(QueuedJumpFire, AFireBeforeTheJumpOrWithoutOneIsStillAdmitted) {
  for (const std::uint8_t weapon : {kQueuedKamikazeCode, kQueuedHolyGrenadeCode}) {
    SCOPED_TRACE(static_cast<int>(weapon));
    {
      // On its feet the tumbet fires these weapons through the controls.
      QueuedMatch m;
      ASSERT_NO_FATAL_FAILURE(m.select(weapon));
      const auto fired = m.fire(2);
      ASSERT_TRUE(fired.has_value()) << fired.error().message();
      ASSERT_NO_FATAL_FAILURE(m.run(kQueuedRunTicks));
    }
    {
      // A Fire queued before the jump meets the tumbet on its feet.
      QueuedMatch m;
      ASSERT_NO_FATAL_FAILURE(m.select(weapon));
      const auto fired = m.fire(2);
      ASSERT_TRUE(fired.has_value()) << fired.error().message();
      ASSERT_NO_FATAL_FAILURE(m.press(kQueuedJumpControl));
      ASSERT_NO_FATAL_FAILURE(m.run(kQueuedRunTicks));
    }
  }
}

TEST(QueuedJumpFire, AJumpQueuedInAnEarlierTickNoLongerHoldsAFireBack) {
  QueuedMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(testing::kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.press(kQueuedJumpControl));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_TRUE(m.state().pending.empty());
  ASSERT_NO_FATAL_FAILURE(m.run(kQueuedRunTicks));
  ASSERT_NO_FATAL_FAILURE(m.select(kQueuedKamikazeCode));
  ASSERT_FALSE(engine::weapon_actor_airborne(m.tumbet().mode)) << sim::mode_code(m.tumbet().mode);
  const auto fired = m.fire(1);
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  ASSERT_NO_FATAL_FAILURE(m.run(kQueuedRunTicks));
}

}  // namespace
}  // namespace zk::runtime
