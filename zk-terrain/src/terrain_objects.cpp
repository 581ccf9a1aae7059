// Placement of a theme's decoration objects on the cell grid of a painted landscape. Every choice
// comes from the build's random stream in a fixed order, so equal requests place equal objects.
#include "zk/terrain/terrain_objects.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "zk/base/crash.h"
#include "zk/base/indexed_draw.h"
#include "zk/base/try.h"
#include "zk/terrain/terrain_cancel.h"

namespace zk::terrain {
namespace {

// Signed, because cell positions in this file can be negative and are compared with these limits.
constexpr auto kColumns = static_cast<std::int32_t>(kCellGridColumns);
constexpr auto kRows = static_cast<std::int32_t>(kCellGridRows);

// The product is taken in size_t and must match exactly: a 10 by 3 object needs 30 pixel bytes.
// The drawing loops index by width and height alone and rely on this.
bool object_pixels_valid(const ThemeObject& object) noexcept {
  return object.pixels.size() == static_cast<std::size_t>(object.width) * object.height;
}

// 0 when no pixel of the block is solid, 2 when all `total` are, else 1.
std::uint8_t cell_class(std::uint32_t solid, std::uint32_t total) noexcept {
  if (solid == 0) return kCellEmpty;
  return solid == total ? kCellSolid : kCellPartly;
}

}  // namespace

TerrainCellGrid new_cell_grid() {
  return TerrainCellGrid{};
}

// Fixed-point multiplication: 167776 / 2^19 is a hair above 0.32, so the shift rounds down without
// losing exact results. An amount of 25 gives 4194400 >> 19 = 8, 100 gives 32, and 4 gives 1.
// Amounts below 4 place nothing.
std::uint16_t theme_object_count(std::uint8_t object_amount) noexcept {
  if (object_amount < 4) return 0;
  const std::uint32_t product = static_cast<std::uint32_t>(object_amount) * 167776u;
  const auto count = static_cast<std::uint16_t>(product >> 19);
  return std::max<std::uint16_t>(1, count);
}

// Classifies the picture in 8 by 8 blocks, then overwrites the lines on the side the object rests
// on: first the anchors, then a band that is free to overlap the landscape. The mask keeps a
// pointer to the object, so the object must outlive it and must not move.
CellMask build_object_cell_mask(const ThemeObject& object) {
  ZK_CHECK(object_pixels_valid(object), "theme object pixels match its size");
  CellMask mask;
  mask.object = &object;
  // Rounds up, so a picture 20 pixels wide takes 3 columns, the last one only half covered.
  mask.columns = (static_cast<std::int32_t>(object.width) + 7) / 8;
  mask.rows = (static_cast<std::int32_t>(object.height) + 7) / 8;
  const auto columns = static_cast<std::size_t>(mask.columns);
  const auto rows = static_cast<std::size_t>(mask.rows);
  std::vector<std::uint8_t> classes(columns * rows, 0);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      std::uint32_t solid = 0;
      for (std::size_t py = r * 8; py < std::min<std::size_t>(r * 8 + 8, object.height); ++py) {
        for (std::size_t px = c * 8; px < std::min<std::size_t>(c * 8 + 8, object.width); ++px) {
          if (object.pixels[py * object.width + px] != 0) ++solid;
        }
      }
      // A cell cut by the picture's edge has fewer than 64 pixels and so is never full.
      classes[r * columns + c] = cell_class(solid, 64);
    }
  }
  mask.codes.resize(classes.size());
  // Partly and fully solid blocks are treated alike from here on: whatever shows a pixel needs an
  // empty cell below it.
  for (std::size_t i = 0; i < classes.size(); ++i) mask.codes[i] = classes[i] == 0 ? kMaskFree : kMaskShows;

  const std::int32_t sum = mask.columns + mask.rows;
  const bool by_columns = object.direction == 0 || object.direction == 1;
  const std::int32_t lines = by_columns ? mask.columns : mask.rows;
  // Both depths grow with the object, but together they leave at least one line with its original
  // codes. A mask of 3 columns and 5 rows resting on its bottom has sum 8, so one anchor line and
  // one band line; 16 by 16 gives 2 and 4. With a single line there is no anchor at all.
  const std::int32_t anchor_lines = std::max(0, std::min(std::max(1, sum / 16), lines - 1));
  const std::int32_t band_lines = std::max(0, std::min(std::max(1, sum / 8), lines - 1 - anchor_lines));
  // Line k counted from the leading side, as a column or row index of the mask.
  const auto line_index = [&](std::int32_t k) {
    switch (object.direction) {
      case 0:
      case 2:
        return k;
      default:
        return lines - 1 - k;
    }
  };
  // Rewrites one whole line across the resting direction. An anchor line marks only blocks that
  // show pixels, and its empty blocks become free; a band line becomes free throughout, even where
  // the picture has pixels.
  const auto set_line = [&](std::int32_t line, bool anchor) {
    const std::int32_t across = by_columns ? mask.rows : mask.columns;
    for (std::int32_t j = 0; j < across; ++j) {
      const std::int32_t c = by_columns ? line : j;
      const std::int32_t r = by_columns ? j : line;
      const std::size_t at = static_cast<std::size_t>(r) * columns + static_cast<std::size_t>(c);
      mask.codes[at] = anchor && classes[at] != 0 ? kMaskAnchor : kMaskFree;
    }
  };
  for (std::int32_t k = 0; k < anchor_lines; ++k) set_line(line_index(k), true);
  for (std::int32_t k = anchor_lines; k < anchor_lines + band_lines; ++k) set_line(line_index(k), false);
  return mask;
}

// Tests the mask at one grid position without changing anything. Anchors must lie inside the grid
// on solid cells, showing blocks need empty cells, and free blocks accept empty, partly or solid
// ones. Blocks outside the grid are ignored unless they are anchors.
bool object_mask_fits(const TerrainCellGrid& grid, const CellMask& mask, std::int32_t column,
                      std::int32_t row) noexcept {
  const auto columns = static_cast<std::size_t>(mask.columns);
  for (std::int32_t r = 0; r < mask.rows; ++r) {
    const std::int64_t gy = static_cast<std::int64_t>(row) + r;
    const std::uint8_t* codes = mask.codes.data() + static_cast<std::size_t>(r) * columns;
    if (gy >= kRows) {
      // Below the grid only the anchors fail: an object may hang over the bottom edge.
      if (std::find(codes, codes + columns, kMaskAnchor) != codes + columns) return false;
      continue;
    }
    for (std::int32_t c = 0; c < mask.columns; ++c) {
      const std::uint8_t code = codes[c];
      const std::int64_t gx = static_cast<std::int64_t>(column) + c;
      if (gx < 0 || gx >= kColumns || gy < 0) {
        if (code == kMaskAnchor) return false;
        continue;
      }
      const std::uint8_t cell = grid.at(static_cast<std::int32_t>(gx), static_cast<std::int32_t>(gy));
      // Tested before the mask code, so even a free block, such as an empty corner of the picture,
      // cannot overlap a reserved or blocked cell.
      if (cell == kCellReserved || cell >= kCellBlocked) return false;
      if (code == kMaskShows && cell != kCellEmpty) return false;
      // A partly filled cell does not carry an anchor; all 64 of its pixels must be solid.
      if (code == kMaskAnchor && cell != kCellSolid) return false;
    }
  }
  return true;
}

// Fills only pixels that are still 0, so the landscape and earlier objects stay in front. The
// picture is clipped at all four edges, and sizes that do not match their buffers make the call do
// nothing.
void paint_object_behind(IndexedImage& image, const ThemeObject& object, std::int32_t x,
                         std::int32_t y) noexcept {
  if (!object_pixels_valid(object) ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
    return;
  }
  for (std::int32_t r = 0; r < object.height; ++r) {
    const std::int64_t iy = static_cast<std::int64_t>(y) + r;
    if (iy < 0) continue;
    if (iy >= image.height) break;
    for (std::int32_t c = 0; c < object.width; ++c) {
      const std::int64_t ix = static_cast<std::int64_t>(x) + c;
      if (ix < 0 || ix >= image.width) continue;
      const std::uint8_t value =
          object.pixels[static_cast<std::size_t>(r) * object.width + static_cast<std::size_t>(c)];
      if (value == 0) continue;
      std::uint8_t& target =
          image.pixels[static_cast<std::size_t>(iy) * image.width + static_cast<std::size_t>(ix)];
      if (target == 0) target = value;
    }
  }
}

// The clip covers the whole image, so an object that hangs over an edge is cut there. Each drawing
// error is reported as InvalidImage.
std::expected<void, TerrainGenError> paint_object_over(IndexedImage& image, const ThemeObject& object,
                                                       std::int32_t x, std::int32_t y,
                                                       bool mirrored) noexcept {
  const auto invalid = [](const base::IndexedDrawError&) { return TerrainGenError::InvalidImage; };
  auto target = ZK_TRY_WITH(base::indexed_target_view(image.pixels, image.width, image.height, image.width,
                                                      base::IndexedClip{0, 0, image.width, image.height}),
                            invalid);
  const auto source = ZK_TRY_WITH(
      base::indexed_source_view(object.pixels, object.width, object.height, object.width), invalid);
  const base::IndexedStampRequest request{
      .x = x, .y = y, .width = object.width, .height = object.height, .mirror = mirrored};
  ZK_TRY_WITH(base::stamp_indexed(target, source, request), invalid);
  return {};
}

// Sets the plane's bit for each solid object pixel and never clears one, so objects can only add
// to a plane. Pixels outside the plane are dropped.
void or_object_into_plane(OneBitPlane& plane, const ThemeObject& object, std::int32_t x,
                          std::int32_t y) noexcept {
  if (!object_pixels_valid(object)) return;
  const std::size_t row_bytes = plane_row_bytes(plane.width);
  if (plane.bytes.size() < row_bytes * plane.height) return;
  for (std::int32_t r = 0; r < object.height; ++r) {
    const std::int64_t py = static_cast<std::int64_t>(y) + r;
    if (py < 0) continue;
    if (py >= plane.height) break;
    for (std::int32_t c = 0; c < object.width; ++c) {
      const std::int64_t px = static_cast<std::int64_t>(x) + c;
      if (px < 0 || px >= plane.width) continue;
      if (object.pixels[static_cast<std::size_t>(r) * object.width + static_cast<std::size_t>(c)] == 0)
        continue;
      // The lowest bit is the leftmost pixel: px 10 goes to byte 1 of its row as bit 2, value 4.
      plane.bytes[static_cast<std::size_t>(py) * row_bytes + static_cast<std::size_t>(px) / 8] |=
          static_cast<std::uint8_t>(1u << (px & 7));
    }
  }
}

// Recomputes each cell of the clipped rectangle from the picture alone, so earlier reservations
// and blocks inside it are lost. An image with too few pixels yields empty cells. Cancellation is
// polled once per cell row and can leave the grid partly updated.
std::expected<void, TerrainGenError> classify_cells(TerrainCellGrid& grid, const IndexedImage& colour,
                                                    CellRect rect, TerrainCancelToken* token) {
  const std::int32_t left = std::max(rect.left, 0);
  const std::int32_t top = std::max(rect.top, 0);
  const std::int32_t right = std::min(rect.right, kColumns);
  const std::int32_t bottom = std::min(rect.bottom, kRows);
  const bool image_valid = colour.pixels.size() >= static_cast<std::size_t>(colour.width) * colour.height;
  for (std::int32_t cy = top; cy < bottom; ++cy) {
    if (poll_cancellation(token)) return std::unexpected(TerrainGenError::Cancelled);
    for (std::int32_t cx = left; cx < right; ++cx) {
      std::uint32_t solid = 0;
      if (image_valid) {
        const std::int32_t x0 = cx * 8;
        const std::int32_t x1 = std::min<std::int32_t>(x0 + 8, colour.width);
        for (std::int32_t py = cy * 8; py < std::min<std::int32_t>(cy * 8 + 8, colour.height); ++py) {
          const std::uint8_t* row = colour.pixels.data() + static_cast<std::size_t>(py) * colour.width;
          for (std::int32_t px = x0; px < x1; ++px) solid += row[px] != 0 ? 1u : 0u;
        }
      }
      // Pixels outside the plane count as empty, so a cell cut by its edge is never full.
      grid.at(cx, cy) = cell_class(solid, 64);
    }
  }
  return {};
}

namespace {

// Draws the object with its top left corner at the cell's pixel position, so column 3 means x =
// 24, and then updates the grid. Painting comes first because classify_cells reads the colour
// picture.
std::expected<void, TerrainGenError> put_object(ObjectPlanes planes, const CellMask& mask,
                                                std::int32_t column, std::int32_t row,
                                                TerrainCancelToken* token) {
  const ThemeObject& object = *mask.object;
  const std::int32_t x = column * 8;
  const std::int32_t y = row * 8;
  if (object.in_front != 0) {
    if (auto painted = paint_object_over(planes.colour, object, x, y, false); !painted) return painted;
  } else {
    paint_object_behind(planes.colour, object, x, y);
  }
  // The planes receive the full silhouette, including pixels that painting behind left hidden.
  if (object.terrain_plane) or_object_into_plane(planes.terrain_plane, object, x, y);
  if (object.second_plane) or_object_into_plane(planes.second_plane, object, x, y);
  const CellRect rect{column, row, column + mask.columns, row + mask.rows};
  // Reserves the whole bounding rectangle, empty blocks included, so that no later object can
  // overlap any part of it.
  if (object.reserve_cells) {
    for (std::int32_t cy = std::max(rect.top, 0); cy < std::min(rect.bottom, kRows); ++cy) {
      for (std::int32_t cx = std::max(rect.left, 0); cx < std::min(rect.right, kColumns); ++cx) {
        planes.grid.at(cx, cy) = kCellReserved;
      }
    }
    return {};
  }
  // Without a reservation the object's pixels become rock for the objects that follow.
  return classify_cells(planes.grid, planes.colour, rect, token);
}

}  // namespace

// Slides the mask cell by cell in the given direction and puts the object at the first position
// that fits. Returns false once the mask would leave the grid; an error means cancellation or
// failed painting.
std::expected<bool, TerrainGenError> place_object(ObjectPlanes planes, const CellMask& mask,
                                                  std::int32_t column, std::int32_t row,
                                                  std::uint8_t direction, TerrainCancelToken* token) {
  if (column < 0) return false;
  while (column + mask.columns <= kColumns && row + mask.rows <= kRows) {
    if (poll_cancellation(token)) return std::unexpected(TerrainGenError::Cancelled);
    if (object_mask_fits(planes.grid, mask, column, row)) {
      ZK_TRY(put_object(planes, mask, column, row, token));
      return true;
    }
    // The codes are left, right, up and down. They match the anchor side in
    // build_object_cell_mask, so with direction 3 an object sinks until its bottom line meets
    // solid ground.
    switch (direction) {
      case 0:
        --column;
        break;
      case 1:
        ++column;
        break;
      case 2:
        --row;
        break;
      default:
        ++row;
        break;
    }
    if (column < 0 || row < 0) return false;
  }
  return false;
}

std::expected<void, TerrainGenError> place_theme_objects(ObjectPlanes planes,
                                                         std::span<const ThemeObject> objects,
                                                         std::uint8_t object_amount, TerrainRandom& random,
                                                         TerrainCancelToken* token) {
  // Leaves before the first draw, so the random stream is unchanged when no object is wanted.
  if (object_amount < 4 || objects.empty()) return {};
  // The theme check refuses these objects before any stage runs; a caller that skipped it gets
  // the same codes here, since an object beyond the size limits would leave no start cell to draw.
  for (const ThemeObject& object : objects) {
    if (!object_pixels_valid(object)) return std::unexpected(TerrainGenError::InvalidImage);
    if (object.width > kMaxThemeObjectWidth || object.height > kMaxThemeObjectHeight || object.weight < 0 ||
        object.direction > 3) {
      return std::unexpected(TerrainGenError::InvalidObjectSettings);
    }
  }
  std::uint32_t total = 0;
  for (const ThemeObject& object : objects) total += static_cast<std::uint32_t>(object.weight);
  // Also protects the division by total in bound.
  if (total == 0) return std::unexpected(TerrainGenError::CoordinateRange);

  struct Interval {
    std::int64_t low = 0;
    std::int64_t high = 0;
  };
  std::vector<Interval> intervals(objects.size());
  std::uint32_t before = 0;
  // Maps cumulative weights onto 0 to 65536, multiplying in 64 bits so the product cannot wrap.
  // Weights 1 and 3 give the intervals 0 to 16384 and 16384 to 65536, so a pick of 20000 takes the
  // second object. A weight of 0 gives an empty interval.
  const auto bound = [total](std::uint32_t weights) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(weights) * 65536u) / total);
  };
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const std::uint32_t after = before + static_cast<std::uint32_t>(objects[i].weight);
    intervals[i] = {bound(before), bound(after)};
    if (intervals[i].low > std::numeric_limits<std::int32_t>::max() ||
        intervals[i].high > std::numeric_limits<std::int32_t>::max()) {
      return std::unexpected(TerrainGenError::CoordinateRange);
    }
    before = after;
  }

  std::vector<CellMask> masks;
  masks.reserve(objects.size());
  for (const ThemeObject& object : objects) masks.push_back(build_object_cell_mask(object));

  // Masks are compared with the grid, so it must describe the painted landscape before the first
  // object is tried.
  if (auto classified = classify_cells(planes.grid, planes.colour, CellRect{}, token); !classified) {
    return classified;
  }

  const std::uint16_t count = theme_object_count(object_amount);
  for (std::uint16_t n = 0; n < count; ++n) {
    if (poll_cancellation(token)) return std::unexpected(TerrainGenError::Cancelled);
    // Each object costs one draw here plus two per attempt below. Adding or removing a draw
    // changes everything that later takes from the stream, the starting positions included.
    const std::int64_t pick = random.draw_low();
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
      // Neighbouring intervals share a bound, and the upper one is exclusive, so a pick matches at
      // most one object. Without a match the first object is used.
      if (pick >= intervals[i].low && pick < intervals[i].high) {
        chosen = i;
        break;
      }
    }
    const CellMask& mask = masks[chosen];
    const std::uint8_t direction = objects[chosen].direction;
    // Start cells run from 0 to span - 1. The size limits checked above must keep both spans above
    // zero, since they are used as divisors below.
    const auto column_span = static_cast<std::uint32_t>(kColumns - mask.columns);
    const auto row_span = static_cast<std::uint32_t>(kRows - mask.rows);
    // An object that finds no place in 16 attempts is skipped without an error, so fewer than
    // count objects may appear.
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::uint32_t cx = random.draw_low();
      std::uint32_t cy = random.draw_low();
      if (cx >= column_span) cx %= column_span;
      if (cy >= row_span) cy %= row_span;
      const auto column = static_cast<std::int32_t>(cx);
      const auto row = static_cast<std::int32_t>(cy);
      bool placed = ZK_TRY(place_object(planes, mask, column, row, direction, token));
      if (!placed) {
        // Flipping the lowest bit swaps 0 with 1 and 2 with 3, so the second search goes the
        // opposite way from the same start cell. The mask, and so its anchor side, stays the same.
        placed =
            ZK_TRY(place_object(planes, mask, column, row, static_cast<std::uint8_t>(direction ^ 1u), token));
      }
      if (placed) break;
    }
  }
  return {};
}

}  // namespace zk::terrain
