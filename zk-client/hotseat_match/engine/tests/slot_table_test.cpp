// The slot table: its undo log under nested marks, and the operations that address a slot by its
// number.
#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "zk/engine/slot_table.h"

namespace zk::engine {
namespace {

using namespace zk::sim;
using sim::test::slot_bytes;

// The undo log copies whole slots, so a member added to a slot is covered by itself; a member added
// to the table changes its size beyond the slots', and this fails until mark() and rollback() cover
// it as well.
static_assert(sizeof(SlotTable) - sizeof(ActorSlotArray) == 440,
              "a new SlotTable member must be covered by SlotTable::mark(), rollback() and keep()");

MatchActorSlot actor() {
  return new_actor_slot(2, 3, 100, 10 << 16, 20 << 16);
}

// A slot in which every member differs from `actor()`'s, so that a comparison after a rollback
// sees any member the log failed to restore.
MatchActorSlot changed_in_every_member() {
  MatchActorSlot s = sim::test::actor_with_sprites(5, 6, {103, 274});
  for (std::size_t i = 0; i < s.requests.size(); ++i) {
    s.requests[i] = ActorRequest{1, 7, static_cast<std::uint32_t>(i), 2, 3};
  }
  s.movement.mode = MovementMode::kJumpInAir;
  s.movement.vx = -5;
  s.movement.provider.queue[3].sprite = 9;
  s.cheat_word = 1;
  s.jump_lock = 1;
  s.request_count = 64;
  s.receipt_words = {4, 5};
  s.slope_word = 6;
  s.tilt_state = 7;
  s.context_byte = 8;
  s.jump_boost = 9;
  s.health.record.health = 1;
  s.health_receipts[1].present = 1;
  s.motion_block.fill(0x5A);
  s.tool_words = {1, 2, 3, 4};
  s.context.tool_pose_word = 10;
  s.controls.right = 1;
  s.phase_coupling = 11;
  s.constraint_allocated = 1;
  return s;
}

TEST(EngineSlotTable, StartsVacant) {
  const auto table = new_slot_table();
  for (const MatchActorSlot& s : *table) EXPECT_FALSE(s.occupied());
  EXPECT_FALSE(table->marked());
  EXPECT_FALSE(slot_holds_actor(*table, 0));
  EXPECT_FALSE(slot_holds_actor(*table, 48));
}

TEST(EngineSlotTable, RollbackRestoresEverySlotChangedThroughTheTable) {
  auto table = new_slot_table();
  for (std::size_t n = 0; n < kActorSlots; n += 3) table->edit(n) = actor();
  const ActorSlotArray before = table->slots();

  const SlotTable::Mark mark = table->mark();
  for (std::size_t n = 0; n < kActorSlots; ++n) table->edit(n) = changed_in_every_member();
  EXPECT_NE(table->slots(), before);
  table->rollback(mark);
  EXPECT_EQ(table->slots(), before);
  EXPECT_FALSE(table->marked());
  EXPECT_EQ(table->logged_slots(), 0u);

  // The whole block handed out at once is logged whole.
  const SlotTable::Mark whole = table->mark();
  table->edit_all().fill(changed_in_every_member());
  EXPECT_EQ(table->logged_slots(), kActorSlots);
  table->rollback(whole);
  EXPECT_EQ(table->slots(), before);
}

TEST(EngineSlotTable, LogsOnlyTheSlotsAStepTouchesOncePerMark) {
  auto table = new_slot_table();
  table->edit(4) = actor();
  const SlotTable::Mark mark = table->mark();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(table->edit(4).append_request(25, 0, 0, 0));
  table->edit(7).movement.x = 1;
  EXPECT_EQ((*table)[4].request_count, 10u);
  EXPECT_EQ(table->logged_slots(), 2u);
  table->rollback(mark);
  EXPECT_EQ((*table)[4].request_count, 0u);
  EXPECT_EQ((*table)[7], vacant_actor_slot());
}

TEST(EngineSlotTable, StoringAnUnchangedCopyLeavesTheLogAlone) {
  auto table = new_slot_table();
  table->edit(4) = actor();
  const SlotTable::Mark mark = table->mark();
  MatchActorSlot copy = (*table)[4];
  table->store(4, copy);
  EXPECT_EQ(table->logged_slots(), 0u);
  copy.movement.x += 1;
  table->store(4, copy);
  EXPECT_EQ(table->logged_slots(), 1u);
  EXPECT_EQ((*table)[4], copy);
  table->rollback(mark);
  EXPECT_EQ((*table)[4], actor());
}

// A slot logged by an outer mark is still compared before the first write of a newer mark, and a
// slot stored from itself stays as it is.
TEST(EngineSlotTable, StoringUnderANewerMarkComparesAgain) {
  auto table = new_slot_table();
  table->edit(4) = actor();
  const SlotTable::Mark outer = table->mark();
  table->edit(4).movement.x += 1;
  const MatchActorSlot outer_copy = (*table)[4];
  const SlotTable::Mark inner = table->mark();
  table->store(4, (*table)[4]);
  MatchActorSlot copy = (*table)[4];
  table->store(4, copy);
  EXPECT_EQ(table->logged_slots(), 1u);
  copy.movement.y += 1;
  table->store(4, copy);
  EXPECT_EQ(table->logged_slots(), 2u);
  copy.movement.y += 1;
  table->store(4, copy);
  EXPECT_EQ(table->logged_slots(), 2u);
  EXPECT_EQ((*table)[4], copy);
  table->rollback(inner);
  EXPECT_EQ((*table)[4], outer_copy);
  table->rollback(outer);
  EXPECT_EQ((*table)[4], actor());
}

TEST(EngineSlotTable, AKeptMarksCopiesServeTheOuterMark) {
  auto table = new_slot_table();
  table->edit(1) = actor();
  const ActorSlotArray before = table->slots();
  const SlotTable::Mark outer = table->mark();
  const SlotTable::Mark inner = table->mark();
  table->edit(1).movement.x = 11;
  table->keep(inner);
  // The inner copy holds slot 1 as the outer mark found it: a later change is not copied again.
  table->edit(1).movement.x = 22;
  table->edit(2) = actor();
  EXPECT_EQ(table->logged_slots(), 2u);
  table->rollback(outer);
  EXPECT_EQ(table->slots(), before);
}

TEST(EngineSlotTable, KeptChangesStayAndCanBeTakenBackByTheOuterMark) {
  auto table = new_slot_table();
  table->edit(1) = actor();
  const ActorSlotArray before = table->slots();

  const SlotTable::Mark outer = table->mark();
  table->edit(1).movement.x = 11;
  const SlotTable::Mark kept = table->mark();
  table->edit(1).movement.x = 22;
  table->edit(2) = actor();
  table->keep(kept);
  EXPECT_EQ((*table)[1].movement.x, 22);

  const SlotTable::Mark refused = table->mark();
  table->edit(1).movement.x = 33;
  table->edit(3) = actor();
  table->rollback(refused);
  EXPECT_EQ((*table)[1].movement.x, 22);
  EXPECT_FALSE((*table)[3].occupied());
  EXPECT_TRUE((*table)[2].occupied());

  table->rollback(outer);
  EXPECT_EQ(table->slots(), before);

  // Without a mark, changes are not logged and there is nothing to take back.
  table->edit(5) = actor();
  EXPECT_EQ(table->logged_slots(), 0u);
  const SlotTable::Mark last = table->mark();
  table->keep(last);
  EXPECT_TRUE((*table)[5].occupied());
}

// A step made of many short marks keeps one copy per slot: a kept copy of a slot that the mark
// around had logged already goes, three marks deep as well, and the outer rollback still ends every
// slot as it was.
TEST(EngineSlotTable, AKeptCopyOfASlotTheOuterMarkLoggedGoes) {
  auto table = new_slot_table();
  table->edit(1) = actor();
  const ActorSlotArray before = table->slots();
  const SlotTable::Mark outer = table->mark();
  table->edit(1).movement.x = 11;
  const SlotTable::Mark middle = table->mark();
  const SlotTable::Mark inner = table->mark();
  table->edit(1).movement.x = 22;
  table->edit(2) = actor();
  EXPECT_EQ(table->logged_slots(), 3u);
  table->keep(inner);
  // The middle mark had logged neither slot: both copies serve it.
  EXPECT_EQ(table->logged_slots(), 3u);
  table->keep(middle);
  // The outer mark had logged slot 1: only slot 2's copy is left beside its own.
  EXPECT_EQ(table->logged_slots(), 2u);
  EXPECT_EQ((*table)[1].movement.x, 22);
  table->edit(1).movement.x = 33;
  table->edit(2).movement.x = 44;
  EXPECT_EQ(table->logged_slots(), 2u);
  table->rollback(outer);
  EXPECT_EQ(table->slots(), before);
  EXPECT_EQ(table->logged_slots(), 0u);
}

// A slot that a refused mark took back counts as logged by the mark around again, which has its
// copy already; a slot the mark around never logged is logged by it when it changes.
TEST(EngineSlotTable, ASlotTakenBackIsNotCopiedAgainForTheMarkAround) {
  auto table = new_slot_table();
  table->edit(1) = actor();
  table->edit(2) = actor();
  const ActorSlotArray before = table->slots();
  const SlotTable::Mark outer = table->mark();
  table->edit(1).movement.x = 11;
  const SlotTable::Mark refused = table->mark();
  table->edit(1).movement.x = 22;
  table->edit(2).movement.x = 22;
  EXPECT_EQ(table->logged_slots(), 3u);
  table->rollback(refused);
  EXPECT_EQ(table->logged_slots(), 1u);
  EXPECT_EQ((*table)[1].movement.x, 11);
  EXPECT_EQ((*table)[2], actor());
  table->edit(1).movement.x = 33;
  EXPECT_EQ(table->logged_slots(), 1u);
  table->edit(2).movement.x = 33;
  EXPECT_EQ(table->logged_slots(), 2u);
  table->rollback(outer);
  EXPECT_EQ(table->slots(), before);
}

TEST(EngineSlotTable, MarksCloseInnermostFirst) {
  auto table = new_slot_table();
  const SlotTable::Mark outer = table->mark();
  [[maybe_unused]] const SlotTable::Mark inner = table->mark();
  EXPECT_DEATH(table->rollback(outer), "slot table marks close innermost first");
}

TEST(EngineSlotTable, StartSlotMovementProviderRefusesWithoutTrace) {
  auto table = new_slot_table();
  MatchActorSlot s = actor();
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(s.append_request(25, 1, 2, 3));
  const auto before = slot_bytes(s);
  table->edit(5) = s;
  const auto session =
      start_slot_movement_provider(*table, 5, ProviderRequest{MovementMode::kToolExit, false, {}});
  EXPECT_EQ(session.error().message(), "movement actor slot 5: movement request capacity exceeded");
  EXPECT_EQ(slot_bytes((*table)[5]), before);
  EXPECT_EQ(start_slot_movement_provider(*table, 6, ProviderRequest{}).error().message(),
            "movement session: invalid match actor slot");
  EXPECT_EQ(start_slot_movement_provider(*table, 48, ProviderRequest{}).error().message(),
            "movement session: invalid match actor slot");
}

TEST(EngineSlotTable, AppendProviderItemsBySlot) {
  auto table = new_slot_table();
  table->edit(2) = actor();
  const ProviderEntry items[] = {ProviderEntry{0, 37, 65536, 0, 1}};
  ASSERT_TRUE(append_provider_items(*table, 2, true, items).has_value());
  EXPECT_EQ((*table)[2].movement.provider.current.sprite, 37u);
  const ProviderEntry three[] = {items[0], items[0], items[0]};
  EXPECT_EQ(append_provider_items(*table, 2, false, three).error().message(),
            "movement actor slot 2: unavailable prepared movement profile: match provider append count");
  EXPECT_EQ(append_provider_items(*table, 3, false, items).error().message(),
            "movement session: invalid match actor slot");
}

TEST(EngineSlotTable, SlotRequestOperations) {
  auto table = new_slot_table();
  table->edit(3) = actor();
  ASSERT_TRUE(append_slot_request(*table, 3, 44).has_value());
  ASSERT_TRUE(append_slot_sound(*table, 3).has_value());
  ASSERT_TRUE(append_slot_value(*table, 3, 9).has_value());
  ASSERT_TRUE(append_slot_triple(*table, 3, 1, 2, 3).has_value());
  const MatchActorSlot& s = (*table)[3];
  EXPECT_EQ(s.requests[0], (ActorRequest{1, 9, 2, 44, 1}));
  EXPECT_EQ(s.requests[1], (ActorRequest{1, 12, 2, 36, 3}));
  EXPECT_EQ(s.requests[2], (ActorRequest{1, 25, 2, 9, 0}));
  EXPECT_EQ(s.requests[3], (ActorRequest{1, 20, 1, 2, 3}));
  while (!(*table)[3].requests_full()) ASSERT_TRUE(append_slot_value(*table, 3, 1).has_value());
  EXPECT_EQ(append_slot_sound(*table, 3).error().message(),
            "movement actor slot 3: unavailable prepared movement profile: match effect sound kind");
  EXPECT_EQ(append_slot_value(*table, 3, 1).error().message(),
            "movement actor slot 3: movement request capacity exceeded");
  EXPECT_EQ(append_slot_value(*table, 4, 1).error().message(), "movement session: invalid match actor slot");
}

}  // namespace
}  // namespace zk::engine
