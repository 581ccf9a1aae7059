// Theme and water folder names to archive paths. Every form of the name passes the asset path rules
// before it is used, so nothing here can name a file outside the game-data folder.
#include "zk/terrain/terrain_archive_path.h"

#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/base/ascii.h"
#include "zk/base/try.h"
#include "zk/base/windows_1252.h"

namespace zk::terrain {
namespace {

// All three characters are needed: "C:/x" matches, while "C:x" and a bare "C:" do not and take the
// plain-path branch of terrain_archive_path.
bool has_drive_prefix(std::string_view text) {
  if (text.size() < 3) return false;
  const char letter = text[0];
  const bool alpha = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  return alpha && text[1] == ':' && (text[2] == '\\' || text[2] == '/');
}

TerrainError directory_error(TerrainError::Kind kind, std::string directory, std::uint8_t selector) {
  TerrainError error;
  error.kind = kind;
  error.directory = std::move(directory);
  error.selector = selector;
  return error;
}

std::expected<std::string, TerrainError> normalised(std::string_view path, const std::string& directory,
                                                    std::uint8_t selector) {
  auto result = assets::normalize_asset_path(path);
  if (!result) {
    TerrainError error = directory_error(TerrainError::Kind::ArchiveDirectory, directory, selector);
    *error.asset = result.error();
    return std::unexpected(std::move(error));
  }
  return std::move(result->normalised);
}

}  // namespace

// Two forms of folder are accepted. One with a drive prefix must end in data/level/<name> or
// data/water/<name>, and only that tail is kept; any other is used whole. Either way the file name
// is then appended and the result checked once more.
std::expected<TerrainArchivePath, TerrainError> terrain_archive_path(std::span<const std::uint8_t> folder,
                                                                     std::uint8_t selector,
                                                                     std::string_view name) {
  const auto decoded = zk::base::decode_windows_1252(folder);
  if (!decoded) {
    // The escaped form shows the refused bytes without loss.
    return std::unexpected(directory_error(TerrainError::Kind::DirectoryNotWindows1252,
                                           zk::base::escape_legacy_text(folder), selector));
  }
  const std::string& text = *decoded;
  std::string path;
  if (has_drive_prefix(text)) {
    // The three prefix characters are dropped before the check, so what remains is handled as a
    // relative path. The components below are views into this string, so it has to outlive them.
    const std::string rest = ZK_TRY(normalised(std::string_view(text).substr(3), text, selector));
    std::vector<std::string_view> components;
    for (std::size_t start = 0; start <= rest.size();) {
      // Without a further slash, find returns npos and min turns it into the string's end. The
      // last component is then taken, and start moves past size(), which ends the loop.
      const std::size_t slash = std::min(rest.find('/', start), rest.size());
      components.push_back(std::string_view(rest).substr(start, slash - start));
      start = slash + 1;
    }
    const std::string_view kind = selector == kWaterFolderSelector ? "water" : "level";
    const std::size_t n = components.size();
    // Counted from the end, so the depth of the install folder does not matter. In
    // "Games/Data/Level/Desert" n is 4, and components 1 and 2 are compared without regard to
    // case. The n < 3 test must come first, as n - 3 would wrap below zero.
    if (n < 3 || !base::ascii_equal_ignoring_case(components[n - 3], "data") ||
        !base::ascii_equal_ignoring_case(components[n - 2], kind)) {
      return std::unexpected(directory_error(TerrainError::Kind::LegacyDirectoryNamespace, text, selector));
    }
    // Both pointers lie in the same buffer, so their difference is an offset: 6 in the example
    // above, which leaves "Data/Level/Desert".
    const std::size_t data_offset = static_cast<std::size_t>(components[n - 3].data() - rest.data());
    path = ZK_TRY(normalised(std::string_view(rest).substr(data_offset), text, selector));
  } else {
    path = ZK_TRY(normalised(text, text, selector));
  }
  std::string joined;
  try {
    // Ten is the slash plus the nine characters of "Level.dir" or "Water.dir".
    joined.reserve(path.size() + 10);
  } catch (const std::bad_alloc&) {
    TerrainError error = directory_error(TerrainError::Kind::ReserveFailed, text, selector);
    error.count = path.size() + 10;
    return std::unexpected(std::move(error));
  }
  joined.append(path).append("/").append(name);
  // The joined path is checked again because name has not passed the path rules until here.
  return TerrainArchivePath{ZK_TRY(normalised(joined, text, selector)), selector};
}

// The theme folder is resolved first, so its error is the one returned when both folders are bad.
std::expected<LevelAndWaterPaths, TerrainError> level_and_water_archive_paths(
    std::span<const std::uint8_t> theme_folder, std::span<const std::uint8_t> water_folder) {
  TerrainArchivePath level = ZK_TRY(terrain_archive_path(theme_folder, kThemeFolderSelector, "Level.dir"));
  TerrainArchivePath water = ZK_TRY(terrain_archive_path(water_folder, kWaterFolderSelector, "Water.dir"));
  return LevelAndWaterPaths{std::move(level.path), std::move(water.path)};
}

std::expected<LevelAndWaterPaths, TerrainError> level_and_water_archive_paths(
    const LandscapeTerrain& terrain) {
  return level_and_water_archive_paths(terrain.landscape.text0, terrain.landscape.text1);
}

}  // namespace zk::terrain
