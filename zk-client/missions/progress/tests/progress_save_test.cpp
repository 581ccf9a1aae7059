// The compare-and-write save: already saved, written over the previous record, refused when the
// file changed, every failure keeping the pending outcome for the retry; and the real store on a
// temporary user folder, read-only and writable again.
#include "zk/mission_progress/progress_save.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mission_test_support.h"
#include "zk/testkit/kill_loop.h"

namespace zk::mission_progress {
namespace {

// Builds a win by hand, without the settlement. For mission 1 on empty progress, next has the bit
// of mission 1, a generation one higher and mission 2 to play; for mission 45 it wraps to mission
// 1 and has_next is false. The outcome keeps both records because the save compares the file with
// previous and next.
MissionOutcome won_outcome(const MissionProgress& previous, std::uint64_t n) {
  MissionProgress next = previous;
  next.receipt = MissionReceipt{MissionIdentity{}, 3, 4, mission(n)};
  next.completed |= mission(n).bit();
  next.generation += 1;
  next.next = mission(n == kMissionCount ? 1 : n + 1);
  MissionOutcome outcome;
  outcome.result = MissionWon{previous, next};
  outcome.has_next = n < kMissionCount;
  outcome.next_mission = next.next.value();
  outcome.played_mission = static_cast<std::uint8_t>(n);
  return outcome;
}

// A content store in memory that counts its writes and can be told to fail.
class MemoryStore final : public MissionProgressStore {
 public:
  // The key is the directory alone, so the tests have one record per folder.
  std::map<std::string, std::vector<std::uint8_t>> files;
  int writes = 0;
  std::optional<std::string> read_failure;
  std::optional<std::string> save_failure;

  std::expected<std::optional<std::vector<std::uint8_t>>, std::string> read(
      const MissionProgressFile& file) override {
    if (read_failure) return std::unexpected(*read_failure);
    const auto found = files.find(file.directory);
    // An absent file is a successful read without bytes, not an error.
    if (found == files.end()) return std::optional<std::vector<std::uint8_t>>{};
    return found->second;
  }
  std::expected<void, std::string> save(const MissionProgressFile& file,
                                        std::span<const std::uint8_t> bytes) override {
    // The failure returns before the count, so writes holds successful saves only.
    if (save_failure) return std::unexpected(*save_failure);
    ++writes;
    files[file.directory].assign(bytes.begin(), bytes.end());
    return {};
  }
  // Seeds a record without counting it as a write, so a test can still expect zero writes.
  void put(const MissionProgress& progress) {
    const auto bytes = encode_mission_progress(progress);
    files["user"].assign(bytes.begin(), bytes.end());
  }
};

const MissionProgressFile kFile{"user", kMissionProgressBytes};

TEST(MissionProgressSaveJob, WritesTheWinOverItsPreviousRecord) {
  MemoryStore store;
  const std::atomic<bool> cancelled{false};
  const MissionOutcome outcome = won_outcome(MissionProgress{}, 1);
  // Nothing is stored yet. An absent file counts as empty progress, which equals the outcome's
  // previous record, so the write may go ahead.
  const auto saved = save_mission_progress_job({kFile, outcome}, cancelled, store);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ(*saved, outcome.won()->next);
  EXPECT_EQ(store.writes, 1);
  EXPECT_EQ(decode_mission_progress(store.files["user"]), outcome.won()->next);
}

TEST(MissionProgressSaveJob, ARecordAlreadyOnDiskIsNotWrittenAgain) {
  MemoryStore store;
  const std::atomic<bool> cancelled{false};
  const MissionOutcome outcome = won_outcome(MissionProgress{}, 1);
  store.put(outcome.won()->next);
  // The file already holds the outcome's next record, so the job reports success and returns it. A
  // retry after a save whose reply was lost therefore does no harm.
  EXPECT_EQ(save_mission_progress_job({kFile, outcome}, cancelled, store), outcome.won()->next);
  EXPECT_EQ(store.writes, 0);
}

TEST(MissionProgressSaveJob, RefusesWhenThePreviousRecordIsGone) {
  MemoryStore store;
  const std::atomic<bool> cancelled{false};
  const MissionOutcome first = won_outcome(MissionProgress{}, 1);
  // The file now holds missions 1 and 2, which is neither the empty previous record of the first
  // outcome nor its next one. Writing would lose mission 2.
  store.put(won_outcome(first.won()->next, 2).won()->next);  // another source saved mission 2 meanwhile
  EXPECT_EQ(save_mission_progress_job({kFile, first}, cancelled, store).error(), kChangedText);
  EXPECT_EQ(store.writes, 0);
}

TEST(MissionProgressSaveJob, EndsWithTheSentenceOfEachFailure) {
  const MissionOutcome outcome = won_outcome(MissionProgress{}, 1);
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas capture nothing and get the store as an
    // argument.
    void (*prepare)(MemoryStore&);
    MissionProgressFile file;
    bool cancelled;
    std::string text;
  };
  const Case cases[] = {
      {"cancelled", [](MemoryStore&) {}, kFile, true, std::string(kCancelledText)},
      {"read failure", [](MemoryStore& s) { s.read_failure = "Could not read."; }, kFile, false,
       "Could not read."},
      {"corrupt file",
       [](MemoryStore& s) {
         // Three bytes do not decode as a record. The job must report that and not treat the file
         // as empty progress, which it would then overwrite.
         s.files["user"] = {1, 2, 3};
       },
       kFile, false, std::string(kProgressCorruptText)},
      {"limit", [](MemoryStore&) {}, {"user", 111}, false, std::string(kStorageLimitText)},
      {"save failure",
       [](MemoryStore& s) {
         s.save_failure = "Profile temporary slots are occupied; previous save retained.";
       },
       kFile, false, "Profile temporary slots are occupied; previous save retained."},
  };
  for (const Case& c : cases) {
    MemoryStore store;
    c.prepare(store);
    // The flag is set before the job starts, so a cancelled job must end without any write.
    const std::atomic<bool> cancelled{c.cancelled};
    EXPECT_EQ(save_mission_progress_job({c.file, outcome}, cancelled, store).error(), c.text) << c.name;
    EXPECT_EQ(store.writes, 0) << c.name;
  }
}

// A slot that hands the job to the store at once, or refuses.
class ImmediateSlot final : public MissionSaveSlot {
 public:
  // Only a reference is kept, so the store must outlive the slot.
  explicit ImmediateSlot(MissionProgressStore& store) : store_(store) {}
  std::optional<std::string> refusal;
  std::optional<std::expected<MissionProgress, std::string>> reply;
  // Runs the whole job before returning but only stores its result in reply. The test can thus
  // look at the state while the save counts as in flight, then deliver the reply with apply.
  std::expected<void, std::string> start_progress_save(MissionProgressSaveInput input) override {
    // A refusal returns before the job runs and leaves reply untouched.
    if (refusal) return std::unexpected(*refusal);
    const std::atomic<bool> cancelled{false};
    reply = save_mission_progress_job(input, cancelled, store_);
    // Success here means that the save was started; a failure of the save itself is found in
    // reply.
    return {};
  }

 private:
  MissionProgressStore& store_;
};

void apply(MissionState& state, ImmediateSlot& slot) {
  ASSERT_TRUE(slot.reply.has_value());
  // The first star opens the optional and tests the expected inside it; the second one below takes
  // the saved record out.
  if (*slot.reply) {
    apply_mission_progress_saved(state, **slot.reply);
  } else {
    apply_mission_progress_save_failed(state, slot.reply->error());
  }
  // Clearing the reply makes an apply without a new save fail at the assertion above.
  slot.reply.reset();
}

TEST(MissionProgressSave, StartsSavesAndClearsThePendingOutcome) {
  MemoryStore store;
  ImmediateSlot slot(store);
  MissionState state;
  state.mission_progress_file = kFile;
  state.pending_mission_outcome = won_outcome(MissionProgress{}, 1);
  save_won_mission_progress(state, slot);
  // The flag and the status are checked before apply, since the reply changes both.
  EXPECT_TRUE(state.save_in_flight);
  EXPECT_EQ(state.mission_status, "Saving completed mission progress\u2026");
  apply(state, slot);
  EXPECT_FALSE(state.save_in_flight);
  EXPECT_FALSE(state.pending_mission_outcome.has_value());
  EXPECT_EQ(state.mission_progress.next, mission(2));
  EXPECT_EQ(state.mission_status, kSavedText);
}

TEST(MissionProgressSave, ThePendingOutcomeSurvivesEveryFailure) {
  MemoryStore store;
  ImmediateSlot slot(store);
  MissionState state;
  // One pending outcome goes through every attempt below: no file, a refusing slot, a failing
  // store, a stopped save and at last a success. No attempt sets it again, so each relies on the
  // one before having kept it.
  state.pending_mission_outcome = won_outcome(MissionProgress{}, 1);
  save_won_mission_progress(state, slot);
  EXPECT_EQ(state.mission_status,
            "Mission won. Progress was not saved: Mission progress storage is unavailable.");

  state.mission_progress_file = kFile;
  slot.refusal = "Finish the current operation first.";
  save_won_mission_progress(state, slot);
  EXPECT_EQ(state.mission_status, "Mission won. Progress was not saved: Finish the current operation first.");
  // The slot refused to start, so no reply will come; a flag left set would wait for one forever.
  EXPECT_FALSE(state.save_in_flight);

  slot.refusal.reset();
  store.save_failure = "Could not save mission progress record: Permission denied";
  save_won_mission_progress(state, slot);
  apply(state, slot);
  EXPECT_EQ(state.mission_status, "Could not save mission progress record: Permission denied");
  ASSERT_TRUE(state.pending_mission_outcome.has_value());

  save_won_mission_progress(state, slot);
  // The slot already holds the store's error, but the save is reported as stopped instead. That
  // unused reply is dropped by hand below, as apply is not called to clear it.
  apply_mission_progress_save_stopped(state);
  EXPECT_EQ(state.mission_status, kSaveStoppedText);
  slot.reply.reset();
  ASSERT_TRUE(state.pending_mission_outcome.has_value());

  store.save_failure.reset();
  save_won_mission_progress(state, slot);
  apply(state, slot);
  EXPECT_EQ(state.mission_status, kSavedText);
  EXPECT_FALSE(state.pending_mission_outcome.has_value());
  // None of the earlier attempts reached the file.
  EXPECT_EQ(store.writes, 1);
}

TEST(MissionProgressSave, AReplyForAnotherRecordIsDropped) {
  MissionState state;
  state.pending_mission_outcome = won_outcome(MissionProgress{}, 1);
  state.save_in_flight = true;
  // The reply carries a win of mission 2 while mission 1 is pending. It still ends the save in
  // flight, but neither the progress nor the pending outcome may change.
  apply_mission_progress_saved(state, won_outcome(MissionProgress{}, 2).won()->next);
  EXPECT_FALSE(state.save_in_flight);
  EXPECT_TRUE(state.pending_mission_outcome.has_value());
  EXPECT_EQ(state.mission_progress, MissionProgress{});
  // A reply while no save is in flight is not ours.
  apply_mission_progress_saved(state, state.pending_mission_outcome->won()->next);
  // This record does match the pending one, so only the cleared flag keeps it from being applied.
  EXPECT_TRUE(state.pending_mission_outcome.has_value());
}

class UserFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number and the test name keep tests that run at the same time out of each other's
    // folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("zk-mission-progress-" + std::to_string(std::random_device{}()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // A test that stops early may leave the folder read-only, and its files could then not be
    // removed, so the rights come back first.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

TEST_F(UserFolder, TheWinLandsInTheFileAndSurvivesAReadOnlyFolder) {
  MissionProgressStore& store = user_folder_progress_store();
  const MissionProgressFile file{folder_.string(), kMissionProgressBytes};
  EXPECT_EQ(load_mission_progress(store, file), MissionProgress{});

  const MissionOutcome first = won_outcome(MissionProgress{}, 1);
  const std::atomic<bool> cancelled{false};
  ASSERT_TRUE(save_mission_progress_job({file, first}, cancelled, store).has_value());
  EXPECT_EQ(std::filesystem::file_size(folder_ / kMissionProgressFileName), kMissionProgressBytes);
  EXPECT_EQ(load_mission_progress(store, file), first.won()->next);

  // Built on the first win, so its previous record is the one the file now holds.
  const MissionOutcome second = won_outcome(first.won()->next, 2);
  std::filesystem::permissions(folder_,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Where the system keeps the write right from this user (not for the superuser, nor on Windows,
  // which reads no such bits on a folder).
  const std::filesystem::path probe = folder_ / "probe";
  // The temporary stream closes at the end of this statement, so the probe is no longer open when
  // it is removed below.
  const bool kept_from_writing = !std::ofstream(probe, std::ios::binary).is_open();
  if (!kept_from_writing) {
    // The probe could be created, so it is removed and the folder is set read-only again. Both
    // cases then go on from the same state.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    std::filesystem::remove(probe);
    std::filesystem::permissions(folder_,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  // The refusal is only checked where the system enforces it; the save after it runs everywhere.
  if (kept_from_writing) {
    const auto refused = save_mission_progress_job({file, second}, cancelled, store);
    ASSERT_FALSE(refused.has_value());
    EXPECT_FALSE(refused.error().empty());
    // The refused save must leave the first record readable.
    EXPECT_EQ(load_mission_progress(store, file), first.won()->next);
  }
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
  // The same outcome that was refused now goes through, as a retry would.
  EXPECT_EQ(save_mission_progress_job({file, second}, cancelled, store), second.won()->next);
  EXPECT_EQ(load_mission_progress(store, file), second.won()->next);
}

TEST_F(UserFolder, AForeignFileIsRefusedAndKept) {
  {
    // The inner block closes the stream, so the text is on disk before the job reads it.
    std::ofstream out(folder_ / kMissionProgressFileName, std::ios::binary);
    out << "not a progress file";
  }
  const MissionProgressFile file{folder_.string(), kMissionProgressBytes};
  const std::atomic<bool> cancelled{false};
  EXPECT_EQ(save_mission_progress_job({file, won_outcome(MissionProgress{}, 1)}, cancelled,
                                      user_folder_progress_store())
                .error(),
            kProgressCorruptText);
  // The text has 19 characters and binary mode adds none, so an unchanged size shows that the file
  // was not replaced.
  EXPECT_EQ(std::filesystem::file_size(folder_ / kMissionProgressFileName), 19u);
}

}  // namespace
}  // namespace zk::mission_progress

namespace zk::mission_progress {
namespace {

// The killed child: it saves the two records by turns into the folder it is given.
const bool kSaveChildRegistered =
    testkit::register_saving_child("mission-progress-save", [](const std::vector<std::string>& arguments) {
      const MissionProgressFile file{arguments.at(0), kMissionProgressBytes};
      const MissionOutcome first = won_outcome(MissionProgress{}, 1);
      const MissionOutcome second = won_outcome(first.won()->next, 2);
      const auto old_bytes = encode_mission_progress(first.won()->next);
      const auto new_bytes = encode_mission_progress(second.won()->next);
      // The loop has no end of its own: the child stops when it is killed or when a save fails.
      // Even passes write the new record and odd ones the old, so the first save already changes
      // what the parent stored.
      for (int i = 0;; ++i) {
        // Leaves at once with code 2, without running destructors or exit handlers.
        if (!user_folder_progress_store().save(file, i % 2 == 0 ? new_bytes : old_bytes)) std::_Exit(2);
      }
    });

// A process killed while it saves leaves the old record or the new one, never a mix: the writer
// replaces the file only with a complete temporary.
TEST_F(UserFolder, AKilledSaveLeavesTheOldOrTheNewRecord) {
  ASSERT_TRUE(kSaveChildRegistered);
  const MissionProgressFile file{folder_.string(), kMissionProgressBytes};
  const MissionOutcome first = won_outcome(MissionProgress{}, 1);
  const MissionOutcome second = won_outcome(first.won()->next, 2);
  const auto old_bytes = encode_mission_progress(first.won()->next);
  // The old record is in place before the first kill. Without it, a child killed before its first
  // save would leave no file, which loads as empty progress and matches neither record.
  ASSERT_TRUE(user_folder_progress_store().save(file, old_bytes).has_value());
  testkit::KillLoop loop(31, 3'000);
  const std::vector<std::string> arguments{folder_.string()};
  // The file is not reset between rounds; each child starts from whatever the last one left.
  for (int round = 0; round < 4; ++round) {
    const auto killed = loop.kill_started_child("mission-progress-save", arguments);
    ASSERT_TRUE(killed) << killed.error();
    const auto loaded = load_mission_progress(user_folder_progress_store(), file);
    // A record cut short by the kill would show here as a load error.
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_TRUE(*loaded == first.won()->next || *loaded == second.won()->next) << "round " << round;
  }
}

}  // namespace
}  // namespace zk::mission_progress
