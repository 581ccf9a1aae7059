// Test-only writer of LND landscape containers: header, the two 8-byte record arrays, four embedded
// IMG records given as finished bytes, and the two length-prefixed texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zk::testkit {

struct LndSpec {
  std::uint32_t width = 1920;
  std::uint32_t height = 696;
  std::uint32_t roof_word = 0;
  std::vector<std::uint8_t> records_a;  // whole 8-byte records; count = size / 8
  std::vector<std::uint8_t> records_b;
  std::array<std::vector<std::uint8_t>, 4> images;  // complete IMG records (see img_writer.h)
  std::string text0;                                // at most 255 bytes
  std::string text1;
};

// The whole container with its declared length filled in.
[[nodiscard]] std::vector<std::uint8_t> write_lnd(const LndSpec& spec);

// A well-formed container whose four images are tiny (the reader checks only the container's own
// dimensions), with the given texts.
[[nodiscard]] LndSpec small_lnd_spec();

// A container shaped as the program's own landscapes: an 8-bit 1920 × 696 colour picture with a
// palette, two 1-bit 1920 × 696 planes and a 240 × 87 cell bitmap.
[[nodiscard]] LndSpec full_size_lnd_spec();

}  // namespace zk::testkit
