/*
 * Drives the desktop's audio owner against a fake output, so device opening, loss and refusals can
 * be staged without hardware. One test opens the host directly and checks which sentence each
 * failed track preview returns, then that a repeated preview leaves one music voice. The other
 * lets the pump open the output, passing it a hand-advanced millisecond clock, and reports a lost
 * device while a voice plays.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_audio_output.h"
#include "zk/assets/asset_store.h"
#include "zk/audio/voices.h"
#include "zk/cue_audio_owner/desktop_audio.h"
#include "zk/shell/desktop_state.h"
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
  // The flag is raised by hand because the output was started directly; pruning is then repeated
  // until it clears, which shows that the opening has finished.
  host.set_pending(true);
  ASSERT_TRUE(eventually([&] { return (audio::prune_voices(host), !host.pending()); }));

  EXPECT_EQ(audio.preview_cd_track(nullptr, 4).error(),
            "Track 04 can't play: No game-data folder is selected.");
  testkit::GameFolder folder;
  folder.add_file("Music/Track05.wav", testkit::write_tone_wav(2, 44'100, 4'410, 220.0, 0.3F));
  // Track 6 exists but holds no bytes, so it fails on its size, while track 7 is missing
  // altogether.
  folder.add_file("Music/Track06.wav", std::vector<std::uint8_t>{});
  auto store = std::make_shared<const assets::AssetStore>(
      assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()).value());
  // The pattern's {NN} becomes the two-digit track number: 7 gives Music/Track07.wav.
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

// The length is read before the bytes are moved into the reader; afterwards the vector no longer
// holds them.
audio_store::AudioSource tone() {
  auto bytes = testkit::write_tone_wav(1, 22'050, 22'050, 440.0, 0.5F);
  const std::uint64_t length = bytes.size();
  return audio_store::AudioSource{std::make_unique<audio_store::MemoryAudioReader>(std::move(bytes)), length,
                                  audio_store::AudioFormat::Wav};
}

// The first pumps open the output with their sentences; a device that is lost takes every voice
// with it, and without a match or a voice that needs sound nothing is opened again.
TEST(DesktopAudioTest, TheOutputOpensOnTheFirstPumpsAndALostDeviceTakesTheVoices) {
  auto desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  auto output = std::make_shared<audio::testing::FakeAudioOutput>();
  // The closed gate holds the opening back, so the first pump can be seen pending with its status
  // sentence.
  output->open_gate = std::make_shared<audio::testing::Gate>();
  DesktopAudio audio(output);
  audio.pump(*desktop, nullptr, 0);
  EXPECT_EQ(desktop->data().audio_status(), kOpeningAudioOutput);
  EXPECT_TRUE(audio.host().pending());
  output->open_gate->open();
  std::uint64_t now = 0;
  ASSERT_TRUE(eventually([&] {
    audio.pump(*desktop, nullptr, now += 16);
    return audio.host().output_state() == audio::AudioOutputState::Ready;
  }));
  EXPECT_EQ(desktop->data().audio_status(), "Audio output ready.");

  ASSERT_TRUE(audio::play_on_channel(audio.host(), AudioChannel::Effects, tone(), false, false));
  output->report(platform::AudioStreamError::kDeviceLost);
  audio.pump(*desktop, nullptr, now += 16);
  EXPECT_EQ(audio.host().output_state(), audio::AudioOutputState::Lost);
  EXPECT_EQ(audio.host().last_error(), 1);
  EXPECT_TRUE(std::as_const(audio.host()).voices().empty());
  // Both pumps step past the retry delay, so it is the lack of need, not the wait, that keeps the
  // output closed.
  audio.pump(*desktop, nullptr, now += kAudioRetryMs + 16);
  audio.pump(*desktop, nullptr, now += kAudioRetryMs + 16);
  EXPECT_FALSE(audio.host().pending()) << "no voice and no match needs sound";
  EXPECT_EQ(audio.host().output_state(), audio::AudioOutputState::Lost);
}

}  // namespace
}  // namespace zk::cue_audio_owner
