// The remembered WAV folder is never torn: a child process writes "bank-editor-wave-directory.txt"
// in a loop, two folders in turn, and is killed with SIGKILL at seeded random moments; after every
// kill the record is exactly one of the two texts, and the next write succeeds and leaves the record
// alone in the folder. Two writers at once (two programs on one user folder) end the same way.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "zk/bank_editor_storage/wav_folder_record.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/kill_loop.h"

namespace zk::bank_editor_storage {
namespace {

constexpr int kRecordKills = 200;
constexpr std::uint32_t kRecordSeed = 0x5A4B'0113;
constexpr int kLongestRecordRunMicroseconds = 2'000;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(WavFolderRecordKill, TheRecordIsTheOldOrTheNewFolderAfterEveryKill) {
  testkit::GameFolder user;
  const std::string folder = user.path("pelmora");
  const std::string texts[2] = {"/home/user/sounds/" + std::string(300, 'a'), "/home/user/other"};
  ASSERT_TRUE(remember_wav_folder(folder, texts[0]).has_value());
  const std::string path = folder + "/" + std::string(kWavFolderRecordName);

  testkit::KillLoop loop(kRecordSeed, kLongestRecordRunMicroseconds);
  for (int kill = 0; kill < kRecordKills; ++kill) {
    SCOPED_TRACE(kill);
    std::uint64_t round = 0;
    ASSERT_TRUE(
        loop.kill_saving_child([&] { static_cast<void>(remember_wav_folder(folder, texts[round++ % 2])); }));
    const std::vector<std::uint8_t> after_kill = testkit::stored_bytes(path);
    ASSERT_TRUE(after_kill == bytes_of(texts[0]) || after_kill == bytes_of(texts[1]))
        << after_kill.size() << " bytes";

    ASSERT_TRUE(remember_wav_folder(folder, texts[kill % 2]).has_value());
    ASSERT_EQ(testkit::stored_bytes(path), bytes_of(texts[kill % 2]));
    ASSERT_EQ(testkit::folder_entry_names(folder),
              std::vector<std::string>{std::string(kWavFolderRecordName)});
  }
}

TEST(WavFolderRecordKill, TwoWritersAtOnceLeaveOneWholeRecordAndNoTemporaryFile) {
  testkit::GameFolder user;
  const std::string folder = user.path("pelmora");
  const std::string texts[2] = {"/home/first/sounds", "/home/second/sounds/longer"};
  std::vector<std::thread> writers;
  for (const std::string& text : texts) {
    writers.emplace_back([&folder, &text] {
      for (int i = 0; i < 50; ++i) EXPECT_TRUE(remember_wav_folder(folder, text).has_value());
    });
  }
  for (std::thread& writer : writers) writer.join();
  const std::vector<std::uint8_t> stored =
      testkit::stored_bytes(folder + "/" + std::string(kWavFolderRecordName));
  EXPECT_TRUE(stored == bytes_of(texts[0]) || stored == bytes_of(texts[1]));
  EXPECT_EQ(testkit::folder_entry_names(folder), std::vector<std::string>{std::string(kWavFolderRecordName)});
}

}  // namespace
}  // namespace zk::bank_editor_storage
