// Fires and let-goes of a tumbet that hangs on the Bungee's cord, through the runtime of a running
// match. A Fire on the cord with the Bungee held does nothing and the tumbet hangs on; the pointer and
// the jump key let go. A tumbet that has let go fires the match's rope again, so in a match without a
// rope such a Fire (queued behind the let-go, or while the tumbet is still falling from it) is
// refused at admission with its sentence and changes nothing. No tick fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/movement_resources.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::runtime {
namespace {

using sim::MovementMode;

constexpr std::uint8_t kHangBungeeCode = 30;
constexpr std::uint8_t kHangRopeCode = 29;
constexpr std::uint8_t kHangJumpControl = 2;
constexpr std::uint8_t kHangBackflipControl = 3;
constexpr int kHangRunTicks = 150;

match_testkit::PreparedMatchRecipe hang_recipe(bool rope) {
  match_testkit::PreparedMatchRecipe recipe = testing::stocked_recipe({{kHangBungeeCode, 2}});
  if (rope) recipe.starting_inventory[kHangRopeCode] = 2;
  return recipe;
}

struct HangMatch : testing::PlayedTurn {
  explicit HangMatch(bool rope) : PlayedTurn(hang_recipe(rope)) {
    // The match preparation records the Bungee's movement sprites for every tumbet; the test match
    // is built without that step.
    EXPECT_TRUE(sim::ensure_mobility_profile(sprites, engine().actors.edit(slot).metadata, kHangBungeeCode)
                    .has_value());
  }
  [[nodiscard]] std::expected<void, base::TextError> start_charge() {
    const auto routed = runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
    if (!routed) return std::unexpected(routed.error());
    return {};
  }
};

// One input of a tick: a control, or the gameplay Fire when `gameplay_fire` is set.
struct HangInput {
  ControlSubKind kind = ControlSubKind::kPress;
  std::uint8_t code = 0;
  bool gameplay_fire = false;
};

constexpr HangInput kHangPointer{ControlSubKind::kPointerButton, 1};
constexpr HangInput kHangPointerUp{ControlSubKind::kPointerButton, 0};
constexpr HangInput kHangChargeKey{ControlSubKind::kPress, kChargeControlCode};
constexpr HangInput kHangToolShortcut{ControlSubKind::kShortcutKey, kToolShortcutCode};
constexpr HangInput kHangJump{ControlSubKind::kPress, kHangJumpControl};
constexpr HangInput kHangBackflip{ControlSubKind::kPress, kHangBackflipControl};
constexpr HangInput kHangFire{ControlSubKind::kPress, 0, true};

std::expected<void, base::TextError> hang_submit(HangMatch& m, const HangInput& input) {
  return input.gameplay_fire ? m.start_charge() : m.control(input.kind, input.code);
}

struct HangCase {
  const char* name;
  std::vector<HangInput> inputs;  // submitted in one tick
  bool lets_go;                   // the tumbet leaves the cord on that tick
};

const std::vector<HangCase>& hang_cases() {
  static const std::vector<HangCase> cases{
      {"charge key", {kHangChargeKey}, false},
      {"gameplay fire", {kHangFire}, false},
      {"tool shortcut", {kHangToolShortcut}, false},
      {"backflip key", {kHangBackflip}, false},
      {"pointer", {kHangPointer}, true},
      {"pointer press and release", {kHangPointer, kHangPointerUp}, true},
      {"jump key", {kHangJump}, true},
      {"charge key, then the pointer", {kHangChargeKey, kHangPointer}, true},
      {"jump key, then the pointer", {kHangJump, kHangPointer}, true},
  };
  return cases;
}

// One test for a match with a rope and one for a match without, so that the shards share them out.
class HangingFireOnTheCord : public ::testing::TestWithParam<bool> {};

TEST_P(HangingFireOnTheCord, EveryFireOrLetGoRunsOn) {
  const bool rope = GetParam();
  for (const HangCase& c : hang_cases()) {
    SCOPED_TRACE(c.name);
    HangMatch m(rope);
    ASSERT_NO_FATAL_FAILURE(m.hang_from_bungee(kHangBungeeCode));
    const std::int32_t bungees = m.stock(kHangBungeeCode);
    for (const HangInput& input : c.inputs) {
      const auto admitted = hang_submit(m, input);
      ASSERT_TRUE(admitted.has_value()) << admitted.error().message();
    }
    ASSERT_NO_FATAL_FAILURE(m.step());
    // A Fire with the Bungee on its own cord has nothing to do; the pointer and the jump key let go.
    EXPECT_EQ(m.tumbet().mode != MovementMode::kMobilityPoseAlternate, c.lets_go)
        << sim::mode_code(m.tumbet().mode);
    EXPECT_EQ(m.stock(kHangBungeeCode), bungees);
    ASSERT_NO_FATAL_FAILURE(m.run(kHangRunTicks));
    EXPECT_EQ(m.stock(kHangBungeeCode), bungees);
  }
}

INSTANTIATE_TEST_SUITE_P(Rope, HangingFireOnTheCord, ::testing::Bool());

TEST(HangingFireThroughTheRuntime, AFireAfterLettingGoInAMatchWithoutARopeIsRefused) {
  for (const HangInput& fire : {kHangChargeKey, kHangFire, kHangToolShortcut}) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(fire.kind) << " " << static_cast<int>(fire.code));
    HangMatch m(false);
    ASSERT_NO_FATAL_FAILURE(m.hang_from_bungee(kHangBungeeCode));
    ASSERT_TRUE(m.control(kHangPointer.kind, kHangPointer.code).has_value());
    // Queued behind the let-go, the Fire would meet the tumbet off the cord.
    const std::size_t pending = m.state().pending.size();
    const std::uint64_t receipt = m.state().next_receipt;
    const auto refused = hang_submit(m, fire);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), kReleasedFireText);
    EXPECT_EQ(m.state().pending.size(), pending);
    EXPECT_EQ(m.state().next_receipt, receipt);
    EXPECT_FALSE(m.state().held[kChargeControlCode]);
    ASSERT_NO_FATAL_FAILURE(m.step());
    ASSERT_EQ(m.tumbet().mode, MovementMode::kHeldPose) << sim::mode_code(m.tumbet().mode);
    // While it falls from the let-go, every Fire is refused as well (off the cord the pointer is a Fire
    // and the tool shortcut a jump).
    ASSERT_TRUE(m.control(kHangPointerUp.kind, kHangPointerUp.code).has_value());
    for (const HangInput& again : {kHangChargeKey, kHangFire, kHangPointer}) {
      const auto later = hang_submit(m, again);
      ASSERT_FALSE(later.has_value());
      EXPECT_EQ(later.error().message(), kReleasedFireText);
    }
    ASSERT_NO_FATAL_FAILURE(m.run(kHangRunTicks));
    ASSERT_NE(m.tumbet().mode, MovementMode::kHeldPose);
  }
}

TEST(HangingFireThroughTheRuntime, AFireAfterLettingGoInAMatchWithARopeIsAdmitted) {
  HangMatch m(true);
  ASSERT_NO_FATAL_FAILURE(m.hang_from_bungee(kHangBungeeCode));
  ASSERT_TRUE(m.control(kHangPointer.kind, kHangPointer.code).has_value());
  const auto queued = m.control(kHangChargeKey.kind, kHangChargeKey.code);
  ASSERT_TRUE(queued.has_value()) << queued.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.tumbet().mode, MovementMode::kHeldPose) << sim::mode_code(m.tumbet().mode);
  ASSERT_TRUE(m.control(ControlSubKind::kRelease, kChargeControlCode).has_value());
  const auto falling = m.start_charge();
  ASSERT_TRUE(falling.has_value()) << falling.error().message();
  ASSERT_NO_FATAL_FAILURE(m.run(kHangRunTicks));
}

}  // namespace
}  // namespace zk::runtime
