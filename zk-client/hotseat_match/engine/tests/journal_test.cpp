// The request journal: flushes, budgets, entity effects and the slot accessors.
#include <gtest/gtest.h>

#include <utility>

#include "sim_test_support.h"
#include "zk/engine/request_journal.h"
#include "zk/sim/health.h"

namespace zk::engine::journal_test {
namespace {

using namespace zk::sim;

using sim::test::slot_bytes;

bool apply_tumbet_damage_for_test(MatchActorSlot& s) {
  return apply_tumbet_damage(s, 7, true).has_value();
}

struct World {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  World() { actors.slots = slots.get(); }
  MatchActorSlot& add(std::size_t n) {
    slots->edit(n) = new_actor_slot(static_cast<std::uint32_t>(n / 8 + 1),
                                    static_cast<std::uint32_t>(n % 8 + 1), 100, 0, 0);
    return slots->edit(n);
  }
};

TEST(EngineJournal, FlushWithNoActorsChangesNothing) {
  World w;
  ASSERT_TRUE(flush_actor_requests(w.journal, w.actors).has_value());
  EXPECT_TRUE(w.journal.index.empty());
  EXPECT_EQ(w.actors.flushed, (std::array<std::uint8_t, kActorSlots>{}));
}

TEST(EngineJournal, FlushCommitsRequestsAndReceipts) {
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
  EXPECT_EQ(w.journal.health_receipts[0].index_position, 1u);
  EXPECT_EQ(w.journal.health_receipts[0].damage, 7u);
  EXPECT_EQ((*w.slots)[3].request_count, 0u);
  EXPECT_EQ((*w.slots)[3].health_receipts[0].present, 0u);
  EXPECT_EQ(w.actors.flushed[3], 1);
  EXPECT_EQ(w.actors.flushed[9], 1);
  EXPECT_EQ(w.actors.flushed[4], 0);
  EXPECT_EQ(w.journal.weight(), 3u * 24 + 32);
}

TEST(EngineJournal, FlushEmptiesAndLogsOnlyTheSlotsThatHoldSomething) {
  // Slot 2 holds nothing; slot 5 a present word left past its count; slot 7 a receipt that is not
  // committed (present 2); slot 9 a request committed before, whose cursor is still open.
  World w;
  w.add(2);
  w.add(5).requests[10].present = 1;
  w.add(7).health_receipts[1].present = 2;
  ASSERT_TRUE(w.add(9).append_request(25, 1, 2, 3));
  w.journal.request_cursors[9] = {0};
  w.journal.index.push_back(JournalIndexEntry{9, 25, {1, 2, 3}});
  const SlotTable::Mark mark = w.slots->mark();
  ASSERT_TRUE(flush_actor_requests(w.journal, w.actors).has_value());
  EXPECT_EQ(w.slots->logged_slots(), 3u);
  EXPECT_EQ(w.journal.index.size(), 1u);
  EXPECT_TRUE(w.journal.health_receipts.empty());
  for (const std::size_t n : {2u, 5u, 7u, 9u}) {
    EXPECT_EQ(w.actors.flushed[n], 1) << n;
    EXPECT_TRUE(w.journal.request_cursors[n].empty()) << n;
    EXPECT_EQ((*w.slots)[n].request_count, 0u) << n;
    for (const ActorRequest& q : (*w.slots)[n].requests) EXPECT_EQ(q.present, 0u) << n;
    for (const HealthReceipt& r : (*w.slots)[n].health_receipts) EXPECT_EQ(r.present, 0u) << n;
  }
  EXPECT_EQ(w.actors.flushed[3], 0);
  w.slots->keep(mark);
}

TEST(EngineJournal, UncommittedReceiptIndexIsRefusedWithoutTrace) {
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
  w.slots->edit(0).health_receipts[0].request_index = 0;
  ASSERT_TRUE(flush_actor_requests(w.journal, w.actors).has_value());
  EXPECT_EQ(w.journal.index.size(), 2u);
}

TEST(EngineJournal, PoisonedJournalRefusesEveryFlush) {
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
  w.journal.index.clear();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(flush_actor_requests(w.journal, w.actors).error().message(),
              "movement session: invalid match committed request budget");
  }
  EXPECT_EQ(flush_actor_requests_text(w.journal, w.actors).error().message(),
            "movement session: invalid match committed request budget");
}

TEST(EngineJournal, ByteBudgetPoisons) {
  World w;
  MatchActorSlot& a = w.add(0);
  ASSERT_TRUE(a.append_request(25, 1, 2, 3));
  // Fill the budget to 12 bytes short: 699,050 task events and one actor effect.
  w.journal.task_events.resize(kJournalByteBudget / 48);
  w.journal.actor_effects.resize(1);
  ASSERT_FALSE(w.journal.fits(24));
  EXPECT_FALSE(flush_actor_requests(w.journal, w.actors).has_value());
  EXPECT_TRUE(w.journal.poisoned);
}

TEST(EngineJournal, EntityEffects) {
  World w;
  const std::array<std::uint8_t, 20> payload{1, 2, 3};
  for (std::uint64_t bad : {47u, 608u, 63861u}) {
    EXPECT_EQ(push_unowned_entity_effect(w.journal, bad, 1, 2, payload, 17).error().message(),
              "movement session: invalid match unowned entity effect budget");
  }
  ASSERT_TRUE(push_unowned_entity_effect(w.journal, 48, 0x100000002ull, 9, payload, 21).has_value());
  EXPECT_EQ(w.journal.index[0], (JournalIndexEntry{48, 21, {0, 2, 1}}));
  EXPECT_EQ(w.journal.entity_effects[0].value, 9u);
  w.journal.entity_effects.resize(kJournalEffectLimit);
  const auto index_len = w.journal.index.size();
  ASSERT_TRUE(push_unowned_entity_effect(w.journal, 609, 1, 2, payload, 17).has_value());  // dropped
  EXPECT_EQ(w.journal.index.size(), index_len);
  EXPECT_EQ(w.journal.entity_effects.size(), kJournalEffectLimit);
  w.journal.entity_effects.clear();
  w.journal.poisoned = true;
  EXPECT_FALSE(push_unowned_entity_effect(w.journal, 609, 1, 2, payload, 17).has_value());
}

TEST(EngineJournal, EntityEffectsPushedTogetherAreAllOrNoneOfThePushesOneByOne) {
  // Each case starts from a journal near one of the limits; the pushes one by one, taken back
  // when one is refused, are the reference.
  struct Case {
    std::size_t index_entries;
    std::size_t effects;
    bool poisoned;
    std::uint64_t entity;
    std::size_t count;
  };
  const Case cases[] = {
      {0, 0, false, 609, 2},                        // room for both
      {kJournalIndexLimit - 1, 0, false, 609, 2},   // room for the first only: none
      {0, kJournalEffectLimit - 1, false, 609, 2},  // the second is beyond the list's limit
      {0, kJournalEffectLimit, false, 609, 2},      // both beyond it
      {0, 0, true, 609, 2},                         // poisoned
      {0, 0, false, 608, 2},                        // not an unowned entity
      {0, 0, false, 608, 0},                        // nothing to push
      {kJournalIndexLimit - 1, 0, false, 609, 1},   // one, which fits
  };
  const std::array<std::array<std::uint8_t, 20>, 2> payloads{{{1, 2, 3}, {4, 5, 6}}};
  for (const Case& c : cases) {
    RequestJournal start;
    start.index.resize(c.index_entries);
    start.entity_effects.resize(c.effects);
    start.poisoned = c.poisoned;
    RequestJournal reference = start;
    std::expected<void, MovementSessionError> expected{};
    for (std::size_t n = 0; n < c.count && expected; ++n) {
      expected = push_unowned_entity_effect(reference, c.entity, 7, 9, payloads[n], 17);
    }
    if (!expected) reference = start;
    RequestJournal together = start;
    const auto pushed =
        push_unowned_entity_effects(together, c.entity, 7, 9, std::span(payloads.data(), c.count), 17);
    EXPECT_EQ(pushed, expected) << c.index_entries << " " << c.effects << " " << c.entity;
    EXPECT_TRUE(together == reference) << c.index_entries << " " << c.effects << " " << c.entity;
  }
}

TEST(EngineJournal, Accessors) {
  World w;
  MatchActorSlot& a = w.add(5);
  a.movement.x = 11;
  a.movement.y = 12;
  a.movement.vx = 13;
  a.movement.vy = 14;
  a.movement.mode = MovementMode::kAiming;
  a.controls.up = 1;
  a.controls.down = 1;
  a.movement.walk_left = 1;
  EXPECT_EQ(actor_slot_mode(*w.slots, 5).value(), MovementMode::kAiming);
  EXPECT_EQ(actor_slot_position(*w.slots, 5).value(), std::make_pair(11, 12));
  EXPECT_EQ(actor_slot_word_pair(*w.slots, 5).value(), std::make_pair(13, 14));
  EXPECT_EQ(actor_slot_control_latches(*w.slots, 5).value(), (ControlLatches{0x100000001ull, 1, 0}));
  EXPECT_EQ(actor_slot_mode(*w.slots, 6).error().message(), "movement session: invalid match actor slot");
  EXPECT_EQ(actor_slot_position(*w.slots, 48).error().message(),
            "movement session: invalid match actor slot");
  std::array<std::array<std::uint8_t, 20>, kActorSlots> ropes{};
  ropes[5][0] = 9;
  EXPECT_EQ(rope_actor_state(*w.slots, ropes, 5).value().rope[0], 9);
  EXPECT_EQ(rope_actor_state(*w.slots, ropes, 48).error().message(), "The rope actor slot is unavailable.");
}

TEST(EngineJournal, DamageActorHealth) {
  World w;
  w.add(2);
  EXPECT_EQ(damage_actor_health(*w.slots, 2, 40, true).value(), 40u);
  EXPECT_EQ((*w.slots)[2].health.record.health, 60);
  w.slots->edit(2).health.bound = 0;
  EXPECT_EQ(damage_actor_health(*w.slots, 2, 40, true).error().message(),
            "movement session: invalid match health binding");
  EXPECT_EQ(damage_actor_health(*w.slots, 3, 40, true).error().message(),
            "movement session: invalid match actor slot");
  w.slots->edit(2).health.bound = 1;
  ASSERT_TRUE(damage_actor_health(*w.slots, 2, 1, true).has_value());
  EXPECT_EQ(damage_actor_health(*w.slots, 2, 1, true).error().message(),
            "movement actor slot 2: movement request capacity exceeded");
}

// A member added to the journal changes its size; this fails until mark() and rollback() cover the
// new member and the size here is updated with them.
static_assert(sizeof(RequestJournal) == 2056,
              "a new RequestJournal member must be covered by RequestJournal::mark(), rollback() and keep()");

TEST(EngineJournal, RollbackRestoresEveryMember) {
  World w;
  w.journal.registry = new_common_registry();
  ASSERT_TRUE(register_physical_identity(w.journal.registry, PhysicalIdentity::actor(3)).has_value());
  w.journal.index.push_back(JournalIndexEntry{3, 25, {1, 2, 3}});
  w.journal.request_cursors[3] = {0};
  w.journal.fall_sprites.push_back(FallSpriteRecord{0, EffectSpriteRequest{}});
  w.journal.fall_sprite_index_cursor = 1;
  w.journal.fall_sprite_record_cursor = 1;
  const RequestJournal before = w.journal;

  RequestJournal::Mark mark = w.journal.mark();
  RequestJournal& j = w.journal;
  ASSERT_TRUE(register_physical_identity(j.registry, PhysicalIdentity::actor(9)).has_value());
  ASSERT_TRUE(register_physical_identity(j.registry, PhysicalIdentity::world_object(4, 40)).has_value());
  ASSERT_TRUE(unregister_physical_identity(j.registry, PhysicalIdentity::actor(3)).has_value());
  promote_physical_identity(j.registry, j.registry.index().at(PhysicalIdentity::actor(9)));
  j.registry_events.push_back(TaskEvent{1, {}});
  j.task_events.push_back(TaskEvent{2, {}});
  j.index.push_back(JournalIndexEntry{9, 12, {4, 5, 6}});
  j.health_receipts.push_back(JournalHealthReceipt{9, 1, 2, 2, 5, 1, 95});
  j.actor_effects.push_back({7});
  j.common_cues.push_back(CommonCueRecord{});
  j.entity_effects.push_back(EntityEffect{48, 1, 2, {}});
  j.pending_effects.push_back(WorldBubble{0x10000, 0x20000, 3, 4});
  j.request_cursors[3].clear();
  j.request_cursors[9] = {1, 2};
  j.fall_sprites.push_back(FallSpriteRecord{1, EffectSpriteRequest{.sprite = 663}});
  j.fall_sprite_index_cursor = 2;
  j.fall_sprite_record_cursor = 2;
  j.controller_position = std::pair{4, 5};
  j.poisoned = true;
  j.latched_failure = base::TextError("latched");
  j.blast_marks = 2;
  j.blast_marker = BlastMarker{1, 0x50000, 0x60000};
  ASSERT_FALSE(w.journal == before);
  w.journal.rollback(std::move(mark));
  EXPECT_TRUE(w.journal == before);
  EXPECT_FALSE(w.journal.registry.marked());
  EXPECT_EQ(physical_identity_rank(w.journal.registry, PhysicalIdentity::actor(3)), 0u);
  EXPECT_EQ(physical_identity_rank(w.journal.registry, PhysicalIdentity::actor(9)), std::nullopt);
  EXPECT_EQ(physical_identity_rank(w.journal.registry, PhysicalIdentity::world_object(4, 40)), std::nullopt);
  EXPECT_EQ(common_registry_words(w.journal.registry), common_registry_words(before.registry));
}

// The cursors' undo log: a mark copies nothing, a cursor handed out for change under a mark is
// logged once for that mark, and a rollback puts back every cursor as the mark found it, whether it
// was emptied, grown, replaced or filled after the mark.
TEST(EngineJournal, CursorLogPutsBackEveryCursorAMarkSaw) {
  RequestJournal j;
  j.request_cursors[4] = {1};
  j.request_cursors[7] = {4, 6};
  EXPECT_EQ(j.request_cursors.logged_cursors(), 0u);  // no mark is open
  const RequestJournal before = j;

  RequestJournal::Mark mark = j.mark();
  EXPECT_TRUE(j.request_cursors.marked());
  EXPECT_EQ(j.request_cursors.logged_cursors(), 0u);
  EXPECT_EQ(std::as_const(j.request_cursors)[7].size(), 2u);  // reading logs nothing
  EXPECT_EQ(j.request_cursors.logged_cursors(), 0u);
  j.request_cursors[4].clear();
  j.request_cursors[4].push_back(9);  // the same cursor again: logged once
  j.request_cursors[7].push_back(8);
  j.request_cursors[20] = {2};
  j.request_cursors[47] = {3};
  EXPECT_EQ(j.request_cursors.logged_cursors(), 4u);
  ASSERT_FALSE(j == before);
  j.rollback(std::move(mark));
  EXPECT_TRUE(j == before);
  EXPECT_FALSE(j.request_cursors.marked());
  EXPECT_EQ(std::as_const(j.request_cursors)[4], (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(std::as_const(j.request_cursors)[7], (std::vector<std::uint64_t>{4, 6}));
  EXPECT_TRUE(std::as_const(j.request_cursors)[20].empty());
  EXPECT_TRUE(std::as_const(j.request_cursors)[47].empty());

  // The log is bookkeeping: a journal that logged a cursor and kept the change equals one that
  // made the change without a mark.
  RequestJournal a;
  RequestJournal b;
  const RequestJournal::Mark kept = a.mark();
  a.request_cursors[12] = {5};
  a.keep(kept);
  EXPECT_EQ(a.request_cursors.logged_cursors(), 0u);  // the outermost keep empties the log
  b.request_cursors[12] = {5};
  EXPECT_TRUE(a == b);
}

// Nested marks: an inner mark that is kept hands its copies to the mark around (dropping a copy of
// a cursor that mark had logged already), so that the outer rollback still takes every change back;
// an inner rollback takes back only what followed the inner mark.
TEST(EngineJournal, NestedCursorMarksKeepAndRollBackInnermostFirst) {
  RequestJournal j;
  j.request_cursors[1] = {10};
  j.request_cursors[2] = {20, 21};
  const RequestJournal before = j;

  RequestJournal::Mark outer = j.mark();
  j.request_cursors[1].push_back(11);  // logged by the outer mark
  const RequestJournal after_outer_change = j;

  RequestJournal::Mark inner = j.mark();
  j.request_cursors[1].clear();  // logged again, for the inner mark
  j.request_cursors[3] = {30};
  j.rollback(std::move(inner));
  EXPECT_TRUE(j == after_outer_change);
  EXPECT_EQ(j.request_cursors.logged_cursors(), 1u);

  RequestJournal::Mark kept = j.mark();
  j.request_cursors[1].clear();  // the outer mark's copy is older: this one is dropped on keep
  j.request_cursors[2].clear();  // the outer mark has none: this one is handed over
  j.request_cursors[5] = {50};
  EXPECT_EQ(j.request_cursors.logged_cursors(), 4u);
  j.keep(kept);
  EXPECT_EQ(j.request_cursors.logged_cursors(), 3u);
  EXPECT_TRUE(j.request_cursors.marked());
  j.request_cursors[2].push_back(22);  // handed over: not logged once more
  EXPECT_EQ(j.request_cursors.logged_cursors(), 3u);

  j.rollback(std::move(outer));
  EXPECT_TRUE(j == before);
  EXPECT_EQ(std::as_const(j.request_cursors)[1], (std::vector<std::uint64_t>{10}));
  EXPECT_EQ(std::as_const(j.request_cursors)[2], (std::vector<std::uint64_t>{20, 21}));
  EXPECT_TRUE(std::as_const(j.request_cursors)[5].empty());
  EXPECT_EQ(j.request_cursors.logged_cursors(), 0u);
  EXPECT_FALSE(j.request_cursors.marked());

  // A cursor taken back counts as logged by whoever logged it before: after the rollback above the
  // journal opens a fresh mark, and a change is logged for it again.
  RequestJournal::Mark fresh = j.mark();
  j.request_cursors[1].clear();
  EXPECT_EQ(j.request_cursors.logged_cursors(), 1u);
  j.rollback(std::move(fresh));
  EXPECT_TRUE(j == before);
}

TEST(EngineJournal, KeptMarkStaysUnderTheMarkAroundIt) {
  World w;
  w.journal.registry = new_common_registry();
  const RequestJournal before = w.journal;
  RequestJournal::Mark outer = w.journal.mark();
  const RequestJournal::Mark inner = w.journal.mark();
  ASSERT_TRUE(register_physical_identity(w.journal.registry, PhysicalIdentity::actor(5)).has_value());
  w.journal.index.push_back(JournalIndexEntry{5, 12, {1, 2, 3}});
  w.journal.keep(inner);
  EXPECT_EQ(physical_identity_rank(w.journal.registry, PhysicalIdentity::actor(5)), 0u);
  w.journal.rollback(std::move(outer));
  EXPECT_TRUE(w.journal == before);

  const RequestJournal::Mark kept = w.journal.mark();
  ASSERT_TRUE(register_physical_identity(w.journal.registry, PhysicalIdentity::actor(5)).has_value());
  w.journal.keep(kept);
  EXPECT_FALSE(w.journal.registry.marked());
  EXPECT_EQ(w.journal.registry.logged_changes(), 0u);
  EXPECT_EQ(physical_identity_rank(w.journal.registry, PhysicalIdentity::actor(5)), 0u);
}

TEST(EngineJournal, ActorTableRollbackRestoresFlushMarksAndSlots) {
  World w;
  w.add(3);
  ASSERT_TRUE(w.slots->edit(3).append_request(25, 1, 2, 3));
  const ActorSlotArray slots_before = w.slots->slots();
  const RequestJournal journal_before = w.journal;

  const ActorTable::Mark mark = w.actors.mark();
  const RequestJournal::Mark journal_mark = w.journal.mark();
  ASSERT_TRUE(flush_actor_requests(w.journal, w.actors).has_value());
  EXPECT_EQ(w.actors.flushed[3], 1);
  EXPECT_EQ(w.slots->logged_slots(), 1u);  // only the slot the flush emptied
  w.actors.rollback(mark);
  w.journal.rollback(journal_mark);
  EXPECT_EQ(w.actors.flushed, (std::array<std::uint8_t, kActorSlots>{}));
  EXPECT_EQ(w.slots->slots(), slots_before);
  EXPECT_TRUE(w.journal == journal_before);

  // Kept, the flush stays.
  const ActorTable::Mark kept = w.actors.mark();
  ASSERT_TRUE(flush_actor_requests(w.journal, w.actors).has_value());
  w.actors.keep(kept);
  EXPECT_EQ(w.actors.flushed[3], 1);
  EXPECT_EQ((*w.slots)[3].request_count, 0u);
}

// A failed transaction around a flush puts back the cursor the flush emptied (it held a request
// committed before the transaction) along with the index and the slot; a kept one leaves the log
// empty once no mark is open.
TEST(EngineJournal, FailedTransactionPutsBackTheCursorAFlushEmptied) {
  World w;
  ASSERT_TRUE(w.add(9).append_request(25, 1, 2, 3));
  ASSERT_TRUE(w.slots->edit(9).append_request(26, 4, 5, 6));
  w.journal.request_cursors[9] = {0};
  w.journal.index.push_back(JournalIndexEntry{9, 25, {1, 2, 3}});
  const ActorSlotArray slots_before = w.slots->slots();
  const RequestJournal journal_before = w.journal;

  const auto failed = run_actor_transaction(w.journal, w.actors, [&]() -> std::expected<void, int> {
    EXPECT_TRUE(flush_actor_requests(w.journal, w.actors).has_value());
    EXPECT_TRUE(std::as_const(w.journal.request_cursors)[9].empty());
    EXPECT_EQ(w.journal.index.size(), 2u);
    return std::unexpected(1);
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(w.journal == journal_before);
  EXPECT_EQ(std::as_const(w.journal.request_cursors)[9], (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(w.slots->slots(), slots_before);
  EXPECT_FALSE(w.journal.request_cursors.marked());
  EXPECT_EQ(w.journal.request_cursors.logged_cursors(), 0u);

  const auto kept = run_actor_transaction(w.journal, w.actors, [&]() -> std::expected<void, int> {
    if (!flush_actor_requests(w.journal, w.actors)) return std::unexpected(2);
    return {};
  });
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(std::as_const(w.journal.request_cursors)[9].empty());
  EXPECT_EQ(w.journal.index.size(), 2u);
  EXPECT_EQ(w.journal.request_cursors.logged_cursors(), 0u);
}

}  // namespace
}  // namespace zk::engine::journal_test
