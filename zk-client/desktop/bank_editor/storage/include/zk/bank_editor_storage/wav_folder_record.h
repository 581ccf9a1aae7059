// The user sound folder of the sound bank editor: the folders it must lie outside (the game data's),
// and the folder remembered across runs, a small file of the user folder that holds the folder's path
// as UTF-8 text without a line end. The record is read once per run, when no WAV folder is set yet,
// and written through the record writer (a temporary sibling that replaces the old file only when
// complete) each time a folder's inspection comes in.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk::data_source {
struct DataJobSlot;
}

namespace zk::bank_editor_storage {

struct BankEditingState;
struct BankJobSources;
struct WavFolderInspection;

inline constexpr std::string_view kWavFolderRecordName = "bank-editor-wave-directory.txt";
// A longer record is not read.
inline constexpr std::size_t kWavFolderRecordLimit = 4096;
inline constexpr std::string_view kWavFolderKeptForSession =
    "User storage is unavailable; the WAV folder is kept for this session.";

inline constexpr std::string_view kWavFolderReady =
    "User sound folder ready. Choose a relative WAV filename.";
inline constexpr std::string_view kInspectingWavFolder = "Inspecting the user WAV folder\u2026";

// The folders that count as game data, canonical, in this order and each only when it exists: the
// folder "game" of the working folder, the game-data folder in use and the folder typed in the
// game-data panel. A user sound folder (and a user storage folder) inside one of them is refused.
[[nodiscard]] std::vector<std::string> protected_game_folders(
    const std::optional<std::string>& game_data_folder, std::string_view typed_data_folder);

// The record's path in the user folder, or why there is none: no user folder gives
// `kWavFolderKeptForSession`, an unusable one the user storage check's sentence.
[[nodiscard]] std::expected<std::string, std::string> wav_folder_record_path(
    const std::optional<std::string>& user_folder);

// Once per run, when no WAV folder is set: the remembered folder (trimmed of white space) becomes the
// WAV folder when it is an absolute path of an existing folder. A missing, oversized, unreadable or
// non-UTF-8 record, or one naming no folder, changes nothing and says nothing.
void load_remembered_wav_folder(BankEditingState& state, const std::optional<std::string>& user_folder);

// Writes `folder` as the remembered WAV folder; the sentence of the failure otherwise.
[[nodiscard]] std::expected<void, std::string> remember_wav_folder(
    const std::optional<std::string>& user_folder, std::string_view folder);

// "Inspect user sound folder": the worker inspects the WAV folder as typed (an empty text included;
// the worker refuses it) outside the protected game folders of `sources` and the game-data panel's
// typed folder; the status line says it is inspecting, or is the starter's refusal.
void start_wav_folder_inspection(BankEditingState& state, data_source::DataJobSlot& slot,
                                 const BankJobSources& sources, std::string_view typed_data_folder);

// The folder as the editor shows it: every sequence that is not UTF-8 becomes U+FFFD.
[[nodiscard]] std::string shown_folder_text(std::string_view folder);

// The answer of a WAV folder inspection, taken only while the editor waits for one (true then): the
// inspection and its folder (as shown) become the WAV folder's, the status line says the folder is
// ready, and the folder is remembered; a record that cannot be written adds its sentence to the
// status line and keeps the inspection. An answer whose sources changed is dropped with the job.
bool apply_wav_folder_inspection(BankEditingState& state, WavFolderInspection inspection,
                                 const std::optional<std::string>& user_folder);
bool apply_wav_folder_inspection(BankEditingState& state, WavFolderInspection inspection,
                                 const std::optional<std::string>& user_folder,
                                 const BankJobSources& sources);

}  // namespace zk::bank_editor_storage
