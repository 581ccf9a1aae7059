// Texture and grass painting of a generated landscape's colour plane: every solid pixel takes the
// colour of the theme's 256 × 256 texture, tiled, and then the theme's grass picture dresses the
// upper and the lower edge of every vertical run of solid pixels, trimming the run where the grass
// is transparent. It works in place and allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <expected>

#include "zk/terrain/terrain_math.h"

namespace zk::terrain {

struct TerrainCancelToken;

inline constexpr std::size_t kGrassProfileColumns = 128;
// Grass columns 0 ..= 63 dress upper edges, 64 ..= 127 lower edges.
inline constexpr std::uint32_t kGrassEdgeColumns = 64;

// The first and the last row of a grass column holding a non-zero pixel; (height, −1) for an empty
// column and (0, −1) for a picture without rows.
struct GrassColumnExtent {
  std::int32_t first = 0;
  std::int32_t last = -1;
  friend bool operator==(const GrassColumnExtent&, const GrassColumnExtent&) = default;
};

using GrassProfile = std::array<GrassColumnExtent, kGrassProfileColumns>;

// The profile of the grass picture's first 128 columns; the picture must be at least 128 wide.
[[nodiscard]] GrassProfile grass_profile(const IndexedImage& grass) noexcept;

// Paints `colour_plane` (1920 × 696, non-zero solid) with `texture` (256 × 256) and `grass` (at
// least 128 wide). Code 2 for pictures or a plane of other sizes (nothing is changed then); code 0
// when the token is cancelled between rows or columns (the plane is then partly painted).
[[nodiscard]] std::expected<void, TerrainGenError> paint_terrain_texture(IndexedImage& colour_plane,
                                                                         const IndexedImage& texture,
                                                                         const IndexedImage& grass,
                                                                         TerrainCancelToken* token = nullptr);

}  // namespace zk::terrain
