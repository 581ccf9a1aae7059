// The throw of a hanging tumbet: its direction, start and charge from the swing, and the launch its
// explosion root is emitted with.
#include "hanging_wiring.h"

#include <gtest/gtest.h>

#include <array>

#include "zk/engine/actor_modes.h"
#include "zk/engine/control_records.h"
#include "zk/engine/strike_host.h"

namespace zk::factory {
namespace {

// The throw's direction and start: the swing's direction at a swing of 15,720 or more, straight down
// below it; a launched weapon (subkind 3 or 7) starts 14 direction units ahead, a grenade at the tumbet.
TEST(HangingThrow, DirectionAndStartFollowTheSwing) {
  const HangingThrow slow = hanging_throw(100 << 16, 50 << 16, 15719, 0, 3);
  EXPECT_EQ(slow.direction, (sim::FixedPair{0, 65536}));
  EXPECT_EQ(slow.charge, 654);
  EXPECT_EQ(slow.start, (sim::FixedPair{100 << 16, (50 + 14) << 16}));
  const HangingThrow fast = hanging_throw(100 << 16, 50 << 16, 15720, 0, 2);
  EXPECT_EQ(fast.direction, (sim::FixedPair{65536, 0}));
  EXPECT_EQ(fast.charge, 655);
  EXPECT_EQ(fast.start, (sim::FixedPair{100 << 16, 50 << 16}));
  const HangingThrow still = hanging_throw(0, 0, 0, 0, 2);
  EXPECT_EQ(still.direction, (sim::FixedPair{0, 65536}));
  EXPECT_EQ(still.charge, 0);
}

TEST(HangingThrow, TheRootCarriesTheScaledLaunchTargetBounceAndFuse) {
  engine::EngineInventory inventory{};
  engine::AimControl& aim = inventory.actor_controls[3].shooting;
  aim.charge = 655;
  aim.fuse = 4;
  aim.bounce = 1;
  std::array<engine::StrikeAim, sim::kActorSlots> aims{};
  aims[3] = engine::StrikeAim{1, 7 << 16, 9 << 16, 0};
  const HangingThrow thrown{{1 << 16, 2 << 16}, {65536, 0}, 655};
  const engine::PlacedRootParameters root = hanging_throw_root(thrown, inventory, aims, 3);
  EXPECT_EQ(root.position, (sim::FixedPair{1 << 16, 2 << 16}));
  EXPECT_EQ(root.velocity, (sim::FixedPair{655 * 24, 0}));
  EXPECT_EQ(root.target, (sim::FixedPair{7 << 16, 9 << 16}));
  EXPECT_EQ(root.bounce, 60u);
  EXPECT_EQ(root.fuse, 5000u);
  aim.fuse = 5;
  aim.bounce = 0;
  aims[3].target_present = 0;
  const engine::PlacedRootParameters plain = hanging_throw_root(thrown, inventory, aims, 3);
  EXPECT_EQ(plain.fuse, 0u);
  EXPECT_EQ(plain.bounce, 30u);
  EXPECT_EQ(plain.target, (sim::FixedPair{}));
}

}  // namespace
}  // namespace zk::factory
