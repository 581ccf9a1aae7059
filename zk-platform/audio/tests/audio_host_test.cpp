/*
 * Drives an AudioHost, its voice list and its Mixer against a fake device. The fixture opens the
 * output by starting it, marking it pending and pruning until the mixer arrives; tests then start
 * sounds, pull buffers to run the mixer by hand, and prune to see what the host noticed. Stopping
 * a voice takes effect in the mixer only at the next pull, which is why many steps come as stop,
 * pull, prune. Gates hold the device thread inside opening or closing, so that overlapping
 * requests happen in a fixed order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "fake_audio_output.h"
#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/testkit/wav_writer.h"

namespace zk::audio {
namespace {

using audio_store::AudioFormat;
using audio_store::MemoryAudioReader;
using testing::eventually;
using testing::FakeAudioOutput;
using testing::Gate;

// By default a tenth of a second of stereo sound: 4'800 frames at 48'000 per second.
AudioSource tone(std::uint64_t frames = 4'800, std::uint32_t rate = 48'000, std::uint16_t channels = 2,
                 float amplitude = 0.5F) {
  auto bytes = testkit::write_tone_wav(channels, rate, frames, 440.0, amplitude);
  // Taken before the bytes are moved into the reader, which leaves `bytes` without its contents.
  const std::uint64_t length = bytes.size();
  return AudioSource{std::make_unique<MemoryAudioReader>(std::move(bytes)), length, AudioFormat::Wav};
}

// A WAV header declaring `length` bytes in all, followed by silence made as it is read, so that a
// large source costs no memory.
class SilentTailReader final : public audio_store::AudioReader {
 public:
  explicit SilentTailReader(std::uint64_t length) : length_(length) {
    testkit::WavContent content;
    content.channels = 2;
    content.sample_rate = 48'000;
    // The declared data is the whole length less the 44 bytes of header, so `length` must be at
    // least 44. A 20 MiB source declares 20'971'476 bytes.
    content.declared_data_bytes = static_cast<std::uint32_t>(length - 44);
    header_ = testkit::write_wav(content);
  }
  audio_store::AudioReadResult<std::size_t> read(std::span<std::uint8_t> buffer) override {
    // Never reads past the declared length: the last read is cut short, and at the end n is 0,
    // which tells the caller that the stream is over.
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length_ - position_));
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t at = position_ + i;
      // Only the header is stored. Each position behind it reads as zero, wherever an earlier seek
      // has put the reader.
      buffer[i] = at < header_.size() ? header_[at] : 0;
    }
    position_ += n;
    return n;
  }
  audio_store::AudioReadResult<std::uint64_t> seek(audio_store::SeekOrigin origin,
                                                   std::int64_t offset) override {
    // Worked out in signed numbers so that a negative offset steps back: End with -10 in a stream
    // of 100 bytes gives position 90.
    const std::int64_t base = origin == audio_store::SeekOrigin::Start ? 0
                              : origin == audio_store::SeekOrigin::End ? static_cast<std::int64_t>(length_)
                                                                       : static_cast<std::int64_t>(position_);
    position_ = static_cast<std::uint64_t>(base + offset);
    return position_;
  }

 private:
  std::uint64_t length_;
  std::uint64_t position_ = 0;
  std::vector<std::uint8_t> header_;
};

// Each test gets a fixture of its own, so no voice, error code or mixer slot carries over from one
// test to the next.
class AudioHostTest : public ::testing::Test {
 protected:
  AudioHostTest() : output(std::make_shared<FakeAudioOutput>()), host(output) {}

  // Opens the output the way the frame owner does: start, then prune until the mixer arrived.
  void open() {
    auto started = host.start_audio_output();
    ASSERT_TRUE(started.has_value());
    // True means that an opening is under way; a start on a usable output gives false instead.
    ASSERT_TRUE(*started);
    // prune_voices polls the opening only while this flag is set. Without it the state would stay
    // Unavailable.
    host.set_pending(true);
    // A failed opening clears the pending flag, so the wait ends then too and the state check
    // below reports it. A failed ASSERT leaves open() only, and the test that called it runs on.
    ASSERT_TRUE(eventually(
        [&] { return prune_voices(host).output_state != AudioOutputState::Unavailable || !host.pending(); }));
    ASSERT_EQ(host.output_state(), AudioOutputState::Ready);
    ASSERT_EQ(host.last_error(), audio_store::kAudioSuccess);
  }

  // Prunes before it counts, so finished voices are gone from the result. It also changes the
  // host: it may record an error, and it readies the next pass of looping sounds.
  std::uint64_t count(AudioChannel channel) {
    return prune_voices(host).voices[static_cast<std::size_t>(channel)];
  }

  // Declared before the host because the host is built from it; members are built in this order
  // and destroyed in reverse.
  std::shared_ptr<FakeAudioOutput> output;
  AudioHost host;
};

TEST_F(AudioHostTest, StartsWithItsInitialValues) {
  EXPECT_EQ(host.output_state(), AudioOutputState::Unavailable);
  // 255 is the success value, the one a started voice records. Zero cannot stand for success,
  // since it is an error code of its own.
  EXPECT_EQ(host.last_error(), 255);
  EXPECT_FALSE(host.pending() || host.paused() || host.match_paused() || host.has_host());
  for (const ChannelLevel& level : host.levels()) EXPECT_EQ(level, (ChannelLevel{0, 100}));
  EXPECT_EQ(host.voices().capacity(), kReservedVoices);
  // No opening was requested, so there is no mixer to attach the sound to.
  EXPECT_EQ(host.play_source_once(AudioChannel::Effects, tone()).error(), AudioError::OutputUnavailable);
  EXPECT_EQ(audio_output_state_name(AudioOutputState::Suspended), "Suspended");
}

TEST_F(AudioHostTest, ASecondRequestWhileStartingStartsNoSecondThread) {
  auto gate = std::make_shared<Gate>();
  // The gate keeps the device thread inside its opening, so the second request surely comes while
  // the first is unfinished.
  output->open_gate = gate;
  ASSERT_EQ(host.start_audio_output(), true);
  gate->wait_for_arrival();
  // The answer is the same as for the first request; that no second opening ran shows in `opened`
  // below.
  EXPECT_EQ(host.start_audio_output(), true);
  EXPECT_EQ(host.poll_audio_output(), kPollNothingYet);
  gate->open();
  // The test polls by itself because it never sets the pending flag, so pruning would not do it.
  ASSERT_TRUE(
      eventually([&] { return host.mixer() != nullptr || host.poll_audio_output() == kPollReceived; }));
  EXPECT_EQ(output->opened.load(), 1);
  EXPECT_EQ(host.start_audio_output(), false);  // usable now
}

TEST_F(AudioHostTest, NoDeviceGivesErrorZeroThroughPruning) {
  output->has_device = false;
  ASSERT_EQ(host.start_audio_output(), true);
  host.set_pending(true);
  // The comma runs the prune first and then yields the pending flag, so each try polls once and
  // looks at the outcome.
  ASSERT_TRUE(eventually([&] { return !(prune_voices(host), host.pending()); }));
  EXPECT_EQ(host.output_state(), AudioOutputState::Unavailable);
  // This is the polled error code passed on by prune_voices, not a cleared error: a success would
  // read 255.
  EXPECT_EQ(host.last_error(), 0);
}

TEST_F(AudioHostTest, ReopeningWhileTheOldThreadFinishesGivesTwelve) {
  open();
  auto gate = std::make_shared<Gate>();
  // Set before the close, so that the old thread is caught while it is closing the device.
  output->close_gate = gate;
  host.close_audio_output();
  EXPECT_TRUE(host.has_closing_host());
  // Refused twice on purpose: right after the close, when the thread may not have reached the
  // gate, and again once it surely waits there.
  EXPECT_EQ(host.start_audio_output().error(), AudioError::RequestsFinishing);
  gate->wait_for_arrival();
  EXPECT_EQ(host.start_audio_output().error(), AudioError::RequestsFinishing);
  // Taken away before the old thread goes on, so that the closing of the reopened output at the
  // end of the test meets no gate.
  output->close_gate.reset();
  gate->open();
  // The start is refused until the old thread is done, so it is repeated. The first accepted one
  // must also say that an opening began.
  ASSERT_TRUE(eventually([&] {
    auto started = host.start_audio_output();
    return started.has_value() && *started;
  }));
  host.set_pending(true);
  ASSERT_TRUE(eventually([&] { return (prune_voices(host), !host.pending()); }));
  EXPECT_EQ(host.output_state(), AudioOutputState::Ready);
}

TEST_F(AudioHostTest, AStopBeforeTheDeviceIsReadySendsNoMixer) {
  auto gate = std::make_shared<Gate>();
  output->open_gate = gate;
  ASSERT_EQ(host.start_audio_output(), true);
  gate->wait_for_arrival();
  // The close comes while the thread is still held in its opening, before it has anything to hand
  // over.
  host.close_audio_output();
  EXPECT_TRUE(host.has_closing_host());
  EXPECT_EQ(host.start_audio_output().error(), AudioError::RequestsFinishing);
  gate->open();
  // An accepted start shows that the stopped thread has finished. This test never polls, so no new
  // mixer is fetched either.
  ASSERT_TRUE(eventually([&] { return host.start_audio_output().has_value(); }));
  EXPECT_FALSE(host.has_closing_host());
  EXPECT_EQ(host.mixer(), nullptr);
}

TEST_F(AudioHostTest, EightEffectsVoicesFillTheChannelAndAnExclusiveOneLeavesOne) {
  open();
  // Eight ordinary voices are exactly the cap. No buffer is pulled in this test, so none of them
  // ends by itself.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(play_on_channel(host, AudioChannel::Effects, tone(), false, false));
  auto original = host.play_source_once(AudioChannel::Effects, tone());
  ASSERT_TRUE(original.has_value());
  // The ninth voice gets in because an original voice passes no cap test.
  ASSERT_TRUE(start_original_voice(host, 3, AudioChannel::Effects, std::move(*original), 0.5F, false));
  EXPECT_EQ(count(AudioChannel::Effects), 9U);
  // The count of ordinary voices is 8, which has reached the cap; the original voice is not part
  // of that number.
  EXPECT_EQ(play_on_channel(host, AudioChannel::Effects, tone(), false, false).error(),
            AudioError::ChannelFull);
  EXPECT_EQ(host.last_error(), 15);
  EXPECT_EQ(count(AudioChannel::Effects), 9U);
  // An exclusive voice skips the cap and removes all nine others, the original voice among them.
  ASSERT_TRUE(play_on_channel(host, AudioChannel::Effects, tone(), true, false));
  EXPECT_EQ(count(AudioChannel::Effects), 1U);
  EXPECT_EQ(host.last_error(), 255);

  // Speech has a cap of its own, four voices. The nine stopped sinks, the exclusive one and these
  // make 14 of the mixer's 22 slots, so the refusal below comes from the channel and not from the
  // mixer.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(play_on_channel(host, AudioChannel::Speech, tone(), false, false));
  EXPECT_EQ(play_on_channel(host, AudioChannel::Speech, tone(), false, false).error(),
            AudioError::ChannelFull);
}

TEST_F(AudioHostTest, OriginalVoicesDoNotCountAgainstTheCap) {
  open();
  // Nine original voices are one more than the cap for ordinary ones, yet the ordinary count stays
  // 0 and the next voice is accepted.
  for (std::uint64_t slot = 0; slot < 9; ++slot) {
    auto handle = host.play_source_once(AudioChannel::Effects, tone());
    ASSERT_TRUE(handle.has_value());
    ASSERT_TRUE(start_original_voice(host, slot, AudioChannel::Effects, std::move(*handle), 1.0F, false));
  }
  EXPECT_TRUE(play_on_channel(host, AudioChannel::Effects, tone(), false, false));
  // New voices join at the back, so the ordinary one is last and has the fixed gain of 1.
  EXPECT_EQ(host.voices().back().gain, 1.0F);
  EXPECT_EQ(host.voices().front().original_slot, 0U);
}

TEST_F(AudioHostTest, TwentyTwoAttachedSinksRefuseTheNext) {
  open();
  // Music has no channel cap, so this loop runs into the mixer's own limit of 22 slots.
  for (int i = 0; i < 22; ++i)
    ASSERT_TRUE(play_on_channel(host, AudioChannel::Music, tone(), false, false)) << i;
  EXPECT_EQ(host.play_source_once(AudioChannel::Music, tone()).error(), AudioError::RequestsFinishing);
  // Stopped voices count until the mixer has let go of their outputs.
  ASSERT_TRUE(play_on_channel(host, AudioChannel::Effects, tone(), true, false).error() ==
              AudioError::RequestsFinishing);
  // The refused exclusive request removed nothing: voices are taken out only after the new sound
  // has started.
  EXPECT_EQ(count(AudioChannel::Music), 22U);
  // Emptying the list frees no slot. A stopped sink stays attached until the callback sees its
  // stop flag.
  for (AudioVoice& voice : host.voices()) voice.handle.stop();
  host.voices().clear();
  EXPECT_EQ(host.play_source_once(AudioChannel::Music, tone()).error(), AudioError::RequestsFinishing);
  // One buffer lets the callback mark all 22 slots dropped, and the next attach reclaims them
  // before it looks for a free one.
  static_cast<void>(output->pull(256));
  EXPECT_TRUE(host.play_source_once(AudioChannel::Music, tone()).has_value());
}

TEST_F(AudioHostTest, TheSizeTestAppliesToEveryChannelButMusic) {
  open();
  constexpr std::uint64_t kTwentyMebibytes = 20 * 1024 * 1024;
  auto big = [&] {
    // A new reader for each call, because a source is moved into the host and can be played once.
    return AudioSource{std::make_unique<SilentTailReader>(kTwentyMebibytes), kTwentyMebibytes,
                       AudioFormat::Wav};
  };
  EXPECT_EQ(play_on_channel(host, AudioChannel::Effects, big(), false, false).error(),
            AudioError::SourceSize);
  EXPECT_EQ(play_on_channel(host, AudioChannel::Speech, big(), false, false).error(), AudioError::SourceSize);
  EXPECT_TRUE(play_on_channel(host, AudioChannel::Music, big(), false, false));
}

TEST_F(AudioHostTest, RepeatedSourcesOutsideTheirBoundsGiveEight) {
  open();
  EXPECT_EQ(
      host.play_source_repeated(AudioChannel::Music,
                                AudioSource{std::make_unique<MemoryAudioReader>(std::vector<std::uint8_t>{}),
                                            0, AudioFormat::Wav})
          .error(),
      AudioError::ReadFailed);
  // One byte over 256 MiB is refused, and exactly 256 MiB is accepted below, so the upper bound is
  // part of the allowed range.
  EXPECT_EQ(host.play_source_repeated(AudioChannel::Music,
                                      AudioSource{std::make_unique<SilentTailReader>(268'435'457),
                                                  268'435'457, AudioFormat::Wav})
                .error(),
            AudioError::ReadFailed);
  EXPECT_TRUE(host.play_source_repeated(AudioChannel::Music,
                                        AudioSource{std::make_unique<SilentTailReader>(268'435'456),
                                                    268'435'456, AudioFormat::Wav})
                  .has_value());
  // The bytes are still a good WAV file; only the stated format is taken away, so that alone
  // causes the refusal.
  AudioSource unknown = tone();
  unknown.format = AudioFormat::None;
  EXPECT_EQ(host.play_source_repeated(AudioChannel::Effects, std::move(unknown)).error(),
            AudioError::ReadFailed);
  // The failed calls left their flags finished: only the one accepted sink stays live.
  static_cast<void>(prune_voices(host));
  auto again = host.play_source_once(AudioChannel::Effects, tone());
  EXPECT_TRUE(again.has_value());
  // The accepted repeated sound and `again` make two. The first one's handle was a temporary, but
  // no buffer has been pulled, so the mixer has not let its sink go.
  EXPECT_EQ(host.live_mixer_inputs(), 2U);
}

TEST_F(AudioHostTest, AMatchPauseHoldsNewVoicesExceptMusic) {
  open();
  host.set_match_paused(true);
  ASSERT_TRUE(play_on_channel(host, AudioChannel::Speech, tone(), false, false));
  ASSERT_TRUE(play_on_channel(host, AudioChannel::Music, tone(), false, false));
  // The list keeps the order of starting: speech is 0, music 1 and the later effect 2.
  EXPECT_TRUE(host.voices()[0].handle.paused());
  EXPECT_FALSE(host.voices()[1].handle.paused());

  host.set_match_paused(false);
  // Pausing the host suspends the output, which holds music too, unlike the match pause above.
  host.set_paused(true);
  EXPECT_EQ(host.output_state(), AudioOutputState::Suspended);
  ASSERT_TRUE(play_on_channel(host, AudioChannel::Effects, tone(), false, false));
  EXPECT_TRUE(host.voices()[2].handle.paused());
  EXPECT_TRUE(host.voices()[1].handle.paused());
  host.set_paused(false);
  EXPECT_EQ(host.output_state(), AudioOutputState::Ready);
  // The speech voice that was started during the match pause must run now as well.
  for (const AudioVoice& voice : host.voices()) EXPECT_FALSE(voice.handle.paused());
}

TEST_F(AudioHostTest, FinishedVoicesArePrunedUnlessKept) {
  open();
  // 480 frames are over within the first pulled buffer of 1'024, so four pulls leave ample room
  // for frames held back in the converter.
  ASSERT_TRUE(play_on_channel(host, AudioChannel::Effects, tone(480), false, false));
  auto kept = host.play_source_once(AudioChannel::Effects, tone(480));
  ASSERT_TRUE(kept.has_value());
  // The last argument sets `keep`, so the voice stays in the list after its sound has ended.
  ASSERT_TRUE(start_original_voice(host, 7, AudioChannel::Effects, std::move(*kept), 1.0F, true));
  EXPECT_EQ(count(AudioChannel::Effects), 2U);
  for (int i = 0; i < 4; ++i) static_cast<void>(output->pull(1'024));
  EXPECT_EQ(count(AudioChannel::Effects), 1U);
  EXPECT_EQ(host.voices()[0].original_slot, 7U);
  // The kept voice did end: it is still listed although nothing is queued.
  EXPECT_EQ(host.voices()[0].handle.queued(), 0U);
}

TEST_F(AudioHostTest, AVoiceWhoseSoundEndedBeforeItJoinedTheListIsPrunedAtTheNextLook) {
  open();
  ASSERT_TRUE(play_on_channel(host, AudioChannel::Effects, tone(480), false, false));
  // This handle is held by the test and not by the list, so pruning cannot see the voice while its
  // sound runs out.
  auto late = host.play_source_once(AudioChannel::Effects, tone(480));
  ASSERT_TRUE(late.has_value());
  late->set_paused(false);
  for (int i = 0; i < 4; ++i) static_cast<void>(output->pull(1'024));
  // This look removes the first voice and notes the current render count, so the count alone gives
  // the next prune no reason to look again.
  EXPECT_EQ(count(AudioChannel::Effects), 0U);
  ASSERT_EQ(late->queued(), 0U);
  // No buffer is rendered between the two looks: the new voice alone makes the second one look.
  ASSERT_TRUE(start_original_voice(host, 3, AudioChannel::Effects, std::move(*late), 1.0F, false));
  EXPECT_EQ(count(AudioChannel::Effects), 0U);
  // A kept voice stays, and removing its slot's voices is counted at once.
  auto kept = host.play_source_once(AudioChannel::Effects, tone(480));
  ASSERT_TRUE(kept.has_value());
  ASSERT_TRUE(start_original_voice(host, 5, AudioChannel::Effects, std::move(*kept), 1.0F, true));
  EXPECT_EQ(count(AudioChannel::Effects), 1U);
  // Kept voices do not leave by ending, so the slot has to be cleared explicitly.
  host.remove_original_voices(5);
  EXPECT_EQ(count(AudioChannel::Effects), 0U);
}

TEST_F(AudioHostTest, APlaybackFaultIsReportedByPruning) {
  open();
  testkit::WavContent bad;
  bad.kind = testkit::WavSampleKind::Float32;
  bad.channels = 2;
  bad.sample_rate = 48'000;
  bad.frames = 2'000;
  // The first 1'000 frames are good and the rest are not numbers, so decoding fails in the middle
  // of the sound.
  bad.sample = [](std::uint64_t frame, std::uint16_t) { return frame >= 1'000 ? std::nanf("") : 0.1F; };
  auto bytes = testkit::write_wav(bad);
  const std::uint64_t length = bytes.size();
  ASSERT_TRUE(play_on_channel(
      host, AudioChannel::Effects,
      AudioSource{std::make_unique<MemoryAudioReader>(std::move(bytes)), length, AudioFormat::Wav}, false,
      false));
  // The first buffer covers frames 0 to 1'023 and so already reaches the bad frame 1'000; the
  // second leaves room for frames the converter holds back.
  static_cast<void>(output->pull(1'024));
  static_cast<void>(output->pull(1'024));
  const PruneSummary summary = prune_voices(host);
  EXPECT_EQ(summary.last_error, 11);
  // Index 1 is the effects channel. The faulted voice is removed in the same prune that reports
  // its error.
  EXPECT_EQ(summary.voices[1], 0U);
}

TEST_F(AudioHostTest, TheMixerScalesEachVoiceByItsChannelLevel) {
  open();
  auto rms = [&](ChannelLevel level) {
    // Set before the voice starts, since the volume is taken from the channel level at the start.
    host.set_level(AudioChannel::Effects, level);
    // One second of sound, far longer than the 5'120 frames pulled here, so its end is not
    // measured. Being exclusive, it stops the voice of the measurement before, which would
    // otherwise be mixed in.
    EXPECT_TRUE(play_on_channel(host, AudioChannel::Effects, tone(48'000, 48'000, 1), true, false));
    static_cast<void>(output->pull(1'024));  // the converter's first frames
    const std::vector<float> buffer = output->pull(4'096);
    const double sum =
        std::accumulate(buffer.begin(), buffer.end(), 0.0, [](double s, float v) { return s + v * v; });
    return std::sqrt(sum / static_cast<double>(buffer.size()));
  };
  const double full = rms({0, 100});
  const double half = rms({0, 50});
  // The effective value of a sine is its peak divided by the root of two: 0.5 gives about 0.354.
  EXPECT_NEAR(full, 0.5 / std::sqrt(2.0), 0.01);
  EXPECT_NEAR(half / full, 0.5, 0.01);
  // A 1 in the first field silences the channel whatever the second field says, and multiplying by
  // zero gives exactly 0.
  EXPECT_EQ(rms({1, 100}), 0.0);
  // A new level also reaches a voice that is already in the list: no sound is started here, yet
  // the volume becomes 0.4.
  host.set_level(AudioChannel::Effects, {0, 40});
  EXPECT_FLOAT_EQ(host.voices()[0].handle.volume(), 0.4F);
}

TEST_F(AudioHostTest, ALoopingVoicePlaysPassAfterPass) {
  open();
  ASSERT_TRUE(play_on_channel(host, AudioChannel::Effects, tone(300), false, true));
  // Six buffers of 256 frames make 1'536 frames, a little over five passes of the 300-frame tone,
  // so a loop that stopped would leave a silent buffer.
  for (int i = 0; i < 6; ++i) {
    const std::vector<float> buffer = output->pull(256);
    const double energy =
        std::accumulate(buffer.begin(), buffer.end(), 0.0, [](double s, float v) { return s + v * v; });
    EXPECT_GT(energy, 0.0) << i;
    EXPECT_EQ(count(AudioChannel::Effects), 1U);  // pruning prepares the next pass
  }
}

TEST_F(AudioHostTest, AnUnpluggedDeviceLosesTheOutputAndEveryVoice) {
  open();
  ASSERT_TRUE(play_on_channel(host, AudioChannel::Effects, tone(), false, false));
  ASSERT_TRUE(play_on_channel(host, AudioChannel::Music, tone(), false, true));
  // An underrun is a passing trouble and must leave the output and its voices alone; only a lost
  // device ends them.
  output->report(platform::AudioStreamError::kUnderrunOrOverrun);
  EXPECT_FALSE(host.audio_output_lost());
  EXPECT_EQ(prune_voices(host).output_state, AudioOutputState::Ready);

  output->report(platform::AudioStreamError::kDeviceLost);
  EXPECT_TRUE(host.audio_output_lost());
  // The host refuses new sounds as soon as the loss is reported, even before a prune has changed
  // the state.
  EXPECT_EQ(host.play_source_once(AudioChannel::Effects, tone()).error(), AudioError::OutputLost);
  const PruneSummary summary = prune_voices(host);
  EXPECT_EQ(summary.output_state, AudioOutputState::Lost);
  EXPECT_EQ(summary.last_error, 1);
  EXPECT_TRUE(host.voices().empty());
  // After the prune the state is Lost, so play_voice stops at its state test and the error is no
  // longer OutputLost.
  EXPECT_EQ(play_on_channel(host, AudioChannel::Effects, tone(), false, false).error(),
            AudioError::OutputNotOpen);
  EXPECT_EQ(host.last_error(), 16);

  // A new open request succeeds once the old thread has finished.
  ASSERT_TRUE(eventually([&] { return host.start_audio_output().has_value(); }));
  host.set_pending(true);
  ASSERT_TRUE(eventually([&] { return (prune_voices(host), !host.pending()); }));
  EXPECT_EQ(host.output_state(), AudioOutputState::Ready);
}

TEST(AudioHostDeath, AnOriginalSlotTwiceIsAProgramFault) {
  auto output = std::make_shared<FakeAudioOutput>();
  // The statement runs in a child process, so the host is made and opened inside it: a device
  // thread started outside would not exist in a forked child.
  EXPECT_DEATH(
      {
        AudioHost host(output);
        static_cast<void>(host.start_audio_output());
        host.set_pending(true);
        eventually([&] { return (prune_voices(host), !host.pending()); });
        for (int i = 0; i < 2; ++i) {
          // The first round fills slot 1, and the second finds it taken and must end the process.
          auto handle = host.play_source_once(AudioChannel::Effects, tone());
          static_cast<void>(
              start_original_voice(host, 1, AudioChannel::Effects, std::move(*handle), 1.0F, false));
        }
      },
      "assertion failed: !self.original_present\\(slot\\)");
}

}  // namespace
}  // namespace zk::audio

namespace zk::audio {
namespace {

// Mixes one sink to its end and returns everything it put out.
std::vector<float> mix_to_end(Mixer& mixer, std::unique_ptr<audio_store::PlaybackSource> source) {
  // The mixer sets this flag when it drops the sink, which is once the source is done and the
  // converter is empty.
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto sink = mixer.attach(std::move(source), done);
  EXPECT_TRUE(sink.has_value());
  if (!sink) return {};
  (*sink)->controls.paused.store(false);
  std::vector<float> all;
  // The limit of 100 rounds, 102'400 frames, ends the loop if the sound never finishes; the check
  // below then fails.
  for (int round = 0; round < 100 && !done->load(); ++round) {
    std::vector<float> buffer(1'024 * 2);
    mixer.render(buffer);
    all.insert(all.end(), buffer.begin(), buffer.end());
  }
  EXPECT_TRUE(done->load());
  // The sink's handle goes on return, so at the caller's next reclaim() the mixer holds the last
  // reference and may keep the sink as a spare.
  return all;
}

std::shared_ptr<audio_store::DecodedSound> ramp_sound(std::uint32_t rate) {
  auto sound = std::make_shared<audio_store::DecodedSound>();
  sound->sample_rate = rate;
  sound->channels = 1;
  // Ten rising ramps from 0 to 299/600, about 0.498. The last sample is a high one, so leftovers
  // in a reused converter would be heard at the start of the next sound.
  for (int i = 0; i < 3'000; ++i) sound->samples.push_back(static_cast<float>(i % 300) / 600.0F);
  return sound;
}

TEST(Mixer, AReleasedSinksConverterServesTheNextSoundOfItsFormatUnchanged) {
  auto output = std::make_shared<FakeAudioOutput>();
  Mixer mixer(output, output->config);
  const auto sound = ramp_sound(22'050);
  const std::vector<float> first = mix_to_end(mixer, audio_store::decoded_source(sound, AudioChannel::Effects));
  EXPECT_EQ(output->converters_made.load(), 1);
  mixer.reclaim();
  // The sink was marked dropped while it was mixed, but its converter reaches the pool only in
  // reclaim().
  EXPECT_EQ(mixer.pooled_converters(), 1U);
  // The same sound again through the reused converter: nothing of the first pass is heard in it.
  const std::vector<float> second = mix_to_end(mixer, audio_store::decoded_source(sound, AudioChannel::Effects));
  EXPECT_EQ(output->converters_made.load(), 1);
  EXPECT_EQ(second, first);
  // Another rate needs a converter of its own.
  static_cast<void>(mix_to_end(mixer, audio_store::decoded_source(ramp_sound(11'025), AudioChannel::Effects)));
  // Attaching reclaims first, so the converter for 22'050 was back in the pool; its input format
  // did not match and a second one was made.
  EXPECT_EQ(output->converters_made.load(), 2);
  mixer.reclaim();
  EXPECT_EQ(mixer.pooled_converters(), 2U);
}

TEST(Mixer, AReleasedSinkThatNothingHoldsStartsTheNextSoundAsANewOne) {
  auto output = std::make_shared<FakeAudioOutput>();
  Mixer mixer(output, output->config);
  const auto sound = ramp_sound(22'050);
  const std::vector<float> first =
      mix_to_end(mixer, audio_store::decoded_source(sound, AudioChannel::Effects));
  mixer.reclaim();
  EXPECT_EQ(mixer.spare_sinks(), 1U);
  // An ASSERT, because the test goes on to use the spare source it takes out below.
  ASSERT_EQ(mixer.spare_decoded_sources(), 1U);

  // The kept sink and source come back fresh: paused, unstopped, at full volume, not ended.
  auto spare = mixer.take_spare_decoded_source();
  ASSERT_NE(spare, nullptr);
  // keep_spare_sink() made the source let go of its sound, so it no longer refers to a fault cell
  // either.
  EXPECT_EQ(spare->fault(), nullptr);
  // The spare goes back in together with a new fault cell, so the sound starts in a used object
  // but with clean state.
  auto source = audio_store::decoded_source(
      sound, AudioChannel::Effects, std::make_shared<audio_store::PlaybackFaultCell>(), std::move(spare));
  ASSERT_NE(source, nullptr);
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto sink = mixer.attach(std::move(source), done);
  ASSERT_TRUE(sink.has_value());
  EXPECT_EQ(mixer.spare_sinks(), 0U);
  EXPECT_TRUE((*sink)->controls.paused.load());
  EXPECT_FALSE((*sink)->controls.stopped.load());
  EXPECT_EQ((*sink)->controls.volume.load(), 1.0F);
  // Attaching sets this to 1. The other values checked here were restored when the sink was kept
  // as a spare.
  EXPECT_EQ((*sink)->controls.queued.load(), 1U);
  EXPECT_FALSE((*sink)->controls.ended.load());
  EXPECT_FALSE((*sink)->released_once);
  (*sink)->controls.paused.store(false);
  std::vector<float> second;
  for (int round = 0; round < 100 && !done->load(); ++round) {
    std::vector<float> buffer(1'024 * 2);
    mixer.render(buffer);
    second.insert(second.end(), buffer.begin(), buffer.end());
  }
  EXPECT_EQ(second, first);

  // A sink still held by its handle is told that it ended and kept only once the handle is gone.
  mixer.reclaim();
  // The test still holds the sink, so reclaim() frees the slot but only sets the sink aside.
  EXPECT_EQ(mixer.spare_sinks(), 0U);
  EXPECT_TRUE((*sink)->controls.ended.load());
  // The sink is not emptied while someone can still look at it, so it keeps its flag.
  EXPECT_EQ((*sink)->done, done);
  sink->reset();
  // The test's reference is gone now, so this reclaim finds the sink unshared and empties it.
  mixer.reclaim();
  EXPECT_EQ(mixer.spare_sinks(), 1U);
  // Emptying the sink released its copy of the flag, which leaves the test's own.
  EXPECT_EQ(done.use_count(), 1);
}

TEST_F(AudioHostTest, ADecodedSoundPlaysLikeItsBytesAndKeepsTheLengthCheck) {
  open();
  auto decoded = audio_store::decode_whole_source(tone(), AudioChannel::Effects, audio_store::kMaxDecodedSamples);
  ASSERT_TRUE(decoded.has_value() && *decoded != nullptr);
  auto play = [&](bool from_samples) {
    AudioSource source = tone();
    // The bytes stay in the source; the decoded samples are only added to them.
    if (from_samples) source.decoded = *decoded;
    auto handle = host.play_source_once(AudioChannel::Effects, std::move(source));
    EXPECT_TRUE(handle.has_value());
    if (!handle) return std::vector<float>{};
    EXPECT_EQ(handle->sample_rate(), 48'000U);
    handle->set_paused(false);
    std::vector<float> out = output->pull(1'024);
    // Stopped and let go before the next run, so that each run is heard alone.
    handle->stop();
    static_cast<void>(output->pull(1'024));  // the mixer lets the stopped sink go
    return out;
  };
  const std::vector<float> from_bytes = play(false);
  const std::vector<float> from_samples = play(true);
  EXPECT_EQ(from_samples, from_bytes);
  // Guards the comparison above: two silent buffers would be equal too.
  EXPECT_GT(std::accumulate(from_samples.begin(), from_samples.end(), 0.0,
                            [](double sum, float x) { return sum + std::abs(x); }),
            100.0);
  // Decoded samples do not excuse a stream whose real length is not the declared one.
  AudioSource longer = tone();
  // One more than the stream really holds, while the samples still match the stream.
  longer.length += 1;
  longer.decoded = *decoded;
  EXPECT_EQ(host.play_source_once(AudioChannel::Effects, std::move(longer)).error(), AudioError::LengthChanged);
}

TEST_F(AudioHostTest, AStartTakesAgainOnlyTheCellsOfAFinishedCleanSoundThatNothingHolds) {
  open();
  auto decoded =
      audio_store::decode_whole_source(tone(), AudioChannel::Effects, audio_store::kMaxDecodedSamples);
  ASSERT_TRUE(decoded.has_value() && *decoded != nullptr);
  // A voice's fault cell and whether its start took a block the host had kept. An address alone
  // cannot say the block was taken again: a new one may be allocated where a freed one was, so
  // addresses are compared only while both blocks are known to be alive.
  struct Played {
    const void* cell = nullptr;
    bool reused = false;
  };
  // Starts the decoded tone, which begins clean, and plays it to its end.
  auto start_to_end = [&](Played& played) {
    AudioSource source = tone();
    source.decoded = *decoded;
    auto handle = host.play_source_once(AudioChannel::Effects, std::move(source));
    EXPECT_TRUE(handle.has_value());
    if (!handle) return handle;
    // Read right after the start, because the next start would change the host's answer about
    // reuse.
    played = {handle->playback_state().get(), host.last_start_reused_cells()};
    EXPECT_EQ(handle->fault(), 0U);
    handle->set_paused(false);
    // The tone's 4'800 frames need about five buffers; the limit of 20 ends the loop if the sound
    // never finishes.
    for (int i = 0; i < 20 && handle->queued() != 0; ++i) static_cast<void>(output->pull(1'024));
    EXPECT_EQ(handle->queued(), 0U);
    // The handle is handed out so that the caller decides how long the voice, and with it its
    // fault cell, is held.
    return handle;
  };
  // Plays the tone to its end and lets `keep` act on the handle before the handle goes.
  auto play_to_end = [&](auto keep) {
    Played played;
    auto handle = start_to_end(played);
    // `keep` runs while the handle is alive and can copy its cell or raise a fault in it. The
    // handle goes when this function returns.
    if (handle) keep(*handle);
    return played;
  };
  const Played first = play_to_end([](VoiceHandle&) {});
  EXPECT_FALSE(first.reused);
  const Played second = play_to_end([](VoiceHandle&) {});
  EXPECT_TRUE(second.reused);
  EXPECT_EQ(second.cell, first.cell);
  EXPECT_EQ(host.live_mixer_inputs(), 1U);

  // The cells of a voice kept past its sound's end serve again once the voice is gone, even when
  // other sounds started meanwhile.
  Played lingering_start;
  // Takes the block that the first two sounds used, and holds it while the next sound starts.
  auto lingering = start_to_end(lingering_start);
  ASSERT_TRUE(lingering.has_value());
  EXPECT_TRUE(lingering_start.reused);
  Played later_start;
  auto later = start_to_end(later_start);
  ASSERT_TRUE(later.has_value());
  // The lingering voice holds its block, so nothing else can be at its address.
  EXPECT_FALSE(later_start.reused);
  EXPECT_NE(later_start.cell, lingering_start.cell);
  // Assigning an error destroys the handle inside, which ends the voice's hold on its block.
  lingering = std::unexpected(AudioError::OutputLost);
  // The later voice still holds its block, so the one kept is the lingering voice's, which the host
  // held from the voice's end to this start.
  const Played after_lingering = play_to_end([](VoiceHandle&) {});
  EXPECT_TRUE(after_lingering.reused);
  EXPECT_EQ(after_lingering.cell, lingering_start.cell);
  // The host now has two blocks to give out again: the lingering voice's and this one's.
  later = std::unexpected(AudioError::OutputLost);

  // A cell someone still holds is never handed to another sound; the host takes another it kept.
  audio_store::PlaybackFault held;
  // The copy outlives the voice and takes one of the two blocks out of use, so the next start must
  // get the other.
  const Played kept = play_to_end([&](VoiceHandle& handle) { held = handle.playback_state(); });
  const Played beside_held = play_to_end([](VoiceHandle&) {});
  EXPECT_TRUE(beside_held.reused);
  EXPECT_NE(beside_held.cell, kept.cell);
  EXPECT_EQ(held.get(), kept.cell);

  // Nor is a cell that recorded a fault, which keeps it for good: with the held cell still out, the
  // next start has no kept block left and makes a new, clean one.
  const Played faulted = play_to_end([](VoiceHandle& handle) {
    handle.playback_state()->raise(static_cast<std::uint8_t>(audio_store::PlaybackFaultKind::ReadFailure));
  });
  EXPECT_TRUE(faulted.reused);
  // One block is still held and the other carries a fault, so neither of the two can serve.
  const Played after_fault = play_to_end([](VoiceHandle&) {});
  EXPECT_FALSE(after_fault.reused);
  // The fault was raised in the other block, so the held cell must still read as clean.
  EXPECT_EQ(held->value(), 0U);
}

}  // namespace
}  // namespace zk::audio

namespace zk::audio {
namespace {

// A stream over bytes in memory that counts its reads and seeks, and those made on any thread but
// the one that made it (the UI thread of these tests).
class ThreadCountingReader final : public audio_store::AudioReader {
 public:
  // Shared with the test, since the reader itself is moved into the host, and atomic because calls
  // may come from two threads.
  struct Counts {
    std::atomic<int> calls{0};
    std::atomic<int> elsewhere{0};
  };
  // The thread that builds the reader counts as its owner, so it must be built on the thread that
  // is allowed to read.
  ThreadCountingReader(std::vector<std::uint8_t> bytes, std::shared_ptr<Counts> counts)
      : inner_(std::move(bytes)), counts_(std::move(counts)), owner_(std::this_thread::get_id()) {}
  audio_store::AudioReadResult<std::size_t> read(std::span<std::uint8_t> buffer) override {
    note();
    return inner_.read(buffer);
  }
  audio_store::AudioReadResult<std::uint64_t> seek(audio_store::SeekOrigin origin,
                                                   std::int64_t offset) override {
    note();
    return inner_.seek(origin, offset);
  }

 private:
  // Called ahead of each read and seek, so calls that fail or return nothing are counted too.
  void note() {
    counts_->calls.fetch_add(1);
    if (std::this_thread::get_id() != owner_) counts_->elsewhere.fetch_add(1);
  }
  MemoryAudioReader inner_;
  std::shared_ptr<ThreadCountingReader::Counts> counts_;
  std::thread::id owner_;
};

// Pulls one device buffer on a thread of its own, as the device's callback does.
std::vector<float> pull_elsewhere(FakeAudioOutput& output, std::size_t frames) {
  std::vector<float> buffer;
  std::thread device([&] { buffer = output.pull(frames); });
  // Waiting here makes the buffer complete before it is returned, and the device and the UI thread
  // take turns instead of running at once.
  device.join();
  return buffer;
}

TEST_F(AudioHostTest, TheDeviceCallbackNeverReadsASoundThatIsDecodedWhileItPlays) {
  open();
  struct Case {
    const char* name;
    AudioChannel channel;
    bool repeat;
  };
  for (const Case& c : {Case{"music, two seconds", AudioChannel::Music, false},
                        Case{"a looping effect of 0.3 s", AudioChannel::Effects, true}}) {
    SCOPED_TRACE(c.name);
    auto counts = std::make_shared<ThreadCountingReader::Counts>();
    // At 48'000 frames per second this is 0.3 seconds for the loop and two seconds for the music.
    const std::uint64_t frames = c.repeat ? 14'400 : 96'000;
    auto bytes = testkit::write_tone_wav(2, 48'000, frames, 440.0, 0.5F);
    const std::uint64_t length = bytes.size();
    ASSERT_TRUE(play_on_channel(host, c.channel,
                                AudioSource{std::make_unique<ThreadCountingReader>(std::move(bytes), counts),
                                            length, AudioFormat::Wav},
                                true, c.repeat));
    // Reads made while starting are set apart, so that the later check shows reading during
    // playback.
    const int calls_at_start = counts->calls.load();
    EXPECT_GT(calls_at_start, 0);
    // Three seconds of device buffers, the UI thread pruning after each.
    std::uint64_t heard = 0;
    for (int i = 0; i < 141; ++i) {
      const std::vector<float> buffer = pull_elsewhere(*output, 1'024);
      // Looks at the left sample of each stereo pair and counts the frame when it is not silent.
      for (std::size_t f = 0; f + 1 < buffer.size(); f += 2) heard += buffer[f] != 0.0F ? 1 : 0;
      // Decoding ahead happens in this call, so the thread that prunes is the one that reads the
      // file.
      static_cast<void>(prune_voices(host));
    }
    // Not a single read or seek came from the pulling thread.
    EXPECT_EQ(counts->elsewhere.load(), 0);
    EXPECT_GT(counts->calls.load(), calls_at_start) << "the file was read on as the sound played";
    if (c.repeat) {
      EXPECT_EQ(count(c.channel), 1U);
      // 141 buffers hold 144'384 frames, about ten passes of the loop. A gap at each repeat would
      // bring the count of sounding frames down.
      EXPECT_GT(heard, 130'000U) << "pass after pass, with no gap between them";
      host.voices()[0].handle.stop();
    } else {
      // The music played to its end (less the few zero crossings of the tone) and then ended.
      EXPECT_GT(heard, frames - 2'000);
      // More sounding frames than the source has would mean that part of it was played twice.
      EXPECT_LE(heard, frames);
      EXPECT_EQ(count(c.channel), 0U);
    }
    EXPECT_EQ(host.last_error(), audio_store::kAudioSuccess);
    // Lets the callback drop the stopped loop, so that the mixer holds nothing of this case when
    // the loop ends.
    static_cast<void>(output->pull(1'024));
    static_cast<void>(prune_voices(host));
  }
}

TEST_F(AudioHostTest, AFaultDecodedAheadReachesTheVoiceWhenTheMixerReachesIt) {
  open();
  testkit::WavContent bad;
  bad.kind = testkit::WavSampleKind::Float32;
  bad.channels = 2;
  bad.sample_rate = 48'000;
  bad.frames = 8'000;
  // Frames from 5'000 on are not numbers: far enough in to play several good buffers first.
  bad.sample = [](std::uint64_t frame, std::uint16_t) { return frame >= 5'000 ? std::nanf("") : 0.1F; };
  auto bytes = testkit::write_wav(bad);
  const std::uint64_t length = bytes.size();
  ASSERT_TRUE(play_on_channel(
      host, AudioChannel::Music,
      AudioSource{std::make_unique<MemoryAudioReader>(std::move(bytes)), length, AudioFormat::Wav}, true,
      false));
  // The decoding has met the bad sample already; the voice plays what came before it.
  EXPECT_EQ(prune_voices(host).voices[0], 1U);
  // Two buffers reach frame 2'048, well before the bad one, so the voice must still be there
  // without an error.
  static_cast<void>(output->pull(1'024));
  static_cast<void>(output->pull(1'024));
  EXPECT_EQ(prune_voices(host).voices[0], 1U);
  EXPECT_EQ(host.last_error(), audio_store::kAudioSuccess);
  // Four more buffers bring the total to 6'144 frames, past frame 5'000, where the fault becomes
  // the voice's.
  for (int i = 0; i < 4; ++i) static_cast<void>(output->pull(1'024));
  const PruneSummary summary = prune_voices(host);
  EXPECT_EQ(summary.last_error, 11);
  EXPECT_EQ(summary.voices[0], 0U);
}

}  // namespace
}  // namespace zk::audio
