/*
 * Checks audio settings records through real files: what a save writes, what a load accepts, and
 * which error each bad input gives. One example record and its exact bytes are the shared expected
 * value, and tests that touch the disk work in a temporary folder of their own. Raw file helpers
 * bypass the library, so a test can plant a damaged record and see precisely what a save left. The
 * last test kills saving processes at varied moments to check that a reader finds a whole record.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "zk/audio_settings/audio_settings.h"

namespace zk::audio_settings {
namespace {

using Kind = AudioSettingsRecordError::Kind;

// The folder and everything in it go when the object leaves scope, which also happens when a
// failed ASSERT returns early from the test.
class TempFolder {
 public:
  TempFolder() {
    // A named, writable string is needed because mkdtemp replaces the six X characters in place.
    std::string pattern = (std::filesystem::temp_directory_path() / "zk-audio-settings-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(root_); }
  [[nodiscard]] std::string path(const std::string& name) const { return root_ + "/" + name; }

 private:
  std::string root_;
};

// A file that cannot be opened gives an empty vector, so a missing record shows up as a failed
// comparison.
std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const AudioSettings kExample{{ChannelLevel{0, 80}, ChannelLevel{1, 100}, ChannelLevel{0, 0}}};
// After the signature and the version byte, each channel takes two bytes with the volume first,
// the reverse of the order in ChannelLevel: {1, 100} becomes 100, 1. That makes 4 + 1 + 3 * 2 = 11
// bytes.
const std::vector<std::uint8_t> kExampleBytes = {'Z', 'K', 'A', 'S', 1, 80, 0, 100, 1, 0, 0};

TEST(AudioSettings, SavingWritesTheExampleBytesAndLoadsThemBack) {
  TempFolder folder;
  const std::string path = folder.path(std::string(kAudioSettingsFileName));
  ASSERT_TRUE(save_audio_settings(path, kExample).has_value());
  EXPECT_EQ(read_file(path), kExampleBytes);
  const auto loaded = load_audio_settings(path, AudioSettings{});
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, kExample);
  // No temporary file is left under its own name.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path(""))) ++entries;
  EXPECT_EQ(entries, 1U);
}

TEST(AudioSettings, AMissingFileGivesTheDefaults) {
  TempFolder folder;
  const auto loaded = load_audio_settings(folder.path("absent.bin"), kExample);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, kExample);
}

TEST(AudioSettings, DecodingChecksInItsOrder) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    AudioSettingsRecordError error;
    std::string_view text;
  };
  auto with = [](std::size_t at, std::uint8_t value) {
    auto bytes = kExampleBytes;
    bytes[at] = value;
    return bytes;
  };
  auto twelve = kExampleBytes;
  twelve.push_back(0);
  // Byte 5 is the first channel's volume and byte 6 its flag. Both are bad here, and the expected
  // error names flag 2, not volume 200, which pins the flag check ahead of the volume check.
  auto bad_flag_first = with(6, 2);
  bad_flag_first[5] = 200;
  const std::vector<Case> cases = {
      {twelve, {Kind::WrongLength, 11, 12, 0}, "audio settings require 11 bytes, received 12"},
      {{}, {Kind::WrongLength, 11, 0, 0}, "audio settings require 11 bytes, received 0"},
      {with(0, 'X'), {Kind::BadSignature, 0, 0, 0}, "invalid audio settings record signature"},
      {with(4, 0), {Kind::UnsupportedVersion, 0, 0, 0}, "unsupported audio settings version 0"},
      {bad_flag_first, {Kind::BadMuteFlag, 0, 0, 2}, "invalid audio mute flags 2"},
      {with(7, 101), {Kind::VolumeOutOfRange, 0, 0, 101}, "audio volume 101 is outside 0..=100"},
      {with(10, 9), {Kind::BadMuteFlag, 0, 0, 9}, "invalid audio mute flags 9"},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_audio_settings(c.bytes);
    ASSERT_FALSE(decoded.has_value()) << c.text;
    EXPECT_EQ(decoded.error(), c.error) << c.text;
    EXPECT_EQ(decoded.error().message(), c.text);
  }
}

TEST(AudioSettings, ALongFileIsReadOnlyToTwelveBytes) {
  TempFolder folder;
  const std::string path = folder.path("long.bin");
  // The error reports 12 bytes, not 4000: one byte beyond the 11 of a record is enough to know
  // that the file is too long.
  write_file(path, std::vector<std::uint8_t>(4'000, 'Z'));
  EXPECT_EQ(load_audio_settings(path, {}).error().message(),
            "invalid saved audio settings: audio settings require 11 bytes, received 12");
}

TEST(AudioSettings, AVersionZeroRecordFailsToLoadYetMayBeReplaced) {
  TempFolder folder;
  const std::string path = folder.path("zero.bin");
  auto bytes = kExampleBytes;
  bytes[4] = 0;
  write_file(path, bytes);
  EXPECT_EQ(load_audio_settings(path, {}).error().message(),
            "invalid saved audio settings: unsupported audio settings version 0");
  EXPECT_TRUE(save_audio_settings(path, kExample).has_value());
  EXPECT_EQ(read_file(path), kExampleBytes);
}

TEST(AudioSettings, ALaterVersionIsNeverOverwritten) {
  TempFolder folder;
  const std::string path = folder.path("later.bin");
  // Only 8 bytes long, yet the expected error is the version and not the length, so a save must
  // recognise a later version whatever size its record has.
  const std::vector<std::uint8_t> later = {'Z', 'K', 'A', 'S', 3, 1, 2, 3};
  write_file(path, later);
  // Repeating the save shows that a refusal does not clear the way for the next attempt.
  for (int i = 0; i < 3; ++i) {
    const auto saved = save_audio_settings(path, kExample);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message(), "invalid saved audio settings: unsupported audio settings version 3");
  }
  EXPECT_EQ(read_file(path), later);
}

TEST(AudioSettings, PathsAndFileKindsAreChecked) {
  const std::string invalid = "audio settings require an absolute file path without parent traversal";
  for (const std::string_view path : {"relative/audio.bin", "/a/../audio.bin", "/a/b/", "", "/a/.."}) {
    const auto checked = check_audio_settings_path(path);
    ASSERT_FALSE(checked.has_value()) << path;
    EXPECT_EQ(checked.error().message(), invalid);
  }
  EXPECT_EQ(check_audio_settings_path("/home/user/pelmora/audio-settings.bin"),
            "/home/user/pelmora/audio-settings.bin");

  TempFolder folder;
  std::filesystem::create_directory(folder.path("folder.bin"));
  // The link's target does not exist. Following the link would look like a missing file, so the
  // expected error requires the link itself to be examined.
  std::filesystem::create_symlink(folder.path("elsewhere.bin"), folder.path("link.bin"));
  // Nothing holds the other end of this pipe, so a plain blocking open would hang the test instead
  // of failing it.
  ASSERT_EQ(::mkfifo(folder.path("pipe.bin").c_str(), 0600), 0);
  for (const std::string name : {"folder.bin", "link.bin", "pipe.bin"}) {
    EXPECT_EQ(load_audio_settings(folder.path(name), {}).error().message(),
              "audio settings path is not a regular file")
        << name;
    EXPECT_EQ(save_audio_settings(folder.path(name), kExample).error().message(),
              "audio settings path is not a regular file")
        << name;
  }
  // A save that wrote through the link would have created this target.
  EXPECT_FALSE(std::filesystem::exists(folder.path("elsewhere.bin")));
  const auto missing_folder = save_audio_settings(folder.path("none/audio.bin"), kExample);
  ASSERT_FALSE(missing_folder.has_value());
  // Finding the prefix at position 0 is a starts-with test; the rest of the message is left open.
  EXPECT_EQ(missing_folder.error().message().rfind("audio settings CreateTemporary failed: ", 0), 0U);
}

TEST(AudioSettings, AKilledSaverLeavesTheOldOrTheNewRecord) {
  TempFolder folder;
  const std::string path = folder.path(std::string(kAudioSettingsFileName));
  // Differs from kExample in all six channel bytes, so a mixture of the two records equals
  // neither.
  const AudioSettings other{{ChannelLevel{1, 10}, ChannelLevel{0, 20}, ChannelLevel{1, 30}}};
  ASSERT_TRUE(save_audio_settings(path, kExample).has_value());
  const auto first = encode_audio_settings(kExample);
  const auto second = encode_audio_settings(other);
  // The fixed seed gives the same sequence of delays in every run, though process scheduling still
  // varies.
  std::mt19937 random(52);
  for (int round = 0; round < 20; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (std::uint64_t i = 0;; ++i) {
        // _exit skips destructors, so the child cannot delete the folder that the parent still
        // uses. Status 3 marks a failed save.
        if (!save_audio_settings(path, i % 2 == 0 ? other : kExample)) ::_exit(3);
      }
    }
    // Waits 200 to 3199 microseconds, so that the kill lands at different points of the save loop.
    std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 3'000));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // kill also succeeds on a child that has exited but has not been waited for, so only this
    // status tells a killed saver from one whose save failed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped on its own in round " << round;
    const auto bytes = read_file(path);
    // With both ends given, std::equal compares lengths too, so an empty or truncated file matches
    // neither record.
    ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), first.begin(), first.end()) ||
                std::equal(bytes.begin(), bytes.end(), second.begin(), second.end()))
        << "round " << round << ": " << bytes.size() << " bytes";
    // Whatever the killed saver left behind must not block the next save, which also puts kExample
    // back for the following round.
    ASSERT_TRUE(save_audio_settings(path, kExample).has_value()) << round;
  }
}

}  // namespace
}  // namespace zk::audio_settings
