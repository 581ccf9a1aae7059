// The scene task tree: attaching bodies under their parents, the constructor events of
// construction, and the runs of task events that a tick applies.
#include <gtest/gtest.h>

#include <vector>

#include "zk/engine/request_journal.h"
#include "zk/engine/task_tree.h"

namespace zk::engine {
namespace {

// The tests compare these texts in full, so changing one word of a message in the library fails
// them here too.
constexpr std::string_view kOutside = "The task identity is outside its normal owner pool.";
constexpr std::string_view kAttached = "The normal task identity is already attached to a parent.";
constexpr std::string_view kFull = "The normal task parent exceeds its live child bound.";
constexpr std::string_view kNoSuchParent = "The constructed task has no supported original parent address.";
constexpr std::string_view kRemovedAbsent = "The removed task is absent from its retained parent.";

// Index and serial both belong to the identity, so object(1) is index 1 with serial 7001. Deriving
// the serial from the index lets two calls with the same index name the same body, which the
// duplicate and removal tests rely on.
PhysicalIdentity object(std::uint16_t i) {
  return PhysicalIdentity::world_object(i, 7000u + i);
}

// Success is folded into the text "ok", so a single comparison checks both the outcome and the
// message; error() is read only when there is no value.
std::string error_of(const std::expected<void, base::TextError>& r) {
  return r ? std::string("ok") : r.error().message();
}

// Codes 5 and 6 are accepted with team 0 only, while code 2 needs a team from 1 to 6. The table
// holds both ends of that range and the first value beyond each.
TEST(EngineTaskTree, ParentAddresses) {
  struct Case {
    TaskParent parent;
    bool accepted;
  };
  const Case cases[] = {
      {{5, 0}, true},  {{2, 1}, true},  {{2, 6}, true},  {{6, 0}, true},  {{2, 0}, false},
      {{2, 7}, false}, {{6, 1}, false}, {{5, 1}, false}, {{3, 0}, false}, {{0, 0}, false},
  };
  for (const Case& c : cases) {
    // A fresh tree for each case keeps actor 3 unattached; with a shared tree the second case
    // would already fail as a duplicate, whatever its parent.
    TaskTree tree;
    const auto r = attach_task(tree, PhysicalIdentity::actor(3), c.parent);
    SCOPED_TRACE(testing::Message() << c.parent.code << "," << c.parent.team);
    EXPECT_EQ(error_of(r), c.accepted ? std::string("ok") : std::string(kNoSuchParent));
    // A refused parent must leave nothing behind, so the tree still equals a newly made one.
    if (!c.accepted) {
      EXPECT_EQ(tree, TaskTree{});
    }
  }
}

// Team numbers count from 1 and the lists from 0, so team 2 lands in teams[1]. The root differs
// from the other lists: it stores TaskRootRecord values, because scene tasks stand there beside
// bodies, and a body has to be wrapped by body_record.
TEST(EngineTaskTree, BodiesLandInTheirParentsList) {
  TaskTree tree;
  ASSERT_TRUE(attach_task(tree, PhysicalIdentity::actor(9), TaskParent::team_parent(2)).has_value());
  ASSERT_TRUE(attach_task(tree, object(4), TaskParent::world()).has_value());
  ASSERT_TRUE(attach_task(tree, PhysicalIdentity::grave(5, 1), TaskParent::root()).has_value());
  EXPECT_EQ(tree.teams[1], std::vector<PhysicalIdentity>{PhysicalIdentity::actor(9)});
  EXPECT_EQ(tree.world, std::vector<PhysicalIdentity>{object(4)});
  ASSERT_EQ(tree.root.size(), 1u);
  EXPECT_EQ(tree.root[0], TaskRootRecord::body_record(PhysicalIdentity::grave(5, 1)));
}

// The duplicate check has to look through every kind of list, not just the one being attached to.
// The identity is planted in turn in a team list, the root and the world list, and is then offered
// to another parent.
TEST(EngineTaskTree, AnIdentityHasOneParent) {
  TaskTree tree;
  ASSERT_TRUE(attach_task(tree, PhysicalIdentity::actor(9), TaskParent::team_parent(2)).has_value());
  const TaskTree before = tree;
  EXPECT_EQ(error_of(attach_task(tree, PhysicalIdentity::actor(9), TaskParent::root())), kAttached);
  EXPECT_EQ(error_of(attach_task(tree, PhysicalIdentity::actor(9), TaskParent::team_parent(2))), kAttached);
  // The identity check comes before the parent check.
  EXPECT_EQ(error_of(attach_task(tree, PhysicalIdentity::actor(9), TaskParent{9, 9})), kAttached);
  // All three refusals above left the tree as it was, including the one whose parent address is
  // itself invalid.
  EXPECT_EQ(tree, before);

  ASSERT_TRUE(attach_task(tree, object(1), TaskParent::root()).has_value());
  EXPECT_EQ(error_of(attach_task(tree, object(1), TaskParent::world())), kAttached);
  ASSERT_TRUE(attach_task(tree, object(2), TaskParent::world()).has_value());
  EXPECT_EQ(error_of(attach_task(tree, object(2), TaskParent::team_parent(6))), kAttached);
  // Another serial is another world object.
  EXPECT_TRUE(attach_task(tree, PhysicalIdentity::world_object(2, 1), TaskParent::world()).has_value());
}

// Each pool is tested at its last accepted index and the one after it: 47 and 48 for actors and
// graves, 63763 and 63764 for world objects. The serial plays no part in these cases.
TEST(EngineTaskTree, OwnerPool) {
  struct Case {
    PhysicalIdentity identity;
    bool inside;
  };
  // The first byte is written directly to get an identity that belongs to none of the three pools
  // above.
  PhysicalIdentity other_kind;
  other_kind.bytes[0] = 3;
  const Case cases[] = {
      {PhysicalIdentity::actor(47), true},
      {PhysicalIdentity::actor(48), false},
      {PhysicalIdentity::world_object(63763, 0), true},
      {PhysicalIdentity::world_object(63764, 0), false},
      {PhysicalIdentity::grave(47, 9), true},
      {PhysicalIdentity::grave(48, 9), false},
      {other_kind, false},
  };
  for (const Case& c : cases) {
    // The predicate and attach_task must agree on each identity. The parent is valid and the tree
    // empty, so the pool check is the only thing that can refuse.
    EXPECT_EQ(task_identity_in_owner_pool(c.identity), c.inside);
    TaskTree tree;
    EXPECT_EQ(error_of(attach_task(tree, c.identity, TaskParent::world())),
              c.inside ? std::string("ok") : std::string(kOutside));
  }
}

// The bound is inclusive: a list may hold exactly its limit, and the next attach is refused
// without growing it. Resizing the lists directly bypasses attach_task, which would reject the
// repeated filler identities.
TEST(EngineTaskTree, ParentCapacities) {
  TaskTree tree;
  // The filler is made of scene task records, so it cannot be mistaken for one of the attached
  // objects; a match would give the duplicate text instead of the full one.
  tree.root.resize(kTaskRootLimit - 1, TaskRootRecord::scene_task_record(0, 0));
  ASSERT_TRUE(attach_task(tree, object(1), TaskParent::root()).has_value());
  EXPECT_EQ(error_of(attach_task(tree, object(2), TaskParent::root())), kFull);
  EXPECT_EQ(tree.root.size(), kTaskRootLimit);

  tree.world.resize(kTaskListLimit - 1, PhysicalIdentity::grave(0, 0));
  ASSERT_TRUE(attach_task(tree, object(3), TaskParent::world()).has_value());
  EXPECT_EQ(error_of(attach_task(tree, object(4), TaskParent::world())), kFull);
  EXPECT_EQ(tree.world.size(), kTaskListLimit);

  // Index 4 is the list of team 5. It is filled to the limit, so the very first attach fails.
  tree.teams[4].resize(kTaskListLimit, PhysicalIdentity::grave(1, 0));
  EXPECT_EQ(error_of(attach_task(tree, object(5), TaskParent::team_parent(5))), kFull);
  // The same object now goes to team 4, which shows two things: the refusal above did not leave it
  // attached, and a full list does not block its neighbours.
  EXPECT_TRUE(attach_task(tree, object(5), TaskParent::team_parent(4)).has_value());
}

// The byte positions are part of the contract, not just the round trip through the accessors. A
// payload index is the record offset less 8, so the identity at offset 16 starts at payload[8] and
// the parent's team at offset 40 is payload[32].
TEST(EngineTaskTree, EventLayout) {
  const PhysicalIdentity id = PhysicalIdentity::world_object(0x1234, 0x1122334455667788u);
  const TaskEvent built = constructed_body_event(1, id, TaskParent{2, 5});
  EXPECT_EQ(built.kind, 1u);
  // Offsets counted from the start of the 48-byte record, the payload starting at byte 8.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(built.payload[16 - 8 + i], id.bytes[i]);
  EXPECT_EQ(built.payload[32 - 8], 1);
  EXPECT_EQ(built.payload[36 - 8], 2);
  EXPECT_EQ(built.payload[40 - 8], 5);
  EXPECT_EQ(task_event_identity(built), id);
  EXPECT_EQ(task_event_parent(built), (TaskParent{2, 5}));
  // An event without a parent must read back as no parent at all, not as the address {0, 0}.
  EXPECT_EQ(task_event_parent(constructed_body_event(0, id, std::nullopt)), std::nullopt);

  // A removal carries its identity from payload[0], a construction from payload[8].
  // task_event_identity therefore has to choose the position by the kind of event.
  const TaskEvent removed = removed_body_event(id);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(removed.payload[i], id.bytes[i]);
  EXPECT_EQ(task_event_identity(removed), id);

  // The value is stored lowest byte first, so 0x0102030405060708 begins with 0x08 and ends with
  // 0x01 at payload[7]. The scene task's identity follows at payload[8].
  const TaskEvent scene = scene_task_event(4, 0x5F, 0x0102030405060708u);
  EXPECT_EQ(scene.payload[0], 0x08);
  EXPECT_EQ(scene.payload[7], 0x01);
  EXPECT_EQ(scene.payload[16 - 8], 0x5F);
  EXPECT_EQ(scene.payload[17 - 8], 0x00);
  EXPECT_EQ(task_event_scene_task(scene), 0x5F);
  EXPECT_EQ(task_event_value(scene), 0x0102030405060708u);
}

// Kinds 0 and 1 both attach a body. A construction with no parent stops the run with its own text,
// which differs from the one for a parent address that is present but unsupported.
TEST(EngineTaskTree, ConstructorEvents) {
  TaskTree tree;
  const std::vector<TaskEvent> events = {
      constructed_body_event(0, PhysicalIdentity::actor(0), TaskParent::team_parent(1)),
      constructed_body_event(1, object(1), TaskParent::world()),
      promoted_body_event(object(1)),
      scene_task_event(4, 3, 3),  // not a constructor event: passed over
      constructed_body_event(0, object(2), std::nullopt),
      constructed_body_event(0, object(3), TaskParent::root()),
  };
  EXPECT_EQ(error_of(apply_task_constructors(tree, events)),
            "The task constructor has no recovered parent address.");
  // The events before the failure stay applied; the ones after it are not reached.
  EXPECT_EQ(tree.teams[0], std::vector<PhysicalIdentity>{PhysicalIdentity::actor(0)});
  EXPECT_EQ(tree.world, std::vector<PhysicalIdentity>{object(1)});
  // The root is empty for two reasons: the scene task event was passed over, and object 3 stands
  // after the failing event.
  EXPECT_TRUE(tree.root.empty());
}

// Object 9 was never attached, yet its promotion succeeds: a promotion does not look its identity
// up, and this holds for both apply functions.
TEST(EngineTaskTree, PromotionChangesNothing) {
  TaskTree tree;
  ASSERT_TRUE(attach_task(tree, object(1), TaskParent::world()).has_value());
  const TaskTree before = tree;
  const TaskEvent promoted[] = {promoted_body_event(object(1)), promoted_body_event(object(9))};
  EXPECT_TRUE(apply_task_constructors(tree, promoted).has_value());
  EXPECT_TRUE(apply_scene_task_records(tree, promoted).has_value());
  EXPECT_EQ(tree, before);
}

// A removal names no parent, so the lists are searched in a fixed order and only the first match
// is taken out.
TEST(EngineTaskTree, RemovalSearchesRootThenWorldThenTeams) {
  TaskTree tree;
  ASSERT_TRUE(attach_task(tree, object(1), TaskParent::team_parent(3)).has_value());
  ASSERT_TRUE(attach_task(tree, object(2), TaskParent::team_parent(3)).has_value());
  ASSERT_TRUE(attach_task(tree, object(3), TaskParent::team_parent(3)).has_value());
  // A body in team list 3 while the world list is empty.
  const TaskEvent remove_middle[] = {removed_body_event(object(2))};
  ASSERT_TRUE(apply_task_constructors(tree, remove_middle).has_value());
  // The remaining bodies keep their order, so the removal must close the gap rather than move the
  // last entry into it.
  EXPECT_EQ(tree.teams[2], (std::vector<PhysicalIdentity>{object(1), object(3)}));
  EXPECT_EQ(error_of(apply_task_constructors(tree, remove_middle)), kRemovedAbsent);

  // The same identity planted under two parents (not possible through attach_task): the root goes
  // first, then the world list, then the team lists in order.
  TaskTree planted;
  planted.teams[0].push_back(object(5));
  planted.world.push_back(object(5));
  // The scene task record stands in front of the body, so the search has to step over it and leave
  // it in place.
  planted.root.push_back(TaskRootRecord::scene_task_record(2, 2));
  planted.root.push_back(TaskRootRecord::body_record(object(5)));
  const TaskEvent remove[] = {removed_body_event(object(5))};
  ASSERT_TRUE(apply_task_constructors(planted, remove).has_value());
  EXPECT_EQ(planted.root, std::vector<TaskRootRecord>{TaskRootRecord::scene_task_record(2, 2)});
  EXPECT_EQ(planted.world.size(), 1u);
  ASSERT_TRUE(apply_task_constructors(planted, remove).has_value());
  EXPECT_TRUE(planted.world.empty());
  EXPECT_EQ(planted.teams[0].size(), 1u);
  ASSERT_TRUE(apply_task_constructors(planted, remove).has_value());
  EXPECT_TRUE(planted.teams[0].empty());
  EXPECT_EQ(error_of(apply_task_constructors(planted, remove)), kRemovedAbsent);
}

// Constructor events come in two forms, the typed list entry and the 48-byte record. Both must
// build the same tree, and an entry that is not live must change nothing in either form, even
// though its parent is valid.
TEST(EngineTaskTree, RegistrationListConstructors) {
  const std::vector<ConstructorTaskEvent> list = {
      {0, PhysicalIdentity::world_object(4, 40), TaskParent::world(), ConstructorTaskEvent::kRegister},
      {1, PhysicalIdentity::world_object(5, 50), TaskParent::root(),
       ConstructorTaskEvent::kRegisterAndPromote},
      {7, PhysicalIdentity::world_object(6, 60), TaskParent::root(), 0},  // not live: passed over
  };
  TaskTree direct;
  ASSERT_TRUE(apply_task_constructors(direct, list).has_value());
  EXPECT_EQ(direct.world, std::vector<PhysicalIdentity>{PhysicalIdentity::world_object(4, 40)});
  EXPECT_EQ(direct.root,
            std::vector<TaskRootRecord>{TaskRootRecord::body_record(PhysicalIdentity::world_object(5, 50))});

  // The 48-byte form of each entry applies the same way.
  std::vector<TaskEvent> events;
  for (const ConstructorTaskEvent& e : list) events.push_back(e.task_event());
  TaskTree encoded;
  ASSERT_TRUE(apply_task_constructors(encoded, events).has_value());
  EXPECT_EQ(encoded, direct);
  EXPECT_TRUE(list[0].live());
  EXPECT_FALSE(list[2].live());

  // The last field is 0, as in the skipped entry, but the first is 0 instead of 7. This entry is
  // therefore not passed over, and its missing parent is an error.
  const ConstructorTaskEvent orphan{0, object(8), std::nullopt, 0};
  TaskTree tree;
  EXPECT_EQ(error_of(apply_task_constructors(tree, std::span(&orphan, 1))),
            "The task constructor has no recovered parent address.");
}

// Scene task identities run up to 95; 96 is the first one refused.
TEST(EngineTaskTree, SceneTasks) {
  TaskTree tree;
  const TaskEvent attach[] = {scene_task_event(4, 95, 1)};
  ASSERT_TRUE(apply_scene_task_records(tree, attach).has_value());
  const TaskEvent too_high[] = {scene_task_event(4, 96, 1)};
  EXPECT_EQ(error_of(apply_scene_task_records(tree, too_high)),
            "The scene task identity is outside its normal owner pool.");

  const TaskEvent seven[] = {scene_task_event(4, 7, 100)};
  ASSERT_TRUE(apply_scene_task_records(tree, seven).has_value());
  // Only the identity decides whether a slot is taken. Slot 7 is refused with the value 200
  // although it was attached with 100, and the first record keeps its value.
  const TaskEvent seven_again[] = {scene_task_event(4, 7, 200)};
  EXPECT_EQ(error_of(apply_scene_task_records(tree, seven_again)),
            "The scene task slot is already attached to address5.");
  EXPECT_EQ(tree.root, (std::vector<TaskRootRecord>{TaskRootRecord::scene_task_record(95, 1),
                                                    TaskRootRecord::scene_task_record(7, 100)}));

  // Removal needs the identity and the value; kinds above 5 remove too.
  const TaskEvent wrong_value[] = {scene_task_event(5, 95, 2)};
  EXPECT_EQ(error_of(apply_scene_task_records(tree, wrong_value)),
            "The removed scene task is absent from address5.");
  const TaskEvent remove_95[] = {scene_task_event(9, 95, 1)};
  ASSERT_TRUE(apply_scene_task_records(tree, remove_95).has_value());
  EXPECT_EQ(tree.root, std::vector<TaskRootRecord>{TaskRootRecord::scene_task_record(7, 100)});

  TaskTree empty;
  EXPECT_EQ(error_of(apply_scene_task_records(empty, remove_95)),
            "The removed scene task is absent from address5.");
  // An empty run has nothing that can fail, so it succeeds even on an empty tree.
  EXPECT_TRUE(apply_scene_task_records(empty, {}).has_value());
}

// The root's limit counts both kinds of record together: a root full of bodies has no place for a
// scene task.
TEST(EngineTaskTree, SceneTaskAndBodyRecordsShareTheRoot) {
  TaskTree tree;
  tree.root.resize(kTaskRootLimit, TaskRootRecord::body_record(PhysicalIdentity::grave(0, 0)));
  const TaskEvent attach[] = {scene_task_event(4, 1, 1)};
  EXPECT_EQ(error_of(apply_scene_task_records(tree, attach)), kFull);

  // A scene task record never matches a body removal, nor a body record a scene removal.
  TaskTree mixed;
  // Zeros are used on both sides on purpose: scene task 0 and actor 0 must be told apart by the
  // kind of record, not by their numbers.
  mixed.root.push_back(TaskRootRecord::scene_task_record(0, 0));
  const TaskEvent remove_body[] = {removed_body_event(PhysicalIdentity::actor(0))};
  EXPECT_EQ(error_of(apply_scene_task_records(mixed, remove_body)), kRemovedAbsent);
  mixed.root.push_back(TaskRootRecord::body_record(PhysicalIdentity::actor(0)));
  ASSERT_TRUE(apply_scene_task_records(mixed, remove_body).has_value());
  EXPECT_EQ(mixed.root, std::vector<TaskRootRecord>{TaskRootRecord::scene_task_record(0, 0)});
}

// A run is not rolled back. Actor 8 is attached and removed again, slot 12 keeps the value 5, the
// second claim on slot 12 fails, and actor 9 is never reached, so team 2 ends empty. It also shows
// that apply_scene_task_records applies body events and scene task events in one sequence.
TEST(EngineTaskTree, RunStopsAtItsFirstFailure) {
  TaskTree tree;
  const std::vector<TaskEvent> run = {
      constructed_body_event(0, PhysicalIdentity::actor(8), TaskParent::team_parent(2)),
      scene_task_event(4, 12, 5),
      removed_body_event(PhysicalIdentity::actor(8)),
      scene_task_event(4, 12, 6),  // fails: slot 12 is taken
      constructed_body_event(0, PhysicalIdentity::actor(9), TaskParent::team_parent(2)),
  };
  EXPECT_EQ(error_of(apply_scene_task_records(tree, run)),
            "The scene task slot is already attached to address5.");
  EXPECT_TRUE(tree.teams[1].empty());
  EXPECT_EQ(tree.root, std::vector<TaskRootRecord>{TaskRootRecord::scene_task_record(12, 5)});
}

}  // namespace
}  // namespace zk::engine
