// The scene task tree: every body of the match world hangs under one parent (the root, one of the
// six team parents, or the shared world parent), and the root also holds the numbered scene tasks.
// Construction fills the tree with the actors and the initial world bodies; during a tick the engine
// steps record task events in the journal, and the tick applies that run of events to a copy of the
// tree. The tree is a plain value: copying it is how a step keeps the tree it started from.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/identity_registry.h"

namespace zk::engine {

struct TaskEvent;  // the journal's 48-byte task event (request_journal.h)

inline constexpr std::size_t kTaskRootLimit = 63860;
inline constexpr std::size_t kTaskListLimit = 63812;
inline constexpr std::size_t kTaskTeams = 6;
inline constexpr std::uint16_t kSceneTaskLimit = 95;  // scene task identities run 0 to 95

// A parent address as the tree's callers pass it: (5, 0) the root, (2, t) with t 1 to 6 the parent
// of team t, (6, 0) the world parent. Every other pair is refused by the operations.
struct TaskParent {
  std::uint32_t code = 0;
  std::uint32_t team = 0;

  [[nodiscard]] static constexpr TaskParent root() noexcept { return {5, 0}; }
  [[nodiscard]] static constexpr TaskParent team_parent(std::uint32_t team) noexcept { return {2, team}; }
  [[nodiscard]] static constexpr TaskParent world() noexcept { return {6, 0}; }
  friend bool operator==(const TaskParent&, const TaskParent&) = default;
};

// One record under the root: a body (tag 0) or a scene task (tag 1) with its identity and value.
struct TaskRootRecord {
  static constexpr std::uint16_t kBody = 0;
  static constexpr std::uint16_t kSceneTask = 1;

  std::uint16_t tag = kBody;
  std::uint16_t scene_task = 0;  // tag 1
  std::uint64_t task_value = 0;  // tag 1
  PhysicalIdentity body{};       // tag 0

  [[nodiscard]] static TaskRootRecord body_record(const PhysicalIdentity& identity) noexcept {
    TaskRootRecord r;
    r.body = identity;
    return r;
  }
  [[nodiscard]] static TaskRootRecord scene_task_record(std::uint16_t identity,
                                                        std::uint64_t value) noexcept {
    TaskRootRecord r;
    r.tag = kSceneTask;
    r.scene_task = identity;
    r.task_value = value;
    return r;
  }
  friend bool operator==(const TaskRootRecord&, const TaskRootRecord&) = default;
};

// The engine's `draw_tasks`. Empty when the engine is built; filled by construction.
struct TaskTree {
  std::vector<TaskRootRecord> root{};                             // at most 63,860
  std::vector<PhysicalIdentity> world{};                          // at most 63,812
  std::array<std::vector<PhysicalIdentity>, kTaskTeams> teams{};  // teams 1 to 6, each at most 63,812
  friend bool operator==(const TaskTree&, const TaskTree&) = default;
};

// The kinds of a task event (the 48-byte records of the journal's `task_events`).
inline constexpr std::uint64_t kTaskConstructedBody = 0;  // 0 and 1: a body constructed
inline constexpr std::uint64_t kTaskConstructedBodyAlt = 1;
inline constexpr std::uint64_t kTaskRemovedBody = 2;
inline constexpr std::uint64_t kTaskPromotedBody = 3;  // brought to the front; the tree ignores it
inline constexpr std::uint64_t kTaskSceneAttached = 4;
inline constexpr std::uint64_t kTaskSceneRemoved = 5;  // 5 and above

// The writers and readers of the task event layout. Offsets count from the start of the 48-byte
// record (the kind is bytes 0 to 7). Kinds 0 and 1: the identity in bytes 16 to 31, a flag byte at
// 32 whose bit 0 tells that the parent is known, the parent (code, team) in bytes 36 to 43. Kinds 2
// and 3: the identity in bytes 8 to 23. Kinds 4 and above: the task value in bytes 8 to 15 and the
// scene task identity in bytes 16 and 17. Words are little-endian.
[[nodiscard]] TaskEvent constructed_body_event(std::uint64_t kind, const PhysicalIdentity& identity,
                                               std::optional<TaskParent> parent) noexcept;
[[nodiscard]] TaskEvent removed_body_event(const PhysicalIdentity& identity) noexcept;
[[nodiscard]] TaskEvent promoted_body_event(const PhysicalIdentity& identity) noexcept;
[[nodiscard]] TaskEvent scene_task_event(std::uint64_t kind, std::uint16_t scene_task,
                                         std::uint64_t value) noexcept;

// The body identity of an event of kinds 0 to 3.
[[nodiscard]] PhysicalIdentity task_event_identity(const TaskEvent& event) noexcept;
// The parent of a constructed-body event, when its flag says it is known.
[[nodiscard]] std::optional<TaskParent> task_event_parent(const TaskEvent& event) noexcept;
[[nodiscard]] std::uint16_t task_event_scene_task(const TaskEvent& event) noexcept;
[[nodiscard]] std::uint64_t task_event_value(const TaskEvent& event) noexcept;

// One entry of a prepared match's registration list: a constructor task event (kinds 0 and 1 are
// live: the body's identity and its parent) with the registration byte that tells construction
// what to do with the identity in the registry (0 register, 1 register and promote to rank 0, any
// other value nothing).
struct ConstructorTaskEvent {
  static constexpr std::uint8_t kRegister = 0;
  static constexpr std::uint8_t kRegisterAndPromote = 1;

  std::uint32_t kind = 0;
  PhysicalIdentity identity{};
  std::optional<TaskParent> parent{};
  std::uint8_t registration = kRegister;

  [[nodiscard]] bool live() const noexcept { return kind <= 1; }
  // The same event in the 48-byte layout (kinds 0 to 3 carry the identity; other kinds nothing).
  [[nodiscard]] TaskEvent task_event() const noexcept;
  friend bool operator==(const ConstructorTaskEvent&, const ConstructorTaskEvent&) = default;
};

// Whether the identity may be attached at all: an actor of slot below 48, a world object of index
// below 63,764, or a grave of slot below 48.
[[nodiscard]] bool task_identity_in_owner_pool(const PhysicalIdentity& identity) noexcept;

// Adds a body under a parent; refused when the identity is outside the owner pool, already under
// any parent, the parent is full, or the parent address is not one of the three kinds.
[[nodiscard]] std::expected<void, base::TextError> attach_task(TaskTree& tree,
                                                               const PhysicalIdentity& identity,
                                                               TaskParent parent);

// Applies the events of kinds 0 to 3 in order (kinds 4 and above are not constructor events and are
// passed over). The first failure stops the run and is returned; the events before it stay applied.
[[nodiscard]] std::expected<void, base::TextError> apply_task_constructors(TaskTree& tree,
                                                                           std::span<const TaskEvent> events);
// The same over a registration list.
[[nodiscard]] std::expected<void, base::TextError> apply_task_constructors(
    TaskTree& tree, std::span<const ConstructorTaskEvent> events);

// Applies a run of task events of every kind in list order; the first failure stops the run and is
// returned (the events before it stay applied, so callers work on a copy of the tree).
[[nodiscard]] std::expected<void, base::TextError> apply_scene_task_records(
    TaskTree& tree, std::span<const TaskEvent> events);

}  // namespace zk::engine
