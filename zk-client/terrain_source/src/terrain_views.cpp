// Sources made from landscapes, pixel reads, checkpoints, deep copies and the replay byte measure.
#include "zk/terrain_source/terrain_views.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "zk/base/checked.h"
#include "zk/base/crash.h"
#include "zk/sim/bit_plane.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/landscape_terrain.h"

namespace zk::terrain_source {
namespace {

using terrain::MonochromeStorageError;

constexpr std::string_view kLayoutInvariant = "private terrain layout and row extent remain valid";

void check_layout(const TerrainSource& source) {
  ZK_CHECK(source.plane().size() == source.row_extent(), kLayoutInvariant);
}

MonochromeStorageError wrong_length(std::uint64_t expected, std::uint64_t actual) {
  return MonochromeStorageError{MonochromeStorageError::Cause::WrongStorageLength, expected, actual};
}

// Pixel (x, y) of bytes laid out as the source's plane; false wherever the layout or the bytes do
// not reach.
bool pixel_with_layout(const TerrainSource& source, std::span<const std::uint8_t> bytes, std::int32_t x,
                       std::int32_t y) {
  const terrain::PlaneLayout& layout = source.layout();
  // The last field is the length of the bytes passed in, not layout.valid_len, so the reach of the
  // read follows the buffer actually given.
  const terrain::BitPlane plane{bytes.data(),   bytes.size(),   layout.clip_x0, layout.clip_y0,
                                layout.clip_x1, layout.clip_y1, layout.stride,  bytes.size()};
  return sim::plane_bit_at(plane, x, y);
}

// Fields of a source other than its plane and staged copy.
void copy_fields(const TerrainSource& from, TerrainSource& to) {
  to.roof = from.roof;
  // The indexed plane is copied byte for byte, so painting one source's colours leaves the other's
  // alone.
  to.second_plane.reserve(from.second_plane.size());
  to.second_plane.assign(from.second_plane.begin(), from.second_plane.end());
  to.words[0] = from.words[0];
  to.words[1] = from.words[1];
  // Copies the pointer only: both sources then share one set of resources, which is held as const.
  to.resources = from.resources;
  to.resources_word = from.resources_word;
  to.palette = from.palette;
  to.identity = from.identity;
  to.flag = from.flag;
}

}  // namespace

// The layout is computed afresh from width and height, and the landscape must agree with it in
// stride and length before its bytes are taken over unchanged. A differing stride is reported
// through the same length error.
std::expected<TerrainSource, MonochromeStorageError> terrain_source_from_landscape(
    const terrain::LandscapeTerrain& landscape) {
  auto layout = terrain::monochrome_plane_layout(landscape.width, landscape.height);
  if (!layout) return std::unexpected(layout.error());
  if (layout->stride != landscape.stride || landscape.plane.size() != layout->valid_len) {
    return std::unexpected(wrong_length(layout->valid_len, landscape.plane.size()));
  }
  auto source = TerrainSource::from_plane(landscape.plane, *layout);
  if (!source) return std::unexpected(source.error());
  source->roof = landscape.landscape.roof_word != 0;
  const formats::ImgRecord& colours = landscape.landscape.images[0];
  // Colours are taken only from an eight-bit image of exactly the terrain's size, since
  // second_plane is indexed by the same x and y. Otherwise it stays empty and the source is still
  // returned without error.
  if (colours.eight_bits && colours.width == landscape.width && colours.height == landscape.height) {
    source->second_plane.assign(colours.pixels.begin(), colours.pixels.end());
    if (colours.palette) {
      // Compact entry k names palette slot k + 1; slot 0 is the empty pixel.
      const std::size_t n = std::min<std::size_t>(colours.palette->size(), source->palette.size() - 3);
      // The copy starts at byte 3 because a slot takes three bytes: compact entry 0 lands in bytes
      // 3 to 5, which is slot 1. The bound n cuts off a palette too long for the room left after
      // slot 0.
      std::memcpy(source->palette.data() + 3, colours.palette->data(), n);
    }
  }
  return source;
}

std::expected<TerrainSource, MonochromeStorageError> terrain_source_from_plane(
    const terrain::OneBitPlane& plane, bool roof) {
  auto layout = terrain::monochrome_plane_layout(plane.width, plane.height);
  if (!layout) return std::unexpected(layout.error());
  // Zero-filled first, so bits that the row copy does not write read as empty.
  std::vector<std::uint8_t> storage(layout->valid_len, 0);
  auto copied = terrain::copy_plane_rows(*layout, plane.bytes, storage);
  if (!copied) return std::unexpected(copied.error());
  auto source = TerrainSource::from_plane(std::move(storage), *layout);
  if (source) source->roof = roof;
  return source;
}

// The bytes need not be the source's own; a checkpoint or a staged plane can be read through the
// source's layout as long as it has the same length. A wrong length is an error for the caller,
// while a pixel outside the clip is simply false.
std::expected<bool, MonochromeStorageError> plane_pixel_solid(const TerrainSource& source,
                                                              std::span<const std::uint8_t> plane,
                                                              std::int32_t x, std::int32_t y) {
  check_layout(source);
  if (plane.size() != source.row_extent())
    return std::unexpected(wrong_length(source.row_extent(), plane.size()));
  return pixel_with_layout(source, plane, x, y);
}

// A staged span is returned without a length check, even when it is empty; only the fallback to
// the source's plane is checked. Either way the result borrows its bytes.
std::span<const std::uint8_t> staged_or_private_layout(std::optional<std::span<const std::uint8_t>> staged,
                                                       const TerrainSource& source) {
  if (staged) return *staged;
  check_layout(source);
  return source.plane();
}

std::expected<bool, base::TextError> terrain_pixel_in_copy(const TerrainSource& source,
                                                           std::span<const std::uint8_t> copy, std::int32_t x,
                                                           std::int32_t y) {
  auto solid = plane_pixel_solid(source, copy, x, y);
  if (!solid) return std::unexpected(base::TextError(solid.error().message()));
  return *solid;
}

TerrainSource clone_terrain_source(const TerrainSource& source) {
  check_layout(source);
  std::vector<std::uint8_t> plane;
  plane.reserve(source.plane().size());
  plane.assign(source.plane().begin(), source.plane().end());
  auto clone = TerrainSource::from_plane(std::move(plane), source.layout());
  // Cannot fail after check_layout: the copy has the length that the same layout asks for.
  ZK_CHECK(clone.has_value(), kLayoutInvariant);
  copy_fields(source, *clone);
  // The staged copy is owned by a unique_ptr, so it is cloned by recursion, down to the innermost
  // source that has none.
  if (source.staged) clone->staged = std::make_unique<TerrainSource>(clone_terrain_source(*source.staged));
  return std::move(*clone);
}

// Saves the plane and the whole staged source. The source's own roof, palette, second_plane and
// resources are not saved, so a restore does not bring them back.
TerrainCheckpoint checkpoint_terrain(const TerrainSource& source) {
  check_layout(source);
  TerrainCheckpoint checkpoint;
  checkpoint.plane.assign(source.plane().begin(), source.plane().end());
  if (source.staged)
    checkpoint.staged = std::make_unique<TerrainSource>(clone_terrain_source(*source.staged));
  return checkpoint;
}

TerrainCheckpoint copy_terrain_checkpoint(const TerrainCheckpoint& checkpoint) {
  TerrainCheckpoint copy;
  copy.plane = checkpoint.plane;
  // A checkpoint without a staged source gives a copy without one.
  if (checkpoint.staged)
    copy.staged = std::make_unique<TerrainSource>(clone_terrain_source(*checkpoint.staged));
  return copy;
}

std::expected<void, MonochromeStorageError> restore_terrain_checkpoint(TerrainSource& source,
                                                                       TerrainCheckpoint checkpoint) {
  check_layout(source);
  // The plane goes first because it is the step that can be refused; on refusal the staged source
  // has not been touched. Success also gives the source a new instance number.
  auto replaced = source.replace_plane(std::move(checkpoint.plane));
  if (!replaced) return replaced;
  // A checkpoint without a staged source removes the one the terrain holds now.
  source.staged = std::move(checkpoint.staged);
  return {};
}

std::expected<std::uint64_t, base::TextError> measure_terrain_replay_resources(
    const TerrainSource& source, const ReplayResourceBuffers& resources) {
  check_layout(source);
  std::uint64_t total = 0;
  bool overflow = false;
  // After an overflow total keeps its last good value and later sizes are still added, but the
  // flag stays set, so that sum is never returned.
  const auto add = [&](std::uint64_t bytes) {
    const std::optional<std::uint64_t> sum = base::checked_add(total, bytes);
    if (sum) {
      total = *sum;
    } else {
      overflow = true;
    }
  };
  add(source.row_extent());
  add(kReplayFixedResourceBytes);
  for (const std::uint64_t bytes : resources.before_staged) add(bytes);
  // Counts the staged source's bit plane and its indexed plane; a source without one adds nothing
  // here.
  if (source.staged) {
    add(source.staged->plane().size());
    add(source.staged->second_plane.size());
  }
  for (const std::uint64_t bytes : resources.after_staged) add(bytes);
  // Only noted in the loop and reported after it, so that an overflow takes precedence when both
  // occur.
  bool palette_unbound = false;
  if (resources.girder_images) {
    for (const GirderImageBytes& image : *resources.girder_images) {
      add(image.pixels);
      if (image.palette) {
        add(*image.palette);
      } else {
        palette_unbound = true;
      }
    }
  }
  if (overflow) return std::unexpected(base::TextError("Replay resource size overflow."));
  if (palette_unbound)
    return std::unexpected(base::TextError("The Girder image palette is not bound to this match."));
  return total;
}

}  // namespace zk::terrain_source
