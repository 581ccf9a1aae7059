/*
 * Checks the copies of the caption ring and of the computer player's state. Each test builds a
 * source record with recognisable values, copies it and compares the two, and where a part is
 * absent the source still holds old values under its tag. Two rules run through the tests: what
 * lies behind an absent tag does not travel with the copy, and the lists and the player record
 * belong to the copy, so later writes to it leave the source alone.
 */
#include "zk/engine/tick_copies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "zk/engine/cpu_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/root_hud.h"

namespace zk::engine {
namespace {

// Several values depend on n, so an entry copied into the wrong place does not compare equal. For
// n = 3 the team word is 103, the team is 1 + 3 % 6 = 4 and the caption is "d".
RootHudEntry caption_entry(std::uint32_t n) {
  RootHudEntry e;
  e.tag = kRootHudCaptionTag;
  e.team_word = 100 + n;
  e.team = 1 + n % 6;
  FuseSettings fuse;
  fuse.words = {n, 2, 3, 4, 5, 6, 7};
  e.fuse = fuse;
  e.caption_word = 23;
  e.text[0] = static_cast<char>('a' + n);
  return e;
}

RootHud ring_with_entries_1_to_6() {
  RootHud hud = new_root_hud(3);
  for (std::uint32_t n = 1; n <= 6; ++n) hud.entries[n] = caption_entry(n);
  // Entries 0 and 7 are absent but hold what they held before they were emptied.
  for (std::size_t n : {0u, 7u}) {
    // Only the tag says that the entry is absent. A plain assignment of the whole entry would
    // carry the rest along and fail the comparison with a default entry.
    hud.entries[n] = caption_entry(9);
    hud.entries[n].tag = kRootHudEmptyTag;
  }
  hud.write = 7;
  hud.read = 1;
  hud.timer = 1234;
  hud.order.order_swap_index = 2;
  return hud;
}

TEST(CopyCaptionRing, AbsentEntriesKeepOnlyTheirTagAndPresentOnesAreCopied) {
  const RootHud source = ring_with_entries_1_to_6();
  const RootHud copy = copy_caption_ring(source);
  EXPECT_EQ(copy.entries[0], RootHudEntry{});
  EXPECT_EQ(copy.entries[7], RootHudEntry{});
  for (std::size_t n = 1; n <= 6; ++n) EXPECT_EQ(copy.entries[n], source.entries[n]) << n;
  EXPECT_EQ(copy.write, 7u);
  EXPECT_EQ(copy.read, 1u);
  EXPECT_EQ(copy.timer, 1234u);
  EXPECT_EQ(copy.teams, source.teams);
  EXPECT_EQ(copy.order, source.order);
}

TEST(CopyCaptionRing, EntryWithoutCaptionRecordLeavesItsTeamBehind) {
  RootHud source = new_root_hud(2);
  source.entries[3] = caption_entry(3);
  source.entries[3].fuse.reset();  // kind 2: no caption record
  const RootHud copy = copy_caption_ring(source);
  const RootHudEntry& e = copy.entries[3];
  EXPECT_EQ(e.tag, kRootHudCaptionTag);
  EXPECT_EQ(e.team_word, 103u);
  // The source holds team 4 here. The team is copied only together with the caption record, while
  // the team word and the caption word travel without it.
  EXPECT_EQ(e.team, 0u);
  EXPECT_FALSE(e.fuse.has_value());
  EXPECT_EQ(e.caption_word, 23u);
  EXPECT_EQ(e.caption(), "d");
}

TEST(CopyCaptionRing, TheCopyOwnsItsTeamList) {
  const RootHud source = new_root_hud(3);
  RootHud copy = copy_caption_ring(source);
  copy.teams.push_back(9);
  copy.teams[0] = 6;
  EXPECT_EQ(source.teams, (std::vector<std::uint32_t>{1, 2, 3}));
}

CpuState cpu_state_with_decision() {
  CpuState cpu;
  cpu.controls = {CpuControl{1023, 5, -6, 7, 1, 0, 2}, CpuControl{1030, 0, 0, 3, 0, 0, 1}};
  cpu.teams[0] = {11, 1};
  cpu.teams[5] = {66, 0};
  cpu.decision = CpuControl{1041, 100, 200, 9, 0, 4, 3};
  // Any tag but kNoCpuDecision will do here: the decision counts as present and is copied with its
  // values.
  cpu.decision_tag = 0;
  cpu.commit = 1;
  cpu.commit_x = -40;
  cpu.commit_y = 70;
  cpu.status = 5;
  cpu.active = 1;
  cpu.input = 3;
  return cpu;
}

// Leaves out the decision and the player record, whose expected values differ from test to test.
void expect_plain_fields_equal(const CpuState& copy, const CpuState& source) {
  EXPECT_EQ(copy.controls, source.controls);
  EXPECT_EQ(copy.teams, source.teams);
  EXPECT_EQ(copy.decision_tag, source.decision_tag);
  EXPECT_EQ(copy.commit, source.commit);
  EXPECT_EQ(copy.commit_x, source.commit_x);
  EXPECT_EQ(copy.commit_y, source.commit_y);
  EXPECT_EQ(copy.status, source.status);
  EXPECT_EQ(copy.active, source.active);
  EXPECT_EQ(copy.input, source.input);
}

TEST(CopyListBlockRecord, AnAbsentBlockStaysAbsentAndTheEntriesBelongToTheCopy) {
  const CpuState source = cpu_state_with_decision();
  int copies = 0;
  CpuState copy = copy_list_block_record(source, [&copies](const CpuPlayerRecord& record) {
    ++copies;
    return copy_cpu_record(record);
  });
  EXPECT_EQ(copy.record, nullptr);
  EXPECT_EQ(copies, 0);
  expect_plain_fields_equal(copy, source);
  EXPECT_EQ(copy.decision, source.decision);

  copy.controls[0].code = 1054;
  copy.controls.push_back(CpuControl{});
  EXPECT_EQ(source.controls.size(), 2u);
  EXPECT_EQ(source.controls[0].code, 1023u);

  const CpuState empty;
  // Copying an empty list must not reserve storage for it.
  EXPECT_EQ(copy_list_block_record(empty, copy_cpu_record).controls.capacity(), 0u);
}

TEST(CopyListBlockRecord, APresentBlockIsCopiedIntoARecordOfItsOwn) {
  CpuState source = cpu_state_with_decision();
  source.record = std::make_shared<CpuPlayerRecord>();
  source.record->kept_failures = 4;
  source.record->level = 6;
  CpuState copy = copy_list_block_record(source, copy_cpu_record);
  ASSERT_NE(copy.record, nullptr);
  EXPECT_NE(copy.record, source.record);
  EXPECT_EQ(*copy.record, *source.record);
  copy.record->level = 2;
  EXPECT_EQ(source.record->level, 6);
  // The copy holds no reference to the source's record, so the source is still its only owner.
  EXPECT_EQ(source.record.use_count(), 1);

  // The copier decides what the copy holds; one that makes none leaves the copy without a record.
  const CpuState dropped = copy_list_block_record(
      source, [](const CpuPlayerRecord&) { return std::shared_ptr<CpuPlayerRecord>{}; });
  EXPECT_EQ(dropped.record, nullptr);
}

TEST(CopyListBlockRecord, AnAbsentDecisionKeepsOnlyItsTag) {
  CpuState source = cpu_state_with_decision();
  source.decision_tag = kNoCpuDecision;
  const CpuState copy = copy_list_block_record(source, copy_cpu_record);
  EXPECT_EQ(copy.decision_tag, kNoCpuDecision);
  EXPECT_EQ(copy.decision, CpuControl{});
  expect_plain_fields_equal(copy, source);
  EXPECT_EQ(source.decision.code, 1041u);
}

}  // namespace
}  // namespace zk::engine
