// Decoded samples read ahead of the mixer. A sound that is decoded while it plays (music, a sound
// too long to decode whole, a looping sound) reads its file and runs its decoder on the UI thread,
// which keeps a bounded ring of decoded samples filled; the device's callback only copies what is
// ready. An empty ring is an underrun, never the sound's end: the sound ends once its source ended
// and the callback has copied every sample decoded before that, and a playback fault reaches the
// voice's cell only then, as it would have reached it had the callback decoded the sound itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/audio_store/playback_source.h"

namespace zk::audio_store {

// Half a second of the source's samples, and never less than four mixer pulls of 1,024 frames.
inline constexpr std::uint32_t kReadAheadMillis = 500;
inline constexpr std::size_t kMinReadAheadFrames = 4'096;
// Rounds of decoding per fill: a looping sound of many short passes takes a pass per round, so one
// fill opens at most this many passes.
inline constexpr std::size_t kMaxFillRounds = 16;

// The ring's size in samples for a source of `rate` Hz and `channels` channels (1 to 8 channels, at
// most 192,000 Hz: at most 768,000 samples).
[[nodiscard]] std::size_t read_ahead_samples(std::uint32_t rate, std::uint16_t channels) noexcept;

class ReadAhead {
 public:
  // `inner` reads and decodes; `inner_fault` is its cell, copied into `fault` (the voice's cell)
  // when the callback reaches the end of what it decoded. `passes` are the further passes of a
  // looping `inner`, prepared by each fill.
  ReadAhead(std::unique_ptr<PlaybackSource> inner, PlaybackFault inner_fault, PlaybackFault fault,
            std::shared_ptr<RepeatedPasses> passes);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead();

  // UI thread: decodes into the free part of the ring until it is full, the source ended, or the
  // source has nothing more for now.
  void fill();
  // Mixer thread: copies up to `out.size()` ready samples.
  [[nodiscard]] std::size_t take(std::span<float> out) noexcept;
  [[nodiscard]] bool finished() const noexcept { return finished_; }

  [[nodiscard]] std::uint16_t channel_count() const noexcept { return channels_; }
  [[nodiscard]] std::uint32_t sample_rate() const noexcept { return rate_; }
  [[nodiscard]] std::optional<std::uint64_t> total_frames() const noexcept { return total_frames_; }
  [[nodiscard]] const PlaybackFault& fault() const noexcept { return fault_; }
  [[nodiscard]] std::size_t capacity() const noexcept { return ring_.size(); }
  [[nodiscard]] std::size_t ready() const noexcept {
    return static_cast<std::size_t>(written_.load(std::memory_order_acquire) -
                                    read_.load(std::memory_order_acquire));
  }
  // UI thread: whether the source ended (every sample it will give is in the ring or was taken).
  [[nodiscard]] bool source_ended() const noexcept { return ended_.load(std::memory_order_acquire); }

 private:
  std::unique_ptr<PlaybackSource> inner_;  // UI thread only
  PlaybackFault inner_fault_;
  PlaybackFault fault_;
  std::shared_ptr<RepeatedPasses> passes_;
  std::vector<float> ring_;
  std::atomic<std::uint64_t> written_{0};  // samples ever written; advanced by the UI thread
  std::atomic<std::uint64_t> read_{0};     // samples ever taken; advanced by the mixer thread
  std::atomic<bool> ended_{false};         // set by the UI thread after the source's last samples
  std::atomic<std::uint8_t> end_fault_{0};
  std::optional<std::uint64_t> total_frames_;
  std::uint32_t rate_;
  std::uint16_t channels_;
  bool finished_ = false;  // mixer thread only
};

// The mixer's side of a `ReadAhead`: what the sink plays.
class ReadAheadSource final : public PlaybackSource {
 public:
  explicit ReadAheadSource(std::shared_ptr<ReadAhead> ahead) noexcept : ahead_(std::move(ahead)) {}
  [[nodiscard]] std::size_t pull_samples(std::span<float> out) override { return ahead_->take(out); }
  [[nodiscard]] bool finished() const noexcept override { return ahead_->finished(); }
  [[nodiscard]] std::uint16_t channel_count() const noexcept override { return ahead_->channel_count(); }
  [[nodiscard]] std::uint32_t sample_rate() const noexcept override { return ahead_->sample_rate(); }
  [[nodiscard]] std::optional<std::uint64_t> total_frames() const noexcept override {
    return ahead_->total_frames();
  }
  [[nodiscard]] std::expected<void, std::string> seek(std::uint64_t) override {
    return std::unexpected(std::string("seeking is not supported by ReadAheadSource"));
  }

 private:
  std::shared_ptr<ReadAhead> ahead_;
};

}  // namespace zk::audio_store
