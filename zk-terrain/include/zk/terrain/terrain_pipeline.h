// The terrain build pipeline: a build request and the game data in, a finished landscape out. For
// a complete landscape it loads the theme and runs outline (or the user's drawing), texture and
// grass, objects and starting positions in a fixed order; it encodes the result as an LND
// container (a one-bit IMG record for the shape-only kinds), opens it again and identifies it.
//
// Three builds behave alike: a cancellable one over the asset store for the data jobs, one over the
// asset store without cancellation, and one without cancellation that reads the theme archive
// through the caller's reader. Equal requests on equal game data give byte-identical results.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/terrain/chooser_preview.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/terrain_identity.h"
#include "zk/terrain/theme_archive.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::terrain {

struct TerrainCancelToken;

// Kind 1 has no outline; it records this fixed shape instead.
inline constexpr std::uint32_t kDrawingOutlineSeed = 0x2283EC54;
[[nodiscard]] ShapeParameters drawing_shape_parameters() noexcept;

struct TerrainBuildResult {
  TerrainBuildRequest request;
  // The reopened landscape (kinds 0 to 3) or the chooser preview (kind 4).
  ResourceView resource;
  std::shared_ptr<const GeneratedTerrain> terrain;
  std::uint64_t request_tag = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> encoded;
  GeneratedTerrainIdentity identity{};
};

// The cancellable build: the token is polled throughout, and a cancelled build reports
// "Loading cancelled. Previous resources retained.".
[[nodiscard]] std::expected<TerrainBuildResult, base::TextError> build_terrain(
    const assets::AssetStore& store, TerrainBuildRequest request, TerrainCancelToken& token);
// The builds that never stop early.
[[nodiscard]] std::expected<TerrainBuildResult, base::TextError> build_terrain(
    const assets::AssetStore& store, TerrainBuildRequest request);
[[nodiscard]] std::expected<TerrainBuildResult, base::TextError> build_terrain(
    const ThemeArchiveReader& reader, TerrainBuildRequest request);

}  // namespace zk::terrain
