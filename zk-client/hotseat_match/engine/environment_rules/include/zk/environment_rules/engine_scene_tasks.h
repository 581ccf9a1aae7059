// The engine's own record of the scene task slots beside the full damage texts: the kind, the
// order and the task value of each slot (slot i is entry [i / 6][i % 6]) and the next task order.
// The draw-task checks compare a live slot's value with the task value the journal announced it
// with, which is its order; storing the table keeps them in step with the journaled texts.
#pragma once

#include "zk/engine/match_engine.h"
#include "zk/engine/tick_world.h"
#include "zk/environment_rules/damage_text.h"

namespace zk::environment_rules {

[[nodiscard]] engine::SceneTaskEntry engine_scene_task_entry(const SceneTask& task) noexcept;

// Writes every slot's record and the next task order into the tick's scene task words.
void store_engine_scene_tasks(const SceneTaskTable& table, engine::TickSceneTasks& tasks) noexcept;
// The same into the engine's environment.
void store_engine_scene_tasks(const SceneTaskTable& table, engine::Environment& environment) noexcept;

}  // namespace zk::environment_rules
