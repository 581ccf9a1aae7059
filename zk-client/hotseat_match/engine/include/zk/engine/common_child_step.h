// The per-tick step of the common children of a running match: the sparks and debris of the
// projectile table and the bubbles of the scene-child table that fire and blasts leave behind. Each
// tick the engine moves, ages and retires every one of them through the RetainedChildren request of
// the fire children (common_children.h), over the lifecycle list of the children alive in the tables.
//
// The engine keeps no lifecycle list of its own between ticks: the children are their own record of
// which of them live, so the list never names a child that is gone and never misses one that any
// step made, and a failing tick, which drops its working records, leaves nothing behind.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/common_children.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"

namespace zk::sim {
struct EngineRandomSet;
}

namespace zk::engine {

struct FireCounters;

// The lifecycle list of the common children that live in the tables: every spark and debris of the
// projectile table in the order they were made (by their serial, the record's `order`), then every
// live scene child in the order it was made (by its identity), each as the task event that names it
// (a constructed body for a record, tag 5 for a scene child).
[[nodiscard]] std::vector<TaskEvent> common_child_lifecycle(const ProjectileTable& table,
                                                            std::span<const SceneChild> scenes);

// What the common children are stepped in: the tick's working actor table, random words, gravity
// (16.16 per tick) and water level (whole pixels), its journal, the team sizes that a common burst
// is checked against, the fire owner record, the projectile table with the serial counter of new
// records, and the scene-child table.
struct CommonChildWorld {
  ActorTable* actors = nullptr;
  sim::EngineRandomSet* random = nullptr;
  std::int32_t gravity = 0;
  std::int32_t water_level = 0;
  RequestJournal* journal = nullptr;
  CueRoster roster{};
  FireCounters* owner = nullptr;
  ProjectileTable* projectiles = nullptr;
  std::uint64_t* order = nullptr;
  std::span<SceneChild> scenes{};
};

// One step of every common child the tables hold (common_child_lifecycle), as the RetainedChildren
// request of the fire children in a fire context of the common source over `world`. With no child
// alive it does nothing at all: closing a fire request flushes the actors' requests into the
// journal, which a tick without children must not see. A failure is the request's text.
[[nodiscard]] std::expected<void, base::TextError> step_match_common_children(const CommonChildWorld& world);

}  // namespace zk::engine
