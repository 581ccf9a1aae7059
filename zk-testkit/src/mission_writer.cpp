// Gzip members and mission descriptor texts for tests.
#include "zk/testkit/mission_writer.h"

#include <algorithm>
#include <string_view>

#include <zlib.h>

#include "zk/base/bytes.h"

namespace zk::testkit {

// Builds gzip-wrapped test payloads and a text descriptor in memory. A payload is first turned
// into a raw deflate stream, either as stored blocks or through zlib, and write_gzip_member then
// puts the header before it and the checksum and length after it. The two lev writers join these
// steps. Stored output uses a do-while loop, so an empty payload still yields one final block, 01
// 00 00 FF FF.
std::vector<std::uint8_t> stored_deflate(std::span<const std::uint8_t> payload) {
  zk::base::ByteWriter w;
  std::size_t offset = 0;
  do {
    // A stored block has a 16-bit length, so 70000 bytes become blocks of 65535 and 4465.
    const std::size_t length = std::min<std::size_t>(payload.size() - offset, 65535);
    const bool last = offset + length == payload.size();
    w.u8(last ? 1 : 0).u16_le(static_cast<std::uint16_t>(length)).u16_le(static_cast<std::uint16_t>(~length));
    w.raw(payload.subspan(offset, length));
    offset += length;
  } while (offset < payload.size());
  return std::move(w).take();
}

std::vector<std::uint8_t> zlib_deflate(std::span<const std::uint8_t> payload) {
  z_stream stream{};
  // Negative window bits give raw deflate without the zlib header, as a gzip member brings its own
  // framing.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound sizes the buffer so that one Z_FINISH call can complete the stream.
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(payload.size())));
  stream.next_in = const_cast<Bytef*>(payload.data());
  stream.avail_in = static_cast<uInt>(payload.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(
      ::crc32(::crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

std::vector<std::uint8_t> write_gzip_member(std::span<const std::uint8_t> deflate,
                                            std::span<const std::uint8_t> payload,
                                            const GzipMemberSpec& spec) {
  zk::base::ByteWriter w;
  w.u8(0x1F).u8(0x8B).u8(8).u8(spec.flags).u32_le(0).u8(0).u8(3);
  w.raw(deflate).raw(spec.between);
  // The trailer describes the uncompressed payload, not the deflate bytes; spec values replace the
  // computed ones.
  w.u32_le(spec.crc.value_or(crc32_of(payload)));
  w.u32_le(spec.isize.value_or(static_cast<std::uint32_t>(payload.size())));
  return std::move(w).take();
}

std::vector<std::uint8_t> write_stored_lev(std::span<const std::uint8_t> payload) {
  return write_gzip_member(stored_deflate(payload), payload);
}

std::vector<std::uint8_t> write_deflated_lev(std::span<const std::uint8_t> payload) {
  return write_gzip_member(zlib_deflate(payload), payload);
}

// Pairs keys and values by index: values[2] = 5 gives the line mine_count=5.
std::string mission_descriptor_text(const std::array<std::uint32_t, 16>& values) {
  static constexpr std::array<std::string_view, 16> kKeys = {
      "round_time",    "turn_time",     "mine_count",   "Tumbet_select", "Artillery",  "Force_Player_first",
      "Human_tumbets", "Cpu_tumbets",   "Human_energy", "Cpu_energy",    "secret_wep", "boobytraps",
      "Crate_drops",   "Energy_reduce", "Water_rise",   "Oildrums"};
  std::string text;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    text += kKeys[i];
    text += '=';
    text += std::to_string(values[i]);
    text += "\r\n";
  }
  return text;
}

}  // namespace zk::testkit
