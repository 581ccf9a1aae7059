// The engine's ways into the match terrain beside the layout view: making a source from a landscape,
// reading one pixel of a plane or of a byte copy that shares the source's layout, the checkpoint a
// change is rolled back to, the deep copy of a source, the byte measure of what an action replay
// keeps of the prepared terrain, and the pose lists of a scene preview. Every operation checks the
// row-extent invariant of the source first.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::terrain {
struct LandscapeTerrain;
struct OneBitPlane;
}  // namespace zk::terrain

namespace zk::terrain_source {

// The match terrain of a landscape: its collision plane (copied), the roof flag from the container's
// border word, the landscape's indexed colours as the second plane and their palette (compact entry
// k is palette slot k + 1). A plane whose length does not match the landscape's layout is refused.
[[nodiscard]] std::expected<TerrainSource, terrain::MonochromeStorageError> terrain_source_from_landscape(
    const terrain::LandscapeTerrain& landscape);

// The match terrain of a one-bit plane in packed rows ((width + 7) / 8 bytes each), such as the
// terrain plane of a generated landscape; its rows are copied into the stride of a collision plane.
[[nodiscard]] std::expected<TerrainSource, terrain::MonochromeStorageError> terrain_source_from_plane(
    const terrain::OneBitPlane& plane, bool roof);

// Whether pixel (x, y) of `plane`, laid out as the source's collision plane, is solid; false outside
// the clip rectangle or beyond the plane. A plane of another length than the row extent is refused
// with the storage-length error.
[[nodiscard]] std::expected<bool, terrain::MonochromeStorageError> plane_pixel_solid(
    const TerrainSource& source, std::span<const std::uint8_t> plane, std::int32_t x, std::int32_t y);

// The staged bytes when present, else the source's own plane bytes.
[[nodiscard]] std::span<const std::uint8_t> staged_or_private_layout(
    std::optional<std::span<const std::uint8_t>> staged, const TerrainSource& source);

// The pixel of a byte copy of the plane, read with the source's layout: false for negative or
// clipped coordinates and offsets beyond the copy. A copy of another length than the row extent
// fails with "mask storage has {} bytes; expected {}".
[[nodiscard]] std::expected<bool, base::TextError> terrain_pixel_in_copy(const TerrainSource& source,
                                                                         std::span<const std::uint8_t> copy,
                                                                         std::int32_t x, std::int32_t y);

// A deep copy of a source: both byte planes duplicated, the resources handle shared, every other
// field (staged copy included, itself cloned) copied.
[[nodiscard]] TerrainSource clone_terrain_source(const TerrainSource& source);

// The terrain as it was at one moment: the plane bytes (row-extent long) and a clone of the staged
// copy when the source had one. The changed-terrain rebuild also works on this form.
struct TerrainCheckpoint {
  std::vector<std::uint8_t> plane;
  std::unique_ptr<TerrainSource> staged;
};

// A checkpoint of the source; running out of memory ends the program.
[[nodiscard]] TerrainCheckpoint checkpoint_terrain(const TerrainSource& source);

// A copy of a checkpoint (plane bytes duplicated, staged copy cloned).
[[nodiscard]] TerrainCheckpoint copy_terrain_checkpoint(const TerrainCheckpoint& checkpoint);

// Puts a checkpoint back into the source: its plane bytes replace the plane and its staged copy (or
// none) replaces the staged copy. A checkpoint of another length than the row extent is refused and
// the source is left as it was.
[[nodiscard]] std::expected<void, terrain::MonochromeStorageError> restore_terrain_checkpoint(
    TerrainSource& source, TerrainCheckpoint checkpoint);

// One image of the girder image bank as the replay measure sees it: the length of its pixel buffer
// and, when a palette is bound to the match, the length of the palette buffer.
struct GirderImageBytes {
  std::uint64_t pixels = 0;
  std::optional<std::uint64_t> palette;
};

inline constexpr std::size_t kGirderBankImages = 18;
inline constexpr std::uint64_t kReplayFixedResourceBytes = 1466368;

// The byte lengths of the buffers an action replay copies from the prepared match resources, which
// the match resources fill in their fixed order. The staged copy's two planes come from the terrain
// source itself and are added between the two groups.
struct ReplayResourceBuffers {
  // In order: the two buffers of the terrain resources; the two buffers of the optional resource
  // and its optional buffer, when present; the buffer of each entry of the two named-resource lists;
  // the buffers of each present sprite set of the two pairs of alternative sets.
  std::span<const std::uint64_t> before_staged;
  // The fourteen buffers of the optional image set, when present.
  std::span<const std::uint64_t> after_staged;
  // The girder image bank (18 images), when present.
  std::optional<std::span<const GirderImageBytes>> girder_images;
};

// The bytes a replay keeps: the row extent, 1,466,368 fixed bytes and every listed buffer, summed
// with overflow detection ("Replay resource size overflow."); a girder image without a bound palette
// fails with "The Girder image palette is not bound to this match.".
[[nodiscard]] std::expected<std::uint64_t, base::TextError> measure_terrain_replay_resources(
    const TerrainSource& source, const ReplayResourceBuffers& resources);

// The allocation failure of the preview pose lists (code 3), which the caller turns into its own
// error.
struct PoseListAllocationError {
  std::uint8_t code = 3;
  friend bool operator==(const PoseListAllocationError&, const PoseListAllocationError&) = default;
};

inline constexpr std::size_t kPreviewPoseListEntries = 256;

// Two empty lists with room for 256 entries each; the entry types belong to the preview that holds
// them (40 and 80 bytes).
template <typename First, typename Second>
[[nodiscard]] std::expected<std::pair<std::vector<First>, std::vector<Second>>, PoseListAllocationError>
reserve_preview_pose_lists() noexcept {
  try {
    std::pair<std::vector<First>, std::vector<Second>> lists;
    lists.first.reserve(kPreviewPoseListEntries);
    lists.second.reserve(kPreviewPoseListEntries);
    return lists;
  } catch (const std::bad_alloc&) {
    return std::unexpected(PoseListAllocationError{});
  }
}

}  // namespace zk::terrain_source
