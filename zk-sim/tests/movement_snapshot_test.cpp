// The movement state snapshot: its length for each form of health binding, the fields of a known
// slot at offsets worked out by hand, the empty forms of queues, requests, metadata, context values
// and receipts, and the short-buffer refusals.
#include "zk/sim/movement_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "zk/base/bytes.h"

namespace zk::sim {
namespace {

using base::read_u32_le;

// Team 2 and member 3 come back at bytes 36 and 40 of the snapshot, so those two arguments are
// relied on by the offset test.
MatchActorSlot actor() {
  return new_actor_slot(2, 3, 100, 10 << 16, 20 << 16);
}

std::vector<std::uint8_t> snapshot(const MatchActorSlot& slot) {
  // The buffer has the largest size a bound slot can need and is filled with 0xEE, so a word the
  // writer skipped shows up as 0xEEEEEEEE instead of passing for zero.
  std::vector<std::uint8_t> out(kBoundActorSnapshotBytes, 0xEE);
  const auto written = write_actor_snapshot(slot, out);
  EXPECT_TRUE(written.has_value());
  // Cut to the length reported, so `size()` is the encoded length. A refusal gives an empty
  // vector.
  out.resize(written.value_or(0));
  return out;
}

// Reads four bytes with no bounds check, so the caller must ensure that offset + 4 lies within the
// snapshot.
std::string magic(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4));
}

TEST(SimMovementSnapshot, LengthFollowsTheHealthBindingAndItsReceipts) {
  struct Case {
    std::uint32_t bound;
    std::uint32_t first_present;
    std::uint32_t second_present;
    std::size_t length;
  };
  // The lengths add up from 4424 bytes for an unbound slot, 36 more for the health record and 24
  // for each receipt written: 4424 + 36 + 24 = 4484, and 4508 with both. A present word of 2 marks
  // a receipt that is left out, whereas 0 still takes its 24 bytes.
  const Case cases[] = {
      {0, 0, 0, 4424},  // no bound health: nothing after the bound word
      {0, 1, 1, 4424},  // receipts of an unbound slot are not written
      {1, 2, 2, 4460},  // bound, no receipts
      {1, 2, 0, 4460},  // the second receipt follows only a written first one
      {1, 0, 2, 4484},  // only the first receipt
      {1, 0, 0, 4508},  // two receipts with present 0
      {1, 1, 1, 4508},
  };
  for (const Case& c : cases) {
    // A fresh slot for each case, so no binding or receipt carries over from the case before.
    MatchActorSlot slot = actor();
    slot.health.bound = c.bound;
    slot.health_receipts[0].present = c.first_present;
    slot.health_receipts[1].present = c.second_present;
    EXPECT_EQ(snapshot(slot).size(), c.length)
        << c.bound << " " << c.first_present << " " << c.second_present;
  }
  // A new actor has bound health and two empty receipts.
  EXPECT_EQ(snapshot(actor()).size(), 4508u);
}

TEST(SimMovementSnapshot, KnownSlotFieldsSitAtTheirOffsets) {
  // Nearly every field gets its own value, so two fields written in the wrong order fail at their
  // offsets instead of cancelling out.
  MatchActorSlot slot = actor();
  MovementRecord& m = slot.movement;
  m.category = 10;
  m.mode = MovementMode::kJumpInAir;
  // Negative on purpose: as an unsigned word it is 0x100000000 - 0x12345 = 0xFFFEDCBB, the value
  // expected at byte 64.
  m.vy = -0x12345;
  m.x = 0x00AB0000;
  m.y = 0x00CD8000;
  m.vx = 0x777;
  m.horizontal_scale = 0x999;
  m.body_head = {0x21, 0x22};
  m.rest_words = {0x31, 0x32, 0x33};
  m.motion_scale = 0x41;
  m.backflip = 0x42;
  m.provider.current = ProviderEntry{0x8000, 37, 0x51, 1, 6};
  m.provider.queue[0].sprite = 0x61;
  // The first and last queue entries are marked to pin both ends of the sixteen. The cursors below
  // are arbitrary numbers that must come out as they are.
  m.provider.queue[15].divisor = 0x62;
  m.provider.queue_write = 3;
  m.provider.queue_read = 1;
  slot.jump_lock = 1;
  slot.jump_boost = 0x71;
  slot.context_byte = 0x72;
  slot.receipt_words = {0x73, 0x74};
  slot.metadata.count = 1;
  // On the wire a metadata entry is five words: a present word, then sprite, rate, loop and
  // divisor.
  slot.metadata.entries[0] = MovementResource{103, 0x81, 1, 4};
  // The arguments are the kind and three more words. A present word precedes them in the snapshot,
  // so the last one, 40, lies 16 bytes into the entry.
  ASSERT_TRUE(slot.append_request(1059, 2, 3, 40));
  slot.controls = MobilityControls{-1, 2, 1, 0, 1};
  slot.slope_word = -0x5000;
  slot.tilt_state = static_cast<std::int32_t>(-1);
  slot.phase_coupling = 0x1234;
  slot.constraint_allocated = 1;
  slot.tool_words = {0x91, 0x92, 0x93, 0x94};
  // Filled by byte, so each word inside the block reads 0x5A5A5A5A and any shift of its bounds
  // shows at its first or last word.
  slot.motion_block.fill(0x5A);
  // The struct order differs from the written order: 0xA4 and 0xA5, seventh and eighth here, are
  // written first, at 4376 and 4380, ahead of the three flag and value pairs.
  slot.context = ContextWords{1, 65208, 1, 0xA2, 1, 0xA3, 0xA4, 0xA5, 1, 0xA7, 0xA8};
  slot.health.record.health = 100;
  slot.health.record.fall_variant = 0xB9;
  slot.health_receipts[0] = HealthReceipt{1, 0, 2, 3, 40, 1, 60};
  // Keeps the second receipt out, so the snapshot must end right after the first one.
  slot.health_receipts[1].present = 2;

  const std::vector<std::uint8_t> b = snapshot(slot);
  // 4424 + 36 + 24. This has to stop the test on failure, because the reads below go up to the
  // last word of that length.
  ASSERT_EQ(b.size(), 4484u);
  auto word = [&](std::size_t offset) { return read_u32_le(b, offset); };

  EXPECT_EQ(magic(b, 0), "ZKPC");
  EXPECT_EQ(word(4), 5u);
  // The block has its own tag and version inside the snapshot, so two headers of 8 bytes come
  // before the record at byte 16.
  EXPECT_EQ(magic(b, 8), "ZKPM");
  EXPECT_EQ(word(12), 3u);
  // The record section starts at 16 with the body sub-record.
  EXPECT_EQ(word(16), 10u);   // category
  EXPECT_EQ(word(20), 118u);  // mode
  EXPECT_EQ(word(24), 0x10000u);
  EXPECT_EQ(word(36), 2u);  // team
  EXPECT_EQ(word(40), 3u);  // member
  EXPECT_EQ(word(64), 0xFFFEDCBBu);
  EXPECT_EQ(word(68), 0x00AB0000u);
  EXPECT_EQ(word(72), 0x00CD8000u);
  EXPECT_EQ(word(76), 0x777u);
  EXPECT_EQ(word(100), 0x999u);  // third body_mid word
  EXPECT_EQ(word(116), 0x21u);
  EXPECT_EQ(word(120), 0x22u);
  // The test does not set the flags; this is the value that a new actor starts with.
  EXPECT_EQ(word(152), 0xE46200u);  // flags
  EXPECT_EQ(word(160), 0x31u);
  EXPECT_EQ(word(168), 0x33u);
  // 16 + 39 * 4 = 172, which ties the offset to the number of body words. Adding a body word moves
  // every later offset.
  EXPECT_EQ(word(172), 0x41u);  // motion_scale, after the 39 body words
  EXPECT_EQ(word(216), 0x42u);  // backflip
  EXPECT_EQ(word(220), 0x8000u);
  EXPECT_EQ(word(224), 37u);
  EXPECT_EQ(word(236), 6u);
  EXPECT_EQ(word(244), 0x61u);  // sprite of queue entry 0
  // The queue starts at 240 with 20 bytes an entry, so entry 15 starts at 540 and its divisor, the
  // fifth word, is at 556.
  EXPECT_EQ(word(556), 0x62u);  // divisor of queue entry 15
  EXPECT_EQ(word(560), 3u);
  EXPECT_EQ(word(564), 1u);
  // The slot words of the block.
  EXPECT_EQ(word(568), 1u);
  EXPECT_EQ(word(572), 0x71u);
  EXPECT_EQ(word(576), 0x72u);
  EXPECT_EQ(word(580), 0x73u);
  EXPECT_EQ(word(584), 0x74u);
  EXPECT_EQ(word(588), 1u);
  EXPECT_EQ(word(592), 1u);
  EXPECT_EQ(word(596), 103u);
  EXPECT_EQ(word(608), 4u);
  // 592 + 19 * 20 = 972: the metadata takes its full nineteen entries whatever the count, which
  // keeps the request count at a fixed place.
  EXPECT_EQ(word(972), 1u);  // request count
  EXPECT_EQ(word(976), 1u);
  EXPECT_EQ(word(980), 1059u);
  EXPECT_EQ(word(992), 40u);
  // The slot words after the block.
  EXPECT_EQ(word(2256), 0xFFFFFFFFu);
  EXPECT_EQ(word(2260), 2u);
  EXPECT_EQ(word(2272), 1u);
  EXPECT_EQ(word(2276), 0xFFFFB000u);
  EXPECT_EQ(word(2280), 0xFFFFFFFFu);
  EXPECT_EQ(word(2284), 0x1234u);
  EXPECT_EQ(word(2288), 1u);
  EXPECT_EQ(word(2308), 0u);
  EXPECT_EQ(word(2312), 0x91u);
  EXPECT_EQ(word(2324), 0x94u);
  EXPECT_EQ(word(2328), 0x5A5A5A5Au);
  // Last word of the motion block: 2328 + 2048 - 4.
  EXPECT_EQ(word(4372), 0x5A5A5A5Au);
  EXPECT_EQ(word(4376), 0xA4u);  // activation_word
  EXPECT_EQ(word(4380), 0xA5u);  // tool_pose_word
  EXPECT_EQ(word(4384), 1u);
  EXPECT_EQ(word(4388), 65208u);
  EXPECT_EQ(word(4396), 0xA2u);
  EXPECT_EQ(word(4404), 0xA3u);
  EXPECT_EQ(word(4408), 1u);
  EXPECT_EQ(word(4416), 0xA8u);
  EXPECT_EQ(word(4420), 1u);  // health bound
  EXPECT_EQ(word(4424), 100u);
  // Ninth and last word of the health record, which is why the first receipt begins at 4460.
  EXPECT_EQ(word(4456), 0xB9u);
  EXPECT_EQ(word(4460), 1u);  // first receipt present
  EXPECT_EQ(word(4464), 0u);
  EXPECT_EQ(word(4468), 2u);
  EXPECT_EQ(word(4476), 40u);
  EXPECT_EQ(word(4480), 1u);  // flag, the last word written; health_after is left out
}

TEST(SimMovementSnapshot, PositionIsTheFourteenthRecordWordAfterVy) {
  MovementRecord record;
  record.vy = 7;
  record.x = 8;
  record.y = 9;
  std::vector<std::uint8_t> out(kMovementRecordBytes);
  ASSERT_EQ(write_movement_record(record, out), kMovementRecordBytes);
  EXPECT_EQ(read_u32_le(out, 12 * 4), 7u);
  // Word 13 counted from zero is the fourteenth. In a whole snapshot the two headers add 16 bytes,
  // so 52 becomes 68, as in the offset test above.
  EXPECT_EQ(read_u32_le(out, 13 * 4), 8u);
  EXPECT_EQ(read_u32_le(out, 14 * 4), 9u);
}

TEST(SimMovementSnapshot, EmptyQueueIsSixteenZeroEntriesWithBothCursors) {
  MovementRecord record;
  // Equal cursors mean an empty queue wherever they stand, so 5 and 5 must be kept as they are and
  // not reset to 0.
  record.provider.queue_write = 5;
  record.provider.queue_read = 5;
  // Not zeroed, so the zeros read back below must have been written by the encoder.
  std::vector<std::uint8_t> out(kMovementRecordBytes, 0xEE);
  ASSERT_EQ(write_movement_record(record, out), kMovementRecordBytes);
  // The playing provider takes words 51 to 55, the queue words 56 to 135.
  for (std::size_t offset = 51 * 4; offset < 136 * 4; offset += 4) EXPECT_EQ(read_u32_le(out, offset), 0u);
  EXPECT_EQ(read_u32_le(out, 136 * 4), 5u);
  EXPECT_EQ(read_u32_le(out, 137 * 4), 5u);
}

TEST(SimMovementSnapshot, EmptyRequestsAndMetadataEntriesAreZeros) {
  MatchActorSlot slot = actor();
  // Stale words that a flush leaves behind and entries past the table's count must not show.
  ASSERT_TRUE(slot.append_request(7, 1, 2, 3));
  ASSERT_TRUE(slot.append_request(8, 4, 5, 6));
  // Clears the entry but leaves the request count at 2, so the slot has a gap whose other words
  // are still filled.
  slot.requests[1].present = 0;
  slot.requests[40] = ActorRequest{0, 9, 9, 9, 9};
  slot.metadata.count = 1;
  slot.metadata.entries[0] = MovementResource{37, 100, 1, 8};
  slot.metadata.entries[1] = MovementResource{38, 100, 1, 8};

  std::vector<std::uint8_t> block(kMovementBlockBytes, 0xEE);
  ASSERT_EQ(write_movement_block(slot, block), kMovementBlockBytes);
  // These are 8 bytes less than in the snapshot, where the metadata begins at 592 and the requests
  // at 976, since the outer header is absent here.
  const std::size_t metadata = 584;  // block offsets
  const std::size_t requests = 968;
  EXPECT_EQ(read_u32_le(block, metadata - 4), 1u);
  EXPECT_EQ(read_u32_le(block, metadata), 1u);
  EXPECT_EQ(read_u32_le(block, metadata + 4), 37u);
  // Starts after the one counted entry and stops before the word that holds the request count.
  for (std::size_t offset = metadata + 20; offset < requests - 4; offset += 4)
    EXPECT_EQ(read_u32_le(block, offset), 0u) << offset;
  EXPECT_EQ(read_u32_le(block, requests - 4), 2u);  // the count, not the filled entries
  EXPECT_EQ(read_u32_le(block, requests), 1u);
  EXPECT_EQ(read_u32_le(block, requests + 4), 7u);
  // Covers the emptied entry 1 and the leftover entry 40: only entries with their present word set
  // may show their contents.
  for (std::size_t offset = requests + 20; offset < kMovementBlockBytes; offset += 4)
    EXPECT_EQ(read_u32_le(block, offset), 0u) << offset;
}

TEST(SimMovementSnapshot, OptionalValuesAndReceiptWordsNeedTheirLowBit) {
  MatchActorSlot slot = actor();
  // Three flag and value pairs: 0 hides its value, 2 has its low bit clear and hides it too, 3 has
  // it set and shows it. The flag words themselves are written unchanged.
  slot.context = ContextWords{0, 65208, 2, 0xA2, 3, 0xA3, 0, 0, 0, 0, 0};
  // Present 0 still takes up 24 bytes, but the other words must come out as zeros although they
  // are filled here.
  slot.health_receipts[0] = HealthReceipt{0, 4, 2, 3, 40, 1, 60};
  slot.health_receipts[1] = HealthReceipt{1, 5, 2, 3, 50, 0, 10};
  const std::vector<std::uint8_t> b = snapshot(slot);
  ASSERT_EQ(b.size(), 4508u);
  auto word = [&](std::size_t offset) { return read_u32_le(b, offset); };
  EXPECT_EQ(word(4384), 0u);
  EXPECT_EQ(word(4388), 0u);
  EXPECT_EQ(word(4392), 2u);
  EXPECT_EQ(word(4396), 0u);
  EXPECT_EQ(word(4400), 3u);
  EXPECT_EQ(word(4404), 0xA3u);
  EXPECT_EQ(word(4460), 0u);
  for (std::size_t offset = 4464; offset < 4484; offset += 4) EXPECT_EQ(word(offset), 0u) << offset;
  // The second receipt follows at 4460 + 24 even though the first is blank.
  EXPECT_EQ(word(4484), 1u);
  EXPECT_EQ(word(4488), 5u);
  EXPECT_EQ(word(4500), 50u);
  EXPECT_EQ(word(4504), 0u);
}

TEST(SimMovementSnapshot, LargerFormsCarryTheSmallerOnesWhole) {
  MatchActorSlot slot = actor();
  slot.movement.vx = -3;
  slot.movement.provider.current.sprite = 37;
  ASSERT_TRUE(slot.append_request(3, 37, 0, 0));
  const std::vector<std::uint8_t> b = snapshot(slot);

  std::vector<std::uint8_t> block(kMovementBlockBytes);
  ASSERT_EQ(write_movement_block(slot, block), kMovementBlockBytes);
  // The block follows the 8 header bytes of the snapshot unchanged, so one encoder change moves
  // all the larger forms with it.
  EXPECT_TRUE(std::equal(block.begin(), block.end(), b.begin() + 8));
  std::vector<std::uint8_t> record(kMovementRecordBytes);
  ASSERT_EQ(write_movement_record(slot.movement, record), kMovementRecordBytes);
  // The record likewise begins after the block's own 8-byte header.
  EXPECT_TRUE(std::equal(record.begin(), record.end(), block.begin() + 8));
}

TEST(SimMovementSnapshot, ShortBufferIsRefusedBeforeAnythingIsWritten) {
  MatchActorSlot unbound = actor();
  unbound.health.bound = 0;
  MatchActorSlot bound = actor();
  // Neither receipt will be written, but the writer still asks for room for both: 4508 bytes. That
  // is why a buffer of exactly 4460 is refused below.
  bound.health_receipts = {HealthReceipt{2}, HealthReceipt{2}};  // writes only 4,460 bytes
  struct Case {
    int writer;  // 0 record, 1 block, 2 snapshot
    const MatchActorSlot* slot;
    std::size_t length;
    std::string text;
  };
  const Case cases[] = {
      {0, &unbound, 551, "encoding at byte 0 needs 552 total bytes; capacity is 551"},
      {0, &unbound, 0, "encoding at byte 0 needs 552 total bytes; capacity is 0"},
      {1, &unbound, 2247, "encoding at byte 0 needs 2248 total bytes; capacity is 2247"},
      {2, &unbound, 4423, "encoding at byte 0 needs 4424 total bytes; capacity is 4423"},
      {2, &bound, 4460, "encoding at byte 0 needs 4508 total bytes; capacity is 4460"},
      {2, &bound, 4507, "encoding at byte 0 needs 4508 total bytes; capacity is 4507"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out(c.length, 0xEE);
    const auto result = c.writer == 0   ? write_movement_record(c.slot->movement, out)
                        : c.writer == 1 ? write_movement_block(*c.slot, out)
                                        : write_actor_snapshot(*c.slot, out);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().cause, EncodingError::Cause::Capacity);
    EXPECT_EQ(result.error().message(), c.text);
    // Every byte must still be 0xEE, so the capacity is judged up front and a caller never sees
    // half an encoding.
    EXPECT_EQ(out, std::vector<std::uint8_t>(c.length, 0xEE));
  }
  // The exact capacity is enough, and only the written length is touched.
  std::vector<std::uint8_t> exact(4424);
  EXPECT_EQ(write_actor_snapshot(unbound, exact), 4424u);
  std::vector<std::uint8_t> roomy(5000, 0xEE);
  EXPECT_EQ(write_actor_snapshot(bound, roomy), 4460u);
  // The first byte past the written length. It has to keep the fill although the capacity check
  // reserved space up to 4508.
  EXPECT_EQ(roomy[4460], 0xEE);
  // The capacity depends on the health binding, not on the present words of the receipts.
  EXPECT_EQ(actor_snapshot_capacity(bound), 4508u);
  EXPECT_EQ(actor_snapshot_capacity(unbound), 4424u);
}

TEST(SimMovementSnapshot, RequestCountAboveTheLimitBreaksTheInvariant) {
  MatchActorSlot slot = actor();
  // One above the sixty-four entries of the request list. The slot is bound and the buffer has the
  // full size, so a capacity refusal cannot come first.
  slot.request_count = 65;
  std::vector<std::uint8_t> out(kBoundActorSnapshotBytes);
  // A broken count ends the process instead of returning an error, so the call runs in a death
  // test, which looks for the given text in the error output.
  EXPECT_DEATH((void)write_actor_snapshot(slot, out), "64 requests");
}

}  // namespace
}  // namespace zk::sim
