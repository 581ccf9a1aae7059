// Helpers shared by the tests of the in-memory generation stages: blank landscape planes, small
// synthetic theme pictures and the hexadecimal SHA-256 digest that the golden tests compare.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/terrain/outline.h"
#include "zk/terrain/terrain_math.h"

namespace zk::terrain::stage_support {

inline IndexedImage blank_colour_plane() {
  return IndexedImage{std::vector<std::uint8_t>(std::size_t{kOutlineWidth} * kOutlineHeight, 0),
                      kOutlineWidth, kOutlineHeight};
}

inline OneBitPlane blank_bit_plane() {
  return OneBitPlane{std::vector<std::uint8_t>(plane_row_bytes(kOutlineWidth) * kOutlineHeight, 0),
                     kOutlineWidth, kOutlineHeight};
}

// A 256 × 256 texture whose pixel (x, y) is 1 + (x + 3 y) % 7, never transparent.
inline IndexedImage sample_texture() {
  IndexedImage texture{std::vector<std::uint8_t>(256u * 256u), 256, 256};
  for (std::size_t y = 0; y < 256; ++y) {
    for (std::size_t x = 0; x < 256; ++x)
      texture.pixels[y * 256 + x] = static_cast<std::uint8_t>(1 + (x + 3 * y) % 7);
  }
  return texture;
}

// A grass picture of `width` × `height` with pixel (c, l) = 100 + (c + l) % 50 in every row of
// column c from c % 5 to height − 1 − c % 3 and transparent elsewhere.
inline IndexedImage sample_grass(std::uint16_t width = 130, std::uint16_t height = 20) {
  IndexedImage grass{std::vector<std::uint8_t>(std::size_t{width} * height, 0), width, height};
  for (std::size_t l = 0; l < height; ++l) {
    for (std::size_t c = 0; c < width; ++c) {
      if (l >= c % 5 && l + c % 3 < height)
        grass.pixels[l * width + c] = static_cast<std::uint8_t>(100 + (c + l) % 50);
    }
  }
  return grass;
}

// A 40 × 10 bridge: two rows of 200 over eight rows of 201, with clear columns at both ends.
inline IndexedImage sample_bridge() {
  IndexedImage bridge{std::vector<std::uint8_t>(400, 0), 40, 10};
  for (std::size_t l = 0; l < 10; ++l) {
    for (std::size_t c = 2; c < 38; ++c) bridge.pixels[l * 40 + c] = l < 2 ? 200 : 201;
  }
  return bridge;
}

inline std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

inline std::string digest_hex(std::span<const std::uint8_t> bytes) {
  return hex(zk::base::sha256(bytes));
}

}  // namespace zk::terrain::stage_support
