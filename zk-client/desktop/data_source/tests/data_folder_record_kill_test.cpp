// The remembered folder's record survives a program killed while it writes: a child process
// remembers two folders in turn through the record writer and is killed with SIGKILL at seeded
// random moments; afterwards the record reads as one of the two, and the next write succeeds.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "zk/data_source/data_folder_record.h"
#include "zk/testkit/game_folder.h"

namespace zk::data_source {
namespace {

constexpr int kKills = 100;
constexpr std::uint32_t kSeed = 0xDA7A'F01D;
constexpr int kLongestRunMicroseconds = 3'000;

[[noreturn]] void remember_forever(const settings_file::RecordStorage& storage,
                                   const std::string (&folders)[2]) {
  for (std::uint64_t round = 0;; ++round)
    static_cast<void>(remember_data_folder(storage, folders[round % 2]));
}

TEST(DataFolderRecordKill, TheRecordIsTheOldOrTheNewFolderAfterEveryKill) {
  testkit::GameFolder user;
  const auto storage = *settings_file::open_record_storage(user.root(), settings_file::kDataFolderRecord);
  const std::string folders[2] = {"/home/player/GOG Games/Tumbets 2", "C:\\Games\\Tumbets2"};
  ASSERT_TRUE(remember_data_folder(storage, folders[0]));
  std::mt19937 generator(kSeed);
  std::uniform_int_distribution<int> run_time(0, kLongestRunMicroseconds);
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) remember_forever(storage, folders);
    std::this_thread::sleep_for(std::chrono::microseconds(run_time(generator)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::optional<std::string> read = read_remembered_data_folder(storage);
    ASSERT_TRUE(read == folders[0] || read == folders[1]) << "kill " << kill;
  }
  ASSERT_TRUE(remember_data_folder(storage, folders[1]));
  EXPECT_EQ(read_remembered_data_folder(storage), folders[1]);
  for (const auto& entry : std::filesystem::directory_iterator(user.root())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace zk::data_source
