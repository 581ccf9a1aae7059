// Writers of level payloads, thumbnails, legacy terrain maps and one-bit BMP files for tests.
#include "zk/testkit/legacy_terrain_writer.h"

#include <algorithm>

#include "zk/base/bytes.h"

namespace zk::testkit {

// Builds level payloads, thumbnails, legacy terrain maps and one-bit BMP files in memory. Encoded
// runs go through thumbnail_block into a level payload, and write_legacy_terrain joins payloads
// behind one header. A run is a count with the high bit set and the repeated byte, or a plain
// count and that many literal bytes; counts stop at 127 to keep clear of that bit. So 7 7 7 7 1 2
// becomes 0x84 7 2 1 2.
std::vector<std::uint8_t> encode_rle_runs(std::span<const std::uint8_t> pixels) {
  std::vector<std::uint8_t> runs;
  std::size_t i = 0;
  while (i < pixels.size()) {
    std::size_t same = 1;
    while (i + same < pixels.size() && same < 127 && pixels[i + same] == pixels[i]) ++same;
    if (same >= 3) {
      runs.push_back(static_cast<std::uint8_t>(0x80 | same));
      runs.push_back(pixels[i]);
      i += same;
      continue;
    }
    // A literal run up to the next stretch of three equal bytes.
    std::size_t length = 0;
    // The break can't come at length 0, as three equal bytes there were taken above, so each pass
    // moves i forward.
    while (i + length < pixels.size() && length < 127) {
      const std::size_t at = i + length;
      if (at + 2 < pixels.size() && pixels[at] == pixels[at + 1] && pixels[at] == pixels[at + 2]) break;
      ++length;
    }
    runs.push_back(static_cast<std::uint8_t>(length));
    runs.insert(runs.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i),
                pixels.begin() + static_cast<std::ptrdiff_t>(i + length));
    i += length;
  }
  return runs;
}

std::vector<std::uint8_t> thumbnail_block(std::span<const std::uint8_t> runs, std::uint32_t decoded_size) {
  zk::base::ByteWriter w;
  w.u32_le(static_cast<std::uint32_t>(runs.size())).u32_le(decoded_size).raw(runs);
  return std::move(w).take();
}

std::vector<std::uint8_t> write_level_payload(const LevelPayloadSpec& spec) {
  zk::base::ByteWriter w;
  w.u8(spec.modes[0]).u8(spec.modes[1]);
  for (const std::uint32_t word : spec.generator_words) w.u32_le(word);
  const auto name = [&](const std::string& text) { w.u8(static_cast<std::uint8_t>(text.size())).text(text); };
  name(spec.names[0]);
  name(spec.names[1]);
  name(spec.names[2]);
  w.u8(spec.graphic_flag);
  name(spec.names[3]);
  name(spec.names[4]);
  // Only the value 1 selects the raw mask; any other flag is followed by a sized thumbnail block.
  if (spec.graphic_flag == 1) {
    w.u16_le(spec.mask_width).u16_le(spec.mask_height);
    std::vector<std::uint8_t> rows = spec.mask;
    rows.resize(static_cast<std::size_t>(spec.mask_width) / 8 * spec.mask_height, 0);
    w.raw(rows);
  } else {
    std::vector<std::uint8_t> block = spec.thumbnail;
    if (block.empty()) {
      const std::vector<std::uint8_t> zeros(1160, 0);
      block = thumbnail_block(encode_rle_runs(zeros));
    }
    w.u32_le(static_cast<std::uint32_t>(block.size())).raw(block);
  }
  return std::move(w).take();
}

std::vector<std::uint8_t> write_legacy_terrain(std::span<const std::vector<std::uint8_t>> payloads) {
  zk::base::ByteWriter w;
  w.u16_le(340).u32_le(0);
  for (const auto& payload : payloads) w.raw(payload);
  // The length at offset 2 covers the six header bytes too, so a map with no payloads gives 6.
  w.patch_u32_le(2, static_cast<std::uint32_t>(w.size()));
  return std::move(w).take();
}

// Rows are padded to whole 32-bit words: width 32 takes 4 bytes, width 33 takes 8.
std::uint32_t mono_bmp_stride(std::int32_t width) {
  return (static_cast<std::uint32_t>(width) + 31) / 32 * 4;
}

std::vector<std::uint8_t> write_mono_bmp(const MonoBmpSpec& spec) {
  const std::uint32_t stride = mono_bmp_stride(spec.width);
  // A negative height marks a top-down BMP; the header keeps the sign while the size needs the
  // plain row count.
  const std::uint32_t rows = static_cast<std::uint32_t>(spec.height < 0 ? -spec.height : spec.height);
  const std::uint32_t pixel_bytes = stride * rows;
  zk::base::ByteWriter w;
  // The pixels start at 62: 14 bytes of file header, 40 of info header and 8 for two palette
  // colours, so the palette must be 8 bytes long.
  w.text("BM").u32_le(62 + pixel_bytes).u16_le(0).u16_le(0).u32_le(62);
  w.u32_le(40).u32_le(static_cast<std::uint32_t>(spec.width)).u32_le(static_cast<std::uint32_t>(spec.height));
  w.u16_le(1).u16_le(1).u32_le(0).u32_le(spec.fill_image_size ? pixel_bytes : 0);
  w.u32_le(2835).u32_le(2835).u32_le(2).u32_le(0);
  w.raw(spec.palette);
  std::vector<std::uint8_t> pixels = spec.pixels;
  pixels.resize(pixel_bytes, 0);
  w.raw(pixels);
  return std::move(w).take();
}

}  // namespace zk::testkit
