// Where a theme's "Level.dir" and a water colour's "Water.dir" live in the game data: a folder name
// from a landscape or a request turned into a checked asset path. Folder names written by the
// earlier game's editor may be whole Windows paths ending in data\level\<name>; only that tail is
// kept.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "zk/terrain/landscape_terrain.h"

namespace zk::terrain {

inline constexpr std::uint8_t kThemeFolderSelector = 0;
inline constexpr std::uint8_t kWaterFolderSelector = 1;

struct TerrainArchivePath {
  std::string path;  // normalised asset path of the archive
  std::uint8_t selector = 0;
};

// `folder` is Windows-1252 text; `name` is "Level.dir" (selector 0) or "Water.dir" (selector 1).
[[nodiscard]] std::expected<TerrainArchivePath, TerrainError> terrain_archive_path(
    std::span<const std::uint8_t> folder, std::uint8_t selector, std::string_view name);

struct LevelAndWaterPaths {
  std::string level;  // the theme's Level.dir
  std::string water;  // the water colour's Water.dir
};

// Both archives of a landscape's theme and water folders; the first failure is returned.
[[nodiscard]] std::expected<LevelAndWaterPaths, TerrainError> level_and_water_archive_paths(
    std::span<const std::uint8_t> theme_folder, std::span<const std::uint8_t> water_folder);
[[nodiscard]] std::expected<LevelAndWaterPaths, TerrainError> level_and_water_archive_paths(
    const LandscapeTerrain& terrain);

}  // namespace zk::terrain
