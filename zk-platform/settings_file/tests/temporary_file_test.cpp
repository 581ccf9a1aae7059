// The save through a temporary slot: the slot search, the gate before the write and before the
// replace, the checks just before the replace, and what is left on disk after each way it ends.
#include "zk/settings_file/temporary_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zk/testkit/game_folder.h"

namespace zk::settings_file {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder with one file already stored, runs a save or holds slots in it,
// and then compares the stored bytes and the folder's listing with what should remain. A slot
// taken through create_temporary_file stays held for as long as the returned object lives, so
// object lifetimes decide which slots a later save can use. A save that runs to its end calls the
// gate twice, before the write and before the replace. Refusals come back as a cause plus either a
// stage with a system error or a bare text.
constexpr std::string_view kCancelled = "Loading cancelled. Previous resources retained.";

struct SaveFolder {
  testkit::GameFolder folder;
  // Built from folder, so it has to be declared after it: members are initialised in declaration
  // order.
  std::string destination = folder.path("teams-v1.zklib");
  const std::vector<std::uint8_t> old_bytes{'o', 'l', 'd'};
  const std::vector<std::uint8_t> new_bytes{'n', 'e', 'w', '!'};

  // The destination starts with known old bytes, so a refused save can be shown to have kept them
  // and a successful one to have replaced them.
  SaveFolder() { folder.add_file("teams-v1.zklib", old_bytes); }
  // Reads in binary so that no byte is translated. A file that cannot be opened also gives an
  // empty vector, so an empty result does not prove the file exists; entries() does that.
  [[nodiscard]] std::vector<std::uint8_t> stored() const {
    std::ifstream in(destination, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Lists the top level only, files and folders alike. The iteration order of a folder is
  // unspecified, hence the sort before names are compared.
  [[nodiscard]] std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.root()))
      names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
  }
  [[nodiscard]] std::string slot(std::uint32_t k) const {
    return folder.path(temporary_sibling_name("teams-v1.zklib", k));
  }
};

// The names are spelled out here because the other tests build them with temporary_sibling_name
// itself and would not notice a changed pattern.
TEST(TemporaryFile, SlotsAreNamedAfterTheDestination) {
  EXPECT_EQ(temporary_sibling_name("teams-v1.zklib", 0), ".teams-v1.zklib.tmp.0");
  EXPECT_EQ(temporary_sibling_name("teams-v1.zklib", 7), ".teams-v1.zklib.tmp.7");
}

TEST(TemporaryFile, ASlotHeldByAnotherSaveIsSkippedAndLeftUntouched) {
  SaveFolder f;
  // This object lives to the end of the test and so keeps slot 0 held during the save further
  // down, which has to get by with another slot.
  auto first = create_temporary_file(f.destination);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->path(), f.slot(0));
  {
    // The inner block ends this object's life, and with it the slot, before the checks that
    // follow.
    auto second = create_temporary_file(f.destination);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->path(), f.slot(1));
  }
  // Released unsaved, the second slot is gone; the held one stays.
  EXPECT_FALSE(fs::exists(f.slot(1)));
  EXPECT_TRUE(fs::exists(f.slot(0)));
  ASSERT_TRUE(save_via_temporary_file(f.destination, f.new_bytes, {}).has_value());
  EXPECT_EQ(f.stored(), f.new_bytes);
  EXPECT_TRUE(fs::exists(f.slot(0)));
}

// A slot file that nobody holds is what a killed save left behind: it is removed before the
// search, so that stale files never use up the destination's slots.
TEST(TemporaryFile, UnheldLeftoversAreRemovedBeforeTheSearch) {
  SaveFolder f;
  // Every slot name is taken by a file without a holder. If the leftovers were not cleared first,
  // the search would find no free name.
  for (std::uint32_t k = 0; k < kTemporarySlots; ++k)
    f.folder.add_file(fs::path(f.slot(k)).filename().string(), "torn");
  ASSERT_TRUE(save_via_temporary_file(f.destination, f.new_bytes, {}).has_value());
  EXPECT_EQ(f.stored(), f.new_bytes);
  // All the leftovers are gone, not just the one whose name the save used.
  EXPECT_EQ(f.entries(), std::vector<std::string>{"teams-v1.zklib"});
}

TEST(TemporaryFile, AllEightSlotsHeldFailTheSaveAndCreateNothing) {
  SaveFolder f;
  // Keeps every handle alive; dropping one would free its slot and let the next attempt succeed.
  std::vector<TemporaryFile> held;
  for (std::uint32_t k = 0; k < kTemporarySlots; ++k)
    held.push_back(create_temporary_file(f.destination).value());
  // Taken while the slots are held, so it contains the destination and each held slot. The same
  // list afterwards shows that the failed attempts neither added nor removed a file.
  const auto before = f.entries();
  const auto full = create_temporary_file(f.destination);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().cause, TemporarySaveCause::SlotsOccupied);
  const auto saved = save_via_temporary_file(f.destination, f.new_bytes, {});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().cause, TemporarySaveCause::SlotsOccupied);
  EXPECT_EQ(f.stored(), f.old_bytes);
  EXPECT_EQ(f.entries(), before);
}

TEST(TemporaryFile, ACreationFailingOtherwiseStopsAtOnce) {
  SaveFolder f;
  // The parent folder does not exist, so no slot name could work and trying the next one would not
  // help.
  const std::string destination = f.folder.path("missing-folder/teams-v1.zklib");
  const auto saved = save_via_temporary_file(destination, f.new_bytes, {});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().cause, TemporarySaveCause::Io);
  EXPECT_EQ(saved.error().stage, "create temporary file for");
  // A real system error carries its code and an empty text, the reverse of a gate refusal, which
  // carries code 0 and a text.
  EXPECT_EQ(saved.error().error, (SystemError{ENOENT, {}}));
  EXPECT_FALSE(fs::exists(f.folder.path("missing-folder")));
}

// What each way a save can end leaves: the destination as it was and no temporary, or exactly the
// new bytes and no temporary.
TEST(TemporaryFile, EveryRefusalKeepsTheOldFileAndRemovesTheSlot) {
  // One way to interrupt a save and the error it must give. With cause Io the text is expected
  // inside the system error; with cause Message the stage is empty and the text stands in the
  // error itself.
  struct Case {
    std::string_view what;
    int refuse_gate_run;  // 1 or 2; 0 passes both
    bool folder_during_write;
    bool newer_stored;
    TemporarySaveCause cause;
    std::string_view stage;
    std::string_view text;
  };
  constexpr std::string_view kNotRegular = "Saved setup destination must be a regular file.";
  constexpr std::string_view kNewer = "kept: newer";
  // For "cancelled after the write", gate run 1 passes, the bytes go to the slot, run 2 refuses,
  // and the result is a Message with no stage. The same refusal in run 1 is reported as Io at
  // stage "write".
  const std::vector<Case> cases{
      {"cancelled before the save", 1, false, false, TemporarySaveCause::Io, "write", kCancelled},
      {"cancelled after the write", 2, false, false, TemporarySaveCause::Message, {}, kCancelled},
      {"a folder made at the destination during the write",
       0,
       true,
       false,
       TemporarySaveCause::Message,
       {},
       kNotRegular},
      {"a newer version stored meanwhile", 0, false, true, TemporarySaveCause::Message, {}, kNewer},
      // The gate runs between the destination check and the guard.
      {"cancelled with a newer version stored", 2, false, true, TemporarySaveCause::Message, {}, kCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, so nothing left by one ending can affect the next.
    SaveFolder f;
    int run = 0;
    const SaveGate gate = [&]() -> std::expected<void, std::string> {
      ++run;
      if (run == 1 && c.folder_during_write) {
        // The file has to go first, since a folder cannot be created under a name that a file
        // holds. This happens in run 1, so the change is only met by the destination check before
        // the replace.
        fs::remove(f.destination);
        fs::create_directory(f.destination);
      }
      // The slot exists while the gate runs.
      EXPECT_TRUE(fs::exists(f.slot(0)));
      // run is at least 1 here, so a refuse_gate_run of 0 never matches.
      if (run == c.refuse_gate_run) return std::unexpected(std::string(kCancelled));
      return {};
    };
    const PreReplaceChecks checks{
        .destination = [&]() -> std::expected<void, std::string> {
          if (fs::is_directory(f.destination)) return std::unexpected(std::string(kNotRegular));
          return {};
        },
        .stored_version = [&]() -> std::expected<void, std::string> {
          // In the last case this would refuse too, but the second gate run comes earlier, so the
          // expected text is the cancellation.
          if (c.newer_stored) return std::unexpected(std::string(kNewer));
          return {};
        },
    };
    const auto saved = save_via_temporary_file(f.destination, f.new_bytes, gate, checks);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().cause, c.cause);
    EXPECT_EQ(saved.error().stage, c.stage);
    if (c.cause == TemporarySaveCause::Io) {
      // A refusal before the write stands in for the system error, by its text alone.
      EXPECT_EQ(saved.error().error, (SystemError{0, std::string(c.text)}));
    } else {
      EXPECT_EQ(saved.error().text, c.text);
    }
    // A folder has no bytes to compare, so its kind is checked: the refused save must leave the
    // newly made folder in place.
    if (c.folder_during_write) {
      EXPECT_TRUE(fs::is_directory(f.destination));
    } else {
      EXPECT_EQ(f.stored(), f.old_bytes);
    }
    // Holds for the folder case as well, because the folder bears the destination's name.
    EXPECT_EQ(f.entries(), std::vector<std::string>{"teams-v1.zklib"});
  }
}

TEST(TemporaryFile, AFailedRenameIsTheReplaceStage) {
  SaveFolder f;
  // A file cannot be renamed over a folder, and no checks are passed below, so the save gets as
  // far as the rename itself.
  f.folder.add_file("taken/child", "x");
  const auto saved = save_via_temporary_file(f.folder.path("taken"), f.new_bytes, {});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().cause, TemporarySaveCause::Io);
  EXPECT_EQ(saved.error().stage, "replace");
  // Only a non-zero code is required, because the exact one depends on the system.
  EXPECT_NE(saved.error().error.code, 0);
  EXPECT_EQ(f.entries(), (std::vector<std::string>{"taken", "teams-v1.zklib"}));
}

TEST(TemporaryFile, ASuccessfulSaveLeavesExactlyTheDestination) {
  // No bytes, one byte and a larger block. For the empty save stored() would look the same without
  // a file, so the listing is what proves that one was written.
  for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1},
                                                 std::vector<std::uint8_t>(100'000, 0x5A)}) {
    SCOPED_TRACE(bytes.size());
    SaveFolder f;
    int runs = 0;
    const auto saved =
        save_via_temporary_file(f.destination, bytes, [&]() -> std::expected<void, std::string> {
          ++runs;
          return {};
        });
    ASSERT_TRUE(saved.has_value());
    // Twice for each size: the number of gate runs does not grow with the amount written.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(f.stored(), bytes);
    EXPECT_EQ(f.entries(), std::vector<std::string>{"teams-v1.zklib"});
  }
  // A destination that did not exist is created.
  SaveFolder f;
  const std::string fresh = f.folder.path("fresh.bin");
  ASSERT_TRUE(save_via_temporary_file(fresh, f.new_bytes, {}).has_value());
  EXPECT_EQ(fs::file_size(fresh), f.new_bytes.size());
}

}  // namespace
}  // namespace zk::settings_file
