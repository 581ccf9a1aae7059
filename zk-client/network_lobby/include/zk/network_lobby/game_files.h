// The checks a member makes before it plays the host's Setup: each game file the Setup names must be
// the host's byte for byte (the digests compare), and a terrain the host made must rebuild here into
// the very landscape the host digested. Original files are never sent, so a difference can only be
// reported.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zk/network_lobby/network_setup.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::network_lobby {

inline constexpr std::string_view kLandscapeLabel = "landscape";
inline constexpr std::string_view kSpriteArchiveLabel = "sprite archive";
inline constexpr std::string_view kTerrainRebuiltDifferentlyText =
    "This computer rebuilt the host's terrain differently, so the match cannot start. Check that both "
    "players use the same game data.";

struct GameFileDigest {
  std::string path;  // as the store indexed it
  SetupDigest digest{};
};

// The whole file read through the store and its SHA-256 digest, or "{path} could not be read: {error}".
[[nodiscard]] std::expected<GameFileDigest, std::string> read_game_file_digest(
    const assets::AssetStore& store, std::string_view path);

// Success when the local file has the host's digest; otherwise "The host's {label} is missing here:
// {reason}" or "Your {label} ({path}) differs from the host's. Both players need the same game data;
// original files are never transferred."
[[nodiscard]] std::expected<void, std::string> verify_game_file(const assets::AssetStore& store,
                                                                std::string_view label, std::string_view path,
                                                                const SetupDigest& host_digest);

// The terrain generator of this program as the rebuild uses it: the landscape file a terrain record
// generates (the theme loaded and checked against the record's digest), or the generator's sentence.
class TerrainRegeneration {
 public:
  TerrainRegeneration() = default;
  TerrainRegeneration(const TerrainRegeneration&) = delete;
  TerrainRegeneration& operator=(const TerrainRegeneration&) = delete;
  virtual ~TerrainRegeneration() = default;

  [[nodiscard]] virtual std::expected<std::shared_ptr<const std::vector<std::uint8_t>>, std::string>
  regenerate_terrain(const TerrainRecord& record, const assets::AssetStore& store) const = 0;
};

// The host's terrain rebuilt from its record: the regenerated landscape when the Setup names it under
// terrain::kSelectedUserTerrain and its bytes have the Setup's landscape digest, the generator's sentence
// when it fails, else kTerrainRebuiltDifferentlyText.
[[nodiscard]] std::expected<std::shared_ptr<const std::vector<std::uint8_t>>, std::string>
rebuild_host_terrain(const TerrainRecord& record, std::string_view landscape_path,
                     const SetupDigest& landscape_digest, const TerrainRegeneration& generator,
                     const assets::AssetStore& store);

}  // namespace zk::network_lobby
