// The IMG record writer for tests, fuzz seeds and benchmarks.
#include <algorithm>

#include "zk/base/bytes.h"
#include "zk/testkit/img_writer.h"

namespace zk::testkit {

// Builds IMG records in memory, from a caller's spec or from generated sample pixels. The row size
// rule here is shared by the writer, the bit packer and the one-bit sample, so all agree on where
// a row begins: an eight-bit row takes a byte a pixel, a one-bit row rounds up to whole bytes, so
// width 9 takes 2. The samples fill a spec and pass it to write_img, which lays out the record.
std::size_t img_row_bytes_for(std::uint16_t width, bool eight_bits) {
  return eight_bits ? width : (static_cast<std::size_t>(width) + 7) / 8;
}

std::vector<std::uint8_t> write_img(const ImgSpec& spec) {
  zk::base::ByteWriter out;
  // The zero u32 holds the place of the total length, which is known only at the end and patched
  // in at offset 4.
  out.text("IMG\x1A").u32_le(0).text(spec.name).u8(0);
  const auto bits = static_cast<std::uint16_t>(spec.eight_bits ? 8 : 1);
  // The low bits give the depth and the top bit marks a palette: eight bits with a palette gives
  // 0x8008, one bit without gives 0x0001.
  out.u16_le(static_cast<std::uint16_t>(bits | (spec.has_palette ? 0x8000 : 0)));
  if (spec.has_palette) {
    // Only whole triples count: 10 palette bytes give a count of 3 and 9 bytes written.
    out.u16_le(static_cast<std::uint16_t>(spec.palette.size() / 3));
    out.raw(std::span(spec.palette).first(spec.palette.size() / 3 * 3));
  }
  out.u16_le(spec.width).u16_le(spec.height);
  const std::size_t pixel_bytes = img_row_bytes_for(spec.width, spec.eight_bits) * spec.height;
  // Pixels are cut or padded with zeros to the size that width and height call for, whatever the
  // spec holds.
  const std::size_t given = std::min(pixel_bytes, spec.pixels.size());
  out.raw(std::span(spec.pixels).first(given)).zeros(pixel_bytes - given);
  out.patch_u32_le(4, static_cast<std::uint32_t>(out.size()));
  return std::move(out).take();
}

// The loops work on raw pointers: at -O0 under the sanitizers a checked element access per pixel
// made the full-size landscape planes take most of a second.
std::vector<std::uint8_t> pack_img_bits(std::uint16_t width, std::uint16_t height,
                                        std::span<const std::uint8_t> values) {
  const std::size_t row_bytes = img_row_bytes_for(width, false);
  std::vector<std::uint8_t> rows(row_bytes * height, 0);
  const std::uint8_t* in = values.data();
  // Missing values leave their bits clear and surplus ones are ignored.
  const std::size_t count = std::min(values.size(), std::size_t{width} * height);
  std::uint8_t* out = rows.data();
  for (std::size_t y = 0; y < height && y * width < count; ++y) {
    const std::uint8_t* row_in = in + y * width;
    std::uint8_t* row_out = out + y * row_bytes;
    const std::size_t row_count = std::min<std::size_t>(width, count - y * width);
    for (std::size_t x = 0; x < row_count; ++x) {
      // The lowest bit is the leftmost pixel: x = 10 sets bit 2 of byte 1.
      if (row_in[x] != 0) row_out[x / 8] = static_cast<std::uint8_t>(row_out[x / 8] | (1u << (x % 8)));
    }
  }
  return rows;
}

std::vector<std::uint8_t> write_sample_img8(std::uint16_t width, std::uint16_t height,
                                            std::uint16_t palette_count) {
  ImgSpec spec;
  spec.name = "sample";
  spec.eight_bits = true;
  spec.has_palette = true;
  for (std::uint16_t k = 0; k < palette_count; ++k) {
    const auto grey = static_cast<std::uint8_t>(k);
    spec.palette.insert(spec.palette.end(), {grey, grey, grey});
  }
  spec.width = width;
  spec.height = height;
  spec.pixels.resize(static_cast<std::size_t>(width) * height);
  std::uint8_t* pixels = spec.pixels.data();
  const std::size_t count = spec.pixels.size();
  // Values run from 0 up to and including palette_count: a count of 5 gives 0 to 5, then 0 again,
  // without a break at row ends.
  const std::size_t cycle = static_cast<std::size_t>(palette_count) + 1;
  for (std::size_t i = 0, value = 0; i < count; ++i) {
    pixels[i] = static_cast<std::uint8_t>(value);
    if (++value == cycle) value = 0;
  }
  return write_img(spec);
}

// The checkerboard (pixel (x, y) set when x + y is odd), packed as pack_img_bits packs it.
std::vector<std::uint8_t> write_sample_img1(std::uint16_t width, std::uint16_t height) {
  const std::size_t row_bytes = img_row_bytes_for(width, false);
  ImgSpec spec;
  spec.name = "mask";
  spec.eight_bits = false;
  spec.width = width;
  spec.height = height;
  spec.pixels.assign(row_bytes * height, 0);
  std::uint8_t* out = spec.pixels.data();
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = out + y * row_bytes;
    for (std::size_t x = 0; x < width; ++x) {
      if ((x + y) % 2 != 0) row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (1u << (x % 8)));
    }
  }
  return write_img(spec);
}

}  // namespace zk::testkit
