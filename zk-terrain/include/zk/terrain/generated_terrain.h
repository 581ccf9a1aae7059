// The generator's input and output records: the build request with its kind and seeds, and the
// generated terrain that the landscape writer encodes (colour image, planes, cell bitmap, starting
// positions and the values the stages leave behind).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/terrain/terrain_math.h"

namespace zk::terrain {

// A request for one build. Kinds: 0 complete generated landscape, 1 complete landscape from the
// drawing, 2 and 3 shape only, 4 the 160 × 58 thumbnail of the outline.
struct TerrainBuildRequest {
  std::string theme;  // at most 255 bytes
  std::string water;  // at most 255 bytes
  std::uint32_t kind = 0;
  std::uint32_t precision_bits = kTerrainPrecisionBits;
  std::uint32_t shape_seed = 0;  // lowest bit: cavern
  std::uint32_t decoration_seed = 0;
  std::uint32_t top_border = 0;
  std::uint8_t roughness_short = 0;
  std::uint8_t roughness_long = 0;
  std::uint8_t object_amount = 0;
  std::uint64_t request_tag = 0;
  std::shared_ptr<const OneBitPlane> drawing;  // 1920 × 696 for kind 1
};

// A starting position in landscape pixels.
struct StartingPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const StartingPosition&, const StartingPosition&) = default;
};

// One build's result; shared and never changed once made.
struct GeneratedTerrain {
  std::vector<std::uint8_t> palette;  // RGB triples of indices 1 ..= n, n at most 255
  OneBitPlane terrain_plane;          // 1920 × 696 (the thumbnail for kind 4)
  OneBitPlane second_plane;           // same size
  OneBitPlane cell_bitmap;            // 240 × 87
  std::vector<StartingPosition> starting_positions;
  std::vector<CurvePoint> control_points;
  ShapeParameters shape_parameters;
  std::uint32_t outline_seed = 0;
  std::uint32_t random_after_objects = 0;
  std::uint32_t random_after_positions = 0;
  OneBitPlane shape_plane;
  std::optional<IndexedImage> colour_plane;  // absent for a monochrome preview
  std::uint32_t kind = 0;
  std::uint32_t top_border = 0;  // the border word stored in the landscape
};

}  // namespace zk::terrain
