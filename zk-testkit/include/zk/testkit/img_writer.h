// Test-only writer of IMG records at 1 and 8 bits per pixel, with or without a palette. The bytes it
// produces are what the record reader accepts; tests patch them afterwards to build broken inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zk::testkit {

struct ImgSpec {
  std::string name;                   // written as raw bytes, then a 0 byte
  bool eight_bits = true;             // false: 1 bit per pixel
  bool has_palette = false;           // sets bit 15 of the depth field
  std::vector<std::uint8_t> palette;  // RGB triples; palette count = size / 3
  std::uint16_t width = 1;
  std::uint16_t height = 1;
  // height rows of row bytes each (width for 8 bits, (width + 7) / 8 for 1 bit); shorter input is padded
  // with zeros, longer input is cut.
  std::vector<std::uint8_t> pixels;
};

// The row length of an image `width` pixels wide.
[[nodiscard]] std::size_t img_row_bytes_for(std::uint16_t width, bool eight_bits);

// The whole record with its declared length filled in.
[[nodiscard]] std::vector<std::uint8_t> write_img(const ImgSpec& spec);

// Packs one value per pixel (0 or non-zero), row by row, into 1-bit rows: pixel x is bit x mod 8 of
// byte x / 8, least significant first.
[[nodiscard]] std::vector<std::uint8_t> pack_img_bits(std::uint16_t width, std::uint16_t height,
                                                      std::span<const std::uint8_t> values);

// An 8-bit record of `width` × `height` with a palette of `palette_count` grey entries and pixels
// that cycle through 0 ..= palette_count.
[[nodiscard]] std::vector<std::uint8_t> write_sample_img8(std::uint16_t width, std::uint16_t height,
                                                          std::uint16_t palette_count);

// A 1-bit record without a palette holding a checkerboard.
[[nodiscard]] std::vector<std::uint8_t> write_sample_img1(std::uint16_t width, std::uint16_t height);

}  // namespace zk::testkit
