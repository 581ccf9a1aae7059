// The last generation stage: the places where a match's tumbets may start. It searches the painted
// landscape for up to 32 places with free standing room above solid ground and, when it finds fewer
// than 18, carves round holes with a coloured rim and a bridge floor until 18 exist. It draws from
// the build's terrain random stream, two steps per attempt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/terrain_math.h"
#include "zk/terrain/terrain_random.h"

namespace zk::terrain {

struct TerrainCancelToken;

struct TerrainCellGrid;

inline constexpr std::size_t kMaxStartingPositions = 32;
inline constexpr std::size_t kMinStartingPositions = 18;
inline constexpr std::uint32_t kSearchAttemptsPerPosition = 500;
inline constexpr std::uint32_t kMaxCarvingAttempts = 16384;
// Carved positions keep at least 130 pixels (squared: 16,900) from every other position.
inline constexpr std::int64_t kCarvedSpacingSquared = 16900;
// The cell grid the stage reads: 240 × 87 cells of 8 × 8 pixels, row-major.
inline constexpr std::size_t kCellGridColumns = 240;
inline constexpr std::size_t kCellGridRows = 87;
inline constexpr std::size_t kCellGridBytes = kCellGridColumns * kCellGridRows;
inline constexpr std::uint8_t kReservedCell = 3;

// Places 18 ..= 32 starting positions. `colour_plane`, `terrain_plane` and `second_plane` are the
// 1920 × 696 landscape planes, `cell_grid` its 240 × 87 cells; the stage reserves cells (3), carves
// holes into the three planes and lays bridge floors. Codes: 0 cancelled (message in the token), 2
// for planes, a grid or pictures of the wrong size, 8 when fewer than 18 positions could be made.
[[nodiscard]] std::expected<std::vector<StartingPosition>, TerrainGenError> place_starting_positions(
    IndexedImage& colour_plane, OneBitPlane& terrain_plane, OneBitPlane& second_plane,
    TerrainCellGrid& cell_grid, const IndexedImage& grass, const IndexedImage& bridge, TerrainRandom& random,
    TerrainCancelToken* token = nullptr);

}  // namespace zk::terrain
