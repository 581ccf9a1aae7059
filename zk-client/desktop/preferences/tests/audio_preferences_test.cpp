// Saving the staged audio levels: applied after a successful write or without storage, kept back
// after a failed one.
#include "zk/preferences/audio_preferences.h"

#include <memory>

#include <gtest/gtest.h>

#include "record_folder.h"
#include "zk/audio/audio_host.h"
#include "zk/platform/audio.h"

namespace zk::preferences {
namespace {

using audio::AudioChannel;
using audio::ChannelLevel;

// Checks that saving audio preferences keeps the host's levels, the file and the status text in
// step. Each test starts from staged levels and a settings path in a test folder, calls
// save_audio_preferences, and looks at what reached the host. The cases are a successful write, no
// storage, and a write that is refused or fails.
class AudioSave : public testing::RecordFolder {
 protected:
  audio::AudioHost host_{std::make_shared<platform::NullAudioOutput>()};
  AudioPreferences audio_;

  void SetUp() override {
    RecordFolder::SetUp();
    audio_.settings_path = folder() + "/audio-settings.bin";
    audio_.staged.levels = {ChannelLevel{1, 40}, ChannelLevel{0, 75}, ChannelLevel{0, 100}};
  }
};

TEST_F(AudioSave, ASavedRecordAppliesTheStagedLevels) {
  save_audio_preferences(host_, audio_, {});
  EXPECT_EQ(audio_.audio_status, "Audio settings saved.");
  EXPECT_EQ(host_.levels(), audio_.staged.levels);
  // Read back from the file, so this covers the stored record as well as the host.
  EXPECT_EQ(audio_settings::load_audio_settings(*audio_.settings_path, {}).value(), audio_.staged);
}

TEST_F(AudioSave, WithoutStorageTheLevelsApplyForThisRun) {
  audio_.settings_path.reset();
  save_audio_preferences(host_, audio_, {});
  EXPECT_EQ(audio_.audio_status, "Audio settings applied for this run; user storage unavailable.");
  // The second staged entry belongs to the Effects channel.
  EXPECT_EQ(host_.level(AudioChannel::Effects), (ChannelLevel{0, 75}));
}

TEST_F(AudioSave, AFailedWriteAppliesNothing) {
  const auto before = host_.levels();
  // Protecting the root makes the settings path a forbidden place, so the save is refused.
  const std::string guarded[] = {root_.string()};
  save_audio_preferences(host_, audio_, guarded);
  EXPECT_EQ(
      audio_.audio_status,
      "Audio settings not saved or applied: User settings must be outside the original game-data folder. "
      "Current settings retained.");
  EXPECT_EQ(host_.levels(), before);

  // A folder where the record's file should be cannot be replaced.
  std::filesystem::create_directories(*audio_.settings_path);
  // No folder is protected this time, so the failure comes from the directory in the file's place.
  save_audio_preferences(host_, audio_, {});
  EXPECT_TRUE(audio_.audio_status.starts_with("Audio settings not saved or applied: "))
      << audio_.audio_status;
  EXPECT_TRUE(audio_.audio_status.ends_with(". Current settings retained.")) << audio_.audio_status;
  EXPECT_EQ(host_.levels(), before);
}

}  // namespace
}  // namespace zk::preferences
