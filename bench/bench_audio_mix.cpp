// One 1,024-frame device buffer of 48 kHz stereo mixed from 22 sinks, as SDL's callback asks for it:
// two 8-channel 192 kHz sources, the rest stereo and mono at the usual rates, each decoded from WAV
// bytes in memory and converted through SDL's audio streams. Sinks whose sound ended are attached
// afresh outside the timed part. Goal: at most 1 ms per buffer. `BM_MixDeviceBuffer` decodes on the
// callback; `BM_MixDeviceBufferReadAhead` plays the sinks as the audio host does, from samples decoded
// ahead outside the callback (the fill is outside the timed part), so the callback only copies them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "zk/audio/mixer.h"
#include "zk/audio_store/audio_source.h"
#include "zk/audio_store/playback_source.h"
#include "zk/audio_store/read_ahead.h"
#include "zk/render/sdl_audio.h"
#include "zk/testkit/wav_writer.h"

namespace bench_audio_mix {
namespace {

using zk::audio_store::AudioChannel;
using zk::audio_store::AudioFormat;
using zk::audio_store::AudioSource;
using zk::audio_store::MemoryAudioReader;

constexpr std::uint32_t kBufferFrames = 1'024;
constexpr zk::platform::AudioDeviceConfig kDevice{{48'000, 2}, kBufferFrames};

struct SoundKind {
  std::uint16_t channels;
  std::uint32_t rate;
  zk::testkit::WavSampleKind kind;
};

struct MixFixture {
  explicit MixFixture(bool ahead = false) : read_ahead(ahead) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    facility = *zk::render::open_sdl_audio();
    mixer = std::make_shared<zk::audio::Mixer>(facility, kDevice);
    const std::vector<SoundKind> kinds = {
        {8, 192'000, zk::testkit::WavSampleKind::Pcm16}, {8, 192'000, zk::testkit::WavSampleKind::Float32},
        {2, 44'100, zk::testkit::WavSampleKind::Pcm16},  {2, 48'000, zk::testkit::WavSampleKind::Pcm16},
        {1, 22'050, zk::testkit::WavSampleKind::Pcm16},  {2, 44'100, zk::testkit::WavSampleKind::Float32}};
    for (std::size_t i = 0; i < zk::audio::kMaxMixerSinks; ++i) {
      const SoundKind kind = i < 2 ? kinds[i] : kinds[2 + i % 4];
      // Two seconds of a tone per sound.
      sounds.push_back(std::make_shared<const std::vector<std::uint8_t>>(zk::testkit::write_tone_wav(
          kind.channels, kind.rate, 2 * kind.rate, 220.0 + 20.0 * static_cast<double>(i), 0.3F, kind.kind)));
    }
    sinks.resize(sounds.size());
    aheads.resize(sounds.size());
    refill();
  }

  void refill() {
    mixer->reclaim();
    for (std::size_t i = 0; i < sounds.size(); ++i) {
      if (sinks[i] && !sinks[i]->controls.ended.load()) continue;
      sinks[i].reset();
      auto source = zk::audio_store::build_checked_source(
          AudioSource{std::make_unique<MemoryAudioReader>(sounds[i]), sounds[i]->size(), AudioFormat::Wav},
          AudioChannel::Music);
      std::unique_ptr<zk::audio_store::PlaybackSource> playable = std::move(*source);
      if (read_ahead) {
        zk::audio_store::PlaybackFault fault =
            static_cast<zk::audio_store::CheckedSource&>(*playable).fault();
        aheads[i] = std::make_shared<zk::audio_store::ReadAhead>(
            std::move(playable), fault, std::make_shared<zk::audio_store::PlaybackFaultCell>(), nullptr);
        aheads[i]->fill();
        playable = std::make_unique<zk::audio_store::ReadAheadSource>(aheads[i]);
      }
      auto sink = mixer->attach(std::move(playable), std::make_shared<std::atomic<bool>>(false));
      (*sink)->controls.volume.store(0.5F);
      (*sink)->controls.paused.store(false);
      sinks[i] = std::move(*sink);
    }
  }

  std::shared_ptr<zk::platform::AudioOutput> facility;
  std::shared_ptr<zk::audio::Mixer> mixer;
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> sounds;
  std::vector<std::shared_ptr<zk::audio::MixerSink>> sinks;
  std::vector<std::shared_ptr<zk::audio_store::ReadAhead>> aheads;
  bool read_ahead;
};

void BM_MixDeviceBuffer(benchmark::State& state) {
  MixFixture fixture;
  std::vector<float> buffer(kBufferFrames * kDevice.format.channels);
  for (auto _ : state) {
    fixture.mixer->render(buffer);
    benchmark::DoNotOptimize(buffer.data());
    if (fixture.mixer->attached_sinks() < zk::audio::kMaxMixerSinks) {
      state.PauseTiming();
      fixture.refill();
      state.ResumeTiming();
    }
  }
  state.counters["sinks"] = static_cast<double>(fixture.mixer->attached_sinks());
}
BENCHMARK(BM_MixDeviceBuffer)->Unit(benchmark::kMicrosecond);

void BM_MixDeviceBufferReadAhead(benchmark::State& state) {
  MixFixture fixture(true);
  std::vector<float> buffer(kBufferFrames * kDevice.format.channels);
  for (auto _ : state) {
    fixture.mixer->render(buffer);
    benchmark::DoNotOptimize(buffer.data());
    state.PauseTiming();
    for (const auto& ahead : fixture.aheads) ahead->fill();
    if (fixture.mixer->attached_sinks() < zk::audio::kMaxMixerSinks) fixture.refill();
    state.ResumeTiming();
  }
  state.counters["sinks"] = static_cast<double>(fixture.mixer->attached_sinks());
}
BENCHMARK(BM_MixDeviceBufferReadAhead)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_audio_mix
