// The picture conversions of the terrain imports: a monochrome BMP turned into the 1920 × 696
// editor drawing (whole-number enlargement only, the conventional black-0 white-1 palette), and the
// reduction of a catalogue preview picture to at most 480 pixels wide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/terrain/terrain_math.h"

namespace zk::formats {
struct MonoBmp;
}

namespace zk::terrain {
struct TerrainCancelToken;
}

namespace zk::terrain_bitmap {

inline constexpr std::uint16_t kCataloguePreviewWidth = 480;

// The drawing of a checked monochrome BMP: rows repeated fy = 696 / height times and pixels
// fx = 1920 / width times; the token is polled before every drawing row.
[[nodiscard]] std::expected<terrain::OneBitPlane, base::TextError> mono_bitmap_drawing(
    const formats::MonoBmp& bitmap, terrain::TerrainCancelToken& token);

// An RGBA picture, four bytes a pixel.
struct PreviewPicture {
  std::vector<std::uint8_t> rgba;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// The catalogue's copy of a preview: nothing when a side is 0 or the bytes are not width × height
// × 4; the picture as it is up to 480 pixels wide; otherwise reduced to 480 pixels wide with the
// height ceil(h × 480 / w), nearest source pixel below.
[[nodiscard]] std::optional<PreviewPicture> take_catalogue_preview(std::span<const std::uint8_t> rgba,
                                                                   std::uint16_t width, std::uint16_t height);

}  // namespace zk::terrain_bitmap
