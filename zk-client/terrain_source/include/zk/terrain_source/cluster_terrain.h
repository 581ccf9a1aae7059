// The cluster terrain: what a match keeps for painting terrain that a blast or a tool changes. It is
// made from the landscape's planes and the theme's soil tile and grass sample, all turned into the
// slots of one palette registry, and it has the form of a source's staged copy. Also the shared
// whole-file read of a game-data file.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/formats/palette_registry.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::terrain {
struct LandscapeTerrain;
}

namespace zk::terrain_source {

inline constexpr std::size_t kSoilTileSide = 256;
inline constexpr std::size_t kSoilTileBytes = kSoilTileSide * kSoilTileSide;
inline constexpr std::uint64_t kMaxClusterThemeBytes = 16777216;

// The converted theme images a cluster terrain paints with, shared by the source and its copies.
struct TerrainResources {
  std::vector<std::uint8_t> soil;  // 256 × 256 palette slots
  std::uint8_t grass_sample = 0;   // the slot of the grass picture's pixel (128, 0)
};

// Immutable bytes shared between their holders.
using SharedAssetBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// One game-data file read whole through the asset store; nothing when the read fails.
[[nodiscard]] SharedAssetBytes shared_asset_bytes(const assets::AssetStore& store, std::string_view path);

// Reads a theme archive by its asset path (the match's archive cache); a failure is its text.
class ThemeArchiveReader {
 public:
  virtual ~ThemeArchiveReader() = default;
  [[nodiscard]] virtual std::expected<SharedAssetBytes, base::TextError> read_theme_archive(
      std::string_view path) = 0;
};

// A plane of one palette index per pixel (width × height bytes) with its optional palette.
struct IndexedPlaneView {
  std::span<const std::uint8_t> pixels;
  std::optional<std::span<const std::uint8_t>> palette;  // RGB triples of the compact indices 1..n
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// A one-bit plane in packed rows of (width + 7) / 8 bytes, bit x mod 8 for column x.
struct PackedPlaneView {
  std::span<const std::uint8_t> rows;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// The match terrain's planes (the landscape's indexed image, collision plane and material plane)
// and the folders of its theme and water colour (Windows-1252 text as the landscape stores them).
struct ClusterTerrainPlanes {
  std::optional<IndexedPlaneView> indexed;
  std::optional<PackedPlaneView> collision;
  std::optional<PackedPlaneView> material;
  std::span<const std::uint8_t> theme_folder;
  std::span<const std::uint8_t> water_folder;
};

// The planes of a landscape container: its indexed colour image (image 0, with its palette), its
// collision plane (image 1) and its material plane (image 2), and its theme and water folders (texts
// 0 and 1). A plane of the wrong depth is left out, which the preparation refuses. The views point
// into the landscape's bytes.
[[nodiscard]] ClusterTerrainPlanes cluster_terrain_planes(const terrain::LandscapeTerrain& landscape);

// The cluster terrain as a staged copy (plane and layout: the collision rows; second plane: the
// indexed image in registry slots; resources: the converted soil tile and the grass sample; the
// 768-byte palette of the registered slots; identity: the SHA-256 of the theme archive bytes; flag:
// the grass sample's slot), with the palette registry that numbered it.
struct ClusterTerrain {
  TerrainSource terrain;
  formats::PaletteRegistry registry;
};

// Builds the cluster terrain, or returns the first failure as its message.
[[nodiscard]] std::expected<ClusterTerrain, base::TextError> prepare_cluster_terrain(
    const assets::AssetStore& store, ThemeArchiveReader& reader, const ClusterTerrainPlanes& planes);

}  // namespace zk::terrain_source
