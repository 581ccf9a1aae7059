// The audio host on SDL's own output: the disk driver writes what the device plays to a file, which
// the tests read back.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/render/sdl_audio.h"
#include "zk/testkit/wav_writer.h"

namespace zk {
namespace {

using audio::AudioChannel;
using audio::AudioHost;
using audio::AudioOutputState;
using audio::ChannelLevel;

template <typename Condition>
bool eventually(Condition condition, int milliseconds = 10'000) {
  for (int i = 0; i < milliseconds; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

audio::AudioSource tone_source() {
  // 440 Hz at half scale for 0.4 s.
  auto bytes = testkit::write_tone_wav(2, 48'000, 19'200, 440.0, 0.5F);
  const std::uint64_t length = bytes.size();
  return {std::make_unique<audio_store::MemoryAudioReader>(std::move(bytes)), length,
          audio_store::AudioFormat::Wav};
}

class SdlAudioTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    auto opened = render::open_sdl_audio();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    output_ = new std::shared_ptr<platform::AudioOutput>(std::move(*opened));
  }
  static void TearDownTestSuite() {
    delete output_;
    output_ = nullptr;
  }

  SdlAudioTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zk-sdl-audio-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  ~SdlAudioTest() override { std::filesystem::remove_all(folder_); }

  static bool open(AudioHost& host) {
    auto started = host.start_audio_output();
    if (!started.has_value()) return false;
    host.set_pending(true);
    return eventually([&] { return (audio::prune_voices(host), !host.pending()); }) &&
           host.output_state() == AudioOutputState::Ready;
  }

  // Waits until the closed output thread has closed its device.
  static bool finish(AudioHost& host) {
    return eventually([&] { return (host.close_audio_output(), !host.has_closing_host()); });
  }

  // Plays the tone at `volume` percent into its own file and returns the RMS of the file's loudest
  // tenth-second window: the start and end of the file are silence around the tone.
  double played_rms(std::uint8_t volume, const std::string& name) {
    const std::string file = folder_ + "/" + name;
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    double rms = 0.0;
    {
      AudioHost host(*output_);
      EXPECT_TRUE(open(host));
      host.set_level(AudioChannel::Effects, ChannelLevel{0, volume});
      EXPECT_TRUE(audio::play_on_channel(host, AudioChannel::Effects, tone_source(), false, false));
      EXPECT_TRUE(eventually([&] { return audio::prune_voices(host).voices[1] == 0; }));
      // Half a second more, so the tone's last buffers reach the file.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      host.close_audio_output();
      EXPECT_TRUE(finish(host));
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    constexpr std::size_t kWindow = 4'800 * 2;
    for (std::size_t start = 0; start + kWindow <= samples.size(); start += kWindow / 2) {
      double sum = 0.0;
      for (std::size_t i = start; i < start + kWindow; ++i) sum += samples[i] * samples[i];
      rms = std::max(rms, std::sqrt(sum / kWindow));
    }
    return rms;
  }

  static std::shared_ptr<platform::AudioOutput>* output_;
  std::string folder_;
};

std::shared_ptr<platform::AudioOutput>* SdlAudioTest::output_ = nullptr;

TEST_F(SdlAudioTest, ATestToneAtHalfVolumeGivesHalfTheLevel) {
  const double full = played_rms(100, "full.raw");
  const double half = played_rms(50, "half.raw");
  EXPECT_NEAR(full, 0.5 / std::sqrt(2.0), 0.03);
  EXPECT_NEAR(half / full, 0.5, 0.03);
}

TEST_F(SdlAudioTest, ARemovedDeviceLosesTheOutput) {
  ::setenv("SDL_DISKAUDIOFILE", (folder_ + "/removed.raw").c_str(), 1);
  AudioHost host(*output_);
  ASSERT_TRUE(open(host));
  ASSERT_TRUE(audio::play_on_channel(host, AudioChannel::Music, tone_source(), false, true));
  EXPECT_FALSE(host.audio_output_lost());
  // SDL numbers opened output devices from 2; the removal of each is announced the way SDL does.
  for (Uint32 device = 2; device < 16; ++device) {
    SDL_Event event{};
    event.type = SDL_AUDIODEVICEREMOVED;
    event.adevice.which = device;
    event.adevice.iscapture = 0;
    SDL_PushEvent(&event);
  }
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_AUDIODEVICEREMOVED);
  EXPECT_TRUE(host.audio_output_lost());
  const audio::PruneSummary summary = audio::prune_voices(host);
  EXPECT_EQ(summary.output_state, AudioOutputState::Lost);
  EXPECT_EQ(summary.last_error, 1);
  EXPECT_TRUE(host.voices().empty());
  EXPECT_TRUE(finish(host));
}

// A reused converter plays its next sound exactly as a new one would: the reset drops what a sound
// stopped halfway left queued and in the resampler, and a converter that was never fed gives itself
// back unchanged.
TEST_F(SdlAudioTest, AResetConverterPlaysTheNextSoundAsANewOneWould) {
  const platform::AudioFormatSpec from{22'050, 1};
  const platform::AudioFormatSpec to{48'000, 2};
  std::vector<float> first(2'048);
  std::vector<float> second(1'500);
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = std::sin(static_cast<float>(i) * 0.11F);
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = 0.25F * std::cos(static_cast<float>(i) * 0.05F);
  const auto play = [&](platform::AudioConverter& converter) {
    EXPECT_TRUE(converter.put(second));
    converter.flush();
    std::vector<float> out(converter.available());
    out.resize(converter.take(out));
    return out;
  };
  auto fresh = (*output_)->make_converter(from, to);
  ASSERT_TRUE(fresh.has_value()) << fresh.error();
  const std::vector<float> expected = play(**fresh);
  ASSERT_FALSE(expected.empty());

  auto stopped = (*output_)->make_converter(from, to);
  ASSERT_TRUE(stopped.has_value());
  ASSERT_TRUE((*stopped)->put(first));
  std::vector<float> some(256);
  ASSERT_GT((*stopped)->take(some), 0U);
  ASSERT_GT((*stopped)->available(), 0U);
  ASSERT_TRUE((*stopped)->reset());
  EXPECT_EQ((*stopped)->available(), 0U);
  EXPECT_EQ(play(**stopped), expected);

  auto unused = (*output_)->make_converter(from, to);
  ASSERT_TRUE(unused.has_value());
  ASSERT_TRUE((*unused)->reset());
  EXPECT_EQ((*unused)->available(), 0U);
  EXPECT_EQ(play(**unused), expected);
  // Reset after a sound, reset again unfed, and the next sound is still a new one's.
  ASSERT_TRUE((*unused)->reset());
  ASSERT_TRUE((*unused)->reset());
  EXPECT_EQ(play(**unused), expected);
}

}  // namespace
}  // namespace zk
