// Writer of small RIFF WAVE files for the sound tests, fuzz seeds and benchmarks: 16-bit PCM or
// 32-bit float samples with any channel count and rate, optionally with a declared frame count
// (the fact chunk of float files and the data size) that differs from the samples written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zk::testkit {

enum class WavSampleKind : std::uint8_t { Pcm16, Float32 };

struct WavContent {
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 22'050;
  WavSampleKind kind = WavSampleKind::Pcm16;
  std::uint64_t frames = 0;
  // The sample of a frame and channel, from -1 to 1 for PCM (float files keep it as given).
  std::function<float(std::uint64_t frame, std::uint16_t channel)> sample = [](std::uint64_t, std::uint16_t) {
    return 0.0F;
  };
  // A data chunk size to declare instead of the real one.
  std::optional<std::uint32_t> declared_data_bytes{};
};

[[nodiscard]] std::vector<std::uint8_t> write_wav(const WavContent& content);

// A sine tone of `frequency` Hz at `amplitude` on every channel.
[[nodiscard]] std::vector<std::uint8_t> write_tone_wav(std::uint16_t channels, std::uint32_t sample_rate,
                                                       std::uint64_t frames, double frequency,
                                                       float amplitude,
                                                       WavSampleKind kind = WavSampleKind::Pcm16);

}  // namespace zk::testkit
