// The per-tick step of the common children: the lifecycle list read off the tables, and one step of
// every child it names in the fire context the step builds.
#include "zk/engine/common_child_step.h"

#include <gtest/gtest.h>

#include <vector>

#include "fire_test_world.h"
#include "zk/engine/common_children.h"
#include "zk/engine/task_tree.h"

namespace zk::engine::common_child_step_test {
namespace {

using fire_test::FireWorld;
using fire_test::kWaterRow;
using fire_test::px;

TaskEvent body_entry(std::size_t index, std::uint64_t order) {
  return constructed_body_event(kTaskConstructedBody,
                                PhysicalIdentity::world_object(static_cast<std::uint16_t>(index), order),
                                std::nullopt);
}

// The world of the step over a fire test world, and the scene-child table beside it.
struct StepWorld {
  FireWorld w;
  SceneChildTable scenes{};

  CommonChildWorld world() {
    CommonChildWorld c;
    c.actors = &w.actors;
    c.random = &w.random();
    c.gravity = 0x2000;
    c.water_level = kWaterRow;
    c.journal = &w.journal;
    c.roster = w.c.roster;
    c.owner = &w.owner;
    c.projectiles = &w.table();
    c.order = &w.order;
    c.scenes = scenes;
    return c;
  }
  std::size_t spark(std::int32_t age_step) {
    spawn_live_spark(w.c, SparkRequest{kFireSparkFirstWord, px(50), px(60), 0, 0, kSmokeSparkKind, age_step},
                     false);
    EXPECT_FALSE(w.c.deferred.has_value());
    return task_event_identity(w.journal.task_events.back()).index();
  }
  std::size_t debris(std::int32_t y, std::int32_t vy, std::int32_t age_step) {
    DebrisRequest d;
    d.x = px(200);
    d.y = y;
    d.vy = vy;
    d.long_timing = age_step;
    d.flags = kDebrisFlags;
    spawn_fire_debris(w.c, d);
    EXPECT_FALSE(w.c.deferred.has_value());
    return task_event_identity(w.journal.task_events.back()).index();
  }
};

TEST(CommonChildLifecycle, NamesTheLiveChildrenInTheOrderTheyWereMade) {
  ProjectileTable table = initial_projectile_table();
  const auto spark = [&](std::size_t i, std::uint64_t order) {
    table[i] = ProjectileRecord{};
    table[i].order = order;
    table[i].fire_spark.present = 1;
  };
  spark(7, 40);
  spark(2, 90);
  table[4] = ProjectileRecord{};
  table[4].order = 60;
  table[4].common_debris.present = 1;
  // A plain body and a vacant record whose leftover bytes still say spark are no children.
  table[5] = ProjectileRecord{};
  table[5].order = 10;
  table[9].fire_spark.present = 1;
  table[9].order = 5;
  ASSERT_TRUE(table[9].vacant());

  SceneChildTable scenes{};
  scenes[30].state = 0;
  scenes[30].identity = 12;
  scenes[3].state = kSceneChildRetiring;
  scenes[3].identity = 14;
  scenes[50].state = kSceneChildRetired;
  scenes[50].identity = 1;

  const std::vector<TaskEvent> expected{body_entry(7, 40), body_entry(4, 60), body_entry(2, 90),
                                        scene_task_event(kSceneChildLifecycleTag, 30, 12),
                                        scene_task_event(kSceneChildLifecycleTag, 3, 14)};
  EXPECT_EQ(common_child_lifecycle(table, scenes), expected);
  EXPECT_TRUE(common_child_lifecycle(initial_projectile_table(), SceneChildTable{}).empty());
}

TEST(CommonChildStep, EveryLiveChildTakesOneStep) {
  StepWorld s;
  const std::size_t spark = s.spark(0x1000);
  const std::size_t debris = s.debris(px(100), 0, 0x100);
  s.scenes[6].state = 0;
  s.scenes[6].y = px(650);
  s.scenes[6].vy = -px(2);
  s.scenes[6].weight = 0x10000;
  s.scenes[6].identity = 3;

  ASSERT_TRUE(step_match_common_children(s.world()).has_value());
  EXPECT_EQ(s.w.table()[spark].fire_spark.age, 0x1000);
  EXPECT_EQ(s.w.table()[debris].common_debris.age, 0x100);
  // Gravity is added to falling debris once it has moved.
  EXPECT_EQ(s.w.table()[debris].common_debris.vy, 0x2000);
  EXPECT_EQ(s.scenes[6].y, px(648));

  ASSERT_TRUE(step_match_common_children(s.world()).has_value());
  EXPECT_EQ(s.w.table()[spark].fire_spark.age, 0x2000);
  EXPECT_EQ(s.w.table()[debris].common_debris.y, px(100) + 0x2000);
}

TEST(CommonChildStep, ChildrenLeaveTheTableWhenTheirTimeIsUp) {
  StepWorld s;
  const std::size_t spark = s.spark(0x4000);
  const std::size_t debris = s.debris(px(100), 0, 0x6000);
  const std::size_t sinking = s.debris(px(kWaterRow - 1), px(2), 0x100);
  s.scenes[1].state = 0;
  s.scenes[1].y = px(kWaterRow + 1);
  s.scenes[1].vy = -px(2);
  s.scenes[1].identity = 8;
  ASSERT_EQ(s.w.owner.live_sparks, 1u);

  // The debris that reaches the water and the bubble that reaches its surface go at once.
  ASSERT_TRUE(step_match_common_children(s.world()).has_value());
  EXPECT_TRUE(s.w.table()[sinking].vacant());
  EXPECT_FALSE(s.scenes[1].live());
  // Ages 0.25 a step: alive after three steps, gone at the fourth, when it would reach 1.0. The
  // debris passes 0xFFFF at its third step.
  ASSERT_TRUE(step_match_common_children(s.world()).has_value());
  EXPECT_FALSE(s.w.table()[debris].vacant());
  ASSERT_TRUE(step_match_common_children(s.world()).has_value());
  EXPECT_TRUE(s.w.table()[debris].vacant());
  EXPECT_FALSE(s.w.table()[spark].vacant());
  ASSERT_TRUE(step_match_common_children(s.world()).has_value());
  EXPECT_TRUE(s.w.table()[spark].vacant());
  EXPECT_EQ(s.w.owner.live_sparks, 0u);
  EXPECT_TRUE(common_child_lifecycle(s.w.table(), s.scenes).empty());
}

TEST(CommonChildStep, WithoutChildrenNothingChanges) {
  StepWorld s;
  const RequestJournal journal = s.w.journal;
  const sim::EngineRandomSet random = s.w.random();
  const ProjectileTable table = s.w.table();
  ASSERT_TRUE(step_match_common_children(s.world()).has_value());
  EXPECT_EQ(s.w.journal, journal);
  EXPECT_EQ(s.w.random(), random);
  EXPECT_EQ(s.w.table(), table);
}

TEST(CommonChildStep, AFailureIsTheRequestsText) {
  StepWorld s;
  s.spark(0x10000);
  s.w.owner.live_sparks = 0;
  const auto stepped = step_match_common_children(s.world());
  ASSERT_FALSE(stepped.has_value());
  EXPECT_EQ(stepped.error().message(), "The live spark count is inconsistent.");
}

}  // namespace
}  // namespace zk::engine::common_child_step_test
