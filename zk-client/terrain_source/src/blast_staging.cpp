// Border bands and blast staging on the match terrain's planes.
#include "zk/terrain_source/blast_staging.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "zk/terrain_source/cluster_terrain.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::terrain_source {
namespace {

using terrain::MonochromeStorageError;

// Stamps border bands into a terrain's collision plane and carves blast craters into the planes of
// a checkpoint. blast_planes_of gathers the checkpoint's buffers, and stage_blast_planes then
// checks them against the source and carves in place: the collision plane alone when there is no
// material plane, else collision, material and indexed colours together. The planes are borrowed,
// so the checkpoint must outlive them and its buffers must not be resized meanwhile. The length
// and layout checks run before the first write, and a refusal is returned as text whose prefix
// names the stage.
base::TextError staging_error(std::string_view prefix, std::string_view detail) {
  return base::TextError(fmt::format("{}{}", prefix, detail));
}

// Builds the storage error just for its debug text. The expected length goes first; both arguments
// have the same type, so a swapped call would still compile.
std::string wrong_length_debug(std::uint64_t expected, std::uint64_t actual) {
  return MonochromeStorageError{MonochromeStorageError::Cause::WrongStorageLength, expected, actual}
      .debug_string();
}

constexpr std::string_view kCollisionFailed = "Blast collision staging failed: ";
constexpr std::string_view kTerrainFailed = "Blast terrain staging failed: ";
constexpr std::string_view kMaterialFailed = "Blast material staging failed: ";
constexpr std::string_view kPlanesUnavailable = "Blast terrain planes are unavailable: ";

// Compares the clip edges only; callers compare width and height themselves.
bool same_clip(const terrain::PlaneLayout& a, const terrain::PlaneLayout& b) noexcept {
  return a.clip_x0 == b.clip_x0 && a.clip_y0 == b.clip_y0 && a.clip_x1 == b.clip_x1 && a.clip_y1 == b.clip_y1;
}

}  // namespace

// Forcing sets all four borders whatever the roof flag says; otherwise only a roof gives a band,
// at the top.
WorldBorders stamp_world_borders(TerrainSource& terrain, bool force_borders) {
  const TerrainLayoutView view = terrain_layout_view(terrain);
  sim::BorderFlags flags;
  if (force_borders) {
    flags = sim::BorderFlags{true, true, true, true};
  } else if (terrain.roof) {
    flags.top = true;
  }
  WorldBorders borders{flags, {}, view.width, view.height};
  // Returns before plane_for_change is called: that call renews the instance number and would make
  // caches of an unchanged plane stale.
  if (flags == sim::BorderFlags{}) {
    borders.extent = sim::BorderExtent{0, 0, view.width, view.height};
    return borders;
  }
  const sim::WritableBitPlane plane =
      sim::WritableBitPlane::over(terrain.layout(), terrain.plane_for_change());
  borders.extent = sim::mark_plane_borders(plane, flags);
  return borders;
}

// Without a staged copy the material stays unset, which stage_blast_planes takes as the sign to
// carve the collision plane alone.
BlastPlanes blast_planes_of(TerrainCheckpoint& terrain) {
  BlastPlanes planes;
  planes.collision = terrain.plane;
  if (terrain.staged) {
    TerrainSource& staged = *terrain.staged;
    planes.material = LaidOutPlane{staged.plane_for_change(), staged.layout()};
    planes.indexed = staged.second_plane;
    // The colours take one byte per pixel without row padding, so the stride is the width.
    planes.indexed_stride = staged.layout().width;
    if (staged.resources) planes.backdrop_texture = staged.resources->soil;
    planes.rim_colour = staged.flag;
  }
  return planes;
}

// Tells beforehand whether a checkpoint of this terrain would pass the material checks of
// stage_blast_planes, so the two must change together. A missing staged copy or missing resources
// gives false.
bool holds_blast_material(const TerrainSource& terrain) noexcept {
  const TerrainSource* staged = terrain.staged.get();
  if (staged == nullptr || staged->resources == nullptr) return false;
  const terrain::PlaneLayout& layout = terrain.layout();
  const terrain::PlaneLayout& material = staged->layout();
  return material.width == layout.width && material.height == layout.height && same_clip(material, layout) &&
         staged->plane().size() == material.valid_len &&
         staged->second_plane.size() == std::uint64_t{layout.width} * layout.height &&
         staged->resources->soil.size() == sim::kBackdropTextureBytes;
}

std::expected<void, base::TextError> stage_blast_planes(BlastPlanes& planes, const TerrainSource& source,
                                                        std::int32_t x, std::int32_t y, std::int32_t power) {
  const TerrainLayoutView view = terrain_layout_view(source);
  const terrain::PlaneLayout& layout = source.layout();
  // The layout addresses exactly this many bytes, so a shorter buffer must be refused before it is
  // laid out.
  if (planes.collision.size() != source.row_extent()) {
    return std::unexpected(
        staging_error(kCollisionFailed, wrong_length_debug(source.row_extent(), planes.collision.size())));
  }
  const sim::WritableBitPlane collision = sim::WritableBitPlane::over(layout, planes.collision);

  // Only the solid shape can be carved here; a blast strong enough to need the backdrop is
  // refused.
  if (!planes.material) {
    if (power >= sim::kBackdropHolePower)
      return std::unexpected(staging_error(kTerrainFailed, "AdditionalComposition"));
    // The disc of radius 94 * k / 15 + 6 with k = 15 * power / 100 (6 for a negative power); the
    // rasteriser refuses only radii far above any blast's.
    if (!sim::small_crater(collision, x, y, power)) {
      return std::unexpected(staging_error(kTerrainFailed, "Raster(RadiusTooLarge)"));
    }
    return {};
  }

  const LaidOutPlane& material = *planes.material;
  if (material.bytes.size() != material.layout.valid_len) {
    return std::unexpected(
        staging_error(kMaterialFailed, wrong_length_debug(material.layout.valid_len, material.bytes.size())));
  }
  // One pixel position is used for all planes, so size and clip must agree or the crater would be
  // cut differently in each.
  if (material.layout.width != view.width || material.layout.height != view.height ||
      !same_clip(material.layout, layout)) {
    return std::unexpected(staging_error(kPlanesUnavailable, "DifferentPlanes"));
  }
  if (planes.indexed_stride < view.width)
    return std::unexpected(staging_error(kPlanesUnavailable, "IndexedStride"));
  std::uint64_t indexed_length = 0;
  // The overflow test matters because a wrapped product could match by chance: height 2 with a
  // stride of 2^63 would give 0, the length of an empty plane.
  if (__builtin_mul_overflow(std::uint64_t{view.height}, planes.indexed_stride, &indexed_length) ||
      planes.indexed.size() != indexed_length) {
    return std::unexpected(staging_error(kPlanesUnavailable, "IndexedLength"));
  }
  // The three-plane crater paints the backdrop from the soil tile; a cluster terrain always has one.
  if (planes.backdrop_texture.size() != sim::kBackdropTextureBytes) {
    return std::unexpected(staging_error(kPlanesUnavailable, "BackdropTexture"));
  }

  // The colour plane has no layout of its own and takes the source's clip. The fixed-size texture
  // span relies on the length check above.
  sim::BlastPlanes blast{
      collision,
      sim::WritableBitPlane::over(material.layout, material.bytes),
      sim::ColourPlane{planes.indexed.data(), planes.indexed.size(), layout.clip_x0, layout.clip_y0,
                       layout.clip_x1, layout.clip_y1, planes.indexed_stride},
      std::span<const std::uint8_t, sim::kBackdropTextureBytes>(planes.backdrop_texture.data(),
                                                                sim::kBackdropTextureBytes),
      planes.rim_colour,
  };
  (void)sim::procedural_crater(blast, x, y, power);
  return {};
}

}  // namespace zk::terrain_source
