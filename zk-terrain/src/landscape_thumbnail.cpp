// The landscape thumbnail: one sample of the colour plane per 4 x 4 block.
#include "zk/terrain/landscape_thumbnail.h"

#include <cstddef>

#include "zk/terrain/generated_terrain.h"

namespace zk::terrain {

// Builds an RGBA picture by reading the top-left index of each block and looking up its colour.
// The overload for GeneratedTerrain forwards its plane and palette here; it returns nullopt
// without a colour plane, as this one does unless the sizes match exactly.
std::optional<std::vector<std::uint8_t>> landscape_thumbnail_pixels(
    std::span<const std::uint8_t> colour_plane, std::uint32_t width, std::uint32_t height,
    std::span<const std::uint8_t> palette) {
  constexpr std::uint32_t kStep = kLandscapeThumbnailStep;
  if (width != kLandscapeThumbnailWidth * kStep || height != kLandscapeThumbnailHeight * kStep ||
      colour_plane.size() != static_cast<std::size_t>(width) * height)
    return std::nullopt;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kLandscapeThumbnailWidth) *
                                 kLandscapeThumbnailHeight * 4);
  std::uint8_t* out = rgba.data();
  for (std::uint32_t y = 0; y < kLandscapeThumbnailHeight; ++y) {
    for (std::uint32_t x = 0; x < kLandscapeThumbnailWidth; ++x) {
      const std::uint8_t index = colour_plane[static_cast<std::size_t>(y * kStep) * width + x * kStep];
      // Colours are numbered from 1, so index 3 reads palette bytes 6 to 8. For index 0 the
      // subtraction wraps around, but painted is then false and the value goes unused.
      const std::size_t at = (static_cast<std::size_t>(index) - 1) * 3;
      // An index beyond the palette's end gets the sky colour too.
      const bool painted = index != 0 && at + 2 < palette.size();
      for (std::size_t c = 0; c < 3; ++c) *out++ = painted ? palette[at + c] : kLandscapeThumbnailSky[c];
      *out++ = 255;
    }
  }
  return rgba;
}

std::optional<std::vector<std::uint8_t>> landscape_thumbnail_pixels(const GeneratedTerrain& terrain) {
  if (!terrain.colour_plane) return std::nullopt;
  const IndexedImage& image = *terrain.colour_plane;
  return landscape_thumbnail_pixels(image.pixels, image.width, image.height, terrain.palette);
}

}  // namespace zk::terrain
