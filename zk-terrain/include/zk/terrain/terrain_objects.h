// Decoration objects of a terrain theme and their placement on a generated landscape: the coarse
// cell grid of 8 × 8-pixel cells, the cell mask of an object, the fit test, the three ways a placed
// object enters the landscape (behind, over, into a one-bit plane) and the object stage that
// scatters a theme's objects with the build's random stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "zk/terrain/starting_positions.h"
#include "zk/terrain/terrain_math.h"
#include "zk/terrain/terrain_random.h"
#include "zk/terrain/theme_archive.h"

namespace zk::terrain {

struct TerrainCancelToken;

// Cell values written by the generation stages.
inline constexpr std::uint8_t kCellEmpty = 0;
inline constexpr std::uint8_t kCellPartly = 1;
inline constexpr std::uint8_t kCellSolid = 2;
inline constexpr std::uint8_t kCellReserved = kReservedCell;
// Values from here on are never written by a stage; the fit test treats them as blocked.
inline constexpr std::uint8_t kCellBlocked = 128;

// The grid dimensions (kCellGridColumns, kCellGridRows, kCellGridBytes) are those the
// starting-position stage reads.

// One byte per 8 × 8-pixel cell of the 1920 × 696 landscape, row-major.
struct TerrainCellGrid {
  std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(kCellGridBytes, 0);

  [[nodiscard]] std::uint8_t at(std::int32_t column, std::int32_t row) const noexcept {
    return cells[static_cast<std::size_t>(row) * kCellGridColumns + static_cast<std::size_t>(column)];
  }
  [[nodiscard]] std::uint8_t& at(std::int32_t column, std::int32_t row) noexcept {
    return cells[static_cast<std::size_t>(row) * kCellGridColumns + static_cast<std::size_t>(column)];
  }
  friend bool operator==(const TerrainCellGrid&, const TerrainCellGrid&) = default;
};

// A zero-filled grid.
[[nodiscard]] TerrainCellGrid new_cell_grid();

// Mask codes: the landscape cell under a code-0 cell must be empty, under a code-2 (anchor) cell
// fully solid; code 1 accepts any cell that is neither reserved nor blocked.
inline constexpr std::uint8_t kMaskShows = 0;
inline constexpr std::uint8_t kMaskFree = 1;
inline constexpr std::uint8_t kMaskAnchor = 2;

// The cell mask of an object; it refers to the object, which must outlive it.
struct CellMask {
  const ThemeObject* object = nullptr;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::vector<std::uint8_t> codes;  // rows × columns, row-major
};

// The mask for resting on the object's own direction. The object's pixels must hold
// width × height bytes.
[[nodiscard]] CellMask build_object_cell_mask(const ThemeObject& object);

// True when the mask fits with its top-left cell at (column, row).
[[nodiscard]] bool object_mask_fits(const TerrainCellGrid& grid, const CellMask& mask, std::int32_t column,
                                    std::int32_t row) noexcept;

// Writes the object's non-zero pixels only where the image is still 0; pixels outside are dropped.
void paint_object_behind(IndexedImage& image, const ThemeObject& object, std::int32_t x,
                         std::int32_t y) noexcept;

// Stamps the object's non-zero pixels over the image with indexed drawing, clipped, mirrored when
// asked; code 2 when the image or the object is not a valid indexed view or the stamp is refused.
[[nodiscard]] std::expected<void, TerrainGenError> paint_object_over(IndexedImage& image,
                                                                     const ThemeObject& object,
                                                                     std::int32_t x, std::int32_t y,
                                                                     bool mirrored) noexcept;

// Sets the plane bit under every non-zero object pixel that lies inside the plane.
void or_object_into_plane(OneBitPlane& plane, const ThemeObject& object, std::int32_t x,
                          std::int32_t y) noexcept;

// A rectangle of cells; right and bottom are exclusive.
struct CellRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = static_cast<std::int32_t>(kCellGridColumns);
  std::int32_t bottom = static_cast<std::int32_t>(kCellGridRows);
};

// Writes 0 (empty), 1 (partly) or 2 (fully solid) from the colour plane into every cell of the
// rectangle inside the grid. Polls the token once per cell row (code 0).
[[nodiscard]] std::expected<void, TerrainGenError> classify_cells(TerrainCellGrid& grid,
                                                                  const IndexedImage& colour, CellRect rect,
                                                                  TerrainCancelToken* token);

// The planes an object stage draws into.
struct ObjectPlanes {
  IndexedImage& colour;
  OneBitPlane& terrain_plane;
  OneBitPlane& second_plane;
  TerrainCellGrid& grid;
};

// Slides the mask from (column, row) one cell at a time in `direction` until it fits, and places
// the object there. Gives true when placed, false when it left the grid first.
[[nodiscard]] std::expected<bool, TerrainGenError> place_object(ObjectPlanes planes, const CellMask& mask,
                                                                std::int32_t column, std::int32_t row,
                                                                std::uint8_t direction,
                                                                TerrainCancelToken* token);

// Scatters the theme's objects: `object_amount` (0 ..= 100) sets how many are tried, every choice
// is drawn from `random`, which is left where the last draw put it.
[[nodiscard]] std::expected<void, TerrainGenError> place_theme_objects(ObjectPlanes planes,
                                                                       std::span<const ThemeObject> objects,
                                                                       std::uint8_t object_amount,
                                                                       TerrainRandom& random,
                                                                       TerrainCancelToken* token);

// How many objects an amount asks for: 0 below 4, else max(1, amount × 167776 >> 19).
[[nodiscard]] std::uint16_t theme_object_count(std::uint8_t object_amount) noexcept;

}  // namespace zk::terrain
