// The starting-position stage: a search for free standing room above solid ground on the cell grid,
// then, when it found too few places, carved round holes with a rim and a bridge floor. Every
// attempt of either phase takes exactly two steps of the build's random stream.
#include "zk/terrain/starting_positions.h"

#include <algorithm>

#include "zk/base/try.h"
#include "zk/terrain/outline.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/terrain/terrain_objects.h"

namespace zk::terrain {
namespace {

constexpr std::int32_t kWidth = kOutlineWidth;
constexpr std::int32_t kHeight = kOutlineHeight;
constexpr auto kGridColumns = static_cast<std::int32_t>(kCellGridColumns);
constexpr auto kGridRows = static_cast<std::int32_t>(kCellGridRows);

// Search attempts: x in 31 ..= 1888, a start row in 20 ..= 643, scanned down to 643 and up to 21.
constexpr std::uint32_t kSearchXRange = 1858;
constexpr std::int32_t kSearchXMin = 31;
constexpr std::uint32_t kSearchRowRange = 624;
constexpr std::int32_t kSearchRowMin = 20;
constexpr std::int32_t kSearchRowMax = 643;
constexpr std::int32_t kSearchRowTop = 21;
// The ground pixel under a candidate, and the offset of the position from the row that passed.
constexpr std::int32_t kGroundOffset = 43;
constexpr std::int32_t kPositionOffset = 16;

// Carving attempts: centres in 65 ..= 1854 by 65 ..= 630; the floor lies 24 pixels below the centre.
constexpr std::uint32_t kCarveXRange = 1790;
constexpr std::uint32_t kCarveYRange = 566;
constexpr std::int32_t kCarveMin = 65;
constexpr std::int32_t kFloorOffset = 24;
constexpr std::size_t kRimColumn = 128;

bool plane_bit(const OneBitPlane& plane, std::int32_t x, std::int32_t y) noexcept {
  const std::size_t index =
      static_cast<std::size_t>(y) * plane_row_bytes(plane.width) + static_cast<std::size_t>(x) / 8;
  return ((plane.bytes[index] >> (x & 7)) & 1u) != 0;
}

bool valid_plane(const OneBitPlane& plane) noexcept {
  return plane.width == kWidth && plane.height == kHeight &&
         plane.bytes.size() == plane_row_bytes(plane.width) * plane.height;
}

// Free standing room: ground under the candidate and no taken cell in the block it would stand in.
bool candidate_fits(const OneBitPlane& terrain_plane, const TerrainCellGrid& grid, std::int32_t x,
                    std::int32_t y) noexcept {
  if (!plane_bit(terrain_plane, x, y + kGroundOffset)) return false;
  const std::int32_t row_end = (y + 39) / 8;
  const std::int32_t column_end = (x + 18) / 8;
  for (std::int32_t row = y / 8; row < row_end; ++row) {
    for (std::int32_t column = (x - 11) / 8; column < column_end; ++column) {
      if (grid.at(column, row) != 0) return false;
    }
  }
  return true;
}

// Reserves the cells around a found place; the lower bounds divide toward zero as the grid rule asks.
void reserve_cells(TerrainCellGrid& grid, std::int32_t x, std::int32_t y) noexcept {
  const std::int32_t row_begin = std::max((y - 34) / 8, 0);
  const std::int32_t row_end = std::min((y + 73) / 8, kGridRows);
  const std::int32_t column_begin = std::max((x - 50) / 8, 0);
  const std::int32_t column_end = std::min((x + 57) / 8, kGridColumns);
  for (std::int32_t row = row_begin; row < row_end; ++row) {
    for (std::int32_t column = column_begin; column < column_end; ++column)
      grid.at(column, row) = kReservedCell;
  }
}

std::optional<std::int32_t> search_column(const OneBitPlane& terrain_plane, const TerrainCellGrid& grid,
                                          std::int32_t x, std::uint32_t offset) noexcept {
  const std::int32_t start = static_cast<std::int32_t>(offset) + kSearchRowMin;
  for (std::int32_t y = start; y <= kSearchRowMax; ++y) {
    if (candidate_fits(terrain_plane, grid, x, y)) return y;
  }
  if (offset == 0) return std::nullopt;
  for (std::int32_t y = start - 1; y >= kSearchRowTop; --y) {
    if (candidate_fits(terrain_plane, grid, x, y)) return y;
  }
  return std::nullopt;
}

bool too_close(std::span<const StartingPosition> positions, std::int32_t x, std::int32_t y) noexcept {
  return std::any_of(positions.begin(), positions.end(), [x, y](const StartingPosition& held) {
    const std::int64_t dx = static_cast<std::int64_t>(x) - held.x;
    const std::int64_t dy = static_cast<std::int64_t>(y) - held.y;
    return dx * dx + dy * dy < kCarvedSpacingSquared;
  });
}

// Applies `visit` to every set pixel of a 111 × 111 stamp centred on (cx, cy).
template <typename Visit>
void for_each_stamp_pixel(const OneBitPlane& stamp, std::int32_t cx, std::int32_t cy, Visit visit) {
  for (std::int32_t dy = 0; dy < kRoundStampSide; ++dy) {
    for (std::int32_t dx = 0; dx < kRoundStampSide; ++dx) {
      if (plane_bit(stamp, dx, dy)) visit(cx - kRoundStampCentre + dx, cy - kRoundStampCentre + dy);
    }
  }
}

}  // namespace

std::expected<std::vector<StartingPosition>, TerrainGenError> place_starting_positions(
    IndexedImage& colour_plane, OneBitPlane& terrain_plane, OneBitPlane& second_plane,
    TerrainCellGrid& cell_grid, const IndexedImage& grass, const IndexedImage& bridge, TerrainRandom& random,
    TerrainCancelToken* token) {
  if (colour_plane.width != kWidth || colour_plane.height != kHeight ||
      colour_plane.pixels.size() != static_cast<std::size_t>(kWidth) * kHeight ||
      !valid_plane(terrain_plane) || !valid_plane(second_plane) || cell_grid.cells.size() != kCellGridBytes ||
      grass.pixels.size() != static_cast<std::size_t>(grass.width) * grass.height) {
    return std::unexpected(TerrainGenError::InvalidImage);
  }

  std::vector<StartingPosition> positions;
  positions.reserve(kMaxStartingPositions);

  // Search: each new place gets up to 500 attempts; a place that none of them finds ends the search.
  while (positions.size() < kMaxStartingPositions) {
    bool found = false;
    for (std::uint32_t attempt = 0; attempt < kSearchAttemptsPerPosition && !found; ++attempt) {
      if (poll_cancellation(token)) return std::unexpected(TerrainGenError::Cancelled);
      const auto x = static_cast<std::int32_t>(random.draw_high() % kSearchXRange) + kSearchXMin;
      const std::uint32_t offset = random.draw_high() % kSearchRowRange;
      if (const auto y = search_column(terrain_plane, cell_grid, x, offset)) {
        reserve_cells(cell_grid, x, *y);
        positions.push_back({x, *y + kPositionOffset});
        found = true;
      }
    }
    if (!found) break;
  }
  if (positions.size() >= kMinStartingPositions) return positions;

  // Carving: round holes with a rim of the grass colour and a bridge floor, 130 pixels apart.
  const RoundStamps stamps = build_round_stamps();
  const std::uint8_t rim = grass.width > kRimColumn && grass.height >= 1 ? grass.pixels[kRimColumn] : 0;
  ThemeObject floor;
  floor.pixels = bridge.pixels;
  floor.width = bridge.width;
  floor.height = bridge.height;
  const std::int32_t floor_dx = -static_cast<std::int32_t>(bridge.width / 2);
  const std::int32_t floor_dy = kFloorOffset - static_cast<std::int32_t>(bridge.height / 2);
  std::uint8_t* colour = colour_plane.pixels.data();
  const auto colour_at = [colour](std::int32_t x, std::int32_t y) -> std::uint8_t& {
    return colour[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
  };

  for (std::uint32_t attempt = 0; positions.size() < kMinStartingPositions; ++attempt) {
    if (attempt == kMaxCarvingAttempts) return std::unexpected(TerrainGenError::StartingPositions);
    if (poll_cancellation(token)) return std::unexpected(TerrainGenError::Cancelled);
    const auto px = static_cast<std::int32_t>(random.draw_low() % kCarveXRange) + kCarveMin;
    const auto py = static_cast<std::int32_t>(random.draw_low() % kCarveYRange) + kCarveMin;
    if (too_close(positions, px, py)) continue;

    for_each_stamp_pixel(stamps.disc, px, py, [&](std::int32_t x, std::int32_t y) {
      if (plane_bit(terrain_plane, x, y)) colour_at(x, y) = 0;
      set_plane_bit(terrain_plane, x, y, false);
      set_plane_bit(second_plane, x, y, false);
    });
    for_each_stamp_pixel(stamps.ring, px, py, [&](std::int32_t x, std::int32_t y) {
      if (plane_bit(terrain_plane, x, y)) colour_at(x, y) = rim;
    });
    or_object_into_plane(terrain_plane, floor, px + floor_dx, py + floor_dy);
    ZK_TRY(paint_object_over(colour_plane, floor, px + floor_dx, py + floor_dy, false));
    positions.push_back({px, py});
  }
  return positions;
}

}  // namespace zk::terrain
