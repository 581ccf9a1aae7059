// The Setup a host offers, built from its local setup: the shell's applied option, weapon and team
// pool files with the pool slots, the count bytes, the setup's landscape and sprite archive named by
// game-data path and SHA-256 digest (the terrain applied in the terrain editor as the generator
// inputs that rebuild it), the GAME configuration and the seed. The Setup is encoded once before it
// is returned, so that one that does not fit the message limits is refused at the host.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/network_lobby/network_setup.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::terrain {
struct TerrainBuildRequest;
}

namespace zk::shell {

struct ShellState;

inline constexpr std::string_view kApplyEditorTerrainText = "Apply a terrain in the terrain editor first.";
inline constexpr std::string_view kDefaultWeaponsUnavailableText = "The default weapon scheme could not be loaded.";

[[nodiscard]] constexpr std::string_view default_weapons_unavailable_text() noexcept {
  return kDefaultWeaponsUnavailableText;
}

// A landscape the terrain jobs prepared: its bytes and the build request they recorded with it (null
// for a landscape held without one, such as an imported file).
struct PreparedLandscapeView {
  const terrain::TerrainBuildRequest* request = nullptr;
  std::span<const std::uint8_t> bytes;
};

// What the Setup takes beside the shell's files.
struct NetworkSetupParts {
  const std::optional<std::vector<std::uint8_t>>* game_configuration = nullptr;  // null: none imported
  std::array<std::uint8_t, 9> counts{};
  std::string_view landscape_text;
  std::string_view sprite_archive_text;
  std::uint32_t seed = 0;
  // Only when it was prepared from the setup's chosen landscape.
  const PreparedLandscapeView* landscape = nullptr;
};

// The Setup, or: kApplyEditorTerrainText when the landscape is the editor's terrain and none is
// prepared; the terrain sharing's sentence for a prepared terrain that cannot travel as a record;
// "{path} could not be read: {error}" for a landscape or sprite archive the game data lacks; the
// encoder's sentence for a Setup beyond the message limits.
[[nodiscard]] std::expected<network_lobby::NetworkSetup, std::string> build_network_setup(
    const ShellState& shell, const NetworkSetupParts& parts, const assets::AssetStore& store);

}  // namespace zk::shell
