// The program's own mixer, pulled by the output device on the facility's thread. At most 22 sinks
// are attached at a time; each plays one prepared source through a converter into the device's
// format, with its own pause, stop and volume. Attaching, reclaiming and every allocation happen on
// the UI thread: the device's callback only reads atomics, pulls samples and adds them up.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/playback_source.h"
#include "zk/platform/audio.h"

namespace zk::audio {

inline constexpr std::size_t kMaxMixerSinks = 22;
// Converters kept for reuse after their sink was released: one per sink slot is enough for a full
// mixer of sounds that all start again.
inline constexpr std::size_t kConverterPoolSize = kMaxMixerSinks;

// A flag per attached sink that the mixer sets when it lets go of the sink's output.
using MixerInputFlag = std::shared_ptr<std::atomic<bool>>;

// The controls of one sink, written by the UI thread and read by the mixer.
struct SinkControls {
  std::atomic<bool> paused{true};
  std::atomic<bool> stopped{false};
  std::atomic<float> volume{1.0F};
  std::atomic<std::uint32_t> queued{0};  // sources still queued in the sink (its one source, or none)
  std::atomic<bool> ended{false};        // the sink's end signal
};

// One sink: its source, the converter into the device's format and the buffers it mixes through,
// all made on the UI thread when it is attached.
struct MixerSink {
  SinkControls controls;
  std::unique_ptr<audio_store::PlaybackSource> source;
  std::unique_ptr<platform::AudioConverter> converter;
  platform::AudioFormatSpec converter_input{};  // the format the converter takes in
  MixerInputFlag done;
  std::vector<float> pulled;
  std::uint32_t source_rate = 0;
  std::uint16_t source_channels = 0;
  bool source_done = false;
  bool released_once = false;  // UI thread only: the pause was cleared at least once
  ~MixerSink();
};

class Mixer final : public platform::AudioRenderer {
 public:
  Mixer(std::shared_ptr<platform::AudioOutput> facility, platform::AudioDeviceConfig config);
  ~Mixer() override;

  [[nodiscard]] platform::AudioFormatSpec format() const noexcept { return config_.format; }

  // UI thread: attaches a paused sink playing `source`; `done` is set when the mixer lets it go.
  // Fails with error 12 when every slot is taken and with error 0 when the facility cannot convert.
  [[nodiscard]] std::expected<std::shared_ptr<MixerSink>, audio_store::AudioError> attach(
      std::unique_ptr<audio_store::PlaybackSource> source, MixerInputFlag done);
  // UI thread: replaces a never released sink's converter so that its source plays at `speed` times
  // its rate; false once the sink was released or when the facility cannot convert at that rate.
  [[nodiscard]] bool set_speed(MixerSink& sink, double speed);
  // UI thread: releases the sinks the mixer has let go of, keeping their converters for reuse.
  void reclaim();
  [[nodiscard]] std::size_t attached_sinks() const noexcept;
  [[nodiscard]] std::size_t pooled_converters() const noexcept { return pool_.size(); }
  // Sinks and decoded-sample sources kept for reuse after the mixer and every handle let go of them.
  [[nodiscard]] std::size_t spare_sinks() const noexcept { return spare_sinks_.size(); }
  [[nodiscard]] std::size_t spare_decoded_sources() const noexcept { return spare_decoded_.size(); }
  // UI thread: a released decoded-sample source, emptied, for `audio_store::decoded_source` to fill
  // again; none when no such source is kept.
  [[nodiscard]] std::unique_ptr<audio_store::DecodedSource> take_spare_decoded_source() noexcept;
  // Buffers rendered so far, counted after each buffer's changes to its sinks.
  [[nodiscard]] std::uint64_t renders() const noexcept { return renders_.load(std::memory_order_acquire); }

  void render(std::span<float> interleaved) noexcept override;

 private:
  enum class SlotState : std::uint8_t { Free = 0, Attached = 1, Dropped = 2 };
  struct PooledConverter {
    platform::AudioFormatSpec input{};
    std::unique_ptr<platform::AudioConverter> converter;
  };
  [[nodiscard]] bool mix_sink(MixerSink& sink, std::span<float> out) noexcept;
  void drop(std::size_t slot) noexcept;
  // UI thread: a converter from `input` into the device's format, reused from the pool when one is
  // there (creating one is most of the cost of starting a sound).
  [[nodiscard]] std::unique_ptr<platform::AudioConverter> take_converter(platform::AudioFormatSpec input);
  // UI thread: keeps a converter the mixer no longer reads, emptied, for the next sound of its format.
  void pool_converter(platform::AudioFormatSpec input, std::unique_ptr<platform::AudioConverter> converter);
  // UI thread: empties a reclaimed sink that nothing else holds and keeps it, with its pull buffer,
  // for the next attach; its source is kept too when it played decoded samples.
  void keep_spare_sink(std::shared_ptr<MixerSink> sink);

  std::shared_ptr<platform::AudioOutput> facility_;
  platform::AudioDeviceConfig config_;
  std::array<std::atomic<SlotState>, kMaxMixerSinks> states_{};
  std::array<MixerSink*, kMaxMixerSinks> sinks_{};                  // read by the callback
  std::array<std::shared_ptr<MixerSink>, kMaxMixerSinks> owned_{};  // UI thread only
  std::vector<float> converted_;
  std::atomic<std::uint64_t> renders_{0};
  std::vector<PooledConverter> pool_;            // UI thread only, oldest first
  std::vector<std::vector<float>> spare_pulled_;  // UI thread only: pull buffers of released sinks
  std::vector<std::shared_ptr<MixerSink>> spare_sinks_;                     // UI thread only
  // UI thread only: sinks let go of while a handle still held them, kept once it is gone.
  std::vector<std::shared_ptr<MixerSink>> held_sinks_;
  std::vector<std::unique_ptr<audio_store::DecodedSource>> spare_decoded_;  // UI thread only
};

// The device formats that every source must convert from: 1 to 8 channels at 100 and 192,000 Hz.
[[nodiscard]] bool converts_every_source_format(platform::AudioOutput& facility,
                                                platform::AudioFormatSpec device);

}  // namespace zk::audio
