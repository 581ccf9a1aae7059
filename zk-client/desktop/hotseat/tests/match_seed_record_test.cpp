// The seed plan and the seed record over real files in a scratch folder: the worked seeds, the
// record's layout checks, the kinds of entry that are refused, the clock, and the temporary slots.
#include "zk/hotseat/match_seed_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "zk/settings_file/temporary_sibling.h"
#include "zk/testkit/game_folder.h"

namespace zk::hotseat {
namespace {

namespace fs = std::filesystem;

// A clock that must not be read.
std::int64_t unread_clock() {
  ADD_FAILURE() << "the clock was read";
  return 0;
}

// A clock at 1970-01-01 00:00:00, which every plan reads before it looks at the stored seed.
std::int64_t epoch_clock() {
  return 0;
}

// A clock one second before 1970, which refuses every unseeded plan.
std::int64_t before_1970_clock() {
  return -1'000'000'000;
}

class SeedRecordTest : public ::testing::Test {
 protected:
  testkit::GameFolder scratch;
  std::string folder = scratch.path("user");
  std::string record = folder + "/logic-seed-v1.bin";
  std::vector<std::string> protected_folders;

  SeedStore store_in_folder(SeedClock clock = epoch_clock) {
    SeedStore store;
    store.user_folder = folder;
    store.clock = std::move(clock);
    return store;
  }
  void write_record(const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(folder);
    std::ofstream out(record, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<std::uint8_t> read_record() {
    std::ifstream in(record, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::vector<std::uint8_t> record_of(std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(kSeedRecordHeader.begin(), kSeedRecordHeader.end());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(seed >> (8 * i)));
    return bytes;
  }
};

TEST(SeedStep, TwoStepsAtOnceEqualTwoSingleSteps) {
  for (const std::uint32_t x : {0u, 1u, 1013904223u, 0xFFFFFFFFu, 0x80000000u}) {
    EXPECT_EQ(seed_step(seed_step(x)), x * 241833601u + 1413532480u) << x;
  }
}

TEST(SeedStep, TheClockSeedOfTheEpoch) {
  // x = 2531011 at s = 0, whose bits 16 to 30 are 38.
  EXPECT_EQ(clock_seed(0), 38u * 15551u + 1013904223u);
  // Only the low 32 bits of the seconds count.
  EXPECT_EQ(clock_seed(0x1'0000'0000ull), clock_seed(0));
}

TEST_F(SeedRecordTest, StoredSeedZeroPlansTheWorkedSeeds) {
  write_record(record_of(0));
  const auto fresh = load_match_seed(store_in_folder(), protected_folders, false, false);
  ASSERT_TRUE(fresh.has_value()) << fresh.error();
  ASSERT_TRUE(fresh->has_value());
  EXPECT_EQ((*fresh)->match_seed, 1013904223u);
  EXPECT_EQ((*fresh)->next_seed, 1413532480u);
  EXPECT_EQ((*fresh)->record_path, record);

  const auto follow_up = load_match_seed(store_in_folder(), protected_folders, false, true);
  ASSERT_TRUE(follow_up.has_value() && follow_up->has_value());
  EXPECT_EQ((*follow_up)->match_seed, 0u);
  EXPECT_EQ((*follow_up)->next_seed, 1013904223u);
}

TEST_F(SeedRecordTest, ATypedSeedMakesNoPlanAndTouchesNothing) {
  // The record is unreadable and the clock refuses: neither is looked at.
  write_record({1, 2, 3});
  SeedStore store = store_in_folder(unread_clock);
  const auto plan = load_match_seed(store, protected_folders, true, false);
  ASSERT_TRUE(plan.has_value());
  EXPECT_FALSE(plan->has_value());
}

TEST_F(SeedRecordTest, RecordsOfAnotherLengthOrVersionAreRefused) {
  std::vector<std::uint8_t> version_two = record_of(5);
  version_two[6] = 2;
  std::vector<std::uint8_t> other_magic = record_of(5);
  other_magic[0] = 'X';
  std::vector<std::uint8_t> eleven = record_of(5);
  eleven.pop_back();
  std::vector<std::uint8_t> thirteen = record_of(5);
  thirteen.push_back(0);
  for (const auto& bytes : {version_two, other_magic, eleven, thirteen, std::vector<std::uint8_t>{}}) {
    write_record(bytes);
    const auto plan = load_match_seed(store_in_folder(), protected_folders, false, false);
    ASSERT_FALSE(plan.has_value()) << bytes.size();
    EXPECT_EQ(plan.error(), kSeedLayoutText);
  }
}

TEST_F(SeedRecordTest, ADirectoryOrALinkInPlaceOfTheRecordIsRefused) {
  fs::create_directories(record);
  SeedStore store = store_in_folder();
  EXPECT_EQ(load_match_seed(store, protected_folders, false, false).error(), kSeedFileKindText);
  EXPECT_EQ(store_next_match_seed(store, protected_folders, {record, 1, 2}).error(), kSeedFileKindText);
  fs::remove(record);

  const std::string target = scratch.path("elsewhere.bin");
  { std::ofstream(target, std::ios::binary) << "ZKSEED"; }
  fs::create_symlink(target, record);
  EXPECT_EQ(load_match_seed(store, protected_folders, false, false).error(), kSeedFileKindText);
  EXPECT_EQ(store_next_match_seed(store, protected_folders, {record, 1, 2}).error(), kSeedFileKindText);
  EXPECT_TRUE(fs::is_symlink(record));
}

TEST_F(SeedRecordTest, AClockBefore1970RefusesThePlanEvenWithAStoredSeed) {
  EXPECT_EQ(load_match_seed(store_in_folder(before_1970_clock), protected_folders, false, false).error(),
            kSeedClockText);
  // A valid record does not save the plan, and it is left as it was.
  write_record(record_of(0));
  EXPECT_EQ(load_match_seed(store_in_folder(before_1970_clock), protected_folders, false, true).error(),
            kSeedClockText);
  EXPECT_EQ(read_record(), record_of(0));
  // The clock comes before the record: a damaged record still gives the clock's refusal.
  write_record({1, 2, 3});
  EXPECT_EQ(load_match_seed(store_in_folder(before_1970_clock), protected_folders, false, false).error(),
            kSeedClockText);
  // The same holds for a seed kept in memory without a user folder.
  SeedStore in_memory;
  in_memory.next_match_seed = 5;
  in_memory.clock = before_1970_clock;
  EXPECT_EQ(load_match_seed(in_memory, protected_folders, false, false).error(), kSeedClockText);
}

TEST_F(SeedRecordTest, WithNothingStoredThePlanStartsFromTheClock) {
  const SeedClock epoch = [] { return std::int64_t{999'999'999}; };
  const auto from_clock = load_match_seed(store_in_folder(epoch), protected_folders, false, false);
  ASSERT_TRUE(from_clock.has_value());
  EXPECT_EQ((*from_clock)->match_seed, seed_step(clock_seed(0)));
  EXPECT_EQ((*from_clock)->next_seed, seed_step(seed_step(clock_seed(0))));
  // A stored seed wins over the clock's seed once the clock has been checked.
  write_record(record_of(0));
  const auto stored = load_match_seed(store_in_folder(epoch), protected_folders, false, false);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ((*stored)->match_seed, 1013904223u);
}

TEST_F(SeedRecordTest, StoringWritesTheRecordBytesAndAdvancesTheStore) {
  SeedStore store = store_in_folder();
  ASSERT_TRUE(store_next_match_seed(store, protected_folders, {record, 7, 0x11223344u}));
  EXPECT_EQ(read_record(), record_of(0x11223344u));
  EXPECT_EQ(store.next_match_seed, 0x11223344u);
  // The next plan starts from what was stored, and nothing but the record is left in the folder.
  const auto plan = load_match_seed(store, protected_folders, false, true);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ((*plan)->match_seed, 0x11223344u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(SeedRecordTest, WithoutAUserFolderTheSeedLivesInMemory) {
  SeedStore store;
  store.clock = [] { return std::int64_t{0}; };
  const auto first = load_match_seed(store, protected_folders, false, false);
  ASSERT_TRUE(first.has_value() && first->has_value());
  EXPECT_FALSE((*first)->record_path.has_value());
  ASSERT_TRUE(store_next_match_seed(store, protected_folders, **first));
  EXPECT_EQ(store.next_match_seed, (*first)->next_seed);
  // A later clock reading: the seed kept in memory, not the clock's, is the base.
  store.clock = [] { return std::int64_t{3600} * 1'000'000'000; };
  const auto second = load_match_seed(store, protected_folders, false, false);
  ASSERT_TRUE(second.has_value() && second->has_value());
  EXPECT_EQ((*second)->match_seed, seed_step((*first)->next_seed));
}

TEST_F(SeedRecordTest, LeftoverTemporariesOfInterruptedWritesDoNotBlockStoring) {
  fs::create_directories(folder);
  for (std::uint32_t slot = 0; slot < settings_file::kTemporarySlots; ++slot)
    std::ofstream(folder + "/" + settings_file::temporary_sibling_name(kSeedRecordFileName, slot)) << "x";
  SeedStore store = store_in_folder();
  ASSERT_TRUE(store_next_match_seed(store, protected_folders, {record, 0, 9}));
  EXPECT_EQ(read_record(), record_of(9));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(SeedRecordTest, EightLiveWritersLeaveNoSlotAndTheRecordUnchanged) {
  write_record(record_of(3));
  std::vector<settings_file::TemporarySibling> held;
  for (std::uint32_t slot = 0; slot < settings_file::kTemporarySlots; ++slot) {
    auto sibling = settings_file::TemporarySibling::create(record);
    ASSERT_TRUE(sibling.has_value());
    held.push_back(std::move(*sibling));
  }
  SeedStore store = store_in_folder();
  EXPECT_EQ(store_next_match_seed(store, protected_folders, {record, 0, 9}).error(), kSeedNoSlotText);
  EXPECT_EQ(read_record(), record_of(3));
  EXPECT_FALSE(store.next_match_seed.has_value());
}

TEST_F(SeedRecordTest, TheFolderMustBeARealDirectoryOutsideTheGameData) {
  // A file where the folder should be: the folder rule cannot resolve the path through it.
  { std::ofstream(folder) << "x"; }
  SeedStore store = store_in_folder();
  EXPECT_FALSE(store_next_match_seed(store, protected_folders, {record, 0, 9}).has_value());
  EXPECT_TRUE(fs::is_regular_file(folder));
  fs::remove(folder);
  // A link to a folder.
  fs::create_directories(scratch.path("real"));
  fs::create_directory_symlink(scratch.path("real"), folder);
  EXPECT_EQ(store_next_match_seed(store, protected_folders, {record, 0, 9}).error(), kSeedDirectoryKindText);
  fs::remove(folder);
  // Inside the opened game-data folder.
  const std::vector<std::string> guarded{fs::canonical(scratch.root()).string()};
  EXPECT_EQ(load_match_seed(store, guarded, false, false).error(),
            "User settings must be outside the original game-data folder");
  EXPECT_EQ(store_next_match_seed(store, guarded, {record, 0, 9}).error(),
            "User settings must be outside the original game-data folder");
  EXPECT_FALSE(fs::exists(folder));
  // A missing folder is created with its ancestors.
  store.user_folder = scratch.path("a/b/c");
  const std::string deep = scratch.path("a/b/c/logic-seed-v1.bin");
  ASSERT_TRUE(store_next_match_seed(store, protected_folders, {deep, 0, 9}));
  EXPECT_TRUE(fs::is_regular_file(deep));
}

}  // namespace
}  // namespace zk::hotseat
