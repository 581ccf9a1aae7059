// The edit history: the commit rule, the 32 snapshots, the 64 MiB retained budget with shared bytes
// counted once, the 32 MiB file bound, undo, save and discard.
#include "zk/bank_library/bank_edit_history.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/bank_library/bank_sizes.h"

namespace zk::bank_library {
namespace {

// Exercises the edit history through small libraries whose size is set by their audio buffers. The
// helpers build a one-bank library and renamed copies of it; the tests commit these as edits and
// then look at the saved library, the working library and the undo snapshots. Buffer identity
// matters as much as content, because retained memory is counted per buffer while libraries
// compare by bytes.
constexpr std::size_t kMiB = 1024 * 1024;

// Each call makes a separate buffer, even for equal contents, so two calls count twice towards
// retained memory. The fill value lets a test tell which edit a buffer came from.
SharedBytes history_bytes(std::size_t size, std::uint8_t fill = 0) {
  return std::make_shared<const std::vector<std::uint8_t>>(size, fill);
}

// One bank of one phrase per buffer, each phrase playing that buffer.
BankLibrary history_library(std::vector<SharedBytes> audio) {
  BankLibrary library;
  SoundBank bank;
  bank.identity = 1;
  bank.name = "Mine";
  bank.catalogue = history_bytes(0);
  for (std::size_t i = 0; i < audio.size(); ++i) {
    // The index makes file names unique (p0.wav, p1.wav), so each buffer gets its own key in the
    // maps below.
    const BankPhrase phrase{"P", "p" + std::to_string(i) + ".wav", "", SoundKind::Effects};
    const assets::AssetPath path =
        assets::normalize_asset_path("Data/Wav/Effects/" + phrase.file_name).value();
    bank.originals[phrase_sound_key(phrase)] = path;
    bank.sources[phrase_sound_key(phrase)] = UserAudio{audio[i]};
    bank.phrases.push_back(phrase);
  }
  library.banks.push_back(std::move(bank));
  // Identity 1 is taken by the bank above, so the next free one is 2.
  library.next_bank_identity = 2;
  return library;
}

// Works on its own copy, so the caller's library keeps its name, while the audio buffers stay
// shared between the two. Needs at least one bank.
BankLibrary renamed(BankLibrary library, std::string name) {
  library.banks[0].name = std::move(name);
  return library;
}

TEST(BankEditHistory, StartsCleanAndAChangeFreeEditTakesNoSnapshot) {
  BankEditHistory history = new_bank_edit_history(history_library({}));
  EXPECT_EQ(history.saved_library, history.working_library);
  EXPECT_TRUE(history.undo_history.empty());
  EXPECT_FALSE(commit_library_edit(history, history.working_library));
  // The bank is already called "Mine", so this edit succeeds but yields an equal library and
  // leaves no snapshot.
  ASSERT_TRUE(finish_library_edit(history, renamed(history.working_library, "Mine")).has_value());
  ASSERT_TRUE(edit_bank_library(history, 1, "Mine", 0, "", "").has_value());
  EXPECT_TRUE(history.undo_history.empty());
  EXPECT_TRUE(commit_library_edit(history, renamed(history.working_library, "Yours")));
  EXPECT_EQ(history.undo_history.size(), 1u);
  EXPECT_EQ(history.working_library.banks[0].name, "Yours");
}

TEST(BankEditHistory, ThirtyThreeEditsLeaveTheThirtyTwoNewestPreviousLibraries) {
  BankEditHistory history = new_bank_edit_history(history_library({}));
  for (int i = 1; i <= 33; ++i)
    ASSERT_TRUE(finish_library_edit(history, renamed(history.working_library, "Name " + std::to_string(i))));
  ASSERT_EQ(history.undo_history.size(), kMaxUndoSnapshots);
  // The library from before the first edit is gone; the oldest kept is the one after it.
  EXPECT_EQ(history.undo_history.front().banks[0].name, "Name 1");
  // Snapshots hold the library from before each edit, so the newest is "Name 32" while "Name 33"
  // is the working library.
  EXPECT_EQ(history.undo_history.back().banks[0].name, "Name 32");
}

// Renaming keeps the same 10 MiB buffer in every snapshot. Counted per snapshot, 32 of them would
// come to 320 MiB and the budget would drop most; counted once, they all fit.
TEST(BankEditHistory, SharedAudioCountsOnceSoThirtyTwoEditsBesideTenMebibytesAreAllKept) {
  BankEditHistory history = new_bank_edit_history(history_library({history_bytes(10 * kMiB)}));
  for (int i = 1; i <= 32; ++i)
    ASSERT_TRUE(finish_library_edit(history, renamed(history.working_library, "Name " + std::to_string(i))));
  EXPECT_EQ(history.undo_history.size(), 32u);
}

TEST(BankEditHistory, TheNewestSnapshotStaysEvenBeyondSixtyFourMebibytes) {
  // Two parts make 30 MiB per library, which stays below the 32 MiB file bound, so only the
  // retained budget is put to the test.
  constexpr std::size_t kPart = 15 * kMiB;
  BankEditHistory history =
      new_bank_edit_history(history_library({history_bytes(kPart), history_bytes(kPart)}));
  // The snapshot taken here shares its buffers with the saved library, so the total is about 60
  // MiB and nothing has to go.
  ASSERT_TRUE(
      finish_library_edit(history, history_library({history_bytes(kPart, 1), history_bytes(kPart, 1)})));
  ASSERT_EQ(history.undo_history.size(), 1u);
  // Saved, one snapshot and the working library now hold 90 MiB of separate buffers.
  ASSERT_TRUE(
      finish_library_edit(history, history_library({history_bytes(kPart, 2), history_bytes(kPart, 2)})));
  ASSERT_EQ(history.undo_history.size(), 1u);
  // Fill 1 marks the result of the first edit, which shows that the older snapshot was dropped and
  // the newest kept.
  EXPECT_EQ((*std::get<UserAudio>(history.undo_history[0].banks[0].sources.begin()->second).bytes)[0], 1);
}

TEST(BankEditHistory, AResultOfExactlyThirtyTwoMebibytesIsAcceptedAndOneByteMoreIsRefused) {
  BankLibrary library = history_library({history_bytes(0)});
  // With empty audio this is the size of everything else: 30 for the file, 22 for the bank, 4 for
  // its name, and the phrase's fields, paths and source count. Each audio byte then adds exactly
  // one, so the sizes below land on the limit and one past it.
  const std::uint64_t frame = bank_library_file_size(library.banks);
  BankEditHistory history = new_bank_edit_history(library);
  const BankLibrary over = history_library({history_bytes(kMaxBankLibraryBytes - frame + 1)});
  ASSERT_EQ(bank_library_file_size(over.banks), kMaxBankLibraryBytes + 1);
  const auto refused = finish_library_edit(history, over);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "The edited sound bank library exceeds 32 MiB; prior edits retained.");
  EXPECT_EQ(refused.error().size(), 67u);
  // A refused edit must leave both the working library and the undo history as they were.
  EXPECT_EQ(history.working_library, library);
  EXPECT_TRUE(history.undo_history.empty());
  const BankLibrary exact = history_library({history_bytes(kMaxBankLibraryBytes - frame)});
  ASSERT_EQ(bank_library_file_size(exact.banks), kMaxBankLibraryBytes);
  EXPECT_TRUE(finish_library_edit(history, exact).has_value());
  EXPECT_EQ(history.working_library, exact);
}

TEST(BankEditHistory, UndoStepsBackOneEditAtATimeAndRestoresTheNextIdentity) {
  BankEditHistory history = new_bank_edit_history(BankLibrary{});
  const BankLibrary empty = history.working_library;
  ASSERT_TRUE(finish_library_edit(history, history_library({})));
  const BankLibrary first = history.working_library;
  ASSERT_TRUE(finish_library_edit(history, renamed(first, "Second")));
  undo_bank_edit(history);
  EXPECT_EQ(history.working_library, first);
  undo_bank_edit(history);
  EXPECT_EQ(history.working_library, empty);
  // Undo brings back the whole library, including the identity counter, which the first edit had
  // moved to 2.
  EXPECT_EQ(history.working_library.next_bank_identity, 1u);
  EXPECT_TRUE(history.undo_history.empty());
  // With no snapshots left, a further undo changes nothing.
  undo_bank_edit(history);
  EXPECT_EQ(history.working_library, empty);
}

TEST(BankEditHistory, SavingEndsTheHistoryAndDiscardingRestoresTheSavedLibrary) {
  BankEditHistory history = new_bank_edit_history(history_library({}));
  ASSERT_TRUE(finish_library_edit(history, renamed(history.working_library, "Edited")));
  // A copy lets discarding and saving both start from the same edited state.
  BankEditHistory discarded = history;
  discard_bank_edits(discarded);
  EXPECT_EQ(discarded.working_library.banks[0].name, "Mine");
  EXPECT_TRUE(discarded.undo_history.empty());
  record_saved_library(history, history.working_library);
  EXPECT_TRUE(history.undo_history.empty());
  EXPECT_EQ(history.saved_library, history.working_library);
  EXPECT_EQ(history.working_library.banks[0].name, "Edited");
}

TEST(BankEditHistory, PushingTrimsTheRingToThirtyTwo) {
  BankUndoRing ring;
  for (std::uint64_t i = 1; i <= 40; ++i) {
    BankLibrary snapshot;
    // The identity serves only as a label for telling the snapshots apart.
    snapshot.next_bank_identity = i;
    push_bank_undo_snapshot(ring, snapshot);
  }
  ASSERT_EQ(ring.size(), 32u);
  // Of 40 pushes the first 8 fall off the front, leaving 9 to 40.
  EXPECT_EQ(ring.front().next_bank_identity, 9u);
  EXPECT_EQ(ring.back().next_bank_identity, 40u);
}

}  // namespace
}  // namespace zk::bank_library
