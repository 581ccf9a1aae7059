// Reading and comparing the host's game files, and checking a rebuilt terrain against the host's.
#include "zk/network_lobby/game_files.h"

#include <fmt/core.h>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"

namespace zk::network_lobby {

// The path in the result comes from the file the store returned, not from the argument, and the
// digest covers the file's whole content.
std::expected<GameFileDigest, std::string> read_game_file_digest(const assets::AssetStore& store,
                                                                 std::string_view path) {
  std::expected<assets::AssetFile, assets::AssetError> file = assets::read_asset_file(store, path);
  if (!file) return std::unexpected(fmt::format("{} could not be read: {}", path, file.error().message()));
  return GameFileDigest{std::move(file->path), base::sha256(file->bytes)};
}

// Files are compared by content alone: the SHA-256 of the local bytes must equal the host's
// digest. When the read fails, the reader's own sentence is kept at the end of this one.
std::expected<void, std::string> verify_game_file(const assets::AssetStore& store, std::string_view label,
                                                  std::string_view path, const SetupDigest& host_digest) {
  std::expected<GameFileDigest, std::string> local = read_game_file_digest(store, path);
  if (!local) return std::unexpected(fmt::format("The host's {} is missing here: {}", label, local.error()));
  if (local->digest != host_digest) {
    return std::unexpected(
        fmt::format("Your {} ({}) differs from the host's. Both players need the same game data; original "
                    "files are never "
                    "transferred.",
                    label, local->path));
  }
  return {};
}

// A refusal by the generator is passed on unchanged. A landscape it does return must still hash to
// the host's digest, so a rebuild that differs in a single byte is refused here.
std::expected<std::shared_ptr<const std::vector<std::uint8_t>>, std::string> rebuild_host_terrain(
    const TerrainRecord& record, std::string_view landscape_path, const SetupDigest& landscape_digest,
    const TerrainRegeneration& generator, const assets::AssetStore& store) {
  std::expected<std::shared_ptr<const std::vector<std::uint8_t>>, std::string> landscape =
      generator.regenerate_terrain(record, store);
  if (!landscape) return landscape;
  // The null test must stand before the hash, which dereferences the pointer. Any path other than
  // the shared one is refused even if the bytes match.
  if (landscape_path != terrain::kSelectedUserTerrain || *landscape == nullptr ||
      base::sha256(**landscape) != landscape_digest)
    return std::unexpected(std::string(kTerrainRebuiltDifferentlyText));
  return landscape;
}

}  // namespace zk::network_lobby
