// The scene task tree's operations and the task event layout. The tree's lists are searched from
// the front: removal takes the first match and keeps the order of the others, because the order of
// the records is the order in which the world's tasks are visited.
#include "zk/engine/task_tree.h"

#include <algorithm>

#include "zk/engine/request_journal.h"

namespace zk::engine {
namespace {

// Keeps a tree of three kinds of list, the root, the world and one per team, in step with a stream
// of events. Events are built into or read from a fixed byte payload whose layout depends on the
// event kind, and the apply functions decode each one and hand it to the attach or remove step.
// Bodies may sit in any of the lists, while scene tasks sit only in the root, which both share.
// Each single step checks first and changes the tree last, but a batch stops at its first failure
// and keeps the steps already made.
constexpr std::string_view kTaskOutsideOwnerPool = "The task identity is outside its normal owner pool.";
constexpr std::string_view kTaskAlreadyAttached = "The normal task identity is already attached to a parent.";
constexpr std::string_view kTaskParentFull = "The normal task parent exceeds its live child bound.";
constexpr std::string_view kTaskUnsupportedParent =
    "The constructed task has no supported original parent address.";
constexpr std::string_view kTaskNoParent = "The task constructor has no recovered parent address.";
constexpr std::string_view kTaskRemovedAbsent = "The removed task is absent from its retained parent.";
constexpr std::string_view kTaskSceneOutsidePool =
    "The scene task identity is outside its normal owner pool.";
constexpr std::string_view kTaskSceneTaken = "The scene task slot is already attached to address5.";
constexpr std::string_view kTaskSceneAbsent = "The removed scene task is absent from address5.";

// Exclusive bound on the index of a kind 1 identity: 63763 is the last one accepted.
constexpr std::uint16_t kTaskWorldObjectPool = 63764;
constexpr std::uint32_t kTaskTeamParentCode = 2;
constexpr std::uint8_t kTaskParentKnownBit = 0x01;

// Offsets into the 48-byte record; the payload starts after the 8-byte kind.
constexpr std::size_t kTaskPayloadStart = 8;
// Constructed events hold the identity at payload byte 8, the flag at 24, the code at 28 and the
// team at 32. The other body events hold the identity at byte 0, so the kind must be known before
// the identity can be read.
constexpr std::size_t kTaskConstructedIdentityAt = 16 - kTaskPayloadStart;
constexpr std::size_t kTaskConstructedFlagAt = 32 - kTaskPayloadStart;
constexpr std::size_t kTaskConstructedCodeAt = 36 - kTaskPayloadStart;
constexpr std::size_t kTaskConstructedTeamAt = 40 - kTaskPayloadStart;
constexpr std::size_t kTaskBodyIdentityAt = 8 - kTaskPayloadStart;
constexpr std::size_t kTaskSceneValueAt = 8 - kTaskPayloadStart;
constexpr std::size_t kTaskSceneIdentityAt = 16 - kTaskPayloadStart;

// Writes the low byte first whatever the host's byte order, so 0x0102 is stored as 02 01. The
// width comes from the argument's type, so changing the type of a caller's value changes the
// stored layout. There is no bounds test: at + sizeof(T) must stay within 40.
template <typename T>
void task_put_le(std::array<std::uint8_t, 40>& payload, std::size_t at, T value) noexcept {
  for (std::size_t i = 0; i < sizeof(T); ++i) payload[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <typename T>
T task_get_le(const std::array<std::uint8_t, 40>& payload, std::size_t at) noexcept {
  T value = 0;
  // Each byte is widened to T before the shift; without that, the upper bytes of a 64-bit value
  // would be shifted out of a plain int.
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(T{payload[at + i]} << (8 * i));
  return value;
}

void task_put_identity(std::array<std::uint8_t, 40>& payload, std::size_t at,
                       const PhysicalIdentity& identity) noexcept {
  std::copy(identity.bytes.begin(), identity.bytes.end(), payload.begin() + static_cast<std::ptrdiff_t>(at));
}

PhysicalIdentity task_get_identity(const std::array<std::uint8_t, 40>& payload, std::size_t at) noexcept {
  PhysicalIdentity identity;
  std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(at), identity.bytes.size(),
              identity.bytes.begin());
  return identity;
}

base::TextError task_text(std::string_view message) {
  return base::TextError(message);
}

// Looks through the root, the world and all team lists, since a body may have only one parent in
// the whole tree. Root records of scene tasks are skipped by their tag.
bool task_attached_anywhere(const TaskTree& tree, const PhysicalIdentity& identity) noexcept {
  const auto body = [&](const TaskRootRecord& r) {
    return r.tag == TaskRootRecord::kBody && r.body == identity;
  };
  if (std::ranges::any_of(tree.root, body)) return true;
  if (std::ranges::find(tree.world, identity) != tree.world.end()) return true;
  return std::ranges::any_of(tree.teams, [&](const std::vector<PhysicalIdentity>& list) {
    return std::ranges::find(list, identity) != list.end();
  });
}

std::expected<void, base::TextError> task_append_bounded(std::vector<PhysicalIdentity>& list,
                                                         const PhysicalIdentity& identity) {
  // A list that has reached the limit is refused before the push, so a failure leaves it as it
  // was.
  if (list.size() >= kTaskListLimit) return std::unexpected(task_text(kTaskParentFull));
  list.push_back(identity);
  return {};
}

// The result tells the caller whether to go on to the next list.
bool task_erase_first(std::vector<PhysicalIdentity>& list, const PhysicalIdentity& identity) {
  const auto it = std::ranges::find(list, identity);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// The event does not name the parent, so the lists are searched in turn: root, world, then teams.
// attach_task refuses a body that is already in some list, so a tree filled through it holds at
// most one match. Absence from all of them is an error.
std::expected<void, base::TextError> task_remove_body(TaskTree& tree, const PhysicalIdentity& identity) {
  const auto root_it = std::ranges::find_if(tree.root, [&](const TaskRootRecord& r) {
    return r.tag == TaskRootRecord::kBody && r.body == identity;
  });
  if (root_it != tree.root.end()) {
    tree.root.erase(root_it);
    return {};
  }
  if (task_erase_first(tree.world, identity)) return {};
  for (auto& list : tree.teams)
    if (task_erase_first(list, identity)) return {};
  return std::unexpected(task_text(kTaskRemovedAbsent));
}

// One constructor event, whichever form it came in.
struct TaskConstructorForm {
  std::uint64_t kind = 0;
  PhysicalIdentity identity{};
  // Empty when the event gives no parent, which is an error for the two constructed kinds and is
  // ignored for the rest.
  std::optional<TaskParent> parent{};
};

// Shared by the byte events and the typed events, so both forms follow the same rules.
std::expected<void, base::TextError> task_apply_constructor(TaskTree& tree,
                                                            const TaskConstructorForm& event) {
  switch (event.kind) {
    case kTaskConstructedBody:
    case kTaskConstructedBodyAlt:
      if (!event.parent) return std::unexpected(task_text(kTaskNoParent));
      return attach_task(tree, event.identity, *event.parent);
    case kTaskRemovedBody:
      return task_remove_body(tree, event.identity);
    default:
      // A promotion changes only the registry; later kinds are not constructor events.
      return {};
  }
}

TaskConstructorForm task_decode_constructor(const TaskEvent& event) noexcept {
  TaskConstructorForm c;
  c.kind = event.kind;
  // The comparisons rely on the numeric order of the kinds: the constructed ones lowest, then the
  // other body events, then scene events. Parent fields are read only for constructed kinds,
  // because in other layouts those bytes do not hold a parent.
  if (event.kind <= kTaskPromotedBody) c.identity = task_event_identity(event);
  if (event.kind <= kTaskConstructedBodyAlt) c.parent = task_event_parent(event);
  return c;
}

// A scene task is unique by its number alone: number 7 with value 1 blocks number 7 with value 2.
// The number may equal kSceneTaskLimit, and the root's size limit counts bodies and scene tasks
// together.
std::expected<void, base::TextError> task_attach_scene(TaskTree& tree, std::uint16_t scene_task,
                                                       std::uint64_t value) {
  if (scene_task > kSceneTaskLimit) return std::unexpected(task_text(kTaskSceneOutsidePool));
  const bool taken = std::ranges::any_of(tree.root, [&](const TaskRootRecord& r) {
    return r.tag == TaskRootRecord::kSceneTask && r.scene_task == scene_task;
  });
  if (taken) return std::unexpected(task_text(kTaskSceneTaken));
  if (tree.root.size() >= kTaskRootLimit) return std::unexpected(task_text(kTaskParentFull));
  tree.root.push_back(TaskRootRecord::scene_task_record(scene_task, value));
  return {};
}

// Unlike attaching, removal must match both the number and the value. If 7 is attached with value
// 1, removing 7 with value 2 fails and leaves the record in place.
std::expected<void, base::TextError> task_remove_scene(TaskTree& tree, std::uint16_t scene_task,
                                                       std::uint64_t value) {
  const auto it = std::ranges::find_if(tree.root, [&](const TaskRootRecord& r) {
    return r.tag == TaskRootRecord::kSceneTask && r.scene_task == scene_task && r.task_value == value;
  });
  if (it == tree.root.end()) return std::unexpected(task_text(kTaskSceneAbsent));
  tree.root.erase(it);
  return {};
}

}  // namespace

TaskEvent constructed_body_event(std::uint64_t kind, const PhysicalIdentity& identity,
                                 std::optional<TaskParent> parent) noexcept {
  TaskEvent event;
  event.kind = kind;
  task_put_identity(event.payload, kTaskConstructedIdentityAt, identity);
  // The flag bit is what marks the parent as known. Without a parent the flag, code and team bytes
  // stay as a new event has them, and task_event_parent looks at the bit before it reads the other
  // two.
  if (parent) {
    event.payload[kTaskConstructedFlagAt] = kTaskParentKnownBit;
    task_put_le(event.payload, kTaskConstructedCodeAt, parent->code);
    task_put_le(event.payload, kTaskConstructedTeamAt, parent->team);
  }
  return event;
}

// The identity goes to the start of the payload, not to the place a constructed event uses, and
// task_event_identity picks the matching offset from the kind.
TaskEvent removed_body_event(const PhysicalIdentity& identity) noexcept {
  TaskEvent event;
  event.kind = kTaskRemovedBody;
  task_put_identity(event.payload, kTaskBodyIdentityAt, identity);
  return event;
}

TaskEvent promoted_body_event(const PhysicalIdentity& identity) noexcept {
  TaskEvent event;
  event.kind = kTaskPromotedBody;
  task_put_identity(event.payload, kTaskBodyIdentityAt, identity);
  return event;
}

// The caller chooses between attach and removal through kind, which is stored as given. The value
// takes payload bytes 0 to 7 and the task number bytes 8 and 9.
TaskEvent scene_task_event(std::uint64_t kind, std::uint16_t scene_task, std::uint64_t value) noexcept {
  TaskEvent event;
  event.kind = kind;
  task_put_le(event.payload, kTaskSceneValueAt, value);
  task_put_le(event.payload, kTaskSceneIdentityAt, scene_task);
  return event;
}

// Meaningful only for body events. On a scene event it would read the stored value's bytes as an
// identity, so callers test the kind first.
PhysicalIdentity task_event_identity(const TaskEvent& event) noexcept {
  return task_get_identity(event.payload, event.kind <= kTaskConstructedBodyAlt ? kTaskConstructedIdentityAt
                                                                                : kTaskBodyIdentityAt);
}

// Looks only at the flag bit, not at the kind, so it must be called for constructed events alone.
std::optional<TaskParent> task_event_parent(const TaskEvent& event) noexcept {
  if ((event.payload[kTaskConstructedFlagAt] & kTaskParentKnownBit) == 0) return std::nullopt;
  return TaskParent{task_get_le<std::uint32_t>(event.payload, kTaskConstructedCodeAt),
                    task_get_le<std::uint32_t>(event.payload, kTaskConstructedTeamAt)};
}

// Reads two bytes, matching the 16-bit number that scene_task_event writes; the kind is not tested
// here.
std::uint16_t task_event_scene_task(const TaskEvent& event) noexcept {
  return task_get_le<std::uint16_t>(event.payload, kTaskSceneIdentityAt);
}

std::uint64_t task_event_value(const TaskEvent& event) noexcept {
  return task_get_le<std::uint64_t>(event.payload, kTaskSceneValueAt);
}

// Turns the typed form into the byte form. The tests go up through the kinds, and a kind that is
// not a body event yields an event with the kind set and no identity or parent written.
TaskEvent ConstructorTaskEvent::task_event() const noexcept {
  if (kind <= kTaskConstructedBodyAlt) return constructed_body_event(kind, identity, parent);
  if (kind == kTaskRemovedBody) return removed_body_event(identity);
  if (kind == kTaskPromotedBody) return promoted_body_event(identity);
  TaskEvent event;
  event.kind = kind;
  return event;
}

// What is compared depends on the identity's kind: kind 0 by slot, kinds 1 and 2 by index, each
// with an exclusive bound. Other kinds belong to no pool and are refused.
bool task_identity_in_owner_pool(const PhysicalIdentity& identity) noexcept {
  switch (identity.kind()) {
    case 0:
      return identity.slot() < sim::kActorSlots;
    case 1:
      return identity.index() < kTaskWorldObjectPool;
    case 2:
      return identity.index() < sim::kActorSlots;
    default:
      return false;
  }
}

// The identity is tested before the parent, so a duplicate is reported as such even when the
// parent is full or unsupported. Each refusal comes before any push, so a failed call leaves the
// tree unchanged.
std::expected<void, base::TextError> attach_task(TaskTree& tree, const PhysicalIdentity& identity,
                                                 TaskParent parent) {
  if (!task_identity_in_owner_pool(identity)) return std::unexpected(task_text(kTaskOutsideOwnerPool));
  if (task_attached_anywhere(tree, identity)) return std::unexpected(task_text(kTaskAlreadyAttached));
  if (parent == TaskParent::root()) {
    if (tree.root.size() >= kTaskRootLimit) return std::unexpected(task_text(kTaskParentFull));
    tree.root.push_back(TaskRootRecord::body_record(identity));
    return {};
  }
  // Teams are counted from 1, so team 3 uses teams[2]. The lower bound matters: team 0 would wrap
  // around in the unsigned subtraction and index far outside the table.
  if (parent.code == kTaskTeamParentCode && parent.team >= 1 && parent.team <= kTaskTeams)
    return task_append_bounded(tree.teams[parent.team - 1], identity);
  if (parent == TaskParent::world()) return task_append_bounded(tree.world, identity);
  return std::unexpected(task_text(kTaskUnsupportedParent));
}

// Applies events in order, since a removal can depend on an earlier attach. Scene events are
// skipped, so a mixed stream may be passed. On failure the error is returned at once, later events
// are not applied and earlier ones are not undone.
std::expected<void, base::TextError> apply_task_constructors(TaskTree& tree,
                                                             std::span<const TaskEvent> events) {
  for (const TaskEvent& event : events) {
    if (event.kind > kTaskPromotedBody) continue;
    if (auto applied = task_apply_constructor(tree, task_decode_constructor(event)); !applied) return applied;
  }
  return {};
}

// Same rules for events still in typed form; the fields are passed on directly, without going
// through the payload.
std::expected<void, base::TextError> apply_task_constructors(TaskTree& tree,
                                                             std::span<const ConstructorTaskEvent> events) {
  for (const ConstructorTaskEvent& event : events) {
    if (event.kind > kTaskPromotedBody) continue;
    if (auto applied =
            task_apply_constructor(tree, TaskConstructorForm{event.kind, event.identity, event.parent});
        !applied)
      return applied;
  }
  return {};
}

// Handles body and scene events in one pass, which keeps their relative order in the root list.
// Kinds below the scene attach go to the constructor step, that kind itself attaches, and higher
// ones remove. A failure ends the batch with the earlier changes kept.
std::expected<void, base::TextError> apply_scene_task_records(TaskTree& tree,
                                                              std::span<const TaskEvent> events) {
  for (const TaskEvent& event : events) {
    // Starts out as success and is replaced by the result of whichever branch runs.
    std::expected<void, base::TextError> applied;
    if (event.kind < kTaskSceneAttached)
      applied = task_apply_constructor(tree, task_decode_constructor(event));
    else if (event.kind == kTaskSceneAttached)
      applied = task_attach_scene(tree, task_event_scene_task(event), task_event_value(event));
    else
      applied = task_remove_scene(tree, task_event_scene_task(event), task_event_value(event));
    if (!applied) return applied;
  }
  return {};
}

}  // namespace zk::engine
