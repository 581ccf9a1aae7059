// The IMG record writer for tests, fuzz seeds and benchmarks.
#include <algorithm>

#include "zk/base/bytes.h"
#include "zk/testkit/img_writer.h"

namespace zk::testkit {

std::size_t img_row_bytes_for(std::uint16_t width, bool eight_bits) {
  return eight_bits ? width : (static_cast<std::size_t>(width) + 7) / 8;
}

std::vector<std::uint8_t> write_img(const ImgSpec& spec) {
  zk::base::ByteWriter out;
  out.text("IMG\x1A").u32_le(0).text(spec.name).u8(0);
  const auto bits = static_cast<std::uint16_t>(spec.eight_bits ? 8 : 1);
  out.u16_le(static_cast<std::uint16_t>(bits | (spec.has_palette ? 0x8000 : 0)));
  if (spec.has_palette) {
    out.u16_le(static_cast<std::uint16_t>(spec.palette.size() / 3));
    out.raw(std::span(spec.palette).first(spec.palette.size() / 3 * 3));
  }
  out.u16_le(spec.width).u16_le(spec.height);
  const std::size_t pixel_bytes = img_row_bytes_for(spec.width, spec.eight_bits) * spec.height;
  const std::size_t given = std::min(pixel_bytes, spec.pixels.size());
  out.raw(std::span(spec.pixels).first(given)).zeros(pixel_bytes - given);
  out.patch_u32_le(4, static_cast<std::uint32_t>(out.size()));
  return std::move(out).take();
}

std::vector<std::uint8_t> pack_img_bits(std::uint16_t width, std::uint16_t height,
                                        std::span<const std::uint8_t> values) {
  const std::size_t row_bytes = img_row_bytes_for(width, false);
  std::vector<std::uint8_t> rows(row_bytes * height, 0);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t i = y * width + x;
      if (i < values.size() && values[i] != 0) {
        rows[y * row_bytes + x / 8] =
            static_cast<std::uint8_t>(rows[y * row_bytes + x / 8] | (1u << (x % 8)));
      }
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
  for (std::size_t i = 0; i < spec.pixels.size(); ++i) {
    spec.pixels[i] = static_cast<std::uint8_t>(i % (static_cast<std::size_t>(palette_count) + 1));
  }
  return write_img(spec);
}

std::vector<std::uint8_t> write_sample_img1(std::uint16_t width, std::uint16_t height) {
  std::vector<std::uint8_t> values(static_cast<std::size_t>(width) * height);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) values[y * width + x] = static_cast<std::uint8_t>((x + y) % 2);
  }
  ImgSpec spec;
  spec.name = "mask";
  spec.eight_bits = false;
  spec.width = width;
  spec.height = height;
  spec.pixels = pack_img_bits(width, height, values);
  return write_img(spec);
}

}  // namespace zk::testkit
