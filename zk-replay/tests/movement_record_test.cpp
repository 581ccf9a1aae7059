// The movement record: its sizes, its sanitised slots, the names the walk gives its fields and the
// refusals of a record whose layout the walk does not expect.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "movement_slot.h"
#include "projection_test_support.h"
#include "zk/replay/movement_record.h"
#include "zk/replay/state_projection.h"

namespace zk::replay {
namespace {

// Builds movement records from engines with chosen slots, checks their sizes and bytes, then feeds
// intact and damaged records to the walk that copies them into a SnapshotWriter. vacant_engine
// clears every actor slot, so the size tests start from a header and one word per slot. The
// request and receipt tests use even_engine, whose first slots are occupied. A record is a
// separate copy of the state, so it is built again after each edit.
std::unique_ptr<engine::MatchEngine> vacant_engine() {
  auto engine = test::even_engine(2, 1);
  if (!engine) return engine;
  for (std::size_t s = 0; s < sim::kActorSlots; ++s) engine->actors.edit(s) = sim::vacant_actor_slot();
  return engine;
}

TEST(MovementRecord, AllVacantSlotsGiveTheHeaderAndFortyEightPresentWords) {
  auto engine = vacant_engine();
  ASSERT_TRUE(engine);
  auto record = build_movement_record(*engine);
  ASSERT_TRUE(record.has_value()) << record.error();
  EXPECT_EQ(record->size(), 72u + 48u * 4u);
  EXPECT_EQ(std::string(record->begin(), record->begin() + 4), "ZKMS");
  EXPECT_EQ(base::read_u32_le(*record, 4), 2u);
  EXPECT_EQ(base::read_u32_le(*record, 68), 48u);
}

TEST(MovementRecord, AnOccupiedSlotTakesItsEntryWithOrWithoutHealth) {
  auto engine = vacant_engine();
  ASSERT_TRUE(engine);
  engine->actors.edit(3) = sim::new_actor_slot(1, 4, 100, 5 << 16, 6 << 16);
  ASSERT_EQ(engine->actors[3].health.bound, 1u);
  auto with_health = build_movement_record(*engine);
  ASSERT_TRUE(with_health.has_value()) << with_health.error();
  // The occupied entry takes the place of one vacant 4-byte word and brings its own present word:
  // 264 - 4 + 4,512 = 4,772 bytes.
  EXPECT_EQ(with_health->size(), 264u - 4u + 4'512u);

  // Clearing this flag alone drops the health part, 4,512 - 4,428 = 84 bytes, though the slot's
  // other health words are untouched.
  engine->actors.edit(3).health.bound = 0;
  auto without = build_movement_record(*engine);
  ASSERT_TRUE(without.has_value()) << without.error();
  EXPECT_EQ(without->size(), 264u - 4u + 4'428u);
}

// The slot encoder writes the whole body over whatever the buffer held, exactly as the record holds
// it, and refuses a buffer too short for the body without writing.
TEST(MovementRecord, TheSlotEncoderWritesTheEntrysBodyOrRefusesAShortBuffer) {
  auto engine = vacant_engine();
  ASSERT_TRUE(engine);
  engine->actors.edit(3) = sim::new_actor_slot(1, 4, 100, 5 << 16, 6 << 16);
  ASSERT_TRUE(engine->actors.edit(3).append_request(7, 1, 2, 3));
  // The body of slot 3 follows the header, three vacant entries and its own present word.
  constexpr std::size_t kBody = 72 + 3 * 4 + 4;
  for (const bool bound : {true, false}) {
    engine->actors.edit(3).health.bound = bound ? 1 : 0;
    // These are the entry sizes less the 4-byte present word, which the record holds and the
    // encoder's body leaves out: 4,512 - 4 and 4,428 - 4.
    const std::size_t size = bound ? 4'508 : 4'424;
    auto record = build_movement_record(*engine);
    ASSERT_TRUE(record.has_value()) << record.error();

    // The buffer is longer than either body and filled with 0xEE, so a skipped byte differs from
    // the record and a byte written past the end shows.
    std::vector<std::uint8_t> out(4'600, 0xEE);
    const auto written = encode_movement_slot(engine->actors[3], out);
    ASSERT_TRUE(written.has_value()) << written.error().message();
    EXPECT_EQ(*written, size);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 16),
              (std::vector<std::uint8_t>{'Z', 'K', 'P', 'C', 5, 0, 0, 0, 'Z', 'K', 'P', 'M', 3, 0, 0, 0}));
    // kBody is 88, so with health the body ends at byte 4,596, and the 44 vacant words after it
    // bring the record to 4,772.
    EXPECT_TRUE(
        std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size), record->begin() + kBody));
    EXPECT_EQ(out[size], 0xEE) << "nothing past the body is written";

    // One byte too few is the tightest shortage. The size has to be checked before the first
    // write, since the buffer must keep its fill.
    std::vector<std::uint8_t> short_buffer(size - 1, 0xEE);
    const auto refused = encode_movement_slot(engine->actors[3], short_buffer);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              (sim::EncodingError{sim::EncodingError::Cause::Capacity, 0, size, size - 1, 0}));
    EXPECT_EQ(refused.error().message(),
              fmt::format("encoding at byte 0 needs {} total bytes; capacity is {}", size, size - 1));
    EXPECT_TRUE(
        std::all_of(short_buffer.begin(), short_buffer.end(), [](std::uint8_t b) { return b == 0xEE; }));
  }
}

TEST(MovementRecord, TheWalkNamesProvidersAndCoversTheRecordInBothModes) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  auto record = build_movement_record(*engine);
  ASSERT_TRUE(record.has_value()) << record.error();
  SnapshotWriter named;
  ASSERT_TRUE(walk_movement_record(named, *record).has_value());
  SnapshotWriter compact;
  // Without names the walk must give the same bytes but keep no trace, so paths are looked up in
  // the named writer only.
  compact.named = false;
  ASSERT_TRUE(walk_movement_record(compact, *record).has_value());
  EXPECT_EQ(named.buffer, *record);
  EXPECT_EQ(compact.buffer, *record);
  EXPECT_TRUE(compact.trace.empty());
  ASSERT_NE(test::find_field(named, "actor[0].provider.current.phase"), nullptr);
  ASSERT_NE(test::find_field(named, "actor[0].provider.queue[0].phase"), nullptr);
  ASSERT_NE(test::find_field(named, "actor[0].provider.queue[15].divisor"), nullptr);
  // The queue has 16 entries, 0 to 15, so index 16 must have no path.
  EXPECT_EQ(test::find_field(named, "actor[0].provider.queue[16].phase"), nullptr);
  EXPECT_EQ(test::field_bytes(named, "actor[0].control_schema"),
            (std::vector<std::uint8_t>{'Z', 'K', 'P', 'C', 5, 0, 0, 0}));
  EXPECT_EQ(test::find_field(named, "actor[0].sanitized_requests.rows")->length, 1'280u);
  EXPECT_EQ(test::find_field(named, "actor[0].health.sanitized_notifications")->length, 48u);
  EXPECT_NE(test::find_field(named, "actor[0].constraint.segment130[255].angle4"), nullptr);
  EXPECT_NE(test::find_field(named, "movement.environment.context"), nullptr);
}

TEST(MovementRecord, SanitisedRequestWordsAndTheUnencodedSlotWordsDoNotReachTheRecord) {
  auto engine = test::even_engine(2, 1);
  ASSERT_TRUE(engine);
  // The request is appended before the first record is built, so both records hold it and only the
  // edits below could make them differ.
  ASSERT_TRUE(engine->actors.edit(0).append_request(7, 1, 2, 3));
  auto before = build_movement_record(*engine);
  sim::MatchActorSlot& slot = engine->actors.edit(0);
  slot.requests[5] = sim::ActorRequest{0, 5, 5, 5, 5};  // a flushed row keeps its stale words
  slot.cheat_word = 0xABCD;
  slot.health_receipts[0].health_after = 77;
  auto after = build_movement_record(*engine);
  ASSERT_TRUE(before.has_value() && after.has_value());
  EXPECT_EQ(*before, *after);
  // The request itself does reach it.
  engine->actors.edit(0).requests[0].kind = 8;
  // A change that must show proves that the equality above does not come from requests being left
  // out altogether.
  auto changed = build_movement_record(*engine);
  ASSERT_TRUE(changed.has_value());
  EXPECT_NE(*before, *changed);
}

// The compact projection writes each slot's entry once, from a block it reuses for the next slot:
// a slot whose receipts are absent follows one whose receipts carry words, and still gives its
// absent receipts as their mark and zeros, as the record built from cleared bytes does.
TEST(MovementRecord, TheCompactRecordOfAbsentReceiptsAfterLiveOnesMatchesTheNamedRecord) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  sim::MatchActorSlot& live = engine->actors.edit(0);
  ASSERT_EQ(live.health.bound, 1u);
  live.health_receipts[0] =
      sim::HealthReceipt{1, 0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0};
  live.health_receipts[1] =
      sim::HealthReceipt{1, 0x66666666, 0x77777777, 0x88888888, 0x99999999, 0xAAAAAAAA, 0};
  sim::MatchActorSlot& absent = engine->actors.edit(1);
  ASSERT_EQ(absent.health.bound, 1u);
  // 2 is the mark of an absent receipt; the mark itself is written out, and the words after it
  // must be zero.
  absent.health_receipts[0].present = 2;
  absent.health_receipts[1].present = 2;

  const SnapshotWriter named = test::named(*engine);
  ReplayCache cache;
  auto compact = project_engine_state(*engine, &cache);
  ASSERT_TRUE(compact.has_value()) << compact.error();
  EXPECT_EQ(compact->buffer, named.buffer);

  // The expected bytes of two 24-byte receipts: the little-endian mark 2 at bytes 0 and 24, zeros
  // elsewhere.
  std::vector<std::uint8_t> receipts(48, 0);
  receipts[0] = 2;
  receipts[24] = 2;
  EXPECT_EQ(test::field_bytes(named, "actor[1].health.sanitized_notifications"), receipts);
  // If slot 0 gave the same bytes, the test could not tell a reused block from a cleared one.
  EXPECT_NE(test::field_bytes(named, "actor[0].health.sanitized_notifications"), receipts);
}

TEST(MovementRecord, ARecordOfAnotherLayoutIsRefusedWithoutWritingPastIt) {
  auto engine = test::even_engine(2, 1);
  ASSERT_TRUE(engine);
  auto built = build_movement_record(*engine);
  ASSERT_TRUE(built.has_value());
  const std::vector<std::uint8_t> good = *built;

  struct Case {
    const char* name;
    std::vector<std::uint8_t> record;
    std::string_view message;
  };
  std::vector<Case> cases;
  cases.push_back({"short", {'Z', 'K', 'M'}, kFieldMapTruncated});
  std::vector<std::uint8_t> magic = good;
  magic[0] = 'X';
  cases.push_back({"magic", magic, kFieldMapSchema});
  std::vector<std::uint8_t> version = good;
  version[4] = 3;
  cases.push_back({"version", version, kFieldMapSchema});
  std::vector<std::uint8_t> slot_schema = good;
  // Byte 76 starts slot 0's body, after the 72-byte header and the present word; the tag is there
  // only because even_engine fills that slot.
  slot_schema[72 + 4] = 'Y';  // the first slot's "ZKPC"
  cases.push_back({"slot schema", slot_schema, kFieldMapSchema});
  cases.push_back({"cut", std::vector<std::uint8_t>(good.begin(), good.end() - 1), kFieldMapTruncated});
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  cases.push_back({"trailing", trailing, kFieldMapTrailing});

  for (const Case& c : cases) {
    for (const bool named : {true, false}) {
      SnapshotWriter w;
      w.named = named;
      const auto walked = walk_movement_record(w, c.record);
      ASSERT_FALSE(walked.has_value()) << c.name;
      EXPECT_EQ(walked.error(), c.message) << c.name;
      // A named walk may have copied fields before it met the fault, but never more bytes than the
      // record has.
      EXPECT_LE(w.buffer.size(), c.record.size()) << c.name;
      // A compact walk must leave nothing behind, even when the fault is at the very end, as in
      // the cut and trailing cases.
      if (!named) {
        EXPECT_TRUE(w.buffer.empty()) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace zk::replay
