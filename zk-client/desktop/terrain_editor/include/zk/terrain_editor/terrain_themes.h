// The terrain themes and water colours of the opened game data: a theme is a folder holding a
// "Level.dir" archive, a water colour a folder holding a "Water.dir" archive. Folder names that begin
// with '-' are additional themes, kept out of the theme list until the additional-themes code has
// been entered; water folders are never hidden.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::assets {
struct AssetStore;
}

namespace zk::terrain_editor {

inline constexpr std::string_view kThemeArchiveName = "Level.dir";
inline constexpr std::string_view kWaterArchiveName = "Water.dir";
// At most this many matching files are taken from the index before sorting.
inline constexpr std::uint32_t kMaxListedFolders = 64;

// The folders that hold a file named `file_name` (in any letter case), in their normalised form,
// sorted by their case-folded path without duplicates; the first 64 matches of the index are
// taken. Empty without game data or when the name is not a valid asset path.
[[nodiscard]] std::vector<std::string> list_folders_with_file(const assets::AssetStore* store,
                                                              std::string_view file_name);

// Whether a folder name is an additional theme's: not empty and beginning with '-'.
[[nodiscard]] bool is_hidden_name(std::span<const std::uint8_t> name) noexcept;
[[nodiscard]] bool is_hidden_name(std::string_view name) noexcept;

// The theme folders, without the additional ones unless they are shown.
[[nodiscard]] std::vector<std::string> list_terrain_themes(const assets::AssetStore* store,
                                                           bool additional_themes_shown);

// The water folders, every one of them.
[[nodiscard]] std::vector<std::string> list_water_folders(const assets::AssetStore* store);

// A starting folder choice that the game data does not hold becomes the first folder it does hold
// (compared in any letter case), so that a page never starts on a theme or water the folder lacks;
// with nothing listed the choice stays. True when it changed.
bool start_on_listed_folder(std::string& folder, const std::vector<std::string>& listed);

// Both starting choices at once, the theme among the themes shown: before there is a terrain, the
// theme and water that a new drawing or a generated landscape takes are ones the game data holds.
void start_on_listed_folders(std::string& theme, std::string& water, const assets::AssetStore* store,
                             bool additional_themes_shown);

}  // namespace zk::terrain_editor
