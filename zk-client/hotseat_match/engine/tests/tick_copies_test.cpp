#include "zk/engine/tick_copies.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "zk/engine/root_hud.h"

namespace zk::engine {
namespace {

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

}  // namespace
}  // namespace zk::engine
