// One-bit-per-pixel planes as the terrain and the simulation share them: the borrowed plane view,
// the layout of plane storage, and the copy of packed rows into strided storage that builds a
// match's collision plane from a landscape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace zk::terrain {

// Failures of 1-bit-per-pixel plane storage.
struct MonochromeStorageError {
  enum class Cause : std::uint8_t {
    EmptyDimensions,
    ShortStride,
    SizeOverflow,
    TooLarge,
    InvalidClip,
    WrongStorageLength,
    WrongPackedStorageLength,
  };
  Cause cause = Cause::EmptyDimensions;
  std::uint64_t expected = 0;
  std::uint64_t actual = 0;

  [[nodiscard]] std::string message() const;
  // "WrongStorageLength { expected: 16, actual: 12 }", or the bare variant name.
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const MonochromeStorageError&, const MonochromeStorageError&) = default;
};

// Pixel (x, y) is bit (x mod 8) of byte y * stride + x / 8; bit 0 is the leftmost pixel.
struct BitPlane {
  const std::uint8_t* data = nullptr;
  std::uint64_t data_len = 0;
  std::int32_t clip_x0 = 0;
  std::int32_t clip_y0 = 0;
  std::int32_t clip_x1 = 0;  // exclusive
  std::int32_t clip_y1 = 0;  // exclusive
  std::uint64_t stride = 0;
  std::uint64_t valid_len = 0;
};

// A plane together with the footprint's size in pixels and a reserved word that is carried along.
struct FootprintView {
  BitPlane plane{};
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint32_t reserved = 0;
};

// The geometry of plane storage without its bytes.
struct PlaneLayout {
  std::int32_t clip_x0 = 0;
  std::int32_t clip_y0 = 0;
  std::int32_t clip_x1 = 0;
  std::int32_t clip_y1 = 0;
  std::uint64_t stride = 0;
  std::uint64_t valid_len = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint32_t reserved = 0;
  friend bool operator==(const PlaneLayout&, const PlaneLayout&) = default;
};

inline constexpr std::uint64_t kMaxPlaneStorageBytes = 0x4000000;  // 64 MiB

// The layout of a collision plane of the given size: stride (width + 7) / 8 rounded up to 4 bytes,
// full clip, valid length stride * height.
[[nodiscard]] std::expected<PlaneLayout, MonochromeStorageError> monochrome_plane_layout(
    std::uint16_t width, std::uint16_t height);

// Copies packed rows ((width + 7) / 8 bytes each) into strided storage and views it. On failure the
// storage is untouched.
[[nodiscard]] std::expected<FootprintView, MonochromeStorageError> copy_plane_rows(
    const PlaneLayout& layout, std::span<const std::uint8_t> packed, std::span<std::uint8_t> storage);

}  // namespace zk::terrain
