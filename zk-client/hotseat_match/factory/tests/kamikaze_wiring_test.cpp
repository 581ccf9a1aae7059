// The journal side of a Kamikaze that takes its tumbet out: the sound requests the tumbet journaled
// in the tick it went off are withdrawn where they stand, so that the tick's commit, which finds no
// tumbet to play them from, does not stop the match; nothing else in the journal moves.
#include "kamikaze_wiring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zk/engine/request_journal.h"
#include "zk/factory/kamikaze_host.h"

namespace zk::factory {
namespace {

constexpr std::uint64_t kKwtSlot = 5;
constexpr std::uint64_t kKwtOtherSlot = 6;
constexpr std::uint32_t kKwtHitSound = 12;
constexpr std::uint32_t kKwtToolSound = 25;
constexpr std::uint32_t kKwtSpeech = 9;
constexpr std::uint32_t kKwtShotEntry = 1061;

engine::JournalIndexEntry kwt_entry(std::uint64_t entity, std::uint32_t kind, std::uint32_t word) {
  return engine::JournalIndexEntry{entity, kind, {word, 0, 0}};
}

TEST(KamikazeWiring, TheSoundsOfATumbetItsKamikazeTookOutAreWithdrawnInPlace) {
  engine::RequestJournal journal;
  journal.index = {kwt_entry(kKwtSlot, kKwtHitSound, 68), kwt_entry(kKwtSlot, kKwtShotEntry, 1),
                   kwt_entry(kKwtOtherSlot, kKwtHitSound, 68), kwt_entry(kKwtSlot, kKwtToolSound, 2),
                   kwt_entry(kKwtSlot, kKwtSpeech, 3)};
  journal.fall_sprite_index_cursor = journal.index.size();
  const std::vector<engine::JournalIndexEntry> before = journal.index;

  withdraw_removed_tumbet_cues(journal, kKwtSlot);

  // Every entry keeps its place and its words, so the cursors over the index still hold.
  ASSERT_EQ(journal.index.size(), before.size());
  EXPECT_EQ(journal.fall_sprite_index_cursor, before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(journal.index[i].entity, before[i].entity) << i;
    EXPECT_EQ(journal.index[i].data, before[i].data) << i;
  }
  // The tumbet's sounds are withdrawn; its other entries and another tumbet's sounds stay.
  EXPECT_EQ(journal.index[0].kind, kWithdrawnCueKind);
  EXPECT_EQ(journal.index[1].kind, kKwtShotEntry);
  EXPECT_EQ(journal.index[2].kind, kKwtHitSound);
  EXPECT_EQ(journal.index[3].kind, kWithdrawnCueKind);
  EXPECT_EQ(journal.index[4].kind, kWithdrawnCueKind);
}

TEST(KamikazeWiring, AMatchWithoutAGirderBankHasNoMeleeMasks) {
  EXPECT_FALSE(melee_masks_equipped(nullptr));
  EXPECT_FALSE(match_melee_masks(nullptr).has_value());
}

}  // namespace
}  // namespace zk::factory
