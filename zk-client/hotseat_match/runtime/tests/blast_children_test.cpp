// The sparks and debris of a blast in a running match, played through the runtime: a thrown Grenade
// goes off and leaves its fan of sparks and its debris in the world-object table. Each tick moves
// them, and within a second and a half every one has died: its record is free again, the live spark
// count is back at zero and the draw tasks no longer hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "played_turn.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/task_tree.h"

namespace zk::runtime {
namespace {

using testing::kGrenadeCode;

constexpr int kGrenadeFlightTicks = 400;
// The slowest spark of a blast ages by 983 a tick and dies when its age reaches 1.0.
constexpr int kChildLifetimeTicks = 70;

// A spark or a piece of debris as a tick left it.
struct Child {
  std::size_t index = 0;
  std::uint64_t order = 0;
  bool spark = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

std::vector<Child> children_of(const engine::ProjectileTable& table) {
  std::vector<Child> children;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const engine::ProjectileRecord& r = table[i];
    if (r.vacant()) continue;
    if (r.fire_spark.present != 0) children.push_back({i, r.order, true, r.fire_spark.x, r.fire_spark.y});
    if (r.common_debris.present != 0)
      children.push_back({i, r.order, false, r.common_debris.x, r.common_debris.y});
  }
  return children;
}

bool alive(const engine::ProjectileTable& table, const Child& c) {
  return c.index < table.size() && !table[c.index].vacant() && table[c.index].order == c.order;
}

bool drawn(const engine::MatchEngine& engine, const Child& c) {
  const engine::PhysicalIdentity identity =
      engine::PhysicalIdentity::world_object(static_cast<std::uint16_t>(c.index), c.order);
  return std::ranges::any_of(engine.draw_tasks.root, [&](const engine::TaskRootRecord& r) {
    return r.tag == engine::TaskRootRecord::kBody && r.body == identity;
  });
}

TEST(BlastChildrenThroughTheRuntime, AGrenadesSparksAndDebrisMoveAndDie) {
  testing::PlayedTurn m(testing::armed_recipe());
  ASSERT_NO_FATAL_FAILURE(m.select(kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.run(20));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  bool thrown = false;
  int ticks = 0;
  for (; ticks < kGrenadeFlightTicks && !(thrown && !m.body_of(kGrenadeCode)); ++ticks) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    thrown = thrown || m.body_of(kGrenadeCode).has_value();
  }
  ASSERT_TRUE(thrown);
  ASSERT_LT(ticks, kGrenadeFlightTicks) << "the Grenade never went off";

  // The blast's children, already stepped once in the tick that made them.
  const std::vector<Child> made = children_of(m.engine().projectile);
  const auto sparks = std::ranges::count_if(made, [](const Child& c) { return c.spark; });
  // Each of the blast's two fans throws at least three sparks.
  EXPECT_GE(sparks, 6);
  EXPECT_GT(static_cast<std::ptrdiff_t>(made.size()), sparks) << "the blast left no debris";
  EXPECT_EQ(m.engine().fire.live_sparks, static_cast<std::uint32_t>(sparks));
  for (const Child& c : made) EXPECT_TRUE(drawn(m.engine(), c)) << c.index;

  // The next tick moves every child that lives on.
  ASSERT_NO_FATAL_FAILURE(m.step());
  std::size_t moved = 0;
  for (const Child& c : made) {
    if (!alive(m.engine().projectile, c)) continue;
    const engine::ProjectileRecord& r = m.engine().projectile[c.index];
    const std::int32_t x = c.spark ? r.fire_spark.x : r.common_debris.x;
    const std::int32_t y = c.spark ? r.fire_spark.y : r.common_debris.y;
    EXPECT_TRUE(x != c.x || y != c.y) << (c.spark ? "spark " : "debris ") << c.index << " stood still";
    ++moved;
  }
  EXPECT_GT(moved, 0u);

  // Every child dies within its lifetime and leaves the table, the count and the draw tasks; the
  // debris' smoke sparks with it.
  ASSERT_NO_FATAL_FAILURE(m.run(kChildLifetimeTicks));
  for (const Child& c : made) {
    EXPECT_FALSE(alive(m.engine().projectile, c)) << c.index;
    EXPECT_FALSE(drawn(m.engine(), c)) << c.index;
  }
  EXPECT_TRUE(children_of(m.engine().projectile).empty());
  EXPECT_EQ(m.engine().fire.live_sparks, 0u);
  // The turn plays on to its end.
  ASSERT_NO_FATAL_FAILURE(m.run(300));
}

}  // namespace
}  // namespace zk::runtime
