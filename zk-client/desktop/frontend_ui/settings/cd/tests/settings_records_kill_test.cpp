// A program killed while the settings pages save leaves the music files record and the audio
// settings record whole: the old content or the new one, and the next save succeeds. A child
// process applies two music file patterns and saves two sets of channel levels in turn, through the
// pages' own saves, and is killed with SIGKILL at seeded random moments.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "zk/audio/audio_host.h"
#include "zk/audio_settings/audio_settings.h"
#include "zk/platform/audio.h"
#include "zk/preferences/audio_preferences.h"
#include "zk/settings_file/record_storage.h"
#include "zk/shell/audio_records.h"
#include "zk/testkit/game_folder.h"

namespace zk::settings_cd {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 60;
constexpr std::uint32_t kSeed = 0x05E7'7165;
constexpr int kLongestRunMicroseconds = 30'000;
constexpr const char* kPatterns[2] = {"music/Track{NN}.ogg", "Music/CD{N}.flac"};

[[nodiscard]] audio_settings::AudioSettings levels(std::size_t v) {
  audio_settings::AudioSettings settings;
  settings.levels[1] = audio::ChannelLevel{.muted = static_cast<std::uint8_t>(v),
                                           .volume = static_cast<std::uint8_t>(v == 0 ? 100 : 35)};
  return settings;
}

struct Saves {
  shell::DesktopAudioRecords records;
  std::unique_ptr<audio::AudioHost> host =
      std::make_unique<audio::AudioHost>(std::make_shared<platform::NullAudioOutput>());

  explicit Saves(const fs::path& folder) {
    records.music_storage = *settings_file::open_record_storage(folder.string(), shell::kMusicFilesRecord);
    records.preferences.settings_path = (folder / audio_settings::kAudioSettingsFileName).string();
  }
  // Saves version `v` of both records as the pages' Apply buttons do; true when both succeeded.
  bool save(std::size_t v) {
    const bool music = shell::apply_music_files(records, {}, kPatterns[v]);
    records.preferences.staged = levels(v);
    preferences::save_audio_preferences(*host, records.preferences, {});
    return music && host->level(audio::AudioChannel::Effects) == levels(v).levels[1];
  }
};

[[noreturn]] void save_forever(const fs::path& folder, std::uint64_t first) {
  Saves saves(folder);
  for (std::uint64_t round = first;; ++round) static_cast<void>(saves.save(round % 2));
}

std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SettingsRecordsKill, MusicFilesAndAudioSettingsAreWholeAfterAKill) {
  testkit::GameFolder user;
  const fs::path folder = user.root();
  {
    Saves saves(folder);
    ASSERT_TRUE(saves.save(0));
  }
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> delay(0, kLongestRunMicroseconds);
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_forever(folder, static_cast<std::uint64_t>(kill));
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string pattern = text_of(folder / "music-files-v1.txt");
    EXPECT_TRUE(pattern == kPatterns[0] || pattern == kPatterns[1]) << pattern;
    const auto loaded = audio_settings::load_audio_settings(
        (folder / audio_settings::kAudioSettingsFileName).string(), audio_settings::AudioSettings{});
    ASSERT_TRUE(loaded.has_value()) << kill;
    EXPECT_TRUE(*loaded == levels(0) || *loaded == levels(1)) << kill;
  }
  Saves saves(folder);
  EXPECT_TRUE(saves.save(1));
  EXPECT_EQ(text_of(folder / "music-files-v1.txt"), kPatterns[1]);
}

}  // namespace
}  // namespace zk::settings_cd
