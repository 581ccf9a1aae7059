/*
 * Drives the read-ahead ring by hand on a single thread: WAV bytes built in memory become a
 * checked source, `fill` decodes from it into the ring, and `take` or a `ReadAheadSource` drains
 * it. Since the tests choose when each side runs, an underrun, the end of a sound and a fault all
 * occur at known sample counts. Two fault cells are involved, the source's own and the voice's,
 * and the tests watch when the voice's changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zk/audio_store/audio_source.h"
#include "zk/audio_store/playback_source.h"
#include "zk/audio_store/read_ahead.h"
#include "zk/testkit/wav_writer.h"

namespace zk::audio_store {
namespace {

std::shared_ptr<ReadAhead> ahead_of(std::vector<std::uint8_t> bytes, AudioChannel channel,
                                    PlaybackFault voice) {
  const std::uint64_t length = bytes.size();
  auto checked = build_checked_source(
      AudioSource{std::make_unique<MemoryAudioReader>(std::move(bytes)), length, AudioFormat::Wav}, channel);
  EXPECT_TRUE(checked.has_value());
  // Taken before the call below because argument order is unspecified: `checked` might already be
  // moved from when its fault is read.
  PlaybackFault inner = (*checked)->fault();
  return std::make_shared<ReadAhead>(std::move(*checked), std::move(inner), std::move(voice), nullptr);
}

TEST(ReadAhead, TheRingHoldsHalfASecondWithinItsBounds) {
  struct Case {
    std::uint32_t rate;
    std::uint16_t channels;
    std::size_t samples;
  };
  // Half a second is rate times channels over two, as 48,000 * 2 / 2 = 48,000. The short cases are
  // raised to 4,096 frames: 8,000 Hz with 3 channels would give 12,000 but expects 4,096 * 3 =
  // 12,288.
  for (const Case& c : {Case{48'000, 2, 48'000}, Case{44'100, 1, 22'050}, Case{100, 1, 4'096},
                        Case{192'000, 8, 768'000}, Case{8'000, 3, 12'288}})
    EXPECT_EQ(read_ahead_samples(c.rate, c.channels), c.samples) << c.rate << " Hz, " << c.channels;
}

TEST(ReadAhead, AnEmptyRingIsAnUnderrunAndTheSoundEndsAfterItsLastSample) {
  // 30,000 frames of mono: more than the ring's 24,000 samples at 48 kHz.
  auto voice = std::make_shared<PlaybackFaultCell>();
  auto ahead = ahead_of(testkit::write_tone_wav(1, 48'000, 30'000, 440.0, 0.5F), AudioChannel::Music, voice);
  ReadAheadSource source(ahead);
  EXPECT_EQ(source.sample_rate(), 48'000U);
  EXPECT_EQ(source.channel_count(), 1U);
  EXPECT_EQ(source.total_frames(), std::optional<std::uint64_t>(30'000));
  EXPECT_FALSE(source.seek(0).has_value());

  std::vector<float> out(10'000);
  EXPECT_EQ(source.pull_samples(out), 0U);  // nothing decoded yet
  EXPECT_FALSE(source.finished());
  ahead->fill();
  EXPECT_EQ(ahead->ready(), ahead->capacity());
  std::size_t total = 0;
  // The pulls return 10,000, 10,000 and 4,000, which empties the ring.
  for (int i = 0; i < 3; ++i) total += source.pull_samples(out);
  EXPECT_EQ(total, 24'000U);
  EXPECT_EQ(source.pull_samples(out), 0U);
  EXPECT_FALSE(source.finished()) << "an underrun, not the end";
  ahead->fill();
  EXPECT_TRUE(ahead->source_ended());
  EXPECT_EQ(source.pull_samples(out), 6'000U);
  EXPECT_TRUE(source.finished());
  EXPECT_EQ(voice->value(), 0);
}

TEST(ReadAhead, AFaultReachesTheVoiceOnlyAfterTheSamplesBeforeIt) {
  testkit::WavContent bad;
  // Float samples are needed because integer PCM cannot hold a NaN.
  bad.kind = testkit::WavSampleKind::Float32;
  bad.channels = 2;
  bad.sample_rate = 48'000;
  bad.frames = 2'000;
  bad.sample = [](std::uint64_t frame, std::uint16_t) { return frame >= 1'000 ? std::nanf("") : 0.1F; };
  auto voice = std::make_shared<PlaybackFaultCell>();
  auto ahead = ahead_of(testkit::write_wav(bad), AudioChannel::Effects, voice);
  ahead->fill();
  EXPECT_TRUE(ahead->source_ended());
  // The 1,000 good stereo frames before the first NaN give 2,000 samples.
  EXPECT_EQ(ahead->ready(), 2'000U);
  EXPECT_EQ(voice->value(), 0);
  std::vector<float> out(1'500);
  EXPECT_EQ(ahead->take(out), 1'500U);
  EXPECT_EQ(voice->value(), 0);
  // This take drains the last 500 samples, and only then does the voice's cell show the fault.
  EXPECT_EQ(ahead->take(out), 500U);
  EXPECT_TRUE(ahead->finished());
  EXPECT_EQ(voice->value(), 5);
}

TEST(ReadAhead, ALoopingSoundTakesItsPassesInTheFill) {
  auto bytes = testkit::write_tone_wav(1, 22'050, 1'000, 440.0, 0.5F);
  const std::uint64_t length = bytes.size();
  auto shared = SharedAudioReader::wrap(std::make_unique<MemoryAudioReader>(std::move(bytes)));
  auto first = build_checked_source(AudioSource{shared->open_reader(), length, AudioFormat::Wav},
                                    AudioChannel::Effects);
  ASSERT_TRUE(first.has_value());
  auto passes = std::make_shared<RepeatedPasses>(shared, length, AudioFormat::Wav, AudioChannel::Effects);
  auto looped = std::make_unique<RepeatedSource>(std::move(*first), passes);
  PlaybackFault inner = looped->fault();
  auto voice = std::make_shared<PlaybackFaultCell>();
  // The ring shares `passes` with the looped source it owns.
  ReadAhead ahead(std::move(looped), std::move(inner), voice, passes);
  ahead.fill();
  // One fill opens at most its rounds' passes: 16 passes of 1,000 frames, within the 11,025 of the ring.
  EXPECT_EQ(ahead.ready(), 11'025U);
  std::vector<float> out(11'025);
  EXPECT_EQ(ahead.take(out), 11'025U);
  // A second full ring brings the total to 22,050 samples from a 1,000-frame file, so the loop
  // carries on across fills.
  ahead.fill();
  EXPECT_EQ(ahead.ready(), 11'025U);
  EXPECT_FALSE(ahead.source_ended());
  EXPECT_EQ(voice->value(), 0);
}

}  // namespace
}  // namespace zk::audio_store
