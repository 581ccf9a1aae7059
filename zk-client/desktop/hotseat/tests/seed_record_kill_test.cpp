// A program killed at any moment while it stores the next match seed leaves the record whole: the
// old seed or the new one, and never a record that can no longer be stored. A child process stores
// two seeds in turn until it is killed with SIGKILL at seeded random moments.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "zk/hotseat/match_seed_record.h"
#include "zk/testkit/game_folder.h"

namespace zk::hotseat {
namespace {

constexpr int kKills = 100;
constexpr std::uint32_t kKillSeed = 0x5EED'0C1;
constexpr int kLongestRunMicroseconds = 20'000;
constexpr std::uint32_t kSeeds[2] = {0x01020304u, 0xA0B0C0D0u};

std::vector<std::uint8_t> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> record_of(std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(kSeedRecordHeader.begin(), kSeedRecordHeader.end());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(seed >> (8 * i)));
  return bytes;
}

[[noreturn]] void store_forever(SeedStore store, const std::string& record, std::uint64_t first) {
  for (std::uint64_t round = first;; ++round)
    static_cast<void>(store_next_match_seed(store, {}, SeedPlan{record, 0, kSeeds[round % 2]}));
}

TEST(SeedRecordKill, TheRecordIsWholeAfterAKillAndTheNextStoreSucceeds) {
  testkit::GameFolder scratch;
  SeedStore store;
  store.user_folder = scratch.path("user");
  const std::string record = scratch.path("user/logic-seed-v1.bin");
  ASSERT_TRUE(store_next_match_seed(store, {}, SeedPlan{record, 0, kSeeds[0]}));

  std::mt19937 generator(kKillSeed);
  std::uniform_int_distribution<int> run_time(0, kLongestRunMicroseconds);
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) store_forever(store, record, static_cast<std::uint64_t>(kill));
    std::this_thread::sleep_for(std::chrono::microseconds(run_time(generator)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::uint8_t> saved = bytes_of(record);
    ASSERT_TRUE(saved == record_of(kSeeds[0]) || saved == record_of(kSeeds[1])) << kill;
  }
  // The kills' leftover temporaries use up no slot: the next store succeeds and sweeps them.
  ASSERT_TRUE(store_next_match_seed(store, {}, SeedPlan{record, 0, 7}));
  EXPECT_EQ(bytes_of(record), record_of(7));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path("user")),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace zk::hotseat
