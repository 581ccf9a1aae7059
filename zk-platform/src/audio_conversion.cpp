// The program's own sample converter, behind the same seam as a backend's: positional channel
// mapping and linear interpolation between neighbouring frames. It serves the null form and the test
// doubles, whose output nobody hears, so simplicity matters more than filter quality.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "zk/platform/audio.h"

namespace zk::platform {
namespace {

constexpr std::uint16_t kMaxConvertedChannels = 8;
constexpr std::uint32_t kMaxConvertedRate = 192'000;
// Consumed input frames are dropped from the front of the buffer once this many have gathered, so
// that a long stream neither grows the buffer nor moves it on every call.
constexpr std::size_t kCompactFrames = 4'096;

[[nodiscard]] bool convertible(AudioFormatSpec spec) noexcept {
  return spec.channels >= 1 && spec.channels <= kMaxConvertedChannels && spec.sample_rate >= 1 &&
         spec.sample_rate <= kMaxConvertedRate;
}

class LinearConverter final : public AudioConverter {
 public:
  LinearConverter(AudioFormatSpec from, AudioFormatSpec to)
      : from_(from),
        to_(to),
        step_(static_cast<double>(from.sample_rate) / static_cast<double>(to.sample_rate)) {
    input_.reserve(static_cast<std::size_t>(kCompactFrames) * 4 * from.channels);
  }

  bool put(std::span<const float> samples) noexcept override {
    if (flushed_) return false;
    input_.insert(input_.end(), samples.begin(), samples.end());
    return true;
  }
  void flush() noexcept override { flushed_ = true; }
  bool reset() noexcept override {
    input_.clear();
    position_ = 0.0;
    flushed_ = false;
    return true;
  }

  [[nodiscard]] std::size_t available() const noexcept override { return frames_ready() * to_.channels; }

  [[nodiscard]] std::size_t take(std::span<float> out) noexcept override {
    const std::size_t frames = std::min(frames_ready(), out.size() / to_.channels);
    const std::size_t in_frames = input_.size() / from_.channels;
    std::array<float, kMaxConvertedChannels> frame{};
    for (std::size_t k = 0; k < frames; ++k) {
      const auto base = static_cast<std::size_t>(position_);
      const auto fraction = static_cast<float>(position_ - static_cast<double>(base));
      const std::size_t next = std::min(base + 1, in_frames - 1);
      for (std::uint16_t c = 0; c < from_.channels; ++c) {
        const float a = input_[base * from_.channels + c];
        const float b = input_[next * from_.channels + c];
        frame[c] = a + (b - a) * fraction;
      }
      map_channels(frame, out.subspan(k * to_.channels, to_.channels));
      position_ += step_;
    }
    compact();
    return frames * to_.channels;
  }

 private:
  [[nodiscard]] std::size_t frames_ready() const noexcept {
    const std::size_t frames = input_.size() / from_.channels;
    // Interpolation needs the frame after the position, except once the input has ended.
    const std::size_t limit = flushed_ ? frames : (frames == 0 ? 0 : frames - 1);
    const auto end = static_cast<double>(limit);
    if (end <= position_) return 0;
    return static_cast<std::size_t>(std::ceil((end - position_) / step_));
  }

  void map_channels(const std::array<float, kMaxConvertedChannels>& frame,
                    std::span<float> out) const noexcept {
    if (to_.channels >= from_.channels) {
      for (std::uint16_t c = 0; c < to_.channels; ++c) out[c] = frame[c % from_.channels];
      return;
    }
    for (std::uint16_t c = 0; c < to_.channels; ++c) {
      float sum = 0.0F;
      int count = 0;
      for (std::uint16_t i = c; i < from_.channels; i = static_cast<std::uint16_t>(i + to_.channels)) {
        sum += frame[i];
        ++count;
      }
      out[c] = sum / static_cast<float>(count);
    }
  }

  void compact() noexcept {
    const auto consumed = static_cast<std::size_t>(position_);
    if (consumed < kCompactFrames) return;
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(consumed * from_.channels));
    position_ -= static_cast<double>(consumed);
  }

  AudioFormatSpec from_;
  AudioFormatSpec to_;
  double step_;
  double position_ = 0.0;
  bool flushed_ = false;
  std::vector<float> input_;
};

}  // namespace

std::expected<std::unique_ptr<AudioConverter>, std::string> make_linear_audio_converter(AudioFormatSpec from,
                                                                                        AudioFormatSpec to) {
  if (!convertible(from) || !convertible(to)) {
    return std::unexpected(std::string("unsupported audio conversion format"));
  }
  return std::make_unique<LinearConverter>(from, to);
}

}  // namespace zk::platform
