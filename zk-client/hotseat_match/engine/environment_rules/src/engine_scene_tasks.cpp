// The engine's record of the scene task slots. See the header.
#include "zk/environment_rules/engine_scene_tasks.h"

namespace zk::environment_rules {

namespace {

using EngineSlots =
    std::array<std::array<engine::SceneTaskEntry, engine::kSceneTaskSubEntries>, engine::kSceneTaskSlots>;
// The flat index is split into a quotient and a remainder by kSceneTaskSubEntries below, so the
// flat table must hold exactly as many tasks as the nested array has entries.
static_assert(engine::kSceneTaskSlots * engine::kSceneTaskSubEntries == kSceneTaskSlots);
static_assert(engine::kSceneTaskFree == kSceneTaskFree);

void store_slots(const SceneTaskTable& table, EngineSlots& slots) noexcept {
  for (std::size_t i = 0; i < kSceneTaskSlots; ++i) {
    slots[i / engine::kSceneTaskSubEntries][i % engine::kSceneTaskSubEntries] =
        engine_scene_task_entry(table.tasks[i]);
  }
}

}  // namespace

engine::SceneTaskEntry engine_scene_task_entry(const SceneTask& task) noexcept {
  // A free task becomes the default entry, whatever order it still holds.
  if (task.kind == kSceneTaskFree) return engine::SceneTaskEntry{};
  // The order fills both remaining fields: a task with order 901 gives {kind, 901, 901}.
  return engine::SceneTaskEntry{task.kind, task.order, task.order};
}

void store_engine_scene_tasks(const SceneTaskTable& table, engine::TickSceneTasks& tasks) noexcept {
  store_slots(table, tasks.scene_tasks);
  tasks.next_order = table.next_order;
}

void store_engine_scene_tasks(const SceneTaskTable& table, engine::Environment& environment) noexcept {
  // Entries of free tasks are overwritten too, so nothing of an earlier table stays behind.
  store_slots(table, environment.scene_tasks);
  environment.scene_tasks_next_order = table.next_order;
}

}  // namespace zk::environment_rules
