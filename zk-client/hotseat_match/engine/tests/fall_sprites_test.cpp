// The fall-sprite commit over the journal's index and queued requests, and the queueing.
#include "zk/engine/fall_sprites.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zk::engine::fall_sprites_test {
namespace {

using sim::EffectSprite;
using sim::EffectSpriteList;
using sim::EffectSpriteRequest;
using sim::Fixed;
using sim::operator""_fx;

// 12.0 in 16.16 fixed point: 12 * 65536 = 0xC0000.
constexpr std::uint32_t kTwelve = 0xC0000;

// First half of a pair: the position as raw 16.16 words and the sprite resource. Negative
// coordinates pass through the unsigned words unchanged in bits, so -0x20000 travels as 0xFFFE0000
// and is read back as -2.0.
JournalIndexEntry fall_entry(std::uint64_t slot, std::int32_t x, std::int32_t y,
                             std::uint32_t resource = 663) {
  return JournalIndexEntry{
      slot, kFallSpriteEntryKind, {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), resource}};
}
// Second half of a pair. It must directly follow its entry, name the same slot and carry twelve as
// its first word; the refusal cases below break these rules one at a time.
JournalIndexEntry fall_parameters(std::uint64_t slot, std::uint32_t lifetime, std::uint32_t age_step,
                                  std::uint32_t first = kTwelve) {
  return JournalIndexEntry{slot, kFallSpriteParametersKind, {first, lifetime, age_step}};
}
// An entry of a kind the commit passes over when it stands outside a pair.
JournalIndexEntry other_request(std::uint64_t slot) {
  return JournalIndexEntry{slot, 12, {1, 2, 3}};
}

// A request for the separate queue, which does not go through the index words. The sprite number
// serves to tell requests apart.
EffectSpriteRequest casing_request(std::int32_t sprite) {
  EffectSpriteRequest q;
  q.display = sim::kEffectSpriteDisplay;
  q.x = 5.0_fx;
  q.y = 6.0_fx;
  q.vx = 0.5_fx;
  q.ay = 0.25_fx;
  q.sprite = sprite;
  q.lifetime = 10.0_fx;
  q.age_step = Fixed::from_raw(6553);
  return q;
}

std::string text(const MovementSessionError& e) {
  return e.message();
}

TEST(FallSprites, CommitsAPairIntoAFallingSprite) {
  RequestJournal j;
  // The unrelated entry is skipped but still counts for the cursor, which ends at 3 although only
  // one sprite was made.
  j.index = {other_request(1), fall_entry(3, 0x50000, -0x20000, 664), fall_parameters(3, 0x30000, 0x1000)};
  EffectSpriteList list;
  EXPECT_EQ(commit_fall_sprite_requests(j, list, true).value(), 1u);
  ASSERT_EQ(list.count, 1u);
  EXPECT_EQ(list.records[0], (EffectSprite{12.0_fx, 5.0_fx, -2.0_fx, 0, Fixed{}, Fixed{}, Fixed{}, Fixed{},
                                           Fixed{}, 3.0_fx, Fixed::from_raw(0x1000), 664}));
  EXPECT_EQ(j.fall_sprite_index_cursor, 3u);
  EXPECT_EQ(j.fall_sprite_record_cursor, 0u);
  // Committing again adds nothing: each entry is read once.
  EXPECT_EQ(commit_fall_sprite_requests(j, list, true).value(), 0u);
  EXPECT_EQ(list.count, 1u);
}

// A queued record carries the index position at which it was queued. Position 0 puts sprite 1
// ahead of the pair, position 2 puts sprites 2 and 3 behind it, and records with equal positions
// keep their queue order: 1, 665, 2, 3.
TEST(FallSprites, QueuedRequestsAndPairsKeepIndexOrder) {
  RequestJournal j;
  j.fall_sprites.push_back(FallSpriteRecord{0, casing_request(1)});
  j.index.push_back(fall_entry(2, 0, 0, 665));
  j.index.push_back(fall_parameters(2, 0x10000, 1));
  j.fall_sprites.push_back(FallSpriteRecord{2, casing_request(2)});
  j.fall_sprites.push_back(FallSpriteRecord{2, casing_request(3)});
  EffectSpriteList list;
  EXPECT_EQ(commit_fall_sprite_requests(j, list, false).value(), 4u);
  ASSERT_EQ(list.count, 4u);
  EXPECT_EQ(list.records[0], casing_request(1).record());
  EXPECT_EQ(list.records[1].sprite, 665);
  EXPECT_EQ(list.records[2].sprite, 2);
  EXPECT_EQ(list.records[3].sprite, 3);
  EXPECT_EQ(j.fall_sprite_record_cursor, 3u);
}

// The last argument decides what a lone first half at the end of the index means: an error when
// true, a pair still being written when false. Either way the cursor stays on it, so the pair can
// be completed later.
TEST(FallSprites, AnUnpairedEntryAtTheEndWaitsUnlessStrict) {
  RequestJournal j;
  j.index = {fall_entry(4, 1, 2)};
  EffectSpriteList list;
  EXPECT_EQ(text(commit_fall_sprite_requests(j, list, true).error()),
            "movement session: invalid truncated fall sprite pair");
  EXPECT_EQ(j.fall_sprite_index_cursor, 0u);
  EXPECT_EQ(commit_fall_sprite_requests(j, list, false).value(), 0u);
  EXPECT_EQ(j.fall_sprite_index_cursor, 0u);  // still at the waiting entry
  j.index.push_back(fall_parameters(4, 0x20000, 0x100));
  EXPECT_EQ(commit_fall_sprite_requests(j, list, true).value(), 1u);
  // Raw x 1 comes from the entry that waited, which shows it was joined to the parameters added
  // afterwards.
  EXPECT_EQ(list.records[0].x, Fixed::from_raw(1));
  EXPECT_EQ(j.fall_sprite_index_cursor, 2u);
}

TEST(FallSprites, RequestsBeyondTheListAreDroppedButConsumed) {
  RequestJournal j;
  EffectSpriteList list;
  // Leaves room for one sprite. Queued sprite 1 takes it, queued sprite 2 and then the pair find
  // the list full, and the commit reports 1 added.
  list.count = sim::kEffectSpriteLimit - 1;
  j.fall_sprites = {FallSpriteRecord{0, casing_request(1)}, FallSpriteRecord{0, casing_request(2)}};
  j.index = {fall_entry(0, 0, 0), fall_parameters(0, 1, 1)};
  EXPECT_EQ(commit_fall_sprite_requests(j, list, true).value(), 1u);
  EXPECT_EQ(list.count, sim::kEffectSpriteLimit);
  EXPECT_EQ(list.records[sim::kEffectSpriteLimit - 1].sprite, 1);
  // Both cursors move past the dropped requests, so they cannot turn up later when the list has
  // room again.
  EXPECT_EQ(j.fall_sprite_record_cursor, 2u);
  EXPECT_EQ(j.fall_sprite_index_cursor, 2u);
}

TEST(FallSprites, EveryRefusalLeavesTheListAndCursorsAsTheyWere) {
  struct Case {
    std::vector<JournalIndexEntry> index;
    const char* error;
  };
  // Slots end at 47, so 48 is refused in either half. In the fifth row slot 48 also differs from
  // slot 1, and the slot error shows that the range is checked before the match. An entry followed
  // by an unrelated request is an error even though a lone entry at the end may wait.
  const std::vector<Case> cases{
      {{fall_parameters(1, 1, 1)}, "orphan fall sprite parameters"},
      {{fall_entry(48, 0, 0), fall_parameters(48, 1, 1)}, "fall sprite actor slot"},
      {{fall_entry(1, 0, 0, 662), fall_parameters(1, 1, 1)}, "fall sprite resource"},
      {{fall_entry(1, 0, 0), other_request(1)}, "fall sprite pair adjacency"},
      {{fall_entry(1, 0, 0), fall_parameters(48, 1, 1)}, "fall sprite actor slot"},
      {{fall_entry(1, 0, 0), fall_parameters(2, 1, 1)}, "fall sprite pair actor"},
      {{fall_entry(1, 0, 0), fall_parameters(1, 1, 1, 0xB0000)}, "fall sprite order"},
  };
  for (const Case& c : cases) {
    RequestJournal j;
    // A good pair and a queued request come first; the refusal takes them back as well.
    j.index = {fall_entry(0, 0, 0), fall_parameters(0, 1, 1)};
    j.index.insert(j.index.end(), c.index.begin(), c.index.end());
    j.fall_sprites = {FallSpriteRecord{1, casing_request(1)}};
    EffectSpriteList list;
    // Called in the lenient form, so these refusals do not depend on the strict flag.
    const auto r = commit_fall_sprite_requests(j, list, false);
    ASSERT_FALSE(r.has_value()) << c.error;
    EXPECT_EQ(r.error(), MovementSessionError::invalid(c.error));
    // The good pair would have been added before the bad entry was reached, so the list and
    // cursors may change only when the whole commit succeeds.
    EXPECT_EQ(list, EffectSpriteList{}) << c.error;
    EXPECT_EQ(j.fall_sprite_index_cursor, 0u);
    EXPECT_EQ(j.fall_sprite_record_cursor, 0u);
  }
}

TEST(FallSprites, JournalStateRefusals) {
  EffectSpriteList list;
  {
    RequestJournal j;
    j.poisoned = true;
    EXPECT_EQ(text(commit_fall_sprite_requests(j, list, false).error()),
              "movement session: invalid match committed request budget");
  }
  {
    RequestJournal j;
    // The total size is what counts, including entries of other kinds and entries already read.
    j.index.resize(kJournalIndexLimit + 1);
    EXPECT_EQ(text(commit_fall_sprite_requests(j, list, false).error()),
              "movement session: invalid fall sprite request budget");
  }
  {
    RequestJournal j;
    j.index.resize(kJournalIndexLimit);  // at the limit is still admitted
    EXPECT_EQ(commit_fall_sprite_requests(j, list, false).value(), 0u);
  }
  // Each pair puts one cursor past its end: index cursor 2 with one entry, then record cursor 1
  // with no records. A cursor equal to the size is valid and means that everything has been read.
  for (const auto& [h, i] : {std::pair{2u, 0u}, std::pair{0u, 1u}}) {
    RequestJournal j;
    j.index = {other_request(0)};
    j.fall_sprite_index_cursor = h;
    j.fall_sprite_record_cursor = i;
    EXPECT_EQ(text(commit_fall_sprite_requests(j, list, false).error()),
              "movement session: invalid fall sprite journal cursor");
  }
}

// The latch keeps only the bare reason and the commit wraps it again as an invalid error. Reading
// does not clear it, so the second round of the loop gets the same answer.
TEST(FallSprites, LatchedFailureIsReturnedUnchanged) {
  RequestJournal j;
  j.index = {fall_entry(0, 0, 0), fall_parameters(0, 1, 1)};
  latch_fall_sprite_failure(j, MovementSessionError::invalid("fall sprite resource"));
  latch_fall_sprite_failure(j, MovementSessionError::tick_exhausted());  // the first failure stays
  ASSERT_TRUE(j.latched_failure.has_value());
  EXPECT_EQ(j.latched_failure->message(), "fall sprite resource");
  j.poisoned = true;  // the latched text wins over the poison
  EffectSpriteList list;
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(commit_fall_sprite_requests(j, list, false).error(),
              MovementSessionError::invalid("fall sprite resource"));
  }
  EXPECT_EQ(list.count, 0u);

  RequestJournal other;
  // This error is not an invalid one and has no reason to keep, so the latch holds a general text
  // in its place.
  latch_fall_sprite_failure(other, MovementSessionError::tick_exhausted());
  EXPECT_EQ(text(commit_fall_sprite_requests(other, list, false).error()),
            "movement session: invalid match fall sprite request pair");
}

// The actor table refers to the slots through a raw pointer. The slots live on the heap and belong
// to this struct, so they must outlast each use of actors.
struct World {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  EffectSpriteList sprites;
  World() { actors.slots = slots.get(); }
};

// The order matters: the flush moves the slot's request into the index, the commit reads what is
// there, and only then is the new sprite queued. It gets position 3, the index size after the
// flush (2 + 1), and so sorts behind everything already journalled.
TEST(QueueFallSprite, FlushesCommitsThenQueues) {
  World w;
  w.slots->edit(5) = sim::new_actor_slot(1, 6, 100, 0, 0);
  ASSERT_TRUE(w.slots->edit(5).append_request(12, 1, 2, 3));
  w.journal.index = {fall_entry(1, 0, 0), fall_parameters(1, 1, 1)};
  EXPECT_TRUE(queue_fall_sprite(w.journal, w.actors, w.sprites, casing_request(7)).value());
  EXPECT_EQ(w.journal.index.size(), 3u);  // the flush committed the slot's request
  EXPECT_EQ((*w.slots)[5].request_count, 0u);
  EXPECT_EQ(w.sprites.count, 1u);  // the pair; the queued request waits for the next commit
  ASSERT_EQ(w.journal.fall_sprites.size(), 1u);
  EXPECT_EQ(w.journal.fall_sprites[0], (FallSpriteRecord{3, casing_request(7)}));
  EXPECT_EQ(commit_fall_sprite_requests(w.journal, w.sprites, true).value(), 1u);
  EXPECT_EQ(w.sprites.records[1], casing_request(7).record());
}

// Each call first commits the sprite queued by the call before it. After 64 calls the list holds
// 63 and one waits; call 65 commits that one, finds the list full at 64 and answers false, which
// is a drop and not an error.
TEST(QueueFallSprite, The65thQueuedSpriteIsDropped) {
  World w;
  for (int n = 0; n < 64; ++n) {
    ASSERT_TRUE(queue_fall_sprite(w.journal, w.actors, w.sprites, casing_request(n)).value()) << n;
  }
  EXPECT_FALSE(queue_fall_sprite(w.journal, w.actors, w.sprites, casing_request(64)).value());
  EXPECT_EQ(w.sprites.count, 64u);
  EXPECT_EQ(w.journal.fall_sprites.size(), 64u);
  EXPECT_EQ(w.sprites.records[63].sprite, 63);
  EXPECT_EQ(commit_fall_sprite_requests(w.journal, w.sprites, true).value(), 0u);
}

// The lifetime 10.0 is 655360 raw and the age grows by 6553 a tick. After 100 ticks it is 655300,
// still below; tick 101 makes it 661853 and the sprite is removed. Sprite 662 is accepted here
// although a pair with that resource is refused.
TEST(QueueFallSprite, QueuedCasingLivesOneHundredTicks) {
  World w;
  ASSERT_TRUE(queue_fall_sprite(w.journal, w.actors, w.sprites, casing_request(662)).value());
  ASSERT_EQ(commit_fall_sprite_requests(w.journal, w.sprites, true).value(), 1u);
  for (int tick = 1; tick <= 100; ++tick) ASSERT_EQ(sim::advance_effect_sprites(w.sprites), 0u) << tick;
  EXPECT_EQ(w.sprites.records[0].age, Fixed::from_raw(655300));
  EXPECT_EQ(sim::advance_effect_sprites(w.sprites), 1u);
  EXPECT_EQ(w.sprites.count, 0u);
}

TEST(QueueFallSprite, RefusedCommitTakesTheFlushBack) {
  World w;
  w.slots->edit(5) = sim::new_actor_slot(1, 6, 100, 0, 0);
  ASSERT_TRUE(w.slots->edit(5).append_request(12, 1, 2, 3));
  // Parameters without an entry make the commit fail after the flush has already moved the slot's
  // request, so there is real work to undo.
  w.journal.index = {fall_parameters(1, 1, 1)};
  const RequestJournal before = w.journal;
  // Taken by value, so the comparison covers the request put back into slot 5 and not just the
  // journal.
  const sim::ActorSlotArray slots_before = w.slots->slots();
  const auto r = queue_fall_sprite(w.journal, w.actors, w.sprites, casing_request(7));
  EXPECT_EQ(r.error(), MovementSessionError::invalid("orphan fall sprite parameters"));
  EXPECT_TRUE(w.journal == before);
  EXPECT_EQ(w.slots->slots(), slots_before);
  // The marks of flushed slots are rolled back too; one left set would disagree with a request
  // that is still pending.
  EXPECT_EQ(w.actors.flushed, (std::array<std::uint8_t, sim::kActorSlots>{}));
  EXPECT_EQ(w.sprites.count, 0u);
}

TEST(QueueFallSprite, RefusedFlushKeepsOnlyThePoison) {
  World w;
  w.slots->edit(5) = sim::new_actor_slot(1, 6, 100, 0, 0);
  ASSERT_TRUE(w.slots->edit(5).append_request(12, 1, 2, 3));
  // No room for the slot's request, so the flush itself fails. Unlike a refused commit, this
  // leaves a lasting mark: the journal stays poisoned, while the request remains in its slot and
  // nothing is queued.
  w.journal.index.resize(kJournalIndexLimit);
  const auto r = queue_fall_sprite(w.journal, w.actors, w.sprites, casing_request(7));
  EXPECT_EQ(text(r.error()), "movement session: invalid match committed request budget");
  EXPECT_TRUE(w.journal.poisoned);
  EXPECT_TRUE(w.journal.fall_sprites.empty());
  EXPECT_EQ((*w.slots)[5].request_count, 1u);
}

TEST(QueueFallSprite, QueuedRecordsAreBounded) {
  World w;
  w.journal.fall_sprites.resize(kJournalIndexLimit);
  // Marks all records as read, so the commit adds nothing and the list stays empty. The refusal
  // then comes from the number of stored records alone, since those already read still count
  // towards the limit.
  w.journal.fall_sprite_record_cursor = kJournalIndexLimit;
  const auto r = queue_fall_sprite(w.journal, w.actors, w.sprites, casing_request(7));
  EXPECT_EQ(text(r.error()), "movement session: invalid fall sprite request budget");
  EXPECT_EQ(w.journal.fall_sprites.size(), kJournalIndexLimit);
}

}  // namespace
}  // namespace zk::engine::fall_sprites_test
