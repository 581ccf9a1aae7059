// The scheme editor's file work. Every storage action is prepared on the UI thread (names checked,
// the library updated in a copy, the bytes encoded and bounded), handed to the data job slot's
// worker and applied when its answer arrives in a later frame; meanwhile the editor remembers what it
// waits for in its pending storage operation. The library and legacy user copies live in the user's
// content folder and are written only through the profile store's temporary slots; the game-data
// folder is never written.
//
// The lifecycle half brings schemes into the editor (supplied files read on the worker, the
// defaults) and takes them out again (applied to the Setup draft or committed), and resets the
// editor's state for a new game-data folder.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/profile_content/profile_content.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/ui/status_line.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::scheme_editor_storage {

inline constexpr std::string_view kSchemeStorageUnavailable =
    "User storage is unavailable; drafts remain usable for this run.";
inline constexpr std::string_view kLegacyStorageUnavailable = "User storage unavailable";
inline constexpr std::string_view kLoadSchemeBeforeSaving = "Load a scheme before saving";
inline constexpr std::string_view kWaitForSchemeLibrary = "Wait for the saved scheme library.";
inline constexpr std::string_view kSavedSchemeGone = "The saved scheme no longer exists. The library is unchanged.";
inline constexpr std::string_view kLoadingSavedSchemes = "Loading saved user schemes…";
inline constexpr std::string_view kLoadingLegacyCopy = "Loading legacy user copy…";
inline constexpr std::string_view kSavingUserCopy = "Saving user copy atomically; previous file remains until commit…";
inline constexpr std::string_view kSchemesSaved =
    "Complete user schemes saved for restart. Match selection is unchanged until Apply.";
inline constexpr std::string_view kNoSavedSchemeLibrary = "No saved user scheme library yet.";
inline constexpr std::string_view kSavedSchemesRestored =
    "Saved schemes restored. Choose a preset explicitly; Setup is unchanged.";
inline constexpr std::string_view kNoLegacyCopy = "No legacy user copy with that name. Previous draft retained.";
inline constexpr std::string_view kLegacyCopyLoaded =
    "Legacy user copy loaded; explicit Apply selects it only from Setup.";

inline constexpr std::string_view kWeaponFileRefused =
    "Could not load the weapon scheme. Choose a complete WEP file with a supported header.";
inline constexpr std::string_view kOptionSchemeLoaded = "Option scheme loaded losslessly as an undoable preset.";
inline constexpr std::string_view kUnappliedOptionsRetained =
    "Unapplied option changes retained. Finish editing before loading another scheme.";
inline constexpr std::string_view kWeaponSchemeLoaded = "Weapon scheme loaded as an undoable complete preset.";
inline constexpr std::string_view kUnappliedWeaponsRetained =
    "Unapplied weapon changes retained. Load the other scheme again after finishing these edits.";
inline constexpr std::string_view kNoWeaponDefaults = "Original weapon defaults have not been imported yet.";
inline constexpr std::string_view kOptionEditsRetained =
    "Option edits retained. Library edits do not select a match scheme.";
inline constexpr std::string_view kWeaponChangesApplied = "Weapon changes applied for this run.";

// The editor pages: 10 opened from the Setup page, 11 from the library; sub-page 1 options, 2 weapons.
inline constexpr std::uint8_t kSetupEditorPage = 10;
inline constexpr std::uint8_t kLibraryEditorPage = 11;
inline constexpr std::uint8_t kOptionsSubPage = 1;
inline constexpr std::uint8_t kWeaponsSubPage = 2;

// What the scheme editor's file work reads and changes of the desktop, handed over by reference for
// one call. The callbacks are the shell's services; an unset one does nothing (or refuses, for the
// two Setup applications).
struct SchemeStorageDesk {
  data_source::DataJobSlot& slot;
  // The status line of the scheme and data operations.
  ui::StatusLine status;
  SchemeEditorState& state;
  scheme_editor::SchemeEditorDocuments& documents;
  // The page-leave protocol's flags that the editor shares.
  bool& leave_after_save;
  bool& option_back_choice_open;
  bool& weapon_back_choice_open;
  std::optional<std::string> user_folder;
  std::vector<std::string> game_data_roots;
  std::uint8_t shell_page = 0;
  std::uint8_t sub_page = 0;
  std::optional<std::array<std::uint8_t, 32>> setup_fingerprint;
  // Whether a data operation runs, as the original-style editor's frame read the slot once before
  // drawing: every control of that frame is enabled by this one reading, so that a job finishing
  // or starting halfway through the frame never leaves some controls enabled and others not. The
  // job starters still check the slot itself.
  bool busy = false;
  // The game's default weapon image, read when the game-data folder was inspected.
  std::optional<std::vector<std::uint8_t>> default_weapon_image;
  // The setup row the editor changed: 1 options, 2 weapons; none kept by the caller.
  std::uint8_t* setup_row_changed = nullptr;
  std::function<void()> leave_current_page;
  std::function<std::expected<void, std::string>(base::Bytes)> apply_options_to_setup;
  std::function<std::expected<void, std::string>(base::Bytes)> apply_weapons_to_setup;
  std::function<void()> clear_setup_focus_request;
  // The line's text when another page wrote it (a terrain or team message, say): the scheme pages
  // show only their own sentences, so they show that text as an empty line. None when the scheme
  // pages' own sentence, or one written since, is the line.
  std::optional<std::string> other_page_status{};
};

[[nodiscard]] bool on_scheme_editor_page(const SchemeStorageDesk& desk) noexcept;

// The status line as the scheme pages show it: empty while it holds another page's sentence.
[[nodiscard]] std::string scheme_status_shown(const SchemeStorageDesk& desk);

// The content files: the library within 1,048,576 bytes and a legacy copy within 5,344.
[[nodiscard]] std::expected<profile_content::ProfileContentFile, std::string> scheme_library_content_file(
    const profile_content::UserStorage& storage);
[[nodiscard]] std::expected<profile_content::ProfileContentFile, std::string> legacy_user_copy_file(
    const profile_content::UserStorage& storage, const SchemeRecord& record);

// The library's two jobs on the slot, for any page that keeps a library: the read, vetted by the
// decoder on the worker (a missing file is reported as absent), and the write of `records`, whose
// bytes the worker decodes once more before they replace the file through its temporary slot. The
// folder is the user's content folder, refused inside a game-data root; the refusal sentences use
// the unavailable-storage sentence.
[[nodiscard]] std::expected<void, std::string> start_scheme_library_read(
    data_source::DataJobSlot& slot, const std::optional<std::string>& user_folder,
    const std::vector<std::string>& game_data_roots);
[[nodiscard]] std::expected<void, std::string> start_scheme_library_write(
    data_source::DataJobSlot& slot, const std::optional<std::string>& user_folder,
    const std::vector<std::string>& game_data_roots, const SchemeLibrary& records);

// The same two jobs as the desk's storage operation, for every page that shows the desktop's one
// library: the job starts with the setup's fingerprint and the pending operation becomes library load,
// or library save of `records` (the library once the write is reported, on any page). A refusal is
// returned and leaves the pending operation, the library and the status line as they were.
[[nodiscard]] std::expected<void, std::string> begin_scheme_library_load(SchemeStorageDesk& desk);
[[nodiscard]] std::expected<void, std::string> begin_scheme_library_save(SchemeStorageDesk& desk,
                                                                         SchemeLibrary records);

void start_scheme_library_load(SchemeStorageDesk& desk);
[[nodiscard]] std::expected<void, std::string> save_scheme_record(SchemeStorageDesk& desk, SchemeRecord record);
void save_current_scheme(SchemeStorageDesk& desk, SchemeKind kind, bool as_legacy_copy);
[[nodiscard]] std::expected<void, std::string> delete_saved_scheme(SchemeStorageDesk& desk, SchemeKind kind,
                                                                   std::string_view name);
void start_legacy_user_copy_import(SchemeStorageDesk& desk, SchemeKind kind);
[[nodiscard]] std::expected<void, std::string> save_after_library_load(SchemeStorageDesk& desk,
                                                                       SchemeLibrary read_records,
                                                                       SchemeRecord record);
// The result pump's handler of content-read and content-written answers; false for answers the
// editor does not wait for (the pump then tries its other handlers).
bool apply_scheme_storage_result(SchemeStorageDesk& desk, const data_source::DataJobMessage& result);

// The supplied scheme loads: worker bodies and their starters. The answers are `OptionsFileRead` and
// `WeaponsFileRead` (the latter holding a `formats::WeaponScheme`).
[[nodiscard]] data_source::DataJobMessage load_option_file_job(const assets::AssetStore& store,
                                                               const std::string& path,
                                                               const data_source::DataJobContext& context);
[[nodiscard]] data_source::DataJobMessage load_weapon_file_job(const assets::AssetStore& store,
                                                               const std::string& path,
                                                               const data_source::DataJobContext& context);
[[nodiscard]] std::expected<void, std::string> start_supplied_option_load(
    SchemeStorageDesk& desk, std::shared_ptr<const assets::AssetStore> store, std::string path);
[[nodiscard]] std::expected<void, std::string> start_supplied_weapon_load(
    SchemeStorageDesk& desk, std::shared_ptr<const assets::AssetStore> store, std::string path);

bool apply_loaded_option_file(SchemeStorageDesk& desk, base::Bytes bytes);
bool apply_loaded_weapon_file(SchemeStorageDesk& desk, base::Bytes image);
[[nodiscard]] std::expected<void, std::string> restore_default_scheme(SchemeStorageDesk& desk, SchemeKind kind);
void finish_option_editing(SchemeStorageDesk& desk);
void finish_weapon_editing(SchemeStorageDesk& desk);
// For a new game-data folder, after the weapon document has been dropped.
void reset_scheme_editor_state(SchemeStorageDesk& desk);

}  // namespace zk::scheme_editor_storage
