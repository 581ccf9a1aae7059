#include <gtest/gtest.h>

#include <algorithm>

#include "fake_audio_output.h"
#include "zk/assets/asset_store.h"
#include "zk/audio/voices.h"
#include "zk/cue_audio_owner/desktop_audio.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"

namespace zk::cue_audio_owner {
namespace {

using audio::AudioChannel;
using audio::testing::eventually;

TEST(DesktopAudioTest, ACdTrackPreviewPlaysOnTheMusicChannelOrSaysWhyNot) {
  auto output = std::make_shared<audio::testing::FakeAudioOutput>();
  DesktopAudio audio(output);
  audio::AudioHost& host = audio.host();
  ASSERT_TRUE(host.start_audio_output().value_or(false));
  host.set_pending(true);
  ASSERT_TRUE(eventually([&] { return (audio::prune_voices(host), !host.pending()); }));

  EXPECT_EQ(audio.preview_cd_track(nullptr, 4).error(),
            "Track 04 can't play: No game-data folder is selected.");
  testkit::GameFolder folder;
  folder.add_file("Music/Track05.wav", testkit::write_tone_wav(2, 44'100, 4'410, 220.0, 0.3F));
  folder.add_file("Music/Track06.wav", std::vector<std::uint8_t>{});
  auto store = std::make_shared<const assets::AssetStore>(
      assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()).value());
  audio.desk().music_pattern = "Music/Track{NN}.wav";
  EXPECT_EQ(audio.preview_cd_track(store, 7).error().substr(0, 47),
            "Track 07 can't play: Music/Track07.wav could no");
  EXPECT_EQ(audio.preview_cd_track(store, 6).error(),
            "Track 06 can't play: Audio source exceeds the supported byte limit or is empty.");
  ASSERT_TRUE(audio.preview_cd_track(store, 5).has_value());
  ASSERT_TRUE(audio.preview_cd_track(store, 5).has_value());
  EXPECT_EQ(
      std::ranges::count(std::as_const(host).voices(), AudioChannel::Music, &audio::AudioVoice::channel), 1)
      << "a preview replaces the one before";
}

}  // namespace
}  // namespace zk::cue_audio_owner
