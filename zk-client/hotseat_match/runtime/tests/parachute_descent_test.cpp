// The Parachute opened in the air, through the runtime of a running match: the turn's tumbet jumps, or
// falls from a height, with the Parachute selected and opens it once it falls. It hangs from the Parachute,
// falls slower than the same jump without it, lands with the Parachute's landing, gets up and the match runs
// on without a failed tick; the opening spends one Parachute.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/movement_resources.h"

namespace zk::runtime {
namespace {

using sim::MovementMode;

constexpr std::uint8_t kDescentParachuteCode = 31;
constexpr std::uint8_t kDescentJumpControl = 2;
constexpr std::uint32_t kDescentLandingSprite = 120;
// The mobility record's state while the Parachute is open.
constexpr std::uint32_t kDescentParachuteState = 4;
constexpr int kDescentFlightTicks = 200;
constexpr int kDescentRunTicks = 300;
// How far above its standing point a falling tumbet starts: 150 pixels of open air.
constexpr std::int32_t kDescentLift = 150 << 16;

// The test match's sprites play at a slow rate of their own; the Parachute's landing sprite is given
// the cycle of the match's other movement sprites, so that the landing ends as in a real match.
class DescentSprites final : public sim::MatchSpriteTable {
 public:
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, 20 << 16, 1, 10};
  }
};

struct DescentMatch : testing::PlayedTurn {
  DescentMatch() : PlayedTurn(testing::stocked_recipe({{kDescentParachuteCode, 2}})) {
    // The match preparation records a tool's movement sprite for every tumbet when the match has the
    // tool; the test match is built without that step, so the Parachute's is recorded here.
    DescentSprites landing;
    EXPECT_TRUE(
        sim::ensure_mobility_profile(landing, engine().actors.edit(slot).metadata, kDescentParachuteCode)
            .has_value());
  }
  void jump() { ASSERT_NO_FATAL_FAILURE(press(kDescentJumpControl)); }
  // Selects the Parachute and takes off: a jump, or a fall from where the tumbet is lifted to; returns
  // once the tumbet falls.
  void take_off(bool lifted) {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kSelectWeapon, kDescentParachuteCode));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_EQ(engine().configuration.weapons[controls().selected_weapon].id, kDescentParachuteCode);
    if (lifted) {
      engine().actors.edit(slot).movement.y -= kDescentLift;
    } else {
      ASSERT_NO_FATAL_FAILURE(jump());
    }
    const auto falling = [&] {
      const MovementMode mode = tumbet().mode;
      return (mode == MovementMode::kJumpInAir || mode == MovementMode::kFalling) && tumbet().vy > 0;
    };
    for (int t = 0; t < kDescentFlightTicks && !falling(); ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_TRUE(falling()) << sim::mode_code(tumbet().mode);
  }
};

bool descent_airborne(MovementMode mode) {
  return mode == MovementMode::kJumpInAir || mode == MovementMode::kFalling ||
         mode == MovementMode::kFastFall || mode == MovementMode::kParachute;
}

// A jump, or a fall from a height; the same take-off without the Parachute opened is the measure.
void descend_with_parachute(bool lifted) {
  // Without the Parachute the fall speeds up tick by tick until the tumbet lands.
  std::vector<std::int32_t> free_fall;
  {
    DescentMatch m;
    ASSERT_NO_FATAL_FAILURE(m.take_off(lifted));
    for (int t = 0; t < kDescentFlightTicks && descent_airborne(m.tumbet().mode); ++t) {
      ASSERT_NO_FATAL_FAILURE(m.step());
      if (descent_airborne(m.tumbet().mode)) free_fall.push_back(m.tumbet().vy);
    }
    ASSERT_FALSE(descent_airborne(m.tumbet().mode));
  }
  ASSERT_GT(free_fall.size(), 2u);

  DescentMatch m;
  const std::int32_t parachutes = m.stock(kDescentParachuteCode);
  ASSERT_NO_FATAL_FAILURE(m.take_off(lifted));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  // It hangs from the open Parachute, which moves it at 0.8 of its speed; the opening spends one.
  ASSERT_EQ(m.tumbet().mode, MovementMode::kParachute) << sim::mode_code(m.tumbet().mode);
  EXPECT_EQ(m.tumbet().speed_scale, 52428);
  EXPECT_EQ(m.controls().mobility_control, kDescentParachuteState);
  EXPECT_EQ(m.stock(kDescentParachuteCode), parachutes - 1);
  EXPECT_EQ(m.controls().shooting.ammo_pending, 0);

  std::vector<std::int32_t> descent;
  for (int t = 0; t < kDescentFlightTicks && m.tumbet().mode == MovementMode::kParachute; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    if (m.tumbet().mode == MovementMode::kParachute) descent.push_back(m.tumbet().vy);
  }
  // Slower than the fall without it, tick for tick, and never as fast as a pixel a tick.
  ASSERT_GT(descent.size(), free_fall.size());
  for (std::size_t t = 1; t < free_fall.size(); ++t) EXPECT_LT(descent[t], free_fall[t]) << "tick " << t;
  const std::int32_t fastest = *std::max_element(descent.begin(), descent.end());
  EXPECT_LT(fastest, *std::max_element(free_fall.begin(), free_fall.end()));
  EXPECT_LT(fastest, 1 << 16);

  // It lands with the Parachute's landing, at rest, and the Parachute's use is over.
  ASSERT_EQ(m.tumbet().mode, MovementMode::kJumpLanding) << sim::mode_code(m.tumbet().mode);
  EXPECT_EQ(m.tumbet().provider.current.sprite, kDescentLandingSprite);
  EXPECT_EQ(m.tumbet().vx, 0);
  EXPECT_EQ(m.tumbet().vy, 0);
  EXPECT_EQ(m.tumbet().speed_scale, 1 << 16);
  EXPECT_EQ(m.controls().mobility_control, 0u);
  const sim::MovementRecord landed = m.tumbet();
  for (int t = 0; t < kDescentFlightTicks && m.tumbet().mode == MovementMode::kJumpLanding; ++t)
    ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.tumbet().mode, MovementMode::kIdle) << sim::mode_code(m.tumbet().mode);
  EXPECT_EQ(m.tumbet().x, landed.x);
  EXPECT_EQ(m.tumbet().y, landed.y);

  ASSERT_NO_FATAL_FAILURE(m.run(kDescentRunTicks));
  EXPECT_EQ(m.stock(kDescentParachuteCode), parachutes - 1);
  EXPECT_EQ(m.controls().shooting.ammo_pending, 0);
}

TEST(ParachuteDescentThroughTheRuntime, OpenedInAJumpItSlowsTheFallAndTheTumbetLands) {
  ASSERT_NO_FATAL_FAILURE(descend_with_parachute(false));
}

TEST(ParachuteDescentThroughTheRuntime, OpenedInAFallFromAHeightItSlowsTheFallAndTheTumbetLands) {
  ASSERT_NO_FATAL_FAILURE(descend_with_parachute(true));
}

}  // namespace
}  // namespace zk::runtime
