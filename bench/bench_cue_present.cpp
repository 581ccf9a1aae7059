// The cue presentation of one display frame's worth of match audio from a warm byte cache: 12 cue
// frames (one per engine step) of 8 actor effect cues each, every cue opened from the cached bytes
// and started on the original audio model, its sinks converted by SDL's audio streams. Goal: at
// most 100 µs.
//
// The device is pulled by the benchmark, outside the timed part, after each cue frame: a sound that a
// newer cue of its tumbet replaced is let go by the mixer at its next buffer, and 96 starts between
// two buffers would exceed the mixer's 22 sinks. The time is taken around each frame's presentation
// with the steady clock rather than by pausing the benchmark's timer around each pull: pausing and
// resuming read the process's CPU clock through a system call each time, and those 24 calls cost
// about a tenth of the work measured.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/cue_commit/cue_commit.h"
#include "zk/cue_commit/sound_names.h"
#include "zk/cue_present/cue_present.h"
#include "zk/render/sdl_audio.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"

namespace bench_cue_present {
namespace {

using zk::cue_commit::CueFrame;
using zk::cue_commit::CueRecord;
using zk::cue_commit::CueRecordKind;

constexpr std::size_t kFramesPerDisplayFrame = 12;
constexpr std::uint32_t kCuesPerFrame = 8;
constexpr std::array<std::uint32_t, kCuesPerFrame> kSounds = {37, 38, 39, 41, 43, 48, 50, 76};

// SDL's converters with a device that the benchmark pulls itself.
class PulledOutput final : public zk::platform::AudioOutput {
 public:
  explicit PulledOutput(std::shared_ptr<zk::platform::AudioOutput> sdl) : sdl_(std::move(sdl)) {}
  std::expected<zk::platform::AudioDeviceConfig, std::string> default_output() override {
    return zk::platform::AudioDeviceConfig{{48'000, 2}, 256};
  }
  std::expected<std::unique_ptr<zk::platform::AudioStream>, std::string> open_output(
      const zk::platform::AudioDeviceConfig&, std::shared_ptr<zk::platform::AudioRenderer> renderer,
      zk::platform::AudioStreamErrorCallback) override {
    renderer_.store(std::make_shared<std::shared_ptr<zk::platform::AudioRenderer>>(std::move(renderer)));
    return std::make_unique<Stream>();
  }
  std::expected<std::unique_ptr<zk::platform::AudioConverter>, std::string> make_converter(
      zk::platform::AudioFormatSpec from, zk::platform::AudioFormatSpec to) override {
    return sdl_->make_converter(from, to);
  }
  void pull() {
    auto renderer = renderer_.load();
    if (renderer == nullptr || *renderer == nullptr) return;
    std::vector<float> buffer(256 * 2);
    (*renderer)->render(buffer);
  }

 private:
  class Stream final : public zk::platform::AudioStream {
   public:
    std::expected<void, std::string> start() override { return {}; }
  };
  std::shared_ptr<zk::platform::AudioOutput> sdl_;
  std::atomic<std::shared_ptr<std::shared_ptr<zk::platform::AudioRenderer>>> renderer_;
};

struct PresentFixture {
  PresentFixture() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    output = std::make_shared<PulledOutput>(*zk::render::open_sdl_audio());
    host = std::make_unique<zk::audio::AudioHost>(output);
    (void)host->start_audio_output();
    host->set_pending(true);
    for (int i = 0; i < 10'000 && host->pending(); ++i) {
      (void)zk::audio::prune_voices(*host);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (const std::uint32_t sound : kSounds) {
      folder.add_file(std::string(zk::cue_present::kEffectsFolder) +
                          std::string(zk::cue_commit::effect_wav_names[sound - 1]),
                      zk::testkit::write_tone_wav(1, 22'050, 1'102, 200.0 + sound, 0.5F));
    }
    store = std::make_shared<const zk::assets::AssetStore>(
        zk::assets::build_asset_index(folder.root(), zk::assets::standard_asset_source_limits()).value());
    std::vector<zk::cue_projection::AudioRosterEntry> roster;
    for (std::uint32_t member = 1; member <= kCuesPerFrame; ++member) roster.push_back({"", 1, member});
    projection = std::make_shared<const zk::cue_projection::CueProjection>(
        zk::cue_projection::CueProjection{roster, store, 1});
    zk::cue_present::warm_byte_cache(state.cache, store, zk::cue_present::match_sound_paths());
    for (std::uint32_t i = 0; i < kCuesPerFrame; ++i) {
      CueRecord record;
      record.kind = CueRecordKind::Actor;
      record.movement.team = 1;
      record.movement.member = i + 1;
      record.movement.owner_team = 1;
      record.movement.effect = 1;
      record.movement.effect_kind = 1;
      record.movement.sound = kSounds[i];
      frame.records.push_back(record);
    }
    frame.projection = projection;
  }

  zk::testkit::GameFolder folder;
  std::shared_ptr<PulledOutput> output;
  std::unique_ptr<zk::audio::AudioHost> host;
  std::shared_ptr<const zk::assets::AssetStore> store;
  std::shared_ptr<const zk::cue_projection::CueProjection> projection;
  zk::cue_present::CueAudioState state = zk::cue_present::new_cue_audio_state();
  zk::cue_present::CueNotice notice;
  std::string status;
  CueFrame frame;
  std::uint64_t step = 0;
};

void BM_PresentCueFrames(benchmark::State& bench) {
  PresentFixture fixture;
  zk::cue_present::CuePresentation context{
      1, fixture.state, fixture.notice, *fixture.host, fixture.status, fixture.store};
  using Clock = std::chrono::steady_clock;
  for (auto _ : bench) {
    Clock::duration presenting{};
    for (std::size_t i = 0; i < kFramesPerDisplayFrame; ++i) {
      fixture.frame.step = ++fixture.step;
      const Clock::time_point start = Clock::now();
      zk::cue_present::present_cue_frame(context, fixture.frame);
      presenting += Clock::now() - start;
      fixture.output->pull();
    }
    benchmark::DoNotOptimize(fixture.status);
    bench.SetIterationTime(std::chrono::duration<double>(presenting).count());
  }
  if (!fixture.status.empty()) bench.SkipWithError(fixture.status.c_str());
  bench.SetItemsProcessed(bench.iterations() * kFramesPerDisplayFrame * kCuesPerFrame);
}
BENCHMARK(BM_PresentCueFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_cue_present
