// The original-style bank editor's user WAV files page, opened by "Set…": the user sound folder and
// its inspection, the folder's WAV files (relative paths, subfolders included, in the listing's
// order), the file name, the preview row of the sound-bank tool's dialog 131 (or its built-in
// layout) and the buttons that open the chosen WAV or cancel. The page only reports; the window opens
// the WAV or closes the page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/ui/status_line.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::audio {
class AudioHost;
}  // namespace zk::audio

namespace zk::data_source {
struct DataJobSlot;
}  // namespace zk::data_source

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::bank_frontend {

struct BankToolCache;

inline constexpr std::string_view kUserWavFilesKey = "original-bank-sound-file";
inline constexpr std::string_view kUserWavFilesTitle = "Set selected sample";
inline constexpr std::string_view kUserSoundFolderLabel = "User sound folder";
inline constexpr std::string_view kUserSoundFolderKey = "original-bank-wav-root";
inline constexpr std::string_view kInspectUserSoundFolder = "Inspect user sound folder";
inline constexpr std::string_view kUserWavFilesLabel = "User WAV files";
inline constexpr std::string_view kUserWavFileLabel = "User WAV filename";
inline constexpr std::string_view kUserWavFileKey = "original-bank-wav-file";
inline constexpr std::string_view kPreviewHookKey = "original-bank-preview-hook";
inline constexpr std::string_view kCandidatePlayKey = "original-bank-candidate-play";
inline constexpr std::string_view kCandidateStopKey = "original-bank-candidate-stop";
inline constexpr std::string_view kOpenSelectedWav = "Open selected WAV";
inline constexpr std::string_view kCancelSoundSelection = "Cancel sound selection";
inline constexpr std::string_view kInspectFolderFirst = "Inspect a user sound folder to list its WAV files.";
inline constexpr std::string_view kNoWavFilesFound =
    "No WAV files were found in this folder. Choose another folder or enter a WAV filename below.";
inline constexpr std::uint16_t kPreviewDialog = 131;
inline constexpr std::uint64_t kMaxWavPathChars = 4096;

struct UserWavFilesResponse {
  bool open_selected = false;
  bool cancelled = false;
  bool dismissed = false;
};

struct UserWavFilesDesk {
  bank_editor_storage::BankEditingState& state;
  const BankToolCache* tool = nullptr;
  data_source::DataJobSlot& slot;
  audio::AudioHost& audio;
  bank_editor_storage::BankJobSources sources;
  // The data source's status line, read when a cancel settles the bank job.
  ui::StatusLine data_status;
  // The folder typed in the game-data panel, protected like the game data.
  std::string_view typed_data_folder;
};

// The WAV files of an inspected folder's listing: relative paths ending in ".wav" (ASCII case
// ignored), in the listing's order.
[[nodiscard]] std::vector<std::string> user_wav_files(const assets::AssetStore* listing);

// Draws the page for one frame in its modal layer and reports what the user did.
[[nodiscard]] UserWavFilesResponse draw_user_wav_files_page(UserWavFilesDesk& desk, const ui::UiContext& context);

}  // namespace zk::bank_frontend
