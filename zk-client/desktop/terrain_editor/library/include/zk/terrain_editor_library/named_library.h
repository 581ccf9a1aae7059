// The named terrain library in the user's folder, "terrain-library-v1.zkterrains": up to 64
// terrains under names the user chose. A load reads and checks the file on the data worker, which
// leaves the entries (and, when an entry is to be selected, its decoded terrain and opened landscape)
// in a slot it shares with the editor; the answer installs them only when its bytes are the ones the
// worker prepared. Every change writes the whole list again through the content writer, which reads
// the bytes back with the library's reader and replaces the old file only once the new one is
// complete. A replace and a delete wait for the user's answer in `pending_change`.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/profile_content/profile_content.h"
#include "zk/terrain/terrain_files.h"
#include "zk/terrain/terrain_library.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_library {

inline constexpr std::string_view kLibraryFileName = terrain::kTerrainLibraryFileName;
inline constexpr std::uint32_t kLibraryHighestVersion = terrain::kTerrainLibraryVersion;

inline constexpr std::string_view kLoadingLibraryText = "Loading the named terrain library…";
inline constexpr std::string_view kLibraryLoadedText =
    "Named terrain library loaded. Apply selects a loaded landscape for Setup.";
inline constexpr std::string_view kSavingLibraryText = "Saving the named terrain library…";
inline constexpr std::string_view kLibrarySavedText = "Named terrain library saved.";
inline constexpr std::string_view kNameRuleText = terrain::kLibraryNameRule;
inline constexpr std::string_view kUpdateBeforeSavingText = "Update the edited terrain before saving.";
inline constexpr std::string_view kSelectSavedTerrainText = "Select a saved terrain first.";
inline constexpr std::string_view kLibraryFullText = terrain::kLibraryFullText;
inline constexpr std::string_view kSelectedTerrainGoneText =
    "The selected terrain no longer exists in the saved library.";
inline constexpr std::string_view kLibraryPreparationUnavailableText =
    "Terrain library preparation is unavailable.";
inline constexpr std::string_view kLibraryNotPreparedText =
    "The terrain library was not prepared by this request.";
inline constexpr std::string_view kLibraryChangedText =
    "Terrain library completion changed after preparation.";
inline constexpr std::string_view kSelectedTerrainNoImageText = "The selected terrain has no image.";
inline constexpr std::string_view kSelectedTerrainTooLargeText =
    "This display cannot show the selected terrain. Previous terrain retained.";
inline constexpr std::string_view kLibraryWrongOperationText =
    "Terrain library completion has the wrong operation.";
inline constexpr std::string_view kLibraryStorageUnavailableText =
    "User storage is unavailable. Terrain can still be used for this run.";

// The front-end sound cues the library plays.
inline constexpr std::uint8_t kSoundClick = 0;
inline constexpr std::uint8_t kSoundRefused = 15;
inline constexpr std::uint8_t kSoundConfirmDelete = 20;
inline constexpr std::uint8_t kSoundAsk = 25;

// The library file's description in the user's folder (kept out of the game-data folders), limited
// to 32 MiB, with the guard that keeps a file a newer version wrote; the sentence of a missing or
// refused folder. Every load and save of the library uses this one description.
[[nodiscard]] std::expected<profile_content::ProfileContentFile, std::string> named_library_content_file(
    const std::optional<std::string>& user_folder, std::vector<std::string> game_data_roots);

// The check a write makes before any byte reaches the disk: the bytes must read back as a library.
[[nodiscard]] std::expected<void, std::string> vet_terrain_library(std::span<const std::uint8_t> bytes);

// The load's worker body: no file answers content loaded without bytes (nothing is prepared and a
// selection is ignored); a file is decoded, the entry to select (if any) decoded and its landscape
// opened, and the snapshot put in `slot` before the bytes are answered. Cancellation is tested
// before the read, after it and before the answer.
[[nodiscard]] data_source::DataJobMessage named_library_load_worker(
    const profile_content::ProfileContentFile& file, const std::optional<std::string>& select_name,
    const data_source::DataJobContext& context,
    const std::shared_ptr<terrain_editor::NamedLibrarySlot>& slot);

// Reads the library in the background; with a name, that entry goes into the editor when the read
// completes. Dropped without a word while a data operation or a terrain job runs.
void start_named_terrain_library_load(terrain_editor_jobs::TerrainDesktop& desktop,
                                      const std::optional<std::string>& user_folder,
                                      const std::optional<std::string>& select_name = std::nullopt);

// Opens the "Save named terrain as" dialog with the name last accepted (the list's name field) and
// no notice; the storage action that begins the name entry runs it.
void begin_named_terrain_entry(terrain_editor::TerrainEditorState& editor);

// Stores the editor's current terrain under the typed name; asks first when the name exists.
void save_named_terrain(terrain_editor_jobs::TerrainDesktop& desktop,
                        const std::optional<std::string>& user_folder);

// Asks whether the selected entry shall be deleted.
void request_named_terrain_delete(terrain_editor_jobs::TerrainDesktop& desktop);

// Answers the pending question: yes carries out the delete or the replace, no drops it.
void confirm_named_library_change(terrain_editor_jobs::TerrainDesktop& desktop,
                                  const std::optional<std::string>& user_folder, bool yes);

// Writes the library with the entry of `name` added or replaced (a terrain given) or deleted (none
// given); on success the save job runs, else its sentence is returned and nothing changed.
[[nodiscard]] std::expected<void, std::string> change_named_terrain_library(
    terrain_editor_jobs::TerrainDesktop& desktop, const std::optional<std::string>& user_folder,
    const std::string& name, const std::optional<terrain_editor::TerrainChoice>& terrain);

// The library branch of the editor's storage results: a load or save answer while the kind 8 job
// runs. True when the answer was the library's and has been consumed. `leave` runs after a save when
// the editor was to leave once it had saved. Without a UI context no texture is uploaded.
[[nodiscard]] bool apply_named_library_result(terrain_editor_jobs::TerrainDesktop& desktop,
                                              const ui::UiContext* context,
                                              const data_source::DataJobMessage& result,
                                              const std::function<void()>& leave);

}  // namespace zk::terrain_editor_library
