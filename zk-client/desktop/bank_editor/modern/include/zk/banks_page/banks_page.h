// The voices tool of the workshop: a card over the workshop cards on which the user picks a speech
// bank (their own banks and the game's), browses and hears its cues, saves a game bank as a user
// bank of their own, replaces a cue's sound with a WAV file chosen in the native dialog, restores a
// cue's original sound, saves and deletes banks, and leaves, being asked about unsaved changes.
// File work runs as the sound bank editor's jobs on the desktop's data job slot; their answers come
// back through `finish_bank_library_load`, `finish_bank_library_save`, `apply_wav_folder_inspection`
// and `apply_sound_read_result` in later frames. Saving under another user bank's name asks first, with
// the bank editor's replace confirmation.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/bank_editor/bank_previews.h"
#include "zk/bank_editor_storage/bank_checks.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/bank_job_results.h"
#include "zk/bank_editor_storage/save_as.h"
#include "zk/bank_editor_storage/wav_folder_record.h"
#include "zk/menu/menu_scroll.h"
#include "zk/ui/geometry.h"

namespace zk::audio {
class AudioHost;
}
namespace zk::menu {
struct MenuFrame;
}

namespace zk::banks_page {

// The editor's state and its edits are the sound bank editor's own; the page names them as its own.
using bank_editor_storage::apply_metadata_drafts;
using bank_editor_storage::apply_wav_folder_inspection;
using bank_editor_storage::bank_library_dirty;
using bank_editor_storage::bank_sample_changed;
using bank_editor_storage::BankEditingState;
using bank_editor_storage::BankJob;
using bank_editor_storage::BankMetadataDrafts;
using bank_editor_storage::BankOverwrite;
using bank_editor_storage::BankWavChoice;
using bank_editor_storage::delete_user_bank;
using bank_editor_storage::discard_bank_edits;
using bank_editor_storage::edit_bank_library;
using bank_editor_storage::kChooseBank;
using bank_editor_storage::kChooseBankAndCue;
using bank_editor_storage::kChooseBankFirst;
using bank_editor_storage::kChooseCue;
using bank_editor_storage::kLoadCatalogueFirst;
using bank_editor_storage::kMaxDescriptionBytes;
using bank_editor_storage::kMaxDisplayNameBytes;
using bank_editor_storage::kOriginalUnavailable;
using bank_editor_storage::kPhraseTextRefused;
using bank_editor_storage::kPreviousRetained;
using bank_editor_storage::kWavFolderKeptForSession;
using bank_editor_storage::kWavFolderReady;
using bank_editor_storage::kWavFolderRecordLimit;
using bank_editor_storage::kWavFolderRecordName;
using bank_editor_storage::load_remembered_wav_folder;
using bank_editor_storage::remember_wav_folder;
using bank_editor_storage::replace_bank_sound;
using bank_editor_storage::restore_original_sound;
using bank_editor_storage::save_bank_as;
using bank_editor_storage::select_bank_sample;
using bank_editor_storage::selected_user_bank;
using bank_editor_storage::settle_bank_job;
using bank_editor_storage::WavFolderInspection;

inline constexpr std::string_view kBanksPageKey = "workshop-banks";
inline constexpr std::string_view kBanksTitle = "Speech banks";
inline constexpr std::string_view kDefaultBankLabel = "Default";
inline constexpr std::string_view kWavDialogTitle = "Replace with WAV";
inline constexpr std::string_view kWavDialogFilter = "WAV sound";
inline constexpr std::string_view kBankSavedTitle = "Speech bank saved";
inline constexpr std::string_view kCantSaveTitle = "Can't save";
inline constexpr std::string_view kCantUseFileTitle = "Can't use that file";
inline constexpr std::string_view kUnusablePath = "That file's path cannot be used.";
inline constexpr std::string_view kWavDialogUnavailable =
    "The file dialog could not open on this desktop, so no WAV file can be chosen. The bank is "
    "unchanged.";
inline constexpr std::string_view kWaitForBankJob = "Wait for the current bank operation.";
inline constexpr std::string_view kSaveCopyTitle = "Save a copy first";
inline constexpr std::string_view kSaveCopyMessage = "The game's own banks stay unchanged";
inline constexpr std::string_view kCatalogueLoading = "The speech cue catalogue is still loading.";
inline constexpr std::string_view kChooseCueFirst = "Choose a cue first.";
inline constexpr std::string_view kChooseGameData = "Choose the original game-data folder first.";
inline constexpr std::string_view kNoSpeechCues = "No speech cues";
inline constexpr std::string_view kLoadingSpeechCues = "Loading speech cues\u2026";
// Said under "No speech cues" when the catalogue's load ended without a catalogue, before its reason.
inline constexpr std::string_view kCatalogueNotLoaded = "The speech cue catalogue could not be loaded.";
// The bank list of a game folder without speech banks, before a bank of the user's own is saved.
inline constexpr std::string_view kNoSpeechBanks = "The game data has no speech banks.";
using bank_editor_storage::kInspectingWavFolder;
inline constexpr std::string_view kValidatingWav = bank_editor::kValidatingUserWav;
inline constexpr std::size_t kBankNameLimit = 32;

// The selection the name field was last filled for.
struct BankSelectionKey {
  std::optional<std::uint64_t> user_bank;
  std::string game_bank;
  friend bool operator==(const BankSelectionKey&, const BankSelectionKey&) = default;
};

enum class BankPrompt : std::uint8_t { None = 0, UnsavedChanges = 1, Deletion = 2 };

// The page's own fields, kept by the menu across frames.
struct BankPageState {
  std::string bank_name;
  std::optional<std::string> pending_wav;
  std::optional<std::string> pending_saved_name;
  std::optional<BankSelectionKey> remembered_selection;
  BankPrompt prompt = BankPrompt::None;
  std::string prompt_name;
  menu::MenuScroll cue_scroll{};
  bool picker_open = false;
  // The catalogue is asked for at most once an opening: a catalogue that is there is never asked for
  // again, and one whose load ended without it (a folder without one, or an answer that came while
  // the tool was closed) is asked for once more when the tool opens again.
  bool catalogue_requested = false;
  // Set while the load this page started runs on the data job slot.
  bool catalogue_loading = false;
  // Why the load ended without a catalogue; the cue list says so instead of waiting.
  std::string catalogue_failure;
  bool file_dialog_pending = false;
  bool close_after_save = false;
};

// The opening state of the page.
void reset_bank_page_state(BankPageState& state);

// What the page asks of the program.
class BankPageDesktop {
 public:
  BankPageDesktop() = default;
  BankPageDesktop(const BankPageDesktop&) = delete;
  BankPageDesktop& operator=(const BankPageDesktop&) = delete;
  virtual ~BankPageDesktop() = default;

  [[nodiscard]] virtual bool data_job_idle() const = 0;
  // The data job slot that the bank jobs run in, over which one that ended without its answer is
  // settled.
  [[nodiscard]] virtual data_source::DataJobSlot& data_slot() = 0;
  // The sentence of the last data job, which a bank job that ended without its answer reports.
  [[nodiscard]] virtual std::string data_status() const = 0;
  // What the editor's bank jobs depend on outside it, as the desktop sees it now.
  [[nodiscard]] virtual bank_editor_storage::BankJobSources job_sources() const { return {}; }
  [[nodiscard]] virtual bool game_data_open() const = 0;
  // The game's own speech banks (`list_original_speech_banks` over the opened game data).
  [[nodiscard]] virtual std::vector<std::string> game_banks() const = 0;
  // The speech cue catalogue once it is loaded.
  [[nodiscard]] virtual std::optional<std::span<const bank_editor_storage::SpeechCue>> speech_cues()
      const = 0;
  // The loaded catalogue itself, whose bytes a bank made from it keeps; none while it is not loaded.
  [[nodiscard]] virtual const bank_library::SpeechCueCatalogue* speech_cue_catalogue() const = 0;
  [[nodiscard]] virtual std::expected<void, std::string> start_speech_cue_catalogue_load() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> start_bank_library_load() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> start_bank_library_save(
      const bank_library::BankLibrary& banks) = 0;
  // The folder typed in the game-data panel, which a user WAV folder must lie outside of as it must
  // lie outside the game data in use.
  [[nodiscard]] virtual std::string typed_data_folder() const { return {}; }
  // The audio host that the editor's sound reads are previewed on.
  [[nodiscard]] virtual audio::AudioHost& audio_host() = 0;
  // Whether a folder exists on disk, for the dialog's starting folder.
  [[nodiscard]] virtual bool folder_exists(const std::string& folder) const = 0;
  // The user data folder, where the WAV folder is remembered across runs; none keeps it for the run.
  [[nodiscard]] virtual std::optional<std::string> user_folder() const { return std::nullopt; }
  // The bank preview: a user sample's sound, or a game cue's files tried in order.
  [[nodiscard]] virtual std::expected<void, std::string> play_bank_sound(
      const bank_library::SoundSource& sound) = 0;
  [[nodiscard]] virtual std::expected<void, std::string> play_game_cue(
      const bank_editor_storage::BankSoundPaths& paths) = 0;
  [[nodiscard]] virtual bool preview_playing() const = 0;
  virtual void stop_bank_preview() = 0;
  // Leaves the tool's editor page for the workshop.
  virtual void leave_workshop_tool() = 0;
};

// One frame of the page over the window rectangle; `opened_at` is the menu time the tool opened.
void workshop_banks_page(BankPageDesktop& desktop, BankEditingState& editor, BankPageState& page,
                         menu::MenuFrame& frame, const ui::Rect& window, double opened_at);

// The per-frame rows and entries, in the order the page shows them.
struct CueRow {
  std::string label;
  std::string detail;
  std::size_t index = 0;
  bool changed = false;
};
[[nodiscard]] std::vector<CueRow> bank_cue_rows(
    const BankEditingState& editor, std::optional<std::span<const bank_editor_storage::SpeechCue>> cues);

struct BankPickerEntry {
  std::string label;
  BankSelectionKey key;
};
[[nodiscard]] std::vector<BankPickerEntry> bank_picker_entries(const BankEditingState& editor,
                                                               std::span<const std::string> game_banks);

// The saved library's first load of the run, once no bank job runs and the data job slot is idle:
// the load starts (its answer comes to `finish_bank_library_load`) or, when it cannot start, the
// library counts as loaded for the run and the status line says why. The page runs it every frame,
// and so does every other page that offers the saved banks.
void load_saved_banks(BankPageDesktop& desktop, BankEditingState& editor);

// The answers of the bank jobs are the editor state's own (`finish_bank_library_load`,
// `finish_bank_library_save`, `apply_wav_folder_inspection` and the bank editor's
// `apply_sound_read_result`).
using bank_editor_storage::finish_bank_library_load;
using bank_editor_storage::finish_bank_library_save;

}  // namespace zk::banks_page
