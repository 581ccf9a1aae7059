// Texture and grass painting: the tiled texture pass over every solid pixel, the grass profile of the
// theme's grass picture and the edge pass that dresses the top and the bottom of every vertical run
// of solid pixels. Everything happens in the caller's plane; nothing is allocated.
#include "zk/terrain/paint.h"

#include <algorithm>

#include "zk/terrain/outline.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/terrain/theme_archive.h"

namespace zk::terrain {
namespace {

constexpr std::size_t kPlaneWidth = kOutlineWidth;
constexpr std::size_t kPlaneHeight = kOutlineHeight;
// The edge pass starts each column here. A run that includes this row has no open row beneath it,
// so it gets no lower grass.
constexpr std::size_t kBottomRow = kPlaneHeight - 1;

// The size must match exactly, because the painting code indexes pixels as row * width + column
// without further checks.
bool complete_picture(const IndexedImage& picture) noexcept {
  return picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height;
}

}  // namespace

// Scans each profile column top to bottom for its first and last non-zero rows. A column that is
// blank or lies beyond the picture keeps {height, -1}, which makes the edge pass erase rather than
// draw there. The pixels must hold width * height values.
GrassProfile grass_profile(const IndexedImage& grass) noexcept {
  GrassProfile profile{};
  const std::size_t width = grass.width;
  const auto height = static_cast<std::int32_t>(grass.height);
  for (std::size_t k = 0; k < kGrassProfileColumns; ++k) {
    GrassColumnExtent extent{height, -1};
    if (k < width) {
      for (std::int32_t row = 0; row < height; ++row) {
        if (grass.pixels[static_cast<std::size_t>(row) * width + k] != 0) {
          if (extent.first == height) extent.first = row;
          extent.last = row;
        }
      }
    }
    profile[k] = extent;
  }
  return profile;
}

std::expected<void, TerrainGenError> paint_terrain_texture(IndexedImage& colour_plane,
                                                           const IndexedImage& texture,
                                                           const IndexedImage& grass,
                                                           TerrainCancelToken* token) {
  // Everything is checked before the first write, so a refused call leaves the plane untouched. A
  // grass picture of height 0 passes and simply turns the edge pass off.
  if (colour_plane.width != kPlaneWidth || colour_plane.height != kPlaneHeight ||
      colour_plane.pixels.size() != kPlaneWidth * kPlaneHeight || texture.width != kThemeTextureSide ||
      texture.height != kThemeTextureSide || !complete_picture(texture) ||
      grass.width < kGrassProfileColumns || !complete_picture(grass)) {
    return std::unexpected(TerrainGenError::InvalidImage);
  }
  std::uint8_t* plane = colour_plane.pixels.data();
  const std::uint8_t* tile = texture.pixels.data();

  for (std::size_t y = 0; y < kPlaneHeight; ++y) {
    // Cancellation is polled once per row; rows already textured stay as they are in the caller's
    // plane.
    if (poll_cancellation(token)) return std::unexpected(TerrainGenError::Cancelled);
    std::uint8_t* row = plane + y * kPlaneWidth;
    // The tile repeats every 256 rows and columns: plane row 300 reads tile row 44.
    const std::uint8_t* tile_row = tile + (y & 255) * kThemeTextureSide;
    for (std::size_t x = 0; x < kPlaneWidth; ++x) {
      if (row[x] != 0) row[x] = tile_row[x & 255];
    }
  }

  const GrassProfile profile = grass_profile(grass);
  const std::size_t grass_width = grass.width;
  const auto grass_height = static_cast<std::int32_t>(grass.height);
  const std::uint8_t* grass_pixels = grass.pixels.data();
  const auto at = [plane](std::size_t x, std::int32_t y) -> std::uint8_t& {
    return plane[static_cast<std::size_t>(y) * kPlaneWidth + x];
  };

  for (std::size_t x = 0; x < kPlaneWidth; ++x) {
    if (poll_cancellation(token)) return std::unexpected(TerrainGenError::Cancelled);
    const std::size_t upper_column = x % kGrassEdgeColumns;
    const std::size_t lower_column = upper_column + kGrassEdgeColumns;
    const GrassColumnExtent upper = profile[upper_column];
    const GrassColumnExtent lower = profile[lower_column];

    // Row 0 is never examined: a run reaching it has no empty row above and keeps its texture.
    auto v = static_cast<std::int32_t>(kBottomRow);
    // Each turn handles one solid run, moving upward: r is its lowest row and t the empty row
    // above it. With rows 10 to 14 solid, r is 14, t is 9 and n is 5. Edits stay below t, so they
    // never disturb the rest of the scan.
    while (true) {
      std::int32_t r = v;
      while (r >= 1 && at(x, r) == 0) --r;
      if (r < 1) break;
      std::int32_t t = r;
      while (t >= 1 && at(x, t) != 0) --t;
      // t is 0 when every row up to row 1 is solid; the run then has no upper edge to dress.
      const std::int32_t n = r - t;

      if (t >= 1 && grass_height > 0) {
        // The upper edge takes (n + 1) / 2 rows and the lower n / 2, so the two never overlap. A
        // run of 5 gives 3 and 2.
        const std::int32_t rows = std::min((n + 1) / 2, grass_height);
        for (std::int32_t j = 0; j < rows; ++j) {
          std::uint8_t& pixel = at(x, t + 1 + j);
          // With first 2 and last 5, rows 0 and 1 are erased, 2 to 4 copy grass, and from 5 on the
          // texture stays.
          if (j < upper.first) {
            pixel = 0;
          } else if (j < upper.last) {
            pixel = grass_pixels[static_cast<std::size_t>(j) * grass_width + upper_column];
          }
        }
      }
      if (r <= static_cast<std::int32_t>(kBottomRow) - 1 && grass_height > 0) {
        const std::int32_t rows = std::min(n / 2, grass_height);
        for (std::int32_t k = 0; k < rows; ++k) {
          // The lower edge is read from the picture's bottom row upward while the plane row climbs
          // from r, so both bottoms line up.
          const std::int32_t g = grass_height - 1 - k;
          std::uint8_t& pixel = at(x, r - k);
          if (g >= lower.last) {
            pixel = 0;
          } else if (g >= lower.first) {
            pixel = grass_pixels[static_cast<std::size_t>(g) * grass_width + lower_column];
          }
        }
      }
      if (t == 0) break;
      v = t;
    }
  }
  return {};
}

}  // namespace zk::terrain
