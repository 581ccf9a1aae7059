// The per-tick step of the common children: the lifecycle list read off the tables, and the
// RetainedChildren request over it in a fire context of the common source.
#include "zk/engine/common_child_step.h"

#include <algorithm>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/common_children.h"
#include "zk/engine/fire_children.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/task_tree.h"

namespace zk::engine {

using base::TextError;

std::vector<TaskEvent> common_child_lifecycle(const ProjectileTable& table,
                                              std::span<const SceneChild> scenes) {
  // The table never holds more records than a world-object identity can name.
  ZK_CHECK(table.size() <= kProjectileTableCapacity, "projectile table within its capacity");
  // (serial, index) of each child, so that sorting puts them in the order they were made.
  std::vector<std::pair<std::uint64_t, std::size_t>> bodies;
  for (std::size_t i = table.next_occupied(0); i < table.size(); i = table.next_occupied(i + 1)) {
    const ProjectileRecord& record = table[i];
    if (record.fire_spark.present == 0 && record.common_debris.present == 0) continue;
    bodies.emplace_back(record.order, i);
  }
  std::ranges::sort(bodies);
  std::vector<std::pair<std::uint64_t, std::size_t>> children;
  for (std::size_t i = 0; i < scenes.size() && i < kSceneChildren; ++i) {
    if (scenes[i].live()) children.emplace_back(scenes[i].identity, i);
  }
  std::ranges::sort(children);

  std::vector<TaskEvent> lifecycle;
  lifecycle.reserve(bodies.size() + children.size());
  for (const auto& [order, index] : bodies) {
    lifecycle.push_back(constructed_body_event(
        kTaskConstructedBody, PhysicalIdentity::world_object(static_cast<std::uint16_t>(index), order),
        std::nullopt));
  }
  for (const auto& [identity, index] : children) {
    lifecycle.push_back(
        scene_task_event(kSceneChildLifecycleTag, static_cast<std::uint16_t>(index), identity));
  }
  return lifecycle;
}

std::expected<void, TextError> step_match_common_children(const CommonChildWorld& world) {
  ZK_CHECK(world.actors != nullptr && world.actors->slots != nullptr && world.random != nullptr &&
               world.journal != nullptr && world.owner != nullptr && world.projectiles != nullptr &&
               world.order != nullptr,
           "common children step holds its records");
  const std::vector<TaskEvent> lifecycle = common_child_lifecycle(*world.projectiles, world.scenes);
  if (lifecycle.empty()) return {};

  FireContext context;
  context.source = FireSource::common();
  context.actors = world.actors;
  context.random = world.random;
  context.gravity = world.gravity;
  context.water_level = world.water_level;
  context.journal = world.journal;
  context.roster = world.roster;
  context.owner = world.owner;
  context.projectiles = world.projectiles;
  context.order = world.order;
  const FireChildRequest request{
      fire_child::RetainedChildren{world.scenes, std::span<const TaskEvent>(lifecycle), lifecycle.size()}};
  static_cast<void>(ZK_TRY(construct_fire_children(context, request)));
  return {};
}

}  // namespace zk::engine
