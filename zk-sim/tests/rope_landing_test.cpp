// A jump whose wind-up ends, or that lands, while a rope shot fired during it still flies (the entry
// tail is set until the rope hooks or gives up): the take-off and the landing wait at their ends
// instead of entering a mode that takes no tumbet with its entry tail set, which used to fail the
// tick; once the tail clears they go on as always.
#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "zk/sim/movement_tick.h"
#include "zk/sim/sprite_ids.h"

namespace zk::sim {
namespace {

constexpr std::int32_t kRopeLandingPixel = 65536;

// A one-pixel tumbet landing at (100, 49) on a floor that fills rows 50 and below.
struct RopeLanding {
  test::OwnedPlane terrain = test::blank_plane(200, 100);
  test::OwnedPlane foot = test::filled_plane(1, 1);
  MatchActorSlot slot = test::actor_with_sprites(
      1, 2,
      {kSpriteWalking, kSpriteFalling, kSpriteJump, kSpriteJumpLanding, kSpriteJumpApex, kSpriteJumpDescent});

  RopeLanding() {
    for (int yy = 50; yy < 100; ++yy)
      for (int xx = 0; xx < 200; ++xx) terrain.set(xx, yy);
    slot.movement.mode = MovementMode::kJumpLanding;
    slot.movement.x = 100 * kRopeLandingPixel;
    slot.movement.y = 49 * kRopeLandingPixel;
    slot.movement.probe_ground = 0;
    // The landing's last frame: the next tick completes it.
    slot.movement.provider.current = ProviderEntry{65536 - 1311, kSpriteJumpLanding, 65536, 1, 1};
  }
  std::expected<void, PreparedMovementError> tick() {
    MoverCollisionView view;
    view.terrain = terrain.view().plane;
    view.footprint = foot.view();
    view.x = slot.movement.x;
    view.y = slot.movement.y;
    return tick_tumbet_movement(slot, view, {}, nullptr, true, true);
  }
};

TEST(SimRopeLanding, ALandingWaitsForTheRopeShotInFlight) {
  RopeLanding t;
  t.slot.movement.entry_tail = 1;
  for (int n = 0; n < 4; ++n) {
    const auto ticked = t.tick();
    ASSERT_TRUE(ticked.has_value()) << ticked.error().message();
    EXPECT_EQ(t.slot.movement.mode, MovementMode::kJumpLanding);
  }
  // The rope gave up: the landing ends in idle.
  t.slot.movement.entry_tail = 0;
  ASSERT_TRUE(t.tick().has_value());
  EXPECT_EQ(t.slot.movement.mode, MovementMode::kIdle);
}

TEST(SimRopeLanding, ATakeOffWaitsForTheRopeShotInFlight) {
  RopeLanding t;
  t.slot.movement.mode = MovementMode::kJumpWindUp;
  t.slot.movement.provider.current = ProviderEntry{65536 - 1311, kSpriteJumpWindUp, 65536, 1, 1};
  t.slot.metadata.entries[t.slot.metadata.count++] = MovementResource{kSpriteJumpWindUp, 65536, 0, 1};
  t.slot.movement.entry_tail = 1;
  for (int n = 0; n < 4; ++n) {
    const auto ticked = t.tick();
    ASSERT_TRUE(ticked.has_value()) << ticked.error().message();
    EXPECT_EQ(t.slot.movement.mode, MovementMode::kJumpWindUp);
  }
  t.slot.movement.entry_tail = 0;
  ASSERT_TRUE(t.tick().has_value());
  EXPECT_EQ(t.slot.movement.mode, MovementMode::kJumpInAir);
}

}  // namespace
}  // namespace zk::sim
