// Small builders shared by the terrain tests: a valid request and a complete generated terrain
// with its build request, ready for the landscape writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/terrain_code.h"

namespace zk::terrain::fixtures {

// The fields that a terrain request and a build request share, set to the sample's values.
template <typename Request>
inline Request with_sample_fields() {
  Request request;
  request.theme = "Data/Level/Forest";
  request.water = "Data/Water/Blue";
  request.shape_seed = 0x0001E240;
  request.decoration_seed = 77;
  request.roughness_short = 50;
  request.roughness_long = 7;
  request.object_amount = 40;
  return request;
}

inline TerrainRequest sample_request() {
  return with_sample_fields<TerrainRequest>();
}

inline TerrainBuildRequest sample_build_request() {
  return with_sample_fields<TerrainBuildRequest>();
}

// A 1920 × 696 landscape using colours 0 ..= `colours` of a palette of `colours` entries.
inline GeneratedTerrain make_sample_terrain(std::uint8_t colours) {
  GeneratedTerrain terrain;
  for (std::uint32_t i = 0; i < colours; ++i) {
    terrain.palette.push_back(static_cast<std::uint8_t>(i * 15));
    terrain.palette.push_back(static_cast<std::uint8_t>(255 - i * 15));
    terrain.palette.push_back(static_cast<std::uint8_t>(i * 7));
  }
  IndexedImage colour;
  colour.width = 1920;
  colour.height = 696;
  colour.pixels.resize(1920u * 696u);
  for (std::size_t y = 0; y < 696; ++y) {
    for (std::size_t x = 0; x < 1920; ++x) {
      colour.pixels[y * 1920 + x] =
          y < 300 ? std::uint8_t{0} : static_cast<std::uint8_t>(1 + (x / 13 + y / 7) % colours);
    }
  }
  terrain.terrain_plane = indexed_to_plane(colour);
  terrain.second_plane = OneBitPlane{std::vector<std::uint8_t>(240u * 696u, 0), 1920, 696};
  terrain.cell_bitmap = OneBitPlane{std::vector<std::uint8_t>(30u * 87u, 0), 240, 87};
  terrain.colour_plane = std::move(colour);
  for (std::int32_t i = 0; i < 18; ++i) terrain.starting_positions.push_back({100 + i * 90, 290});
  terrain.top_border = 1;
  return terrain;
}

// The 16-colour sample, built once per test binary.
inline GeneratedTerrain sample_terrain() {
  static const GeneratedTerrain terrain = make_sample_terrain(16);
  return terrain;
}

}  // namespace zk::terrain::fixtures
