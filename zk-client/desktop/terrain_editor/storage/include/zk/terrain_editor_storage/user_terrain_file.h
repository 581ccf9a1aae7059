// The editor's terrain in the user's folder, "terrain-v1.zkterrain": the load worker reads and
// decodes the file, opens its landscape and leaves the result in a slot it shares with the editor;
// the answer installs that terrain only while the terrain page is shown and the document still waits
// for this load. The save reads the encoded bytes back with the terrain reader and writes them
// through a temporary file that replaces the old one only once it is complete; a file of a newer
// version is kept. The storage actions (prepare for the Setup, save, name entry, hand off and leave)
// run once the drafts agree with the current terrain, else after the drafts were prepared. Every
// finished storage job of the editor comes back through `apply_terrain_storage_result`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/terrain/terrain_files.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::profile_content {
struct ProfileContentFile;
}
namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_storage {

inline constexpr std::uint64_t kUserTerrainFileLimit = 8'388'608;
inline constexpr std::uint32_t kUserTerrainVersion = 3;

inline constexpr std::string_view kLoadingSavedTerrainText = "Loading saved terrain…";
inline constexpr std::string_view kSavedTerrainRestoredText =
    "Saved terrain restored to the editor. Apply to use it in Setup.";
inline constexpr std::string_view kSavingTerrainText = "Saving terrain atomically in your user folder…";
inline constexpr std::string_view kTerrainSavedText = "Terrain saved. It can be restored after restarting.";
inline constexpr std::string_view kNoSavedTerrainText =
    "No saved user terrain yet. Choose an original landscape or generate one.";
inline constexpr std::string_view kPreparationUnavailableText = "Saved terrain preparation is unavailable.";
inline constexpr std::string_view kNotPreparedText =
    "Saved terrain was not prepared by its current worker request.";
inline constexpr std::string_view kSnapshotMismatchText =
    "Saved terrain completion does not match its prepared snapshot.";
inline constexpr std::string_view kUpdateBeforeSavingText = "Update the edited terrain before saving.";

// What `commit_terrain_drafts` does once the drafts agree with the current terrain.
enum class TerrainStorageAction : std::uint8_t {
  PrepareForSetup = 1,
  SaveUserTerrain = 2,
  BeginNameEntry = 3,
  HandOffAndLeave = 4,
};

// What the storage reaches beyond the editor: the user's folder, when one is known, the leave of
// the current page, and the named library's name entry, which refills the typed name with its last
// accepted one. An empty callback does nothing.
struct TerrainStorageServices {
  std::optional<std::string> user_folder;
  std::function<void()> leave_current_page;
  std::function<void()> begin_name_entry;
};

// The user terrain file's description in the user's folder, with the guard that keeps a file a
// newer version wrote; the sentence of a missing or refused folder.
[[nodiscard]] std::expected<profile_content::ProfileContentFile, std::string> user_terrain_content_file(
    const terrain_editor_jobs::TerrainDesktop& desktop, const TerrainStorageServices& services);

// The load's worker body: no file answers content loaded without bytes; a file is decoded, its
// landscape opened and the prepared snapshot put in `slot` before the file's bytes are answered.
// Cancellation is tested before the read, after it and before the answer.
[[nodiscard]] data_source::DataJobMessage user_terrain_load_worker(
    const profile_content::ProfileContentFile& file, const data_source::DataJobContext& context,
    const std::shared_ptr<terrain_editor::UserTerrainSlot>& slot);

// Starts restoring the user terrain file; the outcome in `editor_status`.
void load_user_terrain(terrain_editor_jobs::TerrainDesktop& desktop, const TerrainStorageServices& services);

// Parses the drafts: when they agree with the current terrain (an unedited drawing) the action runs
// at once, else the drafts are prepared first and the action runs with the prepared terrain.
void commit_terrain_drafts(terrain_editor_jobs::TerrainDesktop& desktop, const TerrainStorageServices& services,
                           TerrainStorageAction action);

// Performs one action on the current terrain.
void run_terrain_storage_action(terrain_editor_jobs::TerrainDesktop& desktop,
                                const TerrainStorageServices& services, TerrainStorageAction action);

// The storage action a preparation's follow-up byte names, if it names one (the Setup's own byte
// is the preparation for the Setup).
[[nodiscard]] std::optional<TerrainStorageAction> storage_action_of_follow_up(std::uint8_t follow_up) noexcept;

// Applies a finished storage job of the editor (the user terrain's, the named library's or the
// family file's load or save); true when the result was the editor's and has been consumed, false when it is
// someone else's. Without a UI context no texture is uploaded.
[[nodiscard]] bool apply_terrain_storage_result(terrain_editor_jobs::TerrainDesktop& desktop,
                                                const TerrainStorageServices& services,
                                                const ui::UiContext* context,
                                                const data_source::DataJobMessage& result);

}  // namespace zk::terrain_editor_storage
