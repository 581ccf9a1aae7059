// RIFF/WAVE files written chunk by chunk, every field little-endian.
#include "zk/testkit/riff_writer.h"

namespace zk::testkit {
namespace {

// Serialises RIFF/WAVE data into byte vectors. write_pcm_wav computes the silence, has
// write_pcm_format_chunk encode the format fields, and passes both chunks to write_riff_wave,
// which frames them and fills in the total size last. Optional values in the inputs replace
// computed sizes and rates without changing the data that is written.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Emits exactly four bytes: a shorter id is padded with spaces and a longer one is cut.
void put_id(std::vector<std::uint8_t>& out, std::string_view id) {
  for (std::size_t i = 0; i < 4; ++i) out.push_back(i < id.size() ? static_cast<std::uint8_t>(id[i]) : ' ');
}

}  // namespace

std::vector<std::uint8_t> write_pcm_format_chunk(const PcmFormatContent& format) {
  // Bytes per frame, rounded down: 2 channels of 16 bits give 4, and at 44100 Hz a byte rate of
  // 176400.
  const auto align = format.block_align.value_or(
      static_cast<std::uint16_t>(std::uint32_t{format.channels} * format.bits_per_sample / 8));
  const std::uint32_t rate = format.byte_rate.value_or(format.sample_rate * align);
  std::vector<std::uint8_t> out;
  put_u16(out, format.tag);
  put_u16(out, format.channels);
  put_u32(out, format.sample_rate);
  put_u32(out, rate);
  put_u16(out, align);
  put_u16(out, format.bits_per_sample);
  return out;
}

std::vector<std::uint8_t> write_riff_wave(const std::vector<RiffChunkContent>& chunks,
                                          std::optional<std::uint32_t> riff_size) {
  std::vector<std::uint8_t> out;
  put_id(out, "RIFF");
  put_u32(out, 0);
  put_id(out, "WAVE");
  for (const RiffChunkContent& chunk : chunks) {
    put_id(out, chunk.id);
    put_u32(out, chunk.declared_size.value_or(static_cast<std::uint32_t>(chunk.data.size())));
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    // The pad byte depends on the real data length and is not part of the chunk's size field,
    // though it does count in the RIFF size.
    if (chunk.pad && chunk.data.size() % 2 == 1) out.push_back(0);
  }
  // The RIFF size leaves out the id and the size field itself, 8 bytes.
  const std::uint32_t size = riff_size.value_or(static_cast<std::uint32_t>(out.size() - 8));
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return out;
}

std::vector<std::uint8_t> write_pcm_wav(std::uint16_t channels, std::uint32_t sample_rate,
                                        std::uint16_t bits_per_sample, std::uint64_t frames) {
  const std::uint64_t align = std::uint64_t{channels} * bits_per_sample / 8;
  // 8-bit PCM is unsigned with its midpoint at 0x80, so silence is not zero there.
  std::vector<std::uint8_t> silence(static_cast<std::size_t>(frames * align),
                                    bits_per_sample == 8 ? std::uint8_t{0x80} : std::uint8_t{0});
  return write_riff_wave({{"fmt ", write_pcm_format_chunk({1, channels, sample_rate, bits_per_sample})},
                          {"data", std::move(silence)}});
}

}  // namespace zk::testkit
