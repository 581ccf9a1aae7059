// The settlement and turn start steps: the walks over what still moves, the damage acknowledgement,
// the round expiry towards sudden death, the turn order steps, the controller cues, the wind roll,
// the weapon delays and the selection pause; and that a failed step leaves no trace.
#include "zk/engine/settlement_steps.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zk/engine/actor_modes.h"
#include "zk/engine/fall_sprites.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/roster.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine::settlement_steps_test {
namespace {

using base::TextError;

// One pixel in 16.16 fixed point. Products with it stay within 32 bits only for positions below
// 32768 pixels.
constexpr std::int32_t kPixel = 65536;

// The fixed text of an `Invalid` error (empty for any other cause).
std::string invalid_text(const MovementSessionError& e) {
  return e.cause == MovementSessionError::Cause::Invalid ? std::string(e.text) : std::string();
}

// Owns the slots and the trailer for one test. The view refers to both, so a step changes the
// table itself, and the table has to outlive its views.
struct Table {
  std::unique_ptr<SlotTable> slots = new_slot_table();
  sim::ActorTableTrailer trailer{};
  SettlementSlots view() { return {*slots, trailer}; }
  void put(std::size_t n, std::int32_t x_px = 100, std::int32_t y_px = 200, std::int32_t health = 100) {
    // The identity follows from the slot number: slot 9 gives 9 / 8 + 1 = team 2 and 9 % 8 + 1 =
    // member 2.
    slots->edit(n) =
        sim::new_actor_slot(static_cast<std::uint32_t>(n / 8 + 1), static_cast<std::uint32_t>(n % 8 + 1),
                            health, x_px * kPixel, y_px * kPixel);
  }
};

// Settlement services that answer with scripted results and count their calls.
class ScriptedServices final : public SettlementServices {
 public:
  // A default answer is a success. The services change state first and return their answer
  // afterwards, so a scripted refusal reaches the step when there is already something to undo.
  std::expected<void, TextError> cue_answer{};
  std::expected<void, TextError> utility_answer{};
  std::expected<void, TextError> announce_answer{};
  std::expected<void, TextError> health_answer{};
  std::vector<CommonCueRecord> cues;
  std::vector<std::uint64_t> utility_slots;
  int announcements = 0;
  int health_steps = 0;

  std::expected<void, TextError> push_common_cue_receipt(RequestJournal&, const CommonCueRecord& cue,
                                                         const sim::MatchRoster&) override {
    cues.push_back(cue);
    return cue_answer;
  }
  std::expected<void, TextError> settle_utility_actor(ActorTable& actors, EngineInventory&, RequestJournal&,
                                                      TickWorldObjects&, std::uint64_t slot) override {
    utility_slots.push_back(slot);
    // The mode is changed even if the answer is a refusal, which lets a test see whether the step
    // restores the aiming mode.
    actors.slots->edit(slot).movement.mode = sim::MovementMode::kIdle;
    return utility_answer;
  }
  std::expected<void, TextError> weapon_selection_state(RequestJournal&, ActorTable& actors,
                                                        std::uint64_t slot,
                                                        const WeaponSelectionInput& input) override {
    // Byte 0 is written to the slot, then byte 1 decides on a refusal, so a refused call has also
    // touched the slot.
    actors.slots->edit(slot).cheat_word = input.bytes[0];
    if (input.bytes[1] != 0) return std::unexpected(TextError("selection refused"));
    return {};
  }
  std::expected<void, TextError> announce_sudden_death(std::vector<CueRequest>& queued, RootHud&,
                                                       sim::EngineRandomSet& random) override {
    ++announcements;
    // The queued cue and the random draw are two traces that a later failure in the same step must
    // remove.
    queued.push_back({62, 8, 65536, 65536, 0});
    random.play.draw();
    return announce_answer;
  }
  std::expected<void, TextError> apply_sudden_death_health(RequestJournal&, ActorTable& actors) override {
    ++health_steps;
    for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
      if ((*actors.slots)[n].occupied()) actors.slots->edit(n).health.record.health = 1;
    }
    return health_answer;
  }
};

// ---------------------------------------------------------------------------------------------

TEST(NextMovingActor, FindsMotionAndUnacknowledgedDamage) {
  struct Case {
    const char* name;
    void (*change)(sim::MatchActorSlot&);
  };
  const Case cases[] = {
      {"vx", [](sim::MatchActorSlot& s) { s.movement.vx = 1; }},
      {"vy", [](sim::MatchActorSlot& s) { s.movement.vy = -1; }},
      {"rest word", [](sim::MatchActorSlot& s) { s.movement.rest_words[2] = 4; }},
      {"damage total", [](sim::MatchActorSlot& s) { s.health.record.damage_total = 3; }},
      {"acknowledgement", [](sim::MatchActorSlot& s) { s.health.record.acknowledged = 1; }},
  };
  // Slot 2 is occupied but at rest, so the walk has to pass it. The position ends one past the
  // slot found, 10 for slot 9, which lets the next call go on from there. Once nothing is left it
  // stands at the number of slots.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t;
    t.put(2);
    t.put(9);
    c.change(t.slots->edit(9));
    std::size_t position = 0;
    EXPECT_EQ(next_moving_actor(position, *t.slots), std::optional<std::size_t>(9));
    EXPECT_EQ(position, 10u);
    EXPECT_EQ(next_moving_actor(position, *t.slots), std::nullopt);
    EXPECT_EQ(position, sim::kActorSlots);
  }
  Table t;
  t.put(2);
  // Without a bound health record the damage total has no meaning, so the walk must ignore the 5
  // written below.
  t.slots->edit(2).health.bound = 0;
  t.slots->edit(2).health.record.damage_total = 5;  // not bound: not read
  std::size_t position = 0;
  EXPECT_EQ(next_moving_actor(position, *t.slots), std::nullopt);
}

TEST(NextBusyGrave, SkipsVacantAndRestingGraves) {
  GraveTable graves = vacant_grave_table();
  graves[1].body.vx = 5;  // vacant: not read
  // A default record counts as a live grave. Grave 3 is live and at rest, and the copies in 7 and
  // 9 differ from it by a single word each, so rotation alone and falling alone must each be
  // enough to be busy.
  graves[3] = GraveRecord{};
  graves[3].body.contact.present = 0;
  graves[7] = graves[3];
  graves[7].body.angular_velocity = 1;
  graves[9] = graves[3];
  graves[9].body.vy = 1;
  std::size_t position = 0;
  EXPECT_EQ(next_busy_grave(position, graves), std::optional<std::size_t>(7));
  EXPECT_EQ(next_busy_grave(position, graves), std::optional<std::size_t>(9));
  EXPECT_EQ(next_busy_grave(position, graves), std::nullopt);
}

TEST(ObjectIsBusy, FollowsTheKindRules) {
  struct Case {
    const char* name;
    WorldObjectWords words;
    bool busy;
  };
  // Builds the words from their defaults, so each row below differs from a still object only in
  // the words it names.
  auto w = [](auto change) {
    WorldObjectWords words;
    change(words);
    return words;
  };
  // The rows show which word wins. Debris and sparks are not waited for even while moving. A hold
  // outweighs motion, mode and activity for kinds 2 and 3. Mine stage 2 is busy for a plain record
  // but not for kind 2, and stage 1 hides both a pending word and motion.
  const Case cases[] = {
      {"still other record", w([](WorldObjectWords&) {}), false},
      {"moving other record", w([](WorldObjectWords& x) { x.motion[3] = 1; }), true},
      {"moving debris", w([](WorldObjectWords& x) { x.common_debris = true, x.motion[0] = 1; }), false},
      {"moving spark", w([](WorldObjectWords& x) { x.fire_spark = true, x.motion[0] = 1; }), false},
      {"crate held",
       w([](WorldObjectWords& x) { x.world_kind = 2, x.hold = 1, x.mode = 103, x.motion[0] = 1; }), false},
      {"crate in mode 103", w([](WorldObjectWords& x) { x.world_kind = 2, x.mode = 103; }), true},
      {"crate resting", w([](WorldObjectWords& x) { x.world_kind = 2, x.mine_stage = 2; }), false},
      {"drum active", w([](WorldObjectWords& x) { x.world_kind = 3, x.activity = 1; }), true},
      {"drum held", w([](WorldObjectWords& x) { x.world_kind = 3, x.hold = 1, x.activity = 1; }), false},
      {"mine armed", w([](WorldObjectWords& x) { x.mine_stage = 2; }), true},
      {"mine other stage", w([](WorldObjectWords& x) { x.mine_stage = 1, x.pending = 1, x.motion[0] = 1; }),
       false},
      {"pending word", w([](WorldObjectWords& x) { x.pending = 7; }), true},
  };
  for (const Case& c : cases) EXPECT_EQ(object_is_busy(c.words), c.busy) << c.name;
}

// Reads the words of a record from a map by the record's creation order.
class MapReader final : public WorldObjectReader {
 public:
  std::map<std::uint64_t, WorldObjectWords> words;
  WorldObjectWords world_object_words(const ProjectileRecord& record) const override {
    const auto it = words.find(record.order);
    // A record without an entry in the map reads as default words, which means a still object.
    return it == words.end() ? WorldObjectWords{} : it->second;
  }
};

TEST(NextBusyObject, WalksLiveRecordsFromThePosition) {
  ProjectileTable table = initial_projectile_table();
  MapReader reader;
  WorldObjectWords moving;
  moving.motion[1] = 3;
  for (std::size_t i : {4u, 6u, 11u}) {
    table[i] = ProjectileRecord{};
    table[i].order = i;
    reader.words[i] = moving;
  }
  reader.words[6].common_debris = true;
  reader.words[20] = moving;  // a vacant record is never read
  // Starting at 5 leaves the moving record 4 behind. Record 6 is debris and is passed over, so 11
  // is found and the position becomes 12.
  std::size_t position = 5;
  EXPECT_EQ(next_busy_object(position, table, reader), std::optional<std::size_t>(11));
  EXPECT_EQ(position, 12u);
  EXPECT_EQ(next_busy_object(position, table, reader), std::nullopt);
  EXPECT_EQ(position, table.size());
}

// ---------------------------------------------------------------------------------------------

class RecordingRetirement final : public IdentityRetirement {
 public:
  std::vector<std::uint16_t> entries;
  // Counts the retirements accepted so far: 0 refuses the first call and 1 the second. The default
  // of 99 exceeds the 48 slots, so no call is refused.
  std::size_t refuse_at = 99;
  std::expected<void, TextError> retire_physical_identity(RequestJournal& journal,
                                                          std::uint16_t entry) override {
    if (entries.size() == refuse_at) return std::unexpected(TextError("inner text"));
    entries.push_back(entry);
    // The registry is really changed here, so a refusal in a later call leaves an earlier
    // promotion for the step to take back.
    promote_physical_identity(journal.registry, entry);
    return {};
  }
};

// Provides slot 1 for team 1 and slots 8 and 9 for team 2, each also registered as a physical
// identity, since the acknowledgement and the replies look actors up in the registry.
struct Settlement {
  Table table;
  RequestJournal journal{};
  Settlement() {
    for (std::size_t n : {1u, 8u, 9u}) {
      table.put(n);
      EXPECT_TRUE(register_physical_identity(journal.registry,
                                             PhysicalIdentity::actor(static_cast<std::uint8_t>(n))));
    }
  }
};

TEST(AcknowledgeHealthDamage, MovesDamageIntoTheOutputAndMarksIt) {
  Settlement s;
  s.table.slots->edit(1).health.record.damage_total = 30;
  s.table.slots->edit(1).health.record.acknowledge_progress = 4;
  s.table.slots->edit(9).health.record.damage_total = 12;
  std::array<SlotOutputEntry, 48> output{};
  RecordingRetirement retirement;
  ASSERT_TRUE(acknowledge_health_damage(s.table.view(), s.journal, retirement, output));
  // Two of the three slots carry damage, so two identities are retired. Slot 9 is handled last and
  // its promotion puts it at rank 0.
  EXPECT_EQ(retirement.entries.size(), 2u);
  EXPECT_EQ(physical_identity_rank(s.journal.registry, PhysicalIdentity::actor(9)),
            std::optional<std::uint32_t>(0));
  // Word 7 of a slot's output receives the damage total, after which the total and the progress in
  // the health record go back to 0.
  EXPECT_EQ(output[1][7], 30u);
  EXPECT_EQ(output[9][7], 12u);
  EXPECT_EQ(output[8][7], 0u);
  const sim::TumbetHealth& h = (*s.table.slots)[1].health.record;
  EXPECT_EQ(h.damage_total, 0u);
  EXPECT_EQ(h.acknowledge_progress, 0u);
  EXPECT_EQ(h.acknowledged, 1u);
  EXPECT_EQ((*s.table.slots)[8].health.record.acknowledged, 0u);
  // Acknowledged damage still keeps the turn from settling.
  std::size_t position = 0;
  // Slot 1 now has a damage total of 0, so it is the `acknowledged` word alone that makes the walk
  // stop at it.
  EXPECT_EQ(next_moving_actor(position, *s.table.slots), std::optional<std::size_t>(1));
}

TEST(AcknowledgeHealthDamage, RefusedRetirementLeavesNoTrace) {
  Settlement s;
  s.table.slots->edit(1).health.record.damage_total = 30;
  s.table.slots->edit(9).health.record.damage_total = 12;
  const SlotTable before = *s.table.slots;
  const CommonRegistry registry = s.journal.registry;
  std::array<SlotOutputEntry, 48> output{};
  RecordingRetirement retirement;
  // The retirement for slot 1 goes through and the one for slot 9 is refused. Slots, registry and
  // output must all return to their earlier state, including the part that belongs to slot 1.
  retirement.refuse_at = 1;
  const auto r = acknowledge_health_damage(s.table.view(), s.journal, retirement, output);
  ASSERT_FALSE(r);
  // The step reports its own fixed label; the "inner text" of the refusing retirement is not
  // passed on.
  EXPECT_EQ(invalid_text(r.error()), "actor health acknowledgement rank");
  EXPECT_EQ(*s.table.slots, before);
  EXPECT_EQ(s.journal.registry, registry);
  EXPECT_EQ(output, (std::array<SlotOutputEntry, 48>{}));
}

// A notice that changes one slot through the view and answers as scripted.
class ScriptedNotice final : public StatisticsNotice {
 public:
  bool refuse = false;
  std::size_t teams_seen = 0;
  std::expected<void, TextError> record_statistics_notice(ActorTable& actors,
                                                          std::span<const std::uint32_t> teams) override {
    teams_seen = teams.size();
    // The notice must be handed a table whose flush marks are all clear.
    EXPECT_EQ(actors.flushed, (std::array<std::uint8_t, sim::kActorSlots>{}));
    // This write comes before the refusal, so the test can see whether a failed notice is rolled
    // back.
    actors.slots->edit(8).movement.vx = 3;
    if (refuse) return std::unexpected(TextError("An unknown physical team."));
    return {};
  }
};

TEST(SettleStatisticsNotice, CommitsOnlyASuccess) {
  Settlement s;
  ScriptedNotice notice;
  const std::uint32_t teams[] = {1, 2};
  notice.refuse = true;
  EXPECT_EQ(settle_statistics_notice(s.table.view(), notice, teams).error().message(),
            "An unknown physical team.");
  // The notice wrote 3 to slot 8 before it refused, so a 0 here proves the rollback. The accepted
  // call further down keeps the same write.
  EXPECT_EQ((*s.table.slots)[8].movement.vx, 0);
  notice.refuse = false;
  ASSERT_TRUE(settle_statistics_notice(s.table.view(), notice, teams));
  EXPECT_EQ(notice.teams_seen, 2u);
  EXPECT_EQ((*s.table.slots)[8].movement.vx, 3);
}

TEST(SettleStatisticsNoticeDeathTest, MoreThanSixTeamsIsABrokenInvariant) {
  Settlement s;
  ScriptedNotice notice;
  // Seven teams is one above the limit. This ends the process instead of returning an error, so
  // the death test runs the call in a child process.
  const std::uint32_t teams[] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_DEATH((void)settle_statistics_notice(s.table.view(), notice, teams), "statistics notice team list");
}

TEST(SettleFlush, MovesRequestsIntoTheJournal) {
  Settlement s;
  ASSERT_TRUE(s.table.slots->edit(8).append_request(12, 1, 2, 3));
  ASSERT_TRUE(settle_flush(s.table.view(), s.journal));
  // A flushed request leaves the slot and becomes a journal entry whose entity is the slot number.
  EXPECT_EQ((*s.table.slots)[8].request_count, 0u);
  ASSERT_EQ(s.journal.index.size(), 1u);
  EXPECT_EQ(s.journal.index[0].entity, 8u);
  // The step has to close the mark it opened for its own rollback, or later edits would still be
  // logged under it.
  EXPECT_FALSE(s.table.slots->marked());

  sim::EffectSpriteList sprites{};
  ASSERT_TRUE(s.table.slots->edit(9).append_request(12, 4, 5, 6));
  // Without a log length from an earlier flush, this step flushes the slots itself, so the request
  // of slot 9 also arrives in the journal.
  ASSERT_TRUE(settle_fall_sprites(s.table.view(), s.journal, sprites));
  EXPECT_EQ(s.journal.index.size(), 2u);
}

// The ground for leaving a flush out: a flush right after one that went through finds nothing and
// changes nothing, receipts and cursors included.
TEST(SettleFlush, ASecondFlushChangesNothing) {
  Settlement s;
  ASSERT_TRUE(s.table.slots->edit(8).append_request(12, 1, 2, 3));
  ASSERT_TRUE(s.table.slots->edit(1).append_request(13, 4, 5, 6));
  // The receipt points at request 0 of the same slot, so a flush has to carry over the request and
  // the damage receipt together.
  sim::HealthReceipt& receipt = s.table.slots->edit(1).health_receipts[0];
  receipt.present = 1;
  receipt.request_index = 0;
  receipt.damage = 7;
  ASSERT_TRUE(settle_flush(s.table.view(), s.journal));
  ASSERT_EQ(s.journal.index.size(), 2u);
  ASSERT_EQ(s.journal.health_receipts.size(), 1u);
  // The whole slot table and the whole journal are copied, so a cursor or receipt moved by the
  // second flush would show up as well.
  const SlotTable slots_after = *s.table.slots;
  const RequestJournal journal_after = s.journal;
  ASSERT_TRUE(settle_flush(s.table.view(), s.journal));
  EXPECT_EQ(*s.table.slots, slots_after);
  EXPECT_EQ(s.journal, journal_after);
}

TEST(FlushFindsNothing, OnlyUnderAMarkThatSawNoSlotChangeSinceAFlush) {
  struct Case {
    const char* name;
    std::function<void(Settlement&)> change;
    bool finds_nothing;
  };
  const std::vector<Case> cases = {
      {"nothing", [](Settlement&) {}, true},
      {"a change taken back by a mark inside",
       [](Settlement& s) {
         // Rolling back the inner mark also shortens the change log to its former length, so the
         // outer mark sees no change. Keeping the inner mark, as a later case does, leaves its
         // change visible.
         const SlotTable::Mark inner = s.table.slots->mark();
         EXPECT_TRUE(s.table.slots->edit(9).append_request(12, 1, 1, 1));
         s.table.slots->rollback(inner);
       },
       true},
      {"a slot changed",
       [](Settlement& s) { EXPECT_TRUE(s.table.slots->edit(9).append_request(12, 1, 1, 1)); }, false},
      {"a change kept by a mark inside",
       [](Settlement& s) {
         const SlotTable::Mark inner = s.table.slots->mark();
         s.table.slots->edit(1).cheat_word = 5;
         s.table.slots->keep(inner);
       },
       false},
      {"a slot that only holds the same bytes again",
       [](Settlement& s) { s.table.slots->store(8, (*s.table.slots)[8]); }, true},
      {"a poisoned journal", [](Settlement& s) { s.journal.poisoned = true; }, false},
      {"a cursor that holds a position", [](Settlement& s) { s.journal.request_cursors[8].push_back(0); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settlement s;
    ASSERT_TRUE(s.table.slots->edit(8).append_request(12, 1, 2, 3));
    ASSERT_TRUE(settle_flush(s.table.view(), s.journal));
    // Without the log length of an earlier flush nothing is known about the slots, so the answer
    // must be no even right after a flush.
    EXPECT_FALSE(flush_finds_nothing(std::nullopt, *s.table.slots, s.journal));
    // The mark is set after the flush, and its log length is the reference point: a log that is
    // still this long means no slot has changed since.
    const SlotTable::Mark watch = s.table.slots->mark();
    c.change(s);
    EXPECT_EQ(flush_finds_nothing(watch.log_length, *s.table.slots, s.journal), c.finds_nothing);
    // Every mark has to be closed. Keeping it leaves the changes of the case in place.
    s.table.slots->keep(watch);
  }
}

TEST(SettleFlush, ARefusedFlushLeavesNothingButThePoisonLatch) {
  // A cursor longer than the slot's requests is refused without poisoning.
  {
    Settlement s;
    ASSERT_TRUE(s.table.slots->edit(8).append_request(12, 1, 2, 3));
    // The cursor claims two flushed positions while the slot holds one request, which cannot be
    // true. The flush notices this before it writes anything.
    s.journal.request_cursors[8] = {0, 1};
    const SlotTable slots_before = *s.table.slots;
    const RequestJournal journal_before = s.journal;
    const auto refused = settle_flush(s.table.view(), s.journal);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(invalid_text(refused.error()), "match request receipt cursor");
    EXPECT_EQ(*s.table.slots, slots_before);
    EXPECT_EQ(s.journal, journal_before);
  }
  // A full index poisons the journal and changes nothing else.
  {
    Settlement s;
    ASSERT_TRUE(s.table.slots->edit(1).append_request(13, 4, 5, 6));
    ASSERT_TRUE(s.table.slots->edit(8).append_request(12, 1, 2, 3));
    // Two requests on top of limit - 1 entries would make limit + 1. The flush must refuse both
    // and not journal the first one alone.
    s.journal.index.resize(kJournalIndexLimit - 1);
    const SlotTable slots_before = *s.table.slots;
    RequestJournal journal_before = s.journal;
    const auto refused = settle_flush(s.table.view(), s.journal);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(invalid_text(refused.error()), "match committed request budget");
    EXPECT_EQ(*s.table.slots, slots_before);
    EXPECT_TRUE(s.journal.poisoned);
    // The copy gets the latch set by hand, so the comparison below allows this one difference and
    // no other.
    journal_before.poisoned = true;
    EXPECT_EQ(s.journal, journal_before);
  }
}

TEST(SettleFallSprites, CommitsTheSpritesWithTheFlushLeftOut) {
  Settlement s;
  ASSERT_TRUE(s.table.slots->edit(8).append_request(12, 1, 2, 3));
  ASSERT_TRUE(settle_flush(s.table.view(), s.journal));
  const SlotTable::Mark watch = s.table.slots->mark();
  // A sprite takes two entries of the same slot, its position entry followed by its parameters.
  // With the entry from the flush this makes three, which is where the sprite cursor must end.
  s.journal.index.push_back(JournalIndexEntry{8, kFallSpriteEntryKind, {100 * kPixel, 50 * kPixel, 663}});
  s.journal.index.push_back(JournalIndexEntry{8, kFallSpriteParametersKind, {0xC0000, kPixel, 2 * kPixel}});
  sim::EffectSpriteList sprites{};
  // Passing the log length of the mark tells the step that no slot has changed since the flush, so
  // it can leave its own flush out.
  ASSERT_TRUE(settle_fall_sprites(s.table.view(), s.journal, sprites, watch.log_length));
  EXPECT_EQ(sprites.count, 1u);
  EXPECT_EQ(s.journal.fall_sprite_index_cursor, 3u);

  // A refused commit leaves the list and the journal as they were.
  s.journal.index.push_back(JournalIndexEntry{8, kFallSpriteParametersKind, {0xC0000, kPixel, kPixel}});
  const sim::EffectSpriteList sprites_before = sprites;
  const RequestJournal journal_before = s.journal;
  // The added parameters entry has no position entry before it, so the commit is refused and the
  // cursor must stay where it was.
  EXPECT_FALSE(settle_fall_sprites(s.table.view(), s.journal, sprites, watch.log_length).has_value());
  EXPECT_EQ(sprites, sprites_before);
  EXPECT_EQ(s.journal, journal_before);
  s.table.slots->keep(watch);

  // With a slot changed since, the flush runs, and a refused commit takes it back.
  ASSERT_TRUE(s.table.slots->edit(9).append_request(12, 4, 5, 6));
  const SlotTable slots_before = *s.table.slots;
  // The unmatched parameters entry is still in the journal. This call has no log length, so it
  // first flushes slot 9, then fails on that entry and has to undo the flush.
  EXPECT_FALSE(settle_fall_sprites(s.table.view(), s.journal, sprites).has_value());
  EXPECT_EQ(*s.table.slots, slots_before);
  EXPECT_EQ(s.journal.index.size(), journal_before.index.size());
}

TEST(SetFallBlock, SetsOneSlotOrClearsAll) {
  Table t;
  for (std::size_t n : {0u, 3u, 17u}) {
    t.put(n);
    t.slots->edit(n).movement.fall_block = 9;
  }
  // Setting one slot also clears the others, so at most one slot holds a block afterwards. With
  // `false`, the slot and the value are ignored and slot 3 is cleared as well.
  set_fall_block(*t.slots, true, 3, 44);
  EXPECT_EQ((*t.slots)[0].movement.fall_block, 0);
  EXPECT_EQ((*t.slots)[3].movement.fall_block, 44);
  EXPECT_EQ((*t.slots)[17].movement.fall_block, 0);
  set_fall_block(*t.slots, false, 3, 44);
  EXPECT_EQ((*t.slots)[3].movement.fall_block, 0);
  // Clearing must not turn a vacant slot into an occupied one.
  EXPECT_FALSE((*t.slots)[5].occupied());
}

TEST(FinishUtilityActor, SettlesAnAimingActorOrClearsTheHolderCounter) {
  Settlement s;
  auto world = std::make_unique<TickWorld>();
  // The borrow ends with this statement and only the plain reference stays. A borrow still held
  // would make the step's own borrow fail.
  EngineInventory& inventory = world->inventory.borrow_mut()->inventory;
  ScriptedServices services;
  // Slot 8 belongs to team 2, whose entry has index 1. The actor is not aiming, so the step clears
  // the planning word and the holder's counter without calling the service.
  inventory.team_planning[1] = 1;
  inventory.holders[8].third = 5;
  ASSERT_TRUE(finish_utility_actor(s.table.view(), *world, services, 8));
  EXPECT_EQ(inventory.team_planning[1], 0);
  EXPECT_EQ(inventory.holders[8].third, 0);
  EXPECT_TRUE(services.utility_slots.empty());
  EXPECT_FALSE(world->inventory.borrowed());
  EXPECT_FALSE(world->journal.borrowed());

  s.table.slots->edit(9).movement.mode = sim::MovementMode::kAiming;
  inventory.team_planning[1] = 1;
  inventory.holders[9].third = 5;
  services.utility_answer = std::unexpected(TextError("utility refused"));
  const auto refused = finish_utility_actor(s.table.view(), *world, services, 9);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "utility refused");
  // The service had already set the actor idle when it refused. Both the planning word and the
  // aiming mode must be as they were before the call.
  EXPECT_EQ(inventory.team_planning[1], 1);
  EXPECT_EQ((*s.table.slots)[9].movement.mode, sim::MovementMode::kAiming);

  services.utility_answer = {};
  ASSERT_TRUE(finish_utility_actor(s.table.view(), *world, services, 9));
  // Slot 9 appears twice because the refused call was recorded too.
  EXPECT_EQ(services.utility_slots, (std::vector<std::uint64_t>{9, 9}));
  EXPECT_EQ((*s.table.slots)[9].movement.mode, sim::MovementMode::kIdle);
  // For an aiming actor the service does the settling, so the holder's counter keeps its 5, unlike
  // the counter of slot 8 above.
  EXPECT_EQ(inventory.holders[9].third, 5);
}

TEST(FinishUtilityActorDeathTest, AVacantSlotIsABrokenInvariant) {
  Settlement s;
  auto world = std::make_unique<TickWorld>();
  ScriptedServices services;
  // Slot 2 was never filled by `Settlement`, and a vacant utility actor ends the process rather
  // than returning an error.
  EXPECT_DEATH((void)finish_utility_actor(s.table.view(), *world, services, 2), "current utility actor");
}

TEST(FinishUtilityActorDeathTest, ASecondBorrowIsABrokenInvariant) {
  Settlement s;
  auto world = std::make_unique<TickWorld>();
  ScriptedServices services;
  // The borrow has to stay alive across the call; the step's own borrow of the journal is then the
  // second one.
  const auto held = world->journal.borrow();
  EXPECT_DEATH((void)finish_utility_actor(s.table.view(), *world, services, 8), "borrowed twice");
}

// ---------------------------------------------------------------------------------------------

struct Expiry {
  // Gathers all state the round expiry may change, so that a test can call it again and again and
  // compare each part.
  Settlement s;
  SuddenDeath record{};
  std::unique_ptr<Environment> environment = std::make_unique<Environment>();
  std::uint32_t state = 0;
  RootHud hud = new_root_hud(2);
  std::vector<CueRequest> cues;
  ScriptedServices services;
  RoundExpirySettings settings{};
  RoundExpiryGates gates{};
  Expiry() {
    // Index 3 is the time word; the clock runs while it is the only activity word set. Phase 1
    // keeps the turn end steps out, so tests that need them choose phase 0 or 3.
    gates.activity[3] = 1;
    gates.team_count = 2;
    gates.living_teams = 2;
    gates.phase = 1;
  }
  std::expected<bool, TextError> run() {
    return advance_round_expiry(
        s.table.view(), s.journal, record, settings, gates,
        {environment->water_start, environment->water_target, environment->water_progress,
         environment->water_coefficient, environment->controller.selection_mode, state, hud, cues},
        services);
  }
};

TEST(AdvanceRoundExpiry, CountsDownWhileOnlyTheTimeWordIsSet) {
  Expiry e;
  e.record.round_ms = 1000;
  ASSERT_EQ(e.run(), false);
  // One call takes 20 ms off the clock, 1000 to 980. Another activity word next to the time word
  // stops it, and so does having no word set.
  EXPECT_EQ(e.record.round_ms, 980u);
  e.gates.activity[0] = 1;
  ASSERT_EQ(e.run(), false);
  EXPECT_EQ(e.record.round_ms, 980u);
  e.gates.activity = {};
  ASSERT_EQ(e.run(), false);
  EXPECT_EQ(e.record.round_ms, 980u);
}

TEST(AdvanceRoundExpiry, ExpiryDrawsTheTransitionDelay) {
  Expiry e;
  e.gates.team_count = 3;
  e.record.round_ms = 20;
  sim::EngineRandom expected = e.s.table.trailer.random.play;
  const std::uint32_t drawn = expected.draw();
  ASSERT_EQ(e.run(), false);
  EXPECT_EQ(e.record.round_ms, 0u);
  // The delay is between 1 and the number of teams. With three teams a low byte of 200 gives 200 %
  // 3 + 1 = 3 turns.
  EXPECT_EQ(e.record.transition_delay, static_cast<std::int32_t>((drawn & 0xFFu) % 3 + 1));
  EXPECT_EQ(e.s.table.trailer.random.play, expected);
}

TEST(AdvanceRoundExpiry, ExpiryWithoutTeamsFailsAndLeavesNoTrace) {
  Expiry e;
  // The team count is the divisor of the delay, so zero must be refused before the division. The
  // clock had 20 ms left and gets them back.
  e.gates.team_count = 0;
  e.record.round_ms = 20;
  const sim::ActorTableTrailer trailer = e.s.table.trailer;
  const auto r = e.run();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Round expiry requires a registered team before division.");
  EXPECT_EQ(e.record.round_ms, 20u);
  EXPECT_EQ(e.s.table.trailer, trailer);
}

TEST(AdvanceRoundExpiry, PendingWaterStartsARise) {
  Expiry e;
  e.gates.phase = 3;
  e.record.water_pending = 1;
  e.record.transition_delay = 1;
  e.settings.water_rise = 20;
  e.s.table.trailer.entry_context.world_height = 696;
  ASSERT_EQ(e.run(), true);
  // Heights are whole pixels in the context and fixed point in the water. The rise goes from 696
  // to 696 - 20 = 676, since a smaller y lies higher.
  EXPECT_EQ(e.environment->water_start, 696 * kPixel);
  EXPECT_EQ(e.environment->water_target, 676 * kPixel);
  EXPECT_EQ(e.environment->water_progress, 0);
  EXPECT_EQ(e.environment->water_coefficient, 1);
  EXPECT_EQ(e.state, 12u);
  EXPECT_EQ(e.record.water_pending, 0);
  // Pending water is handled first and ends the call, so the countdown to sudden death waits even
  // though one turn was left.
  EXPECT_EQ(e.record.transition_delay, 1);  // untouched this tick
  EXPECT_EQ(e.services.announcements, 0);

  e.record.water_pending = 1;
  e.s.table.trailer.entry_context.world_height = 10;
  ASSERT_EQ(e.run(), true);
  // A height of 10 minus a rise of 20 would be negative, so the target stops at 0.
  EXPECT_EQ(e.environment->water_target, 0);
}

TEST(AdvanceRoundExpiry, TheLastTransitionTurnStartsSuddenDeath) {
  Expiry e;
  e.gates.phase = 0;
  e.record.transition_delay = 2;
  e.record.round_ms = 5;
  e.settings.sudden_death_health = 1;
  e.settings.sudden_death_word = 1;
  e.environment->controller.selection_mode = 2;
  // With no activity the clock stands still, which leaves the transition delay as the only thing
  // that counts: 2 to 1 in the first call, then sudden death in the second.
  e.gates.activity = {};
  ASSERT_EQ(e.run(), false);
  EXPECT_EQ(e.record.transition_delay, 1);
  ASSERT_EQ(e.run(), true);
  EXPECT_EQ(e.services.announcements, 1);
  EXPECT_EQ(e.cues.size(), 1u);
  EXPECT_EQ(e.services.health_steps, 1);
  EXPECT_EQ((*e.s.table.slots)[8].health.record.health, 1);
  EXPECT_EQ(e.environment->controller.selection_mode, 0);
  EXPECT_EQ(e.state, 50u);
  // The start also clears the 5 ms that were left on the round clock.
  EXPECT_EQ(e.record, (SuddenDeath{0, 0, 1, 1}));
}

TEST(AdvanceRoundExpiry, TurnEndWaitsForStopFlagsPhaseAndTwoTeams) {
  for (int gate = 0; gate < 3; ++gate) {
    SCOPED_TRACE(gate);
    Expiry e;
    e.record.water_pending = 1;
    e.gates.phase = 3;
    // Each pass closes one gate and leaves the others open: a stop flag, a phase that is not a
    // turn end, or fewer than two living teams. The water must stay pending so that a later turn
    // can start it.
    if (gate == 0) e.gates.stop[1] = true;
    if (gate == 1) e.gates.phase = 2;
    if (gate == 2) e.gates.living_teams = 1;
    ASSERT_EQ(e.run(), false);
    EXPECT_EQ(e.record.water_pending, 1);
  }
}

TEST(AdvanceRoundExpiry, AFailedSuddenDeathStepLeavesNoTrace) {
  Expiry e;
  e.gates.phase = 3;
  e.record.transition_delay = 1;
  e.settings.sudden_death_health = 1;
  // The health step fails last, after the announcement has queued a cue and drawn a random word
  // and after the slots' health was overwritten, so all of these have to be undone.
  e.services.health_answer =
      std::unexpected(TextError("Environmental419 requires the existing actor health binding."));
  const SlotTable slots = *e.s.table.slots;
  const sim::ActorTableTrailer trailer = e.s.table.trailer;
  const auto r = e.run();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Environmental419 requires the existing actor health binding.");
  EXPECT_EQ(e.record.transition_delay, 1);
  EXPECT_TRUE(e.cues.empty());
  EXPECT_EQ(*e.s.table.slots, slots);
  EXPECT_EQ(e.s.table.trailer, trailer);
  EXPECT_EQ(e.state, 0u);
}

// The expiry draw and a failed start of sudden death in the same call: the record and the random
// words are put back as the call found them.
TEST(AdvanceRoundExpiry, AFailedSuddenDeathStartAfterTheExpiryDrawLeavesNoTrace) {
  Expiry e;
  e.gates.phase = 3;
  e.gates.team_count = 1;  // the draw leaves one transition turn, which this call counts down
  e.record.round_ms = 20;
  e.settings.sudden_death_health = 1;
  e.services.health_answer =
      std::unexpected(TextError("Environmental419 requires the existing actor health binding."));
  const SuddenDeath record = e.record;
  const SlotTable slots = *e.s.table.slots;
  const sim::ActorTableTrailer trailer = e.s.table.trailer;
  const RequestJournal journal = e.s.journal;
  const auto r = e.run();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Environmental419 requires the existing actor health binding.");
  // The announcement did run, so the empty cue queue and the unchanged random words below come
  // from the rollback and not from a step left out.
  EXPECT_EQ(e.services.announcements, 1);
  EXPECT_EQ(e.record, record);
  EXPECT_EQ(e.s.table.trailer, trailer);
  EXPECT_EQ(*e.s.table.slots, slots);
  EXPECT_EQ(e.s.journal, journal);
  EXPECT_TRUE(e.cues.empty());
  EXPECT_EQ(e.state, 0u);
  EXPECT_EQ(e.hud, new_root_hud(2));

  // With the health step answering, the same call starts sudden death.
  e.services.health_answer = {};
  // The retry works because the failed call put the clock back to 20 ms; it expires again, draws
  // again and this time completes.
  ASSERT_EQ(e.run(), true);
  EXPECT_EQ(e.record, (SuddenDeath{0, 0, 1, 1}));
  EXPECT_NE(e.s.table.trailer.random, trailer.random);
}

// ---------------------------------------------------------------------------------------------

class ScriptedCaptions final : public RootCaptionTables {
 public:
  struct Call {
    std::uint32_t kind = 0;
    std::uint8_t byte = 0;
    std::string parameter;
  };
  std::expected<std::optional<std::string>, TextError> answer = std::optional<std::string>("caption");
  // The reading method is const, so the record of its calls has to be mutable.
  mutable std::vector<Call> calls;
  std::expected<std::optional<std::string>, TextError> read_root_captions(
      std::uint32_t kind, std::uint8_t byte, std::uint32_t, std::string_view parameter) const override {
    calls.push_back({kind, byte, std::string(parameter)});
    return answer;
  }
};

TEST(CaptionSteps, EachFormRaisesItsKindAndWord) {
  Table t;
  RootHud hud = new_root_hud(2);
  ScriptedCaptions captions;
  ASSERT_TRUE(raise_count_caption(hud, t.trailer, captions, 3, 4, "Ann"));
  ASSERT_TRUE(raise_team_caption(hud, t.trailer, captions, 2, "Reds"));
  ASSERT_TRUE(raise_kind_caption(hud, t.trailer, captions, 4, 1, 40, "x"));
  ASSERT_TRUE(raise_turn_start_caption(hud, t.trailer, captions));
  ASSERT_EQ(captions.calls.size(), 4u);
  // The four arrays run in parallel, one column per call in the order above. The third call passes
  // its kind 4, byte 1 and word 40 straight through, and the turn start caption has no parameter.
  const std::uint32_t kinds[] = {5, 0, 4, 2};
  const std::uint8_t bytes[] = {3, 0, 1, 0};
  const char* parameters[] = {"Ann", "Reds", "x", ""};
  const std::uint32_t words[] = {20, 18, 40, 23};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(captions.calls[i].kind, kinds[i]);
    EXPECT_EQ(captions.calls[i].byte, bytes[i]);
    EXPECT_EQ(captions.calls[i].parameter, parameters[i]);
    EXPECT_EQ(hud.entries[i].caption_word, words[i]);
  }
  // A failure while reading the tables must leave neither a caption in the ring nor a used random
  // word.
  captions.answer = std::unexpected(TextError("tables broken"));
  const RootHud before = hud;
  const sim::ActorTableTrailer trailer = t.trailer;
  EXPECT_EQ(raise_turn_start_caption(hud, t.trailer, captions).error().message(), "tables broken");
  EXPECT_EQ(hud, before);
  EXPECT_EQ(t.trailer, trailer);
}

// ---------------------------------------------------------------------------------------------

TEST(TeamHealthTotals, SumsPresentEntriesPerTeam) {
  sim::MatchRoster roster{};
  auto entry = [&](std::size_t n, std::uint8_t team, std::int32_t health, std::uint8_t state) {
    roster.entries[n].team = team;
    roster.entries[n].health = health;
    roster.entries[n].state = state;
  };
  entry(0, 1, 50, sim::kRosterPresent);
  entry(1, 1, -20, sim::kRosterPresent);  // counted as negative
  entry(2, 1, 70, sim::kRosterOutOfTurns);
  entry(3, 1, 90, sim::kRosterVacant);
  entry(8, 2, 40, sim::kRosterPresent);
  entry(16, 3, 60, sim::kRosterPresent);
  // Team 1 gets 50 - 20 = 30, as its out-of-turns and vacant entries do not count. Team 3 has 60
  // health, but its flag in the first argument is set, so its total is 0.
  const auto totals = team_health_totals({0, 0, 1, 0, 0, 0}, roster);
  EXPECT_EQ(totals, (std::array<std::int32_t, 6>{30, 40, 0, 0, 0, 0}));
}

TEST(RebaseStatisticsPositions, SubtractsTheBaseOrRefuses) {
  const StatisticsPosition pairs[] = {{10, 1}, {14, 2}};
  EXPECT_EQ(rebase_statistics_positions(pairs, 10).value(),
            (std::vector<StatisticsPosition>{{0, 1}, {4, 2}}));
  // A base of 11 lies behind the first position, 10, and the difference would fall below zero, so
  // the whole list is refused.
  EXPECT_EQ(rebase_statistics_positions(pairs, 11).error().message(),
            "A statistics switch precedes the already observed prefix.");
}

TEST(TurnOrderSteps, ScanTheOrderForTeamsWithoutValue) {
  // A 0 in the order stands for no team and is passed over; it must not be used to look up a
  // value, because team n has its value at index n - 1.
  const std::vector<std::uint32_t> order = {2, 0, 1, 3, 4};
  const std::array<std::int32_t, 6> values = {0, 50, 0, 90, 0, 0};  // teams 1 and 3 have nothing
  EXPECT_EQ(last_team_without(order, values), std::optional<std::uint32_t>(3));
  EXPECT_EQ(last_team_without(order, {1, 1, 1, 1, 1, 1}), std::nullopt);

  TurnOrderMarks marks;
  note_turn_order_drop(marks, order, values);
  EXPECT_EQ(marks.drop_position,
            3);  // (3, 4): the first neighbouring pair of teams with a smaller first value
  marks.drop_word = 7;
  // This order alone would give position 0. The stored 3 stays, since a drop is noted once.
  note_turn_order_drop(marks, std::vector<std::uint32_t>{3, 4}, values);  // already set: unchanged
  EXPECT_EQ(marks.drop_position, 3);
  EXPECT_EQ(marks.drop_word, 7u);

  marks.gap_word = 5;
  // The result is the position in the order and the team found there, both 3 here. Taking it sets
  // the flag, and a second attempt yields nothing.
  EXPECT_EQ(take_turn_order_gap(marks, order, values),
            (std::optional<std::pair<std::uint64_t, std::uint32_t>>({3, 3})));
  EXPECT_EQ(marks.gap_flag, 1);
  EXPECT_EQ(marks.gap_word, 0u);
  EXPECT_EQ(marks.gap_position, 3u);
  EXPECT_EQ(take_turn_order_gap(marks, order, values), std::nullopt);
}

TEST(TurnOrderStepsDeathTest, ATeamAboveSixIsABrokenInvariant) {
  // There are six values, so team 7 would read past the end of the array.
  const std::vector<std::uint32_t> order = {7};
  EXPECT_DEATH((void)last_team_without(order, {}), "turn order team number");
}

// ---------------------------------------------------------------------------------------------

TEST(ControllerCountdownCue, SpeaksOnceThenTicksEachSecond) {
  CountdownState state;
  // The first call inside the window speaks for the team and stores the full second, 4999 / 1000 =
  // 4. At 4500 the second is still 4, so nothing sounds; at 3999 it becomes 3 and a tick follows.
  const auto first = controller_countdown_cue(state, 2, 4999).value();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->type, kCommonTeamCue);
  EXPECT_EQ(first->team, 2u);
  EXPECT_EQ(first->sound, 22u);
  EXPECT_EQ(first->kind, 8u);
  EXPECT_EQ(first->volume, kPixel);
  EXPECT_EQ(first->flag, 1);
  EXPECT_EQ(state, (CountdownState{1, 4}));
  EXPECT_EQ(controller_countdown_cue(state, 2, 4500).value(), std::nullopt);
  const auto tick = controller_countdown_cue(state, 2, 3999).value();
  ASSERT_TRUE(tick);
  EXPECT_EQ(tick->type, kCommonEnvironmentCue);
  EXPECT_EQ(tick->sound, 61u);
  // The integer division gives 262144 / 20 = 13107, so the volume is 52429.
  EXPECT_EQ(tick->volume, 65536 - (4 * 65536) / 20);  // 0.8
  EXPECT_EQ(tick->pitch, kPixel);
  EXPECT_EQ(tick->flag, 0);
  EXPECT_EQ(state, (CountdownState{1, 3}));
}

TEST(ControllerCountdownCue, OutsideTheWindowOrRefused) {
  CountdownState state;
  EXPECT_EQ(controller_countdown_cue(state, 0, 100).value(), std::nullopt);
  // At 5000 ms the window has not opened, so even the invalid team 7 yields no cue and no error.
  // The same team is refused below at 100 ms.
  EXPECT_EQ(controller_countdown_cue(state, 7, 5000).value(), std::nullopt);
  EXPECT_EQ(state, CountdownState{});
  for (const auto& [team, timer] : {std::pair{7u, 100}, std::pair{1u, -1}}) {
    EXPECT_EQ(controller_countdown_cue(state, team, timer).error().message(),
              "The controller countdown has no admitted active team/timer.");
  }
  // A refused call must not count as the one spoken cue, or the real announcement would be lost.
  EXPECT_EQ(state, CountdownState{});
}

TEST(ControllerReplies, TimeoutAndControllerReplyChooseTheFarthestOtherTeam) {
  Settlement s;
  // Team 1 is the one being answered, so only team 2, with slots 8 and 9, can reply. Moving slot 9
  // away makes it the farthest actor from the controller at (0, 0).
  s.table.slots->edit(9).movement.x = 900 * kPixel;
  const ControllerPosition at = std::pair{0, 0};
  const auto cue = timeout_reply_cue(1, at, s.journal.registry, *s.table.slots).value();
  EXPECT_EQ(cue.team, 2u);
  EXPECT_EQ(cue.sound, 2u);
  EXPECT_EQ(cue.kind, 8u);
  EXPECT_EQ(cue.flag, 1);
  EXPECT_EQ(timeout_reply_cue(0, at, s.journal.registry, *s.table.slots).error().message(),
            "The timeout reply has no admitted active team.");
  EXPECT_EQ(timeout_reply_cue(1, std::nullopt, s.journal.registry, *s.table.slots).error().message(),
            "The timeout reply has no retained controller position.");

  ScriptedServices services;
  sim::MatchRoster roster{};
  EXPECT_EQ(push_controller_reply(s.journal, *s.table.slots, 1, roster, services).error().message(),
            "The controller reply has no retained controller position.");
  // The reply reads the position from the journal, whereas the timeout cue above is given it as an
  // argument. The position must be there before the team is checked.
  s.journal.controller_position = std::pair{0, 0};
  EXPECT_EQ(push_controller_reply(s.journal, *s.table.slots, 7, roster, services).error().message(),
            "The controller reply has no admitted team.");
  ASSERT_TRUE(push_controller_reply(s.journal, *s.table.slots, 1, roster, services));
  ASSERT_EQ(services.cues.size(), 1u);
  EXPECT_EQ(services.cues[0].team, 2u);
  EXPECT_EQ(services.cues[0].sound, 9u);
  // The text of the cue service reaches the caller unchanged, without a label from the step.
  services.cue_answer = std::unexpected(TextError("The common cue has no admitted roster."));
  EXPECT_EQ(push_controller_reply(s.journal, *s.table.slots, 1, roster, services).error().message(),
            "The common cue has no admitted roster.");
}

// ---------------------------------------------------------------------------------------------

TEST(RollTurnWind, KeepsTheTenthDrawWhenNoDrawMovesTheWind) {
  // Far left of the middle the shift clamps every draw to +10, which equals the stored wind.
  Table t;
  // The actor stands at x = -2880. Since every clamped draw repeats the stored wind, none counts
  // as a change and all ten draws are used.
  t.put(3, 960 - 30 * 128);
  const std::int32_t full = (10 * 65536) / 35;
  t.trailer.entry_context.force_x = full;
  t.trailer.entry_context.context = 7;
  sim::EngineRandom expected = t.trailer.random.play;
  expected.draw_many(10);
  ASSERT_TRUE(roll_turn_wind(t.view(), 3, 50));
  EXPECT_EQ(t.trailer.random.play, expected);
  // The last argument is a percentage: `full` is 18724, and 50 percent of it is 9362.
  EXPECT_EQ(t.trailer.entry_context.force_x, (50 * full) / 100);
  EXPECT_EQ((*t.slots)[3].context_byte, 7u);
}

TEST(RollTurnWind, FromTheMiddleTheFirstNoticeableDrawIsKept) {
  // Base 0 at x = 960: with a stored wind of 0 a draw is taken once v lies outside -3 ..= 3.
  for (std::uint32_t seed : {1u, 2u, 77u, 12345u}) {
    SCOPED_TRACE(seed);
    Table t;
    t.put(0, 960);
    // The local generator starts from the same state as the one in the table, so the loop below
    // predicts each draw of the step.
    t.trailer.random = sim::EngineRandomSet::seeded(seed);
    sim::EngineRandom g = t.trailer.random.play;
    std::int32_t v = 0;
    int draws = 0;
    while (draws < 10) {
      // The low byte becomes a value from -10 to 10. A byte of 200 gives 200 % 21 - 10 = 1, which
      // is too close to 0 and is drawn again; 215 gives -5, which is kept. The cast comes before
      // the subtraction, because an unsigned 5 - 10 would wrap.
      v = static_cast<std::int32_t>((g.draw() % 256) % 21) - 10;
      ++draws;
      if (v < -3 || v > 3) break;
    }
    ASSERT_TRUE(roll_turn_wind(t.view(), 0, 100));
    EXPECT_EQ(t.trailer.entry_context.force_x, (v * 65536) / 35);
    EXPECT_EQ(t.trailer.random.play, g);
  }
}

TEST(SettlementOnABuiltMatch, NothingMovesAndTheWindRollsFromTheActor) {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(3, 2));
  // The value is moved out below, so a failed build has to stop the test here.
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  auto engine = build_match_engine(std::move(*prepared));
  std::size_t position = 0;
  EXPECT_EQ(next_moving_actor(position, engine->actors), std::nullopt);
  std::size_t grave = 0;
  EXPECT_EQ(next_busy_grave(grave, engine->grave), std::nullopt);

  engine->trailer.entry_context.context = 5;
  const sim::EngineRandom before = engine->trailer.random.play;
  ASSERT_TRUE(roll_turn_wind({engine->actors, engine->trailer}, 9, 100));
  EXPECT_NE(engine->trailer.random.play, before);
  // The strongest wind is a draw of 10 at 100 percent, 18724 in either direction.
  EXPECT_LE(std::abs(engine->trailer.entry_context.force_x), (10 * 65536) / 35);
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    // The roll copies the context value to all occupied slots and not just to the actor it was
    // rolled for.
    if (engine->actors[n].occupied()) {
      EXPECT_EQ(engine->actors[n].context_byte, 5u) << n;
    }
  }
  EXPECT_FALSE(engine->actors.marked());
}

TEST(RollTurnWind, AVacantSlotChangesNothing) {
  Table t;
  const sim::ActorTableTrailer before = t.trailer;
  // The refusal comes before the first draw, so the random words in the trailer stay equal too.
  EXPECT_FALSE(roll_turn_wind(t.view(), 5, 100));
  EXPECT_EQ(t.trailer, before);
}

// ---------------------------------------------------------------------------------------------

struct TurnStart {
  Settlement s;
  std::unique_ptr<EngineInventory> inventory = std::make_unique<EngineInventory>();
  ControllerPosition controller;
  std::vector<DelayAnnouncement> announcements;
  std::expected<void, MovementSessionError> run(std::uint32_t team) {
    // Slot 8 is the first member of team 2, so the tests activate team 2, whose entries have index
    // 1.
    return activate_team_inventory(s.table.view(), 8, s.journal, team, *inventory, controller, announcements);
  }
};

TEST(ActivateTeamInventory, EarlyTurnsRetainThePositionAndKeepTheDelays) {
  for (std::uint32_t turns : {0u, 1u}) {
    TurnStart t;
    t.inventory->team_turns[1] = turns;
    // During the first two turns a delay of 1 does not run down, although one more count would end
    // it. Only the controller position is taken from slot 8, into the argument and the journal
    // alike.
    t.inventory->delay[4][1] = 1;
    ASSERT_TRUE(t.run(2));
    EXPECT_EQ(t.inventory->delay[4][1], 1);
    EXPECT_EQ(t.controller, ControllerPosition(std::pair{100 * kPixel, 200 * kPixel}));
    EXPECT_EQ(t.s.journal.controller_position, t.controller);
    EXPECT_TRUE(t.announcements.empty());
  }
}

TEST(ActivateTeamInventory, ExpiredDelaysAreAnnounced) {
  TurnStart t;
  t.inventory->team_turns[1] = 2;
  // Delays are indexed by weapon, then by team. Those of weapons 0 and 47 end now, 1 to 0, while
  // weapon 5 goes from 3 to 2 and is not announced.
  t.inventory->delay[0][1] = 1;
  t.inventory->delay[5][1] = 3;
  t.inventory->delay[47][1] = 1;
  t.inventory->delay[47][0] = 1;  // another team's delay
  sim::EngineRandom g = t.s.table.trailer.random.play;
  const std::uint32_t drawn = g.draw();
  ASSERT_TRUE(t.run(2));
  EXPECT_EQ(t.inventory->delay[0][1], 0);
  EXPECT_EQ(t.inventory->delay[5][1], 2);
  EXPECT_EQ(t.inventory->delay[47][0], 1);
  ASSERT_EQ(t.announcements.size(), 1u);
  // Index n sets bit n + 1, so the two expired weapons give bits 1 and 48. The mask needs 64 bits
  // for that. Both share one announcement and one random draw.
  EXPECT_EQ(t.announcements[0],
            (DelayAnnouncement{2, (1ull << 1) | (1ull << 48), static_cast<std::uint8_t>(drawn)}));
  ASSERT_EQ(t.s.journal.index.size(), 1u);
  EXPECT_EQ(t.s.journal.index[0], (JournalIndexEntry{8, 20, {7, 8, 1}}));
}

TEST(ActivateTeamInventory, RefusalsLeaveNoTrace) {
  TurnStart t;
  const auto team = t.run(0);
  ASSERT_FALSE(team);
  EXPECT_EQ(invalid_text(team.error()), "inventory team activation");
  EXPECT_EQ(t.controller, std::nullopt);
  EXPECT_EQ(t.s.journal.controller_position, std::nullopt);

  TurnStart budget;
  budget.inventory->team_turns[1] = 3;
  budget.inventory->delay[2][1] = 1;
  // A poisoned journal refuses the entry for the announcement. The shortened delay and the draw
  // must then be taken back, or the weapon would become free without notice.
  budget.s.journal.poisoned = true;
  const sim::ActorTableTrailer trailer = budget.s.table.trailer;
  const auto refused = budget.run(2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(budget.inventory->delay[2][1], 1);
  EXPECT_EQ(budget.s.table.trailer, trailer);
  EXPECT_TRUE(budget.announcements.empty());
  EXPECT_TRUE(budget.s.journal.poisoned);

  // Slot 4 is vacant, so the activation fails with the common slot error even though the team
  // number is valid.
  TurnStart vacant;
  EXPECT_EQ(activate_team_inventory(vacant.s.table.view(), 4, vacant.s.journal, 1, *vacant.inventory,
                                    vacant.controller, vacant.announcements)
                .error()
                .cause,
            actor_slot_error().cause);
}

TEST(SettleWeaponSelection, CommitsOnlyASuccess) {
  Settlement s;
  ScriptedServices services;
  WeaponSelectionInput input;
  input.bytes[0] = 33;
  ASSERT_TRUE(settle_weapon_selection(s.table.view(), s.journal, 8, input, services));
  EXPECT_EQ((*s.table.slots)[8].cheat_word, 33u);
  input.bytes[0] = 44;
  input.bytes[1] = 1;
  EXPECT_EQ(settle_weapon_selection(s.table.view(), s.journal, 8, input, services).error().message(),
            "selection refused");
  // The service had already written 44 before it refused, so the 33 from the accepted call shows
  // that the slot was restored.
  EXPECT_EQ((*s.table.slots)[8].cheat_word, 33u);
}

TEST(PauseTeamSelection, BlocksTheControllerForTheTeam) {
  RequestJournal journal;
  SelectionPause pause;
  // Slot numbers end at 47. The owner is checked even though the team number is valid.
  EXPECT_EQ(invalid_text(pause_team_selection(pause, journal, 48, 3).error()),
            "selection pause physical owner");
  // Team 0 means there is no team to pause, which is a success without a journal entry.
  ASSERT_TRUE(pause_team_selection(pause, journal, 17, 0));
  EXPECT_EQ(pause, SelectionPause{});
  EXPECT_TRUE(journal.index.empty());
  ASSERT_TRUE(pause_team_selection(pause, journal, 17, 3));
  EXPECT_EQ(pause.controller_blocked, 1);
  // Team 3 has index 2 and gets 3000 there; the entries of the other teams stay 0.
  EXPECT_EQ(pause.a8, (std::array<std::uint32_t, 6>{0, 0, 3000, 0, 0, 0}));
  ASSERT_EQ(journal.index.size(), 1u);
  EXPECT_EQ(journal.index[0], (JournalIndexEntry{17, 1075, {0, 0, 0}}));
  journal.poisoned = true;
  SelectionPause untouched;
  EXPECT_EQ(invalid_text(pause_team_selection(untouched, journal, 2, 3).error()),
            "match detached request budget");
  // The journal refuses its entry, so neither the block nor the pause time may be set; a blocked
  // controller without its entry would leave the two out of step.
  EXPECT_EQ(untouched, SelectionPause{});
}

}  // namespace
}  // namespace zk::engine::settlement_steps_test
