// Changing the match terrain's planes: the solid border bands a match world gets along its edges,
// and the staging of one blast crater into the planes the engine keeps next to the source (the
// collision plane alone, or the indexed, collision and material planes together).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "zk/base/text_error.h"
#include "zk/sim/crater.h"
#include "zk/terrain/bit_plane.h"

namespace zk::terrain_source {

class TerrainSource;
struct TerrainCheckpoint;

// The bands stamped into the plane, the part of the plane inside them, and the plane's size.
struct WorldBorders {
  sim::BorderFlags bands{};
  sim::BorderExtent extent{};
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const WorldBorders&, const WorldBorders&) = default;
};

// Stamps 8-pixel solid bands into the source's collision plane, inside its clip: all four with the
// force-borders flag, else the top band of a roofed terrain, else none.
WorldBorders stamp_world_borders(TerrainSource& terrain, bool force_borders);

// A one-bit plane with a layout of its own (the material plane).
struct LaidOutPlane {
  std::span<std::uint8_t> bytes;
  terrain::PlaneLayout layout{};
};

// The planes a blast is staged into, borrowed from their holder. The collision plane has the
// source's layout; the material plane (where the backdrop material stands behind the terrain) and
// the indexed plane (one palette index per pixel, `indexed_stride` bytes per row) are present for a
// match with its cluster terrain. The backdrop texture (the 256 × 256 soil tile in palette slots)
// and the rim colour (the grass sample's slot) are what the three-plane crater paints with.
struct BlastPlanes {
  std::span<std::uint8_t> collision;
  std::optional<LaidOutPlane> material;
  std::span<std::uint8_t> indexed;
  std::uint64_t indexed_stride = 0;
  std::span<const std::uint8_t> backdrop_texture;  // 65,536 bytes when a material plane is present
  std::uint8_t rim_colour = 0;
};

// The blast planes of a rebuilt terrain: its plane as the collision plane and, when it holds a
// staged copy, that copy's plane (with its layout) as the material plane, its second plane as the
// indexed plane (one byte per pixel of its width), its resources' soil tile as the backdrop texture
// and its flag as the rim colour.
[[nodiscard]] BlastPlanes blast_planes_of(TerrainCheckpoint& terrain);

// Whether the terrain holds its cluster layer as the staged copy, complete for the three-plane
// crater: the terrain's size and clip, a plane of its row extent (the material plane), an indexed
// plane of one byte per pixel and the 256 × 256 soil tile. Only then can a blast of power 75 or more
// be staged; the staging of blast_planes_of over a checkpoint of such a terrain never refuses.
[[nodiscard]] bool holds_blast_material(const TerrainSource& terrain) noexcept;

// Stages the crater of a blast of `power` at (x, y) (16.16) into the planes, or returns one of the
// staging messages. Into the collision plane alone only blasts below power 75 can be staged (a disc
// of radius 94 * k / 15 + 6 with k = 15 * power / 100, radius 6 for a negative power); with the
// material and indexed planes the three-plane crater is staged. The messages: "Blast collision
// staging failed: {}", "Blast terrain staging failed: {}", "Blast material staging failed: {}" and
// "Blast terrain planes are unavailable: {}". Every check runs
// before a pixel is written, so a refusal leaves the planes as they were.
[[nodiscard]] std::expected<void, base::TextError> stage_blast_planes(BlastPlanes& planes,
                                                                      const TerrainSource& source,
                                                                      std::int32_t x, std::int32_t y,
                                                                      std::int32_t power);

}  // namespace zk::terrain_source
