// The terrain family in the user's folder: the editor's five landscape cards with their silhouettes
// are saved as "terrain-family-v1.zkfamily" by the content save worker on the data slot, which
// reads the bytes back with the family reader first and writes them through a temporary file that
// replaces the old one only once it is complete. A save that cannot start for a lasting reason
// turns the automatic save off for the run; one that only found the slot still busy is tried again.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/profile_content/profile_content.h"
#include "zk/terrain/terrain_files.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::data_source {
struct UserContentSaved;
}

namespace zk::terrain_editor_family {

inline constexpr std::string_view kFamilyFileName = terrain::kTerrainFamilyFileName;
inline constexpr std::uint64_t kFamilyFileLimit = 2'097'152;
inline constexpr std::string_view kNoLandscapeChoicesText = "No landscape choices to retain.";
inline constexpr std::string_view kFamilyOtherFolderText =
    "The terrain family belongs to another data folder.";
inline constexpr std::string_view kUserStorageUnavailableText =
    "User storage is unavailable. Terrain can still be used for this run.";
inline constexpr std::string_view kChoicesRemainSuffix = " Landscape choices remain available for this run.";

// Where the user's content lives: the user folder, when one is known.
struct FamilyStorage {
  std::optional<std::string> user_folder;
};

// The family file's description in the user's folder, with the guard that keeps a file a newer
// version wrote; the sentence of a missing or refused folder.
[[nodiscard]] std::expected<profile_content::ProfileContentFile, std::string> family_content_file(
    const terrain_editor_jobs::TerrainDesktop& desktop, const FamilyStorage& storage);

// Whether the pump saves the family now: no data operation and no terrain job run, a family exists
// and changed since its last save, saving is still on and a user folder is known.
[[nodiscard]] bool terrain_family_save_due(const terrain_editor_jobs::TerrainDesktop& desktop,
                                           const FamilyStorage& storage);

// Starts the background save of the family: the terrain job becomes the family-file kind with the
// save marker and `family_dirty` is cleared. A refusal writes "{} Landscape choices remain
// available for this run." and turns saving off, except a slot that is still finishing, which
// leaves the family marked for the next idle frame.
void save_terrain_family(terrain_editor_jobs::TerrainDesktop& desktop, const FamilyStorage& storage);

// Whether the editor's one job is the family file's save.
[[nodiscard]] bool family_save_in_progress(const terrain_editor_jobs::TerrainDesktop& desktop);

// A finished save of the family file while the editor waits for it ends the job (a leave that
// waited for it, `leave_after_save`, is the caller's to take up again); false when the answer is not
// that save's.
[[nodiscard]] bool take_family_file_saved(terrain_editor_jobs::TerrainDesktop& desktop,
                                          const data_source::UserContentSaved& saved);

}  // namespace zk::terrain_editor_family
