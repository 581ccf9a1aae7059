// The ring between the UI thread's decoding and the mixer's copying. Each side advances only its own
// counter; the UI thread publishes samples before it moves `written_`, and the end (with its fault)
// before it sets `ended_`, so the mixer that sees the end sees the last samples too.
#include "zk/audio_store/read_ahead.h"

#include <algorithm>

namespace zk::audio_store {

std::size_t read_ahead_samples(std::uint32_t rate, std::uint16_t channels) noexcept {
  const std::uint32_t bounded_rate = std::min(rate, kMaxSourceSampleRate);
  const std::uint16_t bounded_channels = std::clamp<std::uint16_t>(channels, 1, kMaxSourceChannels);
  const std::size_t frames = std::max<std::size_t>(
      static_cast<std::size_t>(bounded_rate) * kReadAheadMillis / 1'000, kMinReadAheadFrames);
  return frames * bounded_channels;
}

ReadAhead::ReadAhead(std::unique_ptr<PlaybackSource> inner, PlaybackFault inner_fault, PlaybackFault fault,
                     std::shared_ptr<RepeatedPasses> passes)
    : inner_(std::move(inner)),
      inner_fault_(std::move(inner_fault)),
      fault_(std::move(fault)),
      passes_(std::move(passes)),
      total_frames_(inner_->total_frames()),
      rate_(inner_->sample_rate()),
      channels_(std::max<std::uint16_t>(inner_->channel_count(), 1)) {
  ring_.resize(read_ahead_samples(rate_, channels_));
}

ReadAhead::~ReadAhead() = default;

void ReadAhead::fill() {
  if (ended_.load(std::memory_order_relaxed)) return;
  const std::size_t size = ring_.size();
  for (std::size_t round = 0; round < kMaxFillRounds; ++round) {
    if (passes_) passes_->prepare_ahead();
    const std::uint64_t written = written_.load(std::memory_order_relaxed);
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    const auto free = static_cast<std::size_t>(size - (written - read));
    const auto start = static_cast<std::size_t>(written % size);
    std::size_t room = std::min(free, size - start);
    room -= room % channels_;  // whole frames, so that a wrap never splits one
    if (room == 0) return;
    const std::size_t got = inner_->pull_samples(std::span<float>(ring_.data() + start, room));
    if (inner_->finished()) {
      // A fault may end the source inside a frame: the mixer never hears a partial frame.
      written_.store(written + got - got % channels_, std::memory_order_release);
      end_fault_.store(inner_fault_ ? inner_fault_->value() : std::uint8_t{0}, std::memory_order_relaxed);
      ended_.store(true, std::memory_order_release);
      return;
    }
    written_.store(written + got, std::memory_order_release);
    if (got == 0) return;  // nothing more for now: a looping sound's next pass is not ready yet
  }
}

std::size_t ReadAhead::take(std::span<float> out) noexcept {
  if (finished_ || out.empty()) return 0;
  // The end is looked at before the count, so that an end seen here covers every sample counted.
  const bool ended = ended_.load(std::memory_order_acquire);
  const std::uint64_t written = written_.load(std::memory_order_acquire);
  const std::uint64_t read = read_.load(std::memory_order_relaxed);
  const auto ready = static_cast<std::size_t>(written - read);
  const std::size_t count = std::min(ready, out.size());
  const std::size_t size = ring_.size();
  const auto start = static_cast<std::size_t>(read % size);
  const std::size_t first = std::min(count, size - start);
  std::copy_n(ring_.data() + start, first, out.data());
  std::copy_n(ring_.data(), count - first, out.data() + first);
  read_.store(read + count, std::memory_order_release);
  if (ended && count == ready) {
    finished_ = true;
    if (const std::uint8_t fault = end_fault_.load(std::memory_order_relaxed); fault != 0 && fault_) {
      fault_->raise(fault);
    }
  }
  return count;
}

}  // namespace zk::audio_store
