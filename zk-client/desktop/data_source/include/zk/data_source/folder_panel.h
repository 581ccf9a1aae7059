// The game-data folder panel's actions and the installation of an inspected folder. The panel never
// opens files: it starts the inspection job, marks the folder choice as the user's own so that
// stale results of earlier work are refused, and asks the running job to stop. Installing a folder
// replaces the store and drops everything derived from the previous folder in the same step.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::data_source {

inline constexpr std::size_t kMaxFolderChars = 4096;
inline constexpr std::string_view kFolderLengthRefusal =
    "Enter a game-data folder path containing 1 through 4096 characters.";
inline constexpr std::string_view kInspectingFolder = "Inspecting the selected folder\u2026";
inline constexpr std::string_view kChooseThenInspect = "Choose your data folder, then Inspect folder.";
inline constexpr std::string_view kCancellationRequested =
    "Cancellation requested. Waiting for the filesystem operation to finish.";
inline constexpr std::string_view kChooseFolderFirst = "Choose a game-data folder in Settings first.";
inline constexpr std::string_view kFolderPickerTitle = "Choose your Tumbets 2 folder";
inline constexpr std::string_view kChooseInDialog = "Choose your Tumbets 2 folder in the dialog.";
inline constexpr std::string_view kNoFolderSelected = "No folder selected.";
inline constexpr std::string_view kFolderDialogUnavailable =
    "The folder dialog could not open on this desktop. Type the game folder's path in the folder "
    "field instead.";
inline constexpr std::string_view kUnusableFolderPath =
    "That game folder's path cannot be used. Type it below instead.";
inline constexpr std::string_view kLookingForFolder =
    "Looking for your Tumbets 2 folder\u2026 You can also choose it now.";

// Characters are Unicode scalar values: every byte that does not continue a sequence starts one.
[[nodiscard]] std::size_t character_count(std::string_view text);

// The user takes the folder choice over: a running startup search is cancelled.
void take_over_folder_choice(DataSourceState& state);
// "Inspect folder": checks the typed path's length and starts its inspection.
void inspect_typed_data_folder(DataSourceState& state);
// A folder named before the panel was drawn (the program's start): typed into the path field and
// inspected as "Inspect folder" would.
void inspect_data_folder_path(DataSourceState& state, std::string path);
// "Cancel data operation".
void cancel_data_operation(DataSourceState& state);
// The typed path as the user edited it this frame (an unchanged text is no edit).
void edit_typed_folder_path(DataSourceState& state, std::string text);

// The folder-dependent loads of other pages: without an open store the status asks for a folder;
// otherwise the job starts on a second reference to the store, is bound to the current setup's
// fingerprint, and the status says it is loading, or the starter's refusal becomes the status.
using StoreJobBody =
    std::function<DataJobMessage(std::shared_ptr<const assets::AssetStore>, const DataJobContext&)>;
void start_speech_cue_catalogue_load(DataSourceState& state, StoreJobBody body,
                                     const std::array<std::uint8_t, 32>& setup_fingerprint);
void start_scene_preview_load(DataSourceState& state, StoreJobBody body,
                              const std::array<std::uint8_t, 32>& setup_fingerprint);
void start_resource_preview_load(DataSourceState& state, StoreJobBody body,
                                 const std::array<std::uint8_t, 32>& setup_fingerprint);

// "Locate game…": opens the native folder picker (one at a time) at the typed folder or the open
// one when it is an existing folder; its answer arrives in a later frame's input.
void open_game_folder_picker(DataSourceState& state, const ui::UiContext& context);
// The picker's answer, none when it was cancelled. A file, or a missing path named like the earlier
// game's executable, stands for the folder it lies in; the folder is then inspected.
void apply_folder_picker_answer(DataSourceState& state, const std::optional<std::string>& answer);
// The picker could not be shown at all (no desktop dialog answered): not a cancel, so the status
// says so and points at the path field; the folder in use stays.
void note_folder_picker_unavailable(DataSourceState& state);

// The panel's three rows as the settings pages place them one under the other: the "Locate game…"
// button; the "Game-data folder" label, the path field and "Inspect folder"; the status line and,
// while the slot is busy, a busy indicator with "Cancel data operation".
void locate_game_row(DataSourceState& state, ui::Ui& ui, std::optional<ui::Vec2> min_size = std::nullopt);
void data_folder_path_row(DataSourceState& state, ui::Ui& ui);
void cancel_data_operation_row(DataSourceState& state, ui::Ui& ui);

// Whether the path field, the Inspect and the Locate buttons are enabled this frame.
[[nodiscard]] bool path_field_enabled(const DataSourceState& state);
[[nodiscard]] bool folder_actions_enabled(const DataSourceState& state);

// The inspection job's body for a folder: cancellation check, index with the standard limits,
// count the files, the required-file check.
[[nodiscard]] DataJobMessage inspect_data_folder_job(const std::string& folder, const DataJobContext& context,
                                                     std::string_view expected_digest);

// Installs an inspected folder. The sentence of a failed remembering, if any, follows the status.
void apply_inspected_data_folder(DataSourceState& state, DataFolderIndexed result,
                                 class ResultHandlers& handlers);

// Puts a game-data folder that the caller indexed itself in force, without an inspection job and
// without the resets of an installation; the first form leaves the folder's path as it was.
void use_indexed_game_data(DataSourceState& state, std::shared_ptr<const assets::AssetStore> store);
void use_indexed_game_data(DataSourceState& state, std::shared_ptr<const assets::AssetStore> store,
                           std::string folder);

// Where every later installation writes the remembered folder.
void remember_folders_in(DataSourceState& state, settings_file::RecordStorage storage);

// The open folder's store and sound-bank tool as a restore opened them again, without the resets of
// an installation.
void use_reopened_folder_sources(DataSourceState& state, std::shared_ptr<const assets::AssetStore> store,
                                 data_detection::BankToolBytes bank_tool);

}  // namespace zk::data_source
