// Test-only writers of the earlier game's one-bit landscapes: level payloads with a thumbnail or an
// embedded mask, run-length thumbnails, the five-record legacy terrain map, and one-bit BMP files.
// Tests patch the bytes afterwards to build broken inputs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zk::testkit {

// Runs that encode `pixels` (any length): repeats of equal bytes as 0x80 | n, the rest as literals.
[[nodiscard]] std::vector<std::uint8_t> encode_rle_runs(std::span<const std::uint8_t> pixels);

// A thumbnail block: stream length, the decoded size 1160 (or `decoded_size`) and the runs.
[[nodiscard]] std::vector<std::uint8_t> thumbnail_block(std::span<const std::uint8_t> runs,
                                                        std::uint32_t decoded_size = 1160);

struct LevelPayloadSpec {
  std::array<std::uint8_t, 2> modes{0, 0};
  std::array<std::uint32_t, 5> generator_words{};
  std::array<std::string, 5> names;  // written as raw bytes with a length byte
  std::uint8_t graphic_flag = 0;     // 0 thumbnail, 1 embedded mask
  // Flag 0: the whole thumbnail block (see thumbnail_block); empty means a block of 1160 zero bytes.
  std::vector<std::uint8_t> thumbnail;
  // Flag 1: dimensions and packed rows (shorter input is padded with zeros to width / 8 × height).
  std::uint16_t mask_width = 1920;
  std::uint16_t mask_height = 696;
  std::vector<std::uint8_t> mask;
};

[[nodiscard]] std::vector<std::uint8_t> write_level_payload(const LevelPayloadSpec& spec);

// Signature 340, the file size and the records one after the other.
[[nodiscard]] std::vector<std::uint8_t> write_legacy_terrain(
    std::span<const std::vector<std::uint8_t>> payloads);

struct MonoBmpSpec {
  std::int32_t width = 1;
  std::int32_t height = 1;                                               // negative: rows top-down
  std::array<std::uint8_t, 8> palette = {0, 0, 0, 0, 255, 255, 255, 0};  // black, white
  std::vector<std::uint8_t> pixels;  // rows × stride; shorter input is padded with zeros
  bool fill_image_size = true;       // write rows × stride into the image size field, else 0
};

// Row length in bytes of a one-bit BMP `width` pixels wide.
[[nodiscard]] std::uint32_t mono_bmp_stride(std::int32_t width);

[[nodiscard]] std::vector<std::uint8_t> write_mono_bmp(const MonoBmpSpec& spec);

}  // namespace zk::testkit
