// The audio records as the desktop loads them at start: the channel levels, the music file pattern
// and the CD order, each on its own status line with its reason, none stopping the others.
#include "zk/shell/audio_records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "zk/audio/audio_host.h"
#include "zk/audio_settings/audio_settings.h"
#include "zk/platform/audio.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/status_line.h"

namespace zk::shell {
namespace {

using audio::ChannelLevel;

// Checks what loading the audio records leaves behind for good, missing, malformed and forbidden
// files. Each test writes its files into a temporary user folder, runs the real load and then
// reads the status lines, the records and the host's levels. The null output keeps real sound
// devices out of it. The framework builds a new fixture for each test, so records need resetting
// by hand only where one test loads more than once.
class AudioRecordsLoad : public ::testing::Test {
 protected:
  testkit::GameFolder user_;
  audio::AudioHost host_{std::make_shared<platform::NullAudioOutput>()};
  DesktopAudioRecords records_;
  std::string audio_status_;

  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // Opening this way truncates, so a second write under the same name replaces the earlier
    // record; binary mode keeps the bytes exactly as given.
    std::ofstream out(user_.root() + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void write(const std::string& name, std::string_view text) {
    write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // With no argument no folder is protected, so the user folder is accepted.
  void load(std::span<const std::string> protected_folders = {}) {
    load_audio_records(records_, host_, audio_status_, user_.root(), protected_folders);
  }
};

// Builds a CD order record: eight header bytes and nine 32-bit words, low byte first, which makes
// 44 bytes. Only the first word is the caller's; word i of the rest is title i with the checked
// bit set.
std::vector<std::uint8_t> cd_record(std::size_t length, std::uint32_t first_word) {
  std::vector<std::uint8_t> bytes = {'Z', 'K', 'C', 'D', 'O', 'R', 'D', 1};
  for (std::uint32_t i = 0; i < 9; ++i) {
    const std::uint32_t word = i == 0 ? first_word : (i | frontend_cd::kCheckedBit);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(word >> shift));
  }
  // Any length other than 44 spoils the record on purpose: 43 cuts off the last word's top byte,
  // 45 adds a zero byte.
  bytes.resize(length);
  return bytes;
}

TEST_F(AudioRecordsLoad, AnEmptyFolderKeepsTheDefaultsAndEveryTrackPlays) {
  load();
  EXPECT_EQ(audio_status_, "Audio settings loaded.");
  EXPECT_EQ(records_.applied, audio_settings::AudioSettings{});
  EXPECT_EQ(records_.preferences.settings_path, user_.root() + "/audio-settings.bin");
  EXPECT_FALSE(records_.music_pattern);
  EXPECT_EQ(records_.music_status, "");
  EXPECT_EQ(records_.cd.status, "Battles play every track until you choose your own.");
  // The order and its storage exist even though no file does, so the default order has its nine
  // rows and a path to be saved under.
  ASSERT_TRUE(records_.cd.order);
  EXPECT_EQ(records_.cd.order->rows.size(), 9U);
  ASSERT_TRUE(records_.cd.storage);
  EXPECT_EQ(records_.cd.storage->path(), user_.root() + "/cd-order-v1.bin");
}

TEST_F(AudioRecordsLoad, SavedLevelsBecomeTheHostsAndTheStagedCopy) {
  audio_settings::AudioSettings saved;
  // The three pairs all differ, so levels that landed on the wrong channel would fail the
  // comparisons below.
  saved.levels = {ChannelLevel{0, 80}, ChannelLevel{1, 100}, ChannelLevel{0, 0}};
  ASSERT_TRUE(audio_settings::save_audio_settings(user_.root() + "/audio-settings.bin", saved));
  load();
  EXPECT_EQ(audio_status_, "Audio settings loaded.");
  EXPECT_EQ(records_.applied, saved);
  EXPECT_EQ(records_.preferences.staged, saved);
  EXPECT_EQ(host_.levels(), saved.levels);
}

TEST_F(AudioRecordsLoad, ARefusedLevelsRecordKeepsTheCurrentLevelsAndTheOtherRecordsStillLoad) {
  // The fifth byte is the version, and 3 is the one the expected message refuses. The music
  // pattern written next is valid, which shows that this refusal does not stop the later records.
  write("audio-settings.bin", std::vector<std::uint8_t>{'Z', 'K', 'A', 'S', 3, 80, 0, 100, 1, 0, 0});
  write("music-files-v1.txt", "Music/Song{N}.wav");
  load();
  EXPECT_EQ(audio_status_,
            "Audio settings not loaded: invalid saved audio settings: unsupported audio settings version 3. "
            "Current settings retained.");
  EXPECT_EQ(host_.levels(), audio_settings::AudioSettings{}.levels);
  EXPECT_EQ(records_.music_pattern, "Music/Song{N}.wav");
  EXPECT_EQ(records_.cd.status, "Battles play every track until you choose your own.");
}

TEST_F(AudioRecordsLoad, ACdRecordOfAnotherLengthOrMagicIsRefusedAndTheOrderIsNotBuilt) {
  // One byte either side of the right length of 44.
  for (const std::size_t length : {43U, 45U}) {
    SCOPED_TRACE(length);
    // Both rounds expect the same status, so without the reset the first round's result could pass
    // for the second's.
    records_ = {};
    write("cd-order-v1.bin", cd_record(length, frontend_cd::kCheckedBit | 1));
    load();
    EXPECT_EQ(records_.cd.status, "CD preferences have an unsupported version or length.");
    EXPECT_FALSE(records_.cd.order);
    EXPECT_FALSE(records_.cd.applied);
  }
  records_ = {};
  std::vector<std::uint8_t> other = cd_record(44, 1);
  // The length and the words are right here, so the changed last header byte alone causes the
  // refusal.
  other[7] = 2;
  write("cd-order-v1.bin", other);
  load();
  EXPECT_EQ(records_.cd.status, "CD preferences have an unsupported version or length.");
}

TEST_F(AudioRecordsLoad, ASavedCdOrderIsBuiltOrRefusedWithItsWord) {
  // Title 8 now stands in both the first and the last row, and the record still loads.
  write("cd-order-v1.bin", cd_record(44, frontend_cd::kCheckedBit | 8));
  load();
  EXPECT_EQ(records_.cd.status, "Saved CD order loaded.");
  ASSERT_TRUE(records_.cd.order);
  // The file held the checked bit together with 8; the row's word is expected without that bit.
  EXPECT_EQ(records_.cd.order->rows[0].word, 8U);

  records_ = {};
  // The other words stop at title 8, so 9 is the first index past the end and the whole order is
  // refused.
  write("cd-order-v1.bin", cd_record(44, 9));
  load();
  EXPECT_TRUE(
      records_.cd.status.starts_with("CD order not loaded: Original CD word 0x00000009 has an unsupported "
                                     "title index under mask0x000000ff."))
      << records_.cd.status;
  EXPECT_TRUE(records_.cd.status.ends_with(" Choose Default to replace it explicitly."))
      << records_.cd.status;
  EXPECT_FALSE(records_.cd.order);
}

TEST_F(AudioRecordsLoad, ARefusedMusicPatternKeepsTheDefaultMusicFiles) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string status;
  };
  // The first pattern contains 0xFF, a byte that never occurs in UTF-8; the second lacks {N}; the
  // third has {N} but ends in .mp3.
  const Case cases[] = {
      {{'M', 0xFF, '{', 'N', '}', '.', 'o', 'g', 'g'},
       "Saved music file pattern is not UTF-8. The default music files are used."},
      {{'M', 'u', 's', 'i', 'c', '.', 'o', 'g', 'g'}, ""},
      {{'M', '{', 'N', '}', '.', 'm', 'p', '3'}, ""},
  };
  for (const Case& c : cases) {
    records_ = {};
    write("music-files-v1.txt", c.bytes);
    load();
    EXPECT_FALSE(records_.music_pattern);
    EXPECT_TRUE(records_.music_status.ends_with(" The default music files are used."))
        << records_.music_status;
    if (!c.status.empty()) EXPECT_EQ(records_.music_status, c.status);
    // The pattern's refusal has its own line; the CD order still loads.
    EXPECT_EQ(records_.cd.status, "Battles play every track until you choose your own.");
  }
  records_ = {};
  // An overlong text of 257 characters is reported as not loaded, with a different ending from the
  // refused patterns above.
  write("music-files-v1.txt", std::string(257, 'a'));
  load();
  EXPECT_TRUE(records_.music_status.starts_with("Music file setting not loaded: ")) << records_.music_status;
  EXPECT_TRUE(records_.music_status.ends_with(". The default is used.")) << records_.music_status;
}

TEST_F(AudioRecordsLoad, AUserFolderInsideTheGameDataFolderLoadsNothing) {
  audio_settings::AudioSettings saved;
  // The saved record is valid and differs from the defaults, so default levels on the host
  // afterwards prove that it was not applied.
  saved.levels[0].muted = 1;
  ASSERT_TRUE(audio_settings::save_audio_settings(user_.root() + "/audio-settings.bin", saved));
  // The protected folder is the user folder itself, which already counts as inside.
  const std::string guarded[] = {user_.root()};
  load(guarded);
  constexpr std::string_view kInside = "User settings must be outside the original game-data folder";
  EXPECT_TRUE(audio_status_.starts_with("Audio settings not loaded: ")) << audio_status_;
  EXPECT_NE(audio_status_.find(kInside), std::string::npos) << audio_status_;
  EXPECT_EQ(host_.levels(), audio_settings::AudioSettings{}.levels);
  EXPECT_NE(records_.cd.status.find(kInside), std::string::npos) << records_.cd.status;
  EXPECT_TRUE(records_.cd.status.starts_with("CD preferences not loaded: ")) << records_.cd.status;
  EXPECT_FALSE(records_.cd.storage);
}

// Passes an error in place of the folder, which the fixture's own load cannot do. Both status
// lines must carry that error's text, each with its own ending, and no settings path may be set.
TEST(AudioRecordsWithoutFolder, EveryLineNamesTheReason) {
  audio::AudioHost host{std::make_shared<platform::NullAudioOutput>()};
  DesktopAudioRecords records;
  std::string status;
  load_audio_records(
      records, host, status,
      std::unexpected(base::TextError("No absolute user application-data directory is available")), {});
  EXPECT_EQ(status,
            "Audio storage unavailable: No absolute user application-data directory is available. Settings "
            "apply for this run.");
  EXPECT_FALSE(records.preferences.settings_path);
  EXPECT_EQ(records.cd.status,
            "CD preferences not loaded: No absolute user application-data directory is available. Previous "
            "file retained.");
}

}  // namespace
}  // namespace zk::shell
