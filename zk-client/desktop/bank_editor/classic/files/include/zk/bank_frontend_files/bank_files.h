// The original-style bank editor's bank files window and its page. The page gathers what works on
// the bank library as a whole; the window draws it in a scrolled modal layer and owns the open
// confirmation and the unsaved-changes confirmation that guard opening the saved library.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/ui/status_line.h"

namespace zk::audio {
class AudioHost;
}  // namespace zk::audio

namespace zk::bank_editor_storage {
class BankLibraryStore;
}  // namespace zk::bank_editor_storage

namespace zk::data_source {
struct DataJobSlot;
}  // namespace zk::data_source

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::bank_frontend_files {

inline constexpr std::string_view kBankFilesWindowKey = "original-bank-files";
inline constexpr std::string_view kOpenConfirmKey = "original-bank-open";
inline constexpr std::string_view kOpenDirtyConfirmKey = "original-bank-open-dirty";
inline constexpr std::string_view kCatalogueFieldKey = "original-bank-catalogue";
inline constexpr std::string_view kSourceFolderFieldKey = "original-bank-source-folder";
inline constexpr std::string_view kOpenSavedBanks = "Open saved banks\u2026";
inline constexpr std::string_view kSaveBankLibrary = "Save sound bank library";
inline constexpr std::string_view kSaveBankAs = "Save bank as\u2026";
inline constexpr std::string_view kEditBankMetadata = "Edit bank metadata\u2026";
inline constexpr std::string_view kUndoBankChange = "Undo bank change";
inline constexpr std::string_view kResetToImported = "Reset to imported sound";
inline constexpr std::string_view kRemoveSelectedSound = "Remove selected sound";
inline constexpr std::string_view kLoadSpeechCatalogue = "Load speech cue catalogue";
inline constexpr std::string_view kRetryAudioDevice = "Retry audio device";
inline constexpr std::string_view kUnsavedBankChanges = "Unsaved bank changes";
inline constexpr std::string_view kSavedLibraryUnchanged = "Saved bank library unchanged";
inline constexpr std::string_view kCancelBankOperation = "Cancel bank operation";
inline constexpr std::string_view kAssignAndReturn = "Assign saved bank and return to team";
inline constexpr std::string_view kReturnToSoundConfiguration = "Return to Sound Configuration";
inline constexpr std::string_view kOpenUserBankLibrary = "Open user bank library";
inline constexpr std::string_view kCancelOpeningBanks = "Cancel opening banks";
inline constexpr std::string_view kSaveBanksThenOpen = "Save banks then open";
inline constexpr std::string_view kOpenWithoutSaving = "Open without saving changes";
inline constexpr std::string_view kKeepEditingBanks = "Keep editing current banks";
inline constexpr std::string_view kBankLibraryFile = "sound-banks-v1.zklib";
inline constexpr std::uint64_t kBankLibraryLimit = 33'554'432;

// What the window and its page borrow of the desktop for one frame.
struct BankFilesDesk {
  bank_editor_storage::BankEditingState& state;
  bank_editor_storage::BankLibraryStore& store;
  data_source::DataJobSlot& slot;
  audio::AudioHost& audio;
  bank_editor_storage::BankJobSources sources;
  // The data source's and the audio's status lines, read where they are shown.
  ui::StatusLine data_status;
  // The speech cue catalogue's file and source bank folder fields, a loaded catalogue's summary, and
  // the start of its load; none leaves the catalogue commands out.
  std::string* catalogue_file_name = nullptr;
  std::string* source_bank_folder = nullptr;
  bool catalogue_loaded = false;
  std::string_view catalogue_summary;
  std::function<void()> load_catalogue{};
  // The page shown, for a catalogue load it started.
  bank_editor_storage::BankPage page{};
  ui::StatusLine audio_status;
  std::function<void()> retry_audio{};
  // The editor was opened from the team editor, and its leave.
  bool returning_to_team = false;
  std::function<void()> leave{};
};

// The metadata draft of the selection as it is now.
[[nodiscard]] bank_editor_storage::MetadataDraft new_metadata_draft(
    const bank_editor_storage::BankEditingState& state, const bank_editor_storage::BankJobSources& sources);

// The library file's place for the location line: its full path, or why there is none.
[[nodiscard]] std::string bank_library_location(const std::optional<std::string>& user_folder);

// Draws the page into `ui` and carries out its commands; true when "Return to Sound Configuration"
// was clicked.
bool bank_files_page(BankFilesDesk& desk, ui::Ui& ui);

// Draws the window while `bank_files_open`, then the open confirmation and the unsaved-changes
// confirmation when they are due, and applies their answers.
void bank_files_window(BankFilesDesk& desk, const ui::UiContext& context);

}  // namespace zk::bank_frontend_files
