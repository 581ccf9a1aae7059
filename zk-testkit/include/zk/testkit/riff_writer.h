// Writer of RIFF/WAVE files chunk by chunk, for the user WAV tests, fuzz seeds and benchmarks: any
// chunk list (format, data, LIST, odd sizes with or without their pad byte) under a RIFF size that
// may differ from the true one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zk::testkit {

struct RiffChunkContent {
  std::string_view id;  // four characters
  std::vector<std::uint8_t> data;
  // A chunk of odd size is followed by its pad byte unless this is false.
  bool pad = true;
  // A chunk size to declare instead of the data's length.
  std::optional<std::uint32_t> declared_size{};
};

// The 16 bytes of a PCM format chunk; block alignment and byte rate follow from the others unless
// given.
struct PcmFormatContent {
  std::uint16_t tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 22'050;
  std::uint16_t bits_per_sample = 16;
  std::optional<std::uint16_t> block_align{};
  std::optional<std::uint32_t> byte_rate{};
};

[[nodiscard]] std::vector<std::uint8_t> write_pcm_format_chunk(const PcmFormatContent& format);

// "RIFF", the size (the true one, the file's length less 8, unless given), "WAVE" and the chunks.
[[nodiscard]] std::vector<std::uint8_t> write_riff_wave(const std::vector<RiffChunkContent>& chunks,
                                                        std::optional<std::uint32_t> riff_size = {});

// A plain PCM WAV of silent frames: the format chunk, then the data chunk (with its pad byte).
[[nodiscard]] std::vector<std::uint8_t> write_pcm_wav(std::uint16_t channels, std::uint32_t sample_rate,
                                                      std::uint16_t bits_per_sample, std::uint64_t frames);

}  // namespace zk::testkit
