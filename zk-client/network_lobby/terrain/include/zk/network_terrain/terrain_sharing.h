// Terrain sharing through the terrain pipeline. A terrain the host generated or drew travels as its
// generator inputs; every machine rebuilds the landscape from them bit for bit. The rebuild checks the
// generator revision and the theme, then generates the landscape, keeping the last result in one
// process-wide entry (keyed by the SHA-256 of the record's encoding) so that a repeated rebuild of
// the same record costs no generation. The host shares its selected terrain only after proving that
// the record rebuilds exactly the landscape it selected.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/network_lobby/game_files.h"
#include "zk/network_lobby/network_setup.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::terrain {
struct TerrainBuildRequest;
}

namespace zk::network_terrain {

using Landscape = std::shared_ptr<const std::vector<std::uint8_t>>;

inline constexpr std::string_view kNoLandscapeText = "The terrain generator returned no landscape.";
inline constexpr std::string_view kImportedTerrainText =
    "This terrain was imported as a finished landscape, so other computers cannot rebuild it. Generate or "
    "draw it in the terrain editor to share it.";

// The landscape file a record generates, or "The host's terrain generator (revision {}) differs from
// this game's (1).", "The host's terrain theme is missing here: {report}", "Your terrain theme {name}
// differs from the host's. Both players need the same game data; original files are never
// transferred.", the generator's own refusal, or kNoLandscapeText. A failure leaves the cache as it
// was; the generation runs outside the cache's lock.
[[nodiscard]] std::expected<Landscape, std::string> regenerate_terrain(
    const network_lobby::TerrainRecord& record, const assets::AssetStore& store);

// The generator's build request for a record (kind 1 with the drawing for a drawn terrain, else
// kind 0).
[[nodiscard]] terrain::TerrainBuildRequest terrain_build_request(const network_lobby::TerrainRecord& record);

// The production generator the match preparation rebuilds the host's terrain with.
class PipelineTerrainRegeneration final : public network_lobby::TerrainRegeneration {
 public:
  [[nodiscard]] std::expected<Landscape, std::string> regenerate_terrain(
      const network_lobby::TerrainRecord& record, const assets::AssetStore& store) const override;
};

// What the host puts into its Setup for its own terrain.
struct TerrainShare {
  network_lobby::TerrainRecord record;
  std::string landscape_path;  // always terrain::kSelectedUserTerrain
  network_lobby::SetupDigest landscape_digest{};
  friend bool operator==(const TerrainShare&, const TerrainShare&) = default;
};

// The selected terrain shared as a record: `request` is the build request the terrain jobs recorded
// with the landscape they prepared (null for a landscape held without one, such as an imported file),
// `landscape` that landscape's bytes. The result is the record under terrain::kSelectedUserTerrain with the
// landscape's digest, or the request check's message, the theme loader's report, the rebuild's
// refusal, or kImportedTerrainText when the record does not rebuild these very bytes.
[[nodiscard]] std::expected<TerrainShare, std::string> share_selected_terrain(
    const terrain::TerrainBuildRequest* request, std::span<const std::uint8_t> landscape,
    const assets::AssetStore& store);

}  // namespace zk::network_terrain
