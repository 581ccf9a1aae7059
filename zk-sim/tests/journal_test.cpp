// The request journal: flushes, budgets, entity effects and the slot accessors.
#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "zk/sim/health.h"
#include "zk/sim/request_journal.h"

namespace zk::sim {
namespace {

using test::slot_bytes;

// Adds one 1059 request and one health receipt for 7 damage; the result tells whether the hit was
// accepted.
bool apply_tumbet_damage_for_test(MatchActorSlot& s) {
  return apply_tumbet_damage(s, 7, true).has_value();
}

// The actor table borrows the slot table that this object owns, so the slots must live as long as
// the table is used.
struct World {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  World() { actors.slots = slots.get(); }
  // Replaces slot n with a fresh actor of 100 health and returns a reference into the table.
  // Identity follows from the index in groups of eight: slot 9 becomes 2, 2. The table has 48
  // slots, so n must stay below that.
  MatchActorSlot& add(std::size_t n) {
    (*slots)[n] = new_actor_slot(static_cast<std::uint32_t>(n / 8 + 1), static_cast<std::uint32_t>(n % 8 + 1),
                                 100, 0, 0);
    return (*slots)[n];
  }
};

TEST(SimJournal, FlushWithNoActorsChangesNothing) {
  World w;
  ASSERT_TRUE(flush_actor_requests(w.journal, w.actors).has_value());
  EXPECT_TRUE(w.journal.index.empty());
  EXPECT_EQ(w.actors.flushed, (std::array<std::uint8_t, kActorSlots>{}));
}

// Requests are committed in slot order, and within a slot in the order they were appended: both of
// slot 3, then the one of slot 9.
TEST(SimJournal, FlushCommitsRequestsAndReceipts) {
  World w;
  MatchActorSlot& a = w.add(3);
  ASSERT_TRUE(a.append_request(25, 1, 2, 3));
  ASSERT_TRUE(apply_tumbet_damage_for_test(a));
  MatchActorSlot& b = w.add(9);
  ASSERT_TRUE(b.append_request(12, 4, 5, 6));
  ASSERT_TRUE(flush_actor_requests(w.journal, w.actors).has_value());
  ASSERT_EQ(w.journal.index.size(), 3u);
  EXPECT_EQ(w.journal.index[0], (JournalIndexEntry{3, 25, {1, 2, 3}}));
  EXPECT_EQ(w.journal.index[1].kind, 1059u);
  EXPECT_EQ(w.journal.index[2], (JournalIndexEntry{9, 12, {4, 5, 6}}));
  ASSERT_EQ(w.journal.health_receipts.size(), 1u);
  EXPECT_EQ(w.journal.health_receipts[0].slot, 3u);
  // The receipt's position is translated from the slot's own list to the journal. The damage was
  // the second request of the first flushed slot, so it sits at 1.
  EXPECT_EQ(w.journal.health_receipts[0].index_position, 1u);
  EXPECT_EQ(w.journal.health_receipts[0].damage, 7u);
  // Flushing empties the slot's requests and receipts, which makes room for two more hits and
  // keeps the next flush from committing them twice.
  EXPECT_EQ((*w.slots)[3].request_count, 0u);
  EXPECT_EQ((*w.slots)[3].health_receipts[0].present, 0u);
  EXPECT_EQ(w.actors.flushed[3], 1);
  EXPECT_EQ(w.actors.flushed[9], 1);
  EXPECT_EQ(w.actors.flushed[4], 0);
  // An index entry weighs 24 bytes and a health receipt 32, so this is 104.
  EXPECT_EQ(w.journal.weight(), 3u * 24 + 32);
}

// One bad receipt stops the whole flush. Slot 1 has nothing wrong with it, yet its request stays
// pending too, because a partial commit would be repeated by the next flush.
TEST(SimJournal, UncommittedReceiptIndexIsRefusedWithoutTrace) {
  World w;
  MatchActorSlot& a = w.add(0);
  ASSERT_TRUE(a.append_request(25, 1, 2, 3));
  a.health_receipts[0] = HealthReceipt{1, 1, 1, 1, 5, 1, 95};  // points past the committed requests
  MatchActorSlot& b = w.add(1);
  ASSERT_TRUE(b.append_request(25, 7, 7, 7));
  const auto before_a = slot_bytes(a);
  const auto r = flush_actor_requests(w.journal, w.actors);
  EXPECT_EQ(r.error().message(), "movement session: invalid match health receipt index");
  EXPECT_TRUE(w.journal.index.empty());
  EXPECT_EQ(slot_bytes((*w.slots)[0]), before_a);
  EXPECT_EQ((*w.slots)[1].request_count, 1u);
  // Once mended, the next flush commits each request exactly once.
  (*w.slots)[0].health_receipts[0].request_index = 0;
  ASSERT_TRUE(flush_actor_requests(w.journal, w.actors).has_value());
  EXPECT_EQ(w.journal.index.size(), 2u);
}

// Running out of budget poisons the journal for good, while the slot keeps its requests. A bad
// receipt index, by contrast, can be mended and flushed again.
TEST(SimJournal, PoisonedJournalRefusesEveryFlush) {
  World w;
  MatchActorSlot& a = w.add(0);
  ASSERT_TRUE(a.append_request(25, 1, 2, 3));
  w.journal.index.resize(kJournalIndexLimit);
  const auto before = slot_bytes(a);
  EXPECT_EQ(flush_actor_requests(w.journal, w.actors).error().message(),
            "movement session: invalid match committed request budget");
  EXPECT_TRUE(w.journal.poisoned);
  EXPECT_EQ(w.journal.index.size(), kJournalIndexLimit);
  EXPECT_EQ(slot_bytes((*w.slots)[0]), before);
  // Emptying the index brings the room back but not the journal: the poisoned mark alone is enough
  // to refuse, and both flush variants give the same message.
  w.journal.index.clear();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(flush_actor_requests(w.journal, w.actors).error().message(),
              "movement session: invalid match committed request budget");
  }
  EXPECT_EQ(flush_actor_requests_text(w.journal, w.actors).error(),
            "movement session: invalid match committed request budget");
}

TEST(SimJournal, ByteBudgetPoisons) {
  World w;
  MatchActorSlot& a = w.add(0);
  ASSERT_TRUE(a.append_request(25, 1, 2, 3));
  // Fill the budget to 12 bytes short: 699,050 task events and one actor effect.
  w.journal.task_events.resize(kJournalByteBudget / 48);
  w.journal.actor_effects.resize(1);
  // One entry needs 24 bytes and 12 are left. The index itself is empty, so the refusal can only
  // come from the byte budget.
  ASSERT_FALSE(w.journal.fits(24));
  EXPECT_FALSE(flush_actor_requests(w.journal, w.actors).has_value());
  EXPECT_TRUE(w.journal.poisoned);
}

TEST(SimJournal, EntityEffects) {
  World w;
  const std::array<std::uint8_t, 20> payload{1, 2, 3};
  // Ids 47, 608 and 63861 are refused, while 48 and 609, the neighbours of the first two, are
  // accepted below.
  for (std::uint64_t bad : {47u, 608u, 63861u}) {
    EXPECT_EQ(push_unowned_entity_effect(w.journal, bad, 1, 2, payload, 17).error().message(),
              "movement session: invalid match unowned entity effect budget");
  }
  ASSERT_TRUE(push_unowned_entity_effect(w.journal, 48, 0x100000002ull, 9, payload, 21).has_value());
  // The 64-bit argument is split into 32-bit words, low one first: 0x100000002 becomes 2, 1. The
  // entity id takes the place of the slot number, and the last argument becomes the kind.
  EXPECT_EQ(w.journal.index[0], (JournalIndexEntry{48, 21, {0, 2, 1}}));
  EXPECT_EQ(w.journal.entity_effects[0].value, 9u);
  // A full effect list is not an error: the call succeeds, adds neither an effect nor an index
  // entry, and does not poison the journal.
  w.journal.entity_effects.resize(kJournalEffectLimit);
  const auto index_len = w.journal.index.size();
  ASSERT_TRUE(push_unowned_entity_effect(w.journal, 609, 1, 2, payload, 17).has_value());  // dropped
  EXPECT_EQ(w.journal.index.size(), index_len);
  EXPECT_EQ(w.journal.entity_effects.size(), kJournalEffectLimit);
  w.journal.entity_effects.clear();
  // The list was emptied first, so the failure comes from the poisoned mark and not from missing
  // room.
  w.journal.poisoned = true;
  EXPECT_FALSE(push_unowned_entity_effect(w.journal, 609, 1, 2, payload, 17).has_value());
}

TEST(SimJournal, Accessors) {
  World w;
  MatchActorSlot& a = w.add(5);
  a.movement.x = 11;
  a.movement.y = 12;
  a.movement.vx = 13;
  a.movement.vy = 14;
  a.movement.mode = 103;
  a.controls.up = 1;
  a.controls.down = 1;
  a.movement.walk_left = 1;
  EXPECT_EQ(actor_slot_mode(*w.slots, 5).value(), 103u);
  EXPECT_EQ(actor_slot_position(*w.slots, 5).value(), std::make_pair(11, 12));
  EXPECT_EQ(actor_slot_word_pair(*w.slots, 5).value(), std::make_pair(13, 14));
  // Up and down share one 64-bit value, one in each 32-bit half, so both set gives 0x100000001.
  EXPECT_EQ(actor_slot_control_latches(*w.slots, 5).value(), (ControlLatches{0x100000001ull, 1, 0}));
  // Slot 6 is within the table but holds no actor, and 48 is past its end; both give the same
  // error.
  EXPECT_EQ(actor_slot_mode(*w.slots, 6).error(), "movement session: invalid match actor slot");
  EXPECT_EQ(actor_slot_position(*w.slots, 48).error(), "movement session: invalid match actor slot");
  std::array<std::array<std::uint8_t, 20>, kActorSlots> ropes{};
  ropes[5][0] = 9;
  EXPECT_EQ(rope_actor_state(*w.slots, ropes, 5).value().rope[0], 9);
  EXPECT_EQ(rope_actor_state(*w.slots, ropes, 48).error(), "The rope actor slot is unavailable.");
}

TEST(SimJournal, DamageActorHealth) {
  World w;
  w.add(2);
  EXPECT_EQ(damage_actor_health(*w.slots, 2, 40, true).value(), 40u);
  EXPECT_EQ((*w.slots)[2].health.record.health, 60);
  (*w.slots)[2].health.bound = 0;
  // The binding is checked before damage is applied, so the message differs from the one
  // apply_tumbet_damage gives for an unbound slot.
  EXPECT_EQ(damage_actor_health(*w.slots, 2, 40, true).error().message(),
            "movement session: invalid match health binding");
  EXPECT_EQ(damage_actor_health(*w.slots, 3, 40, true).error().message(),
            "movement session: invalid match actor slot");
  (*w.slots)[2].health.bound = 1;
  // This is the second hit since the last flush, after the 40 above, and takes the last receipt.
  // The next one fails, and its message names the slot.
  ASSERT_TRUE(damage_actor_health(*w.slots, 2, 1, true).has_value());
  EXPECT_EQ(damage_actor_health(*w.slots, 2, 1, true).error().message(),
            "movement actor slot 2: movement request capacity exceeded");
}

}  // namespace
}  // namespace zk::sim
