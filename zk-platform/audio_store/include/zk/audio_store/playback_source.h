// The sources the mixer pulls decoded samples from. A `CheckedSource` wraps one decoder over a
// guarded reader and checks every sample it hands on (format, sample budget, finite values); a
// `RepeatedSource` loops it, each further pass decoded from the same shared stream; preparation
// (`open_audio_source`, `build_checked_source`) probes a stream once before it is played.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/audio_source.h"

namespace zk::audio_store {

class AudioDecoder;

inline constexpr std::uint64_t kMaxPreparedSourceBytes = 16'777'216;
inline constexpr std::uint64_t kMaxRepeatedSourceBytes = 268'435'456;
inline constexpr std::uint16_t kMaxSourceChannels = 8;
inline constexpr std::uint32_t kMaxSourceSampleRate = 192'000;
inline constexpr std::uint64_t kMusicDurationSeconds = 1'800;
inline constexpr std::uint64_t kOtherDurationSeconds = 120;

[[nodiscard]] constexpr std::uint64_t duration_limit_seconds(AudioChannel channel) noexcept {
  return channel == AudioChannel::Music ? kMusicDurationSeconds : kOtherDurationSeconds;
}

// A source of interleaved float samples as the mixer pulls it. Samples come in blocks: a pull that
// fills less than it was given either ended the source (`finished`) or has nothing ready yet.
class PlaybackSource {
 public:
  PlaybackSource() = default;
  PlaybackSource(const PlaybackSource&) = delete;
  PlaybackSource& operator=(const PlaybackSource&) = delete;
  virtual ~PlaybackSource() = default;

  [[nodiscard]] virtual std::size_t pull_samples(std::span<float> out) = 0;
  [[nodiscard]] virtual bool finished() const noexcept = 0;
  [[nodiscard]] std::optional<float> next_sample() {
    float sample = 0.0F;
    if (pull_samples(std::span<float>(&sample, 1)) == 1) return sample;
    return std::nullopt;
  }
  [[nodiscard]] virtual std::uint16_t channel_count() const noexcept = 0;
  [[nodiscard]] virtual std::uint32_t sample_rate() const noexcept = 0;
  // The decoded length in frames when the decoder knows it.
  [[nodiscard]] virtual std::optional<std::uint64_t> total_frames() const noexcept = 0;
  // Playback sources cannot seek; the error names the source type.
  [[nodiscard]] virtual std::expected<void, std::string> seek(std::uint64_t frame) = 0;
};

class CheckedSource final : public PlaybackSource {
 public:
  CheckedSource(std::unique_ptr<AudioDecoder> decoder, PlaybackFault fault, float first_sample,
                std::uint64_t sample_budget) noexcept;
  ~CheckedSource() override;

  [[nodiscard]] std::size_t pull_samples(std::span<float> out) override;
  [[nodiscard]] bool finished() const noexcept override { return finished_; }
  [[nodiscard]] std::uint16_t channel_count() const noexcept override { return channels_; }
  [[nodiscard]] std::uint32_t sample_rate() const noexcept override { return rate_; }
  [[nodiscard]] std::optional<std::uint64_t> total_frames() const noexcept override;
  [[nodiscard]] std::expected<void, std::string> seek(std::uint64_t) override {
    return std::unexpected(std::string("seeking is not supported by CheckedSource"));
  }
  [[nodiscard]] const PlaybackFault& fault() const noexcept { return fault_; }
  [[nodiscard]] std::uint64_t remaining_sample_budget() const noexcept { return sample_budget_; }

 private:
  [[nodiscard]] bool format_changed() const noexcept;
  std::unique_ptr<AudioDecoder> decoder_;
  PlaybackFault fault_;
  std::optional<float> first_;
  std::uint64_t sample_budget_;
  std::uint32_t rate_;
  std::uint16_t channels_;
  bool finished_ = false;
};

// A sound played from its decoded samples. The samples were checked when they were decoded; the
// source still holds them to the sample budget of the channel it plays on.
class DecodedSource final : public PlaybackSource {
 public:
  DecodedSource(SharedDecodedSound sound, PlaybackFault fault, std::uint64_t sample_budget) noexcept
      : sound_(std::move(sound)), fault_(std::move(fault)), sample_budget_(sample_budget) {}

  [[nodiscard]] std::size_t pull_samples(std::span<float> out) override;
  [[nodiscard]] bool finished() const noexcept override { return finished_; }
  [[nodiscard]] std::uint16_t channel_count() const noexcept override { return sound_->channels; }
  [[nodiscard]] std::uint32_t sample_rate() const noexcept override { return sound_->sample_rate; }
  [[nodiscard]] std::optional<std::uint64_t> total_frames() const noexcept override {
    return sound_->samples.size() / sound_->channels;
  }
  [[nodiscard]] std::expected<void, std::string> seek(std::uint64_t) override {
    return std::unexpected(std::string("seeking is not supported by DecodedSource"));
  }
  [[nodiscard]] const PlaybackFault& fault() const noexcept { return fault_; }

  // Lets go of the samples and the fault cell, so that a released source can be kept for reuse.
  void release_sound() noexcept;
  // Starts the source afresh over `sound`, as a new source made with these arguments would.
  void restart(SharedDecodedSound sound, PlaybackFault fault, std::uint64_t sample_budget) noexcept;

 private:
  SharedDecodedSound sound_;
  PlaybackFault fault_;
  std::uint64_t sample_budget_;
  std::size_t position_ = 0;
  bool finished_ = false;
};

// The most samples a sound decoded ahead of time may hold: 4 MiB of them, which covers every short
// effect or phrase and keeps a cache of decoded sounds within its byte budget.
inline constexpr std::uint64_t kMaxDecodedSamples = 1'048'576;

// Decodes a whole source through a checked source for `channel`. An error is the preparation's
// (`build_checked_source`); a sound longer than `max_samples`, or one whose decoding raised a
// playback fault, gives no samples (none), so that it plays through its decoder and reports its
// fault where it happens.
[[nodiscard]] std::expected<SharedDecodedSound, AudioError> decode_whole_source(AudioSource source,
                                                                                AudioChannel channel,
                                                                                std::uint64_t max_samples);

// A playable source over decoded samples for `channel`; none when the samples do not fit the
// channel's sample budget or have no whole frame, and the sound must then be decoded afresh.
[[nodiscard]] std::unique_ptr<DecodedSource> decoded_source(const SharedDecodedSound& sound,
                                                            AudioChannel channel);
// The same with the caller's fault cell, in `spare` (a released source, emptied) when one is given,
// so that a sound start need not allocate either. `spare` is consumed either way.
[[nodiscard]] std::unique_ptr<DecodedSource> decoded_source(const SharedDecodedSound& sound,
                                                            AudioChannel channel, PlaybackFault fault,
                                                            std::unique_ptr<DecodedSource> spare);

// Checks that a stream's real length is its declared one (error 7, or 8 when it cannot seek) and
// leaves it at its start.
[[nodiscard]] std::expected<void, AudioError> check_declared_length(AudioReader& reader, std::uint64_t length);

// Checks that a stream's real length is its declared one, opens a decoder on it and takes the first
// sample, within the limits of `channel`.
[[nodiscard]] std::expected<std::unique_ptr<CheckedSource>, AudioError> build_checked_source(
    AudioSource source, AudioChannel channel);

// Prepares an effect or speech source: the size test, one full probe of the stream, and a source
// over the same bytes that can be read again. Music never comes through here.
[[nodiscard]] std::expected<AudioSource, AudioError> open_audio_source(AudioChannel channel,
                                                                       AudioSource source);

// The passes of a looping sound after the first: each is decoded afresh from the shared stream. The
// next pass is prepared ahead of need (`prepare_ahead`), so that the thread that plays the sound (the
// UI thread's read-ahead, `ReadAhead`) only swaps it in; the pass it swapped out is released by the
// next preparation.
class RepeatedPasses {
 public:
  RepeatedPasses(std::shared_ptr<SharedAudioReader> shared, std::uint64_t length, AudioFormat format,
                 AudioChannel channel) noexcept
      : shared_(std::move(shared)), length_(length), format_(format), channel_(channel) {}
  ~RepeatedPasses();
  RepeatedPasses(const RepeatedPasses&) = delete;
  RepeatedPasses& operator=(const RepeatedPasses&) = delete;

  // UI thread: releases a swapped-out pass and builds the next one when none is waiting.
  void prepare_ahead();
  // The playing thread: the waiting pass, or none; with none, `failure` tells whether one can come.
  [[nodiscard]] std::unique_ptr<CheckedSource> take_next() noexcept;
  [[nodiscard]] std::optional<AudioError> failure() const noexcept;
  // The playing thread: hands a finished pass back for release by the next preparation.
  void retire(std::unique_ptr<CheckedSource> pass) noexcept;
  [[nodiscard]] bool loops() const noexcept { return length_ >= 1 && length_ <= kMaxRepeatedSourceBytes; }

 private:
  std::shared_ptr<SharedAudioReader> shared_;
  std::uint64_t length_;
  AudioFormat format_;
  AudioChannel channel_;
  std::atomic<CheckedSource*> next_{nullptr};
  std::atomic<CheckedSource*> retired_{nullptr};
  std::atomic<std::uint8_t> failure_{kAudioSuccess};
};

class RepeatedSource final : public PlaybackSource {
 public:
  RepeatedSource(std::unique_ptr<CheckedSource> first, std::shared_ptr<RepeatedPasses> passes) noexcept;
  [[nodiscard]] std::size_t pull_samples(std::span<float> out) override;
  [[nodiscard]] bool finished() const noexcept override { return finished_; }
  [[nodiscard]] std::uint16_t channel_count() const noexcept override { return channels_; }
  [[nodiscard]] std::uint32_t sample_rate() const noexcept override { return rate_; }
  [[nodiscard]] std::optional<std::uint64_t> total_frames() const noexcept override { return std::nullopt; }
  [[nodiscard]] std::expected<void, std::string> seek(std::uint64_t) override {
    return std::unexpected(std::string("seeking is not supported by RepeatedSource"));
  }
  // The cell the voice list reads: the first pass's cell, into which later passes' faults are copied.
  [[nodiscard]] const PlaybackFault& fault() const noexcept { return fault_; }

 private:
  void end_with(std::uint8_t fault) noexcept;
  std::unique_ptr<CheckedSource> current_;
  std::shared_ptr<RepeatedPasses> passes_;
  PlaybackFault fault_;
  std::uint32_t rate_;
  std::uint16_t channels_;
  bool finished_ = false;
};

// The fault a failed preparation of a further pass writes into the voice's cell.
[[nodiscard]] std::uint8_t repeat_fault_from_error(AudioError error) noexcept;

}  // namespace zk::audio_store
