// RIFF WAVE files written field by field: the RIFF header, a format chunk (the extensible form for
// more than two channels), a fact chunk for float samples, and the data chunk.
#include "zk/testkit/wav_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace zk::testkit {
namespace {

// Turns a sample function into a complete wave file in memory. write_wav derives the block size
// and data length from the channels, sample kind and frame count, writes the chunks in
// little-endian order through the small put functions, and then asks for the samples frame by
// frame. The size in the opening header is patched last, from the finished length. write_tone_wav
// supplies a sine as the sample function and leaves the rest to write_wav.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The parameter type accepts an array of five characters, so a literal must have exactly four; its
// terminator is not written.
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

std::vector<std::uint8_t> write_wav(const WavContent& content) {
  const bool is_float = content.kind == WavSampleKind::Float32;
  const std::uint16_t bytes_per_sample = is_float ? 4 : 2;
  const std::uint16_t block = static_cast<std::uint16_t>(content.channels * bytes_per_sample);
  // For example, 100 frames of two 16-bit channels have a block of 4 bytes and 400 data bytes.
  const auto data_bytes = static_cast<std::uint32_t>(content.frames * block);
  const bool extensible = content.channels > 2;
  const std::uint16_t format_tag = is_float ? 3 : 1;

  std::vector<std::uint8_t> out;
  // 80 is the longest header: 12 for RIFF, 48 for the extensible format chunk, 12 for fact and 8
  // for the data chunk's head.
  out.reserve(80 + data_bytes);
  put_tag(out, "RIFF");
  put_u32(out, 0);  // patched below
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_u32(out, extensible ? 40 : 16);
  // 0xFFFE says that the real format stands in the sub-format GUID further on.
  put_u16(out, extensible ? 0xFFFE : format_tag);
  put_u16(out, content.channels);
  put_u32(out, content.sample_rate);
  put_u32(out, content.sample_rate * block);
  put_u16(out, block);
  put_u16(out, static_cast<std::uint16_t>(bytes_per_sample * 8));
  if (extensible) {
    // Bytes still to come in this chunk: 2 for valid bits, 4 for speakers and 16 for the GUID.
    put_u16(out, 22);
    put_u16(out, static_cast<std::uint16_t>(bytes_per_sample * 8));
    put_u32(out, 0);  // no speaker positions
    // The sub-format GUID: the format tag followed by the fixed tail of the base GUID.
    put_u16(out, format_tag);
    const std::uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    out.insert(out.end(), tail, tail + 14);
  }
  if (is_float) {
    put_tag(out, "fact");
    put_u32(out, 4);
    put_u32(out, static_cast<std::uint32_t>(content.frames));
  }
  put_tag(out, "data");
  // An override changes this field alone; the samples and the RIFF size still follow the real
  // frame count.
  put_u32(out, content.declared_data_bytes.value_or(data_bytes));
  for (std::uint64_t frame = 0; frame < content.frames; ++frame) {
    for (std::uint16_t channel = 0; channel < content.channels; ++channel) {
      const float value = content.sample(frame, channel);
      if (is_float) {
        put_u32(out, std::bit_cast<std::uint32_t>(value));
      } else {
        // Without the clamp 1.5 would scale to about 49150 and wrap in 16 bits. Scaling by 32767
        // keeps both ends symmetric, so -1 becomes -32767.
        const float clamped = std::clamp(value, -1.0F, 1.0F);
        put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32'767.0F))));
      }
    }
  }
  // The RIFF size leaves out the tag and the size field itself, 8 bytes.
  const auto riff = static_cast<std::uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i)
    out[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riff >> (8 * i));
  return out;
}

std::vector<std::uint8_t> write_tone_wav(std::uint16_t channels, std::uint32_t sample_rate,
                                         std::uint64_t frames, double frequency, float amplitude,
                                         WavSampleKind kind) {
  WavContent content;
  content.channels = channels;
  content.sample_rate = sample_rate;
  content.kind = kind;
  content.frames = frames;
  // The channel is ignored, so all channels carry the same wave, which starts at 0 in frame 0.
  content.sample = [=](std::uint64_t frame, std::uint16_t) {
    const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(frame) / sample_rate;
    return static_cast<float>(amplitude * std::sin(phase));
  };
  return write_wav(content);
}

}  // namespace zk::testkit
