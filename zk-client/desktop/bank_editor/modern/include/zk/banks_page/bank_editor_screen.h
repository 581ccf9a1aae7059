// The modern front end's sound bank editor: one function drawn every frame while the bank editor page
// is shown, over the editor's state and what it borrows of the desktop. It draws the two
// confirmations first, then the heading, the status line, the audio notice, the speech cue catalogue
// browser and the audio buttons; while a data job runs, a progress line with its cancel button; else
// the user bank section (name, create, copy, delete, undo, the bank to edit), the phrase section of
// the selected bank (its phrase, texts, keep, revert, preview, remove, reset, restore), the supported
// effects, the user sound folder with its candidate WAV, and the library section (save, reload, the
// unsaved-changes line and the hand-off of a saved bank to the team editor). Every failure is the
// editor's one status line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zk/bank_editor_storage/bank_editing_state.h"

namespace zk::ui {
class Ui;
}
namespace zk::audio {
class AudioHost;
}
namespace zk::bank_editor_storage {
class BankLibraryStore;
}

namespace zk::banks_page {

using bank_editor_storage::BankEditingState;

inline constexpr std::string_view kBankEditorHeading = "Sound bank library and editor";
inline constexpr std::string_view kBankOperationInProgress = "Bank operation in progress\u2026";
inline constexpr std::string_view kCancelBankOperation = "Cancel bank operation";
inline constexpr std::string_view kScreenOperationCancelled =
    "Bank operation cancelled; prior banks, assignments and playback retained.";
inline constexpr std::string_view kChooseAUserBank = "Choose a user bank";
inline constexpr std::string_view kChooseAPhrase = "Choose a phrase";
inline constexpr std::string_view kUnsavedBankChanges = "Unsaved bank changes";
inline constexpr std::string_view kSavedBankLibraryUnchanged = "Saved bank library unchanged";
// Shown under the user bank commands while no speech cue catalogue is loaded, when "Create user bank
// from catalogue" cannot act.
inline constexpr std::string_view kCreateNeedsCatalogue =
    "A user bank is made from the speech cue catalogue: load the catalogue of the game data's speech "
    "files first.";
inline constexpr std::string_view kBankNameKey = "native-bank-name";
inline constexpr std::string_view kBankChoiceKey = "native-bank-choice";
inline constexpr std::string_view kPhraseChoiceKey = "native-bank-phrase";
inline constexpr std::string_view kPhraseNameKey = "native-phrase-name";
inline constexpr std::string_view kPhraseDescriptionKey = "native-phrase-description";
inline constexpr std::string_view kUserSoundRootKey = "user-sound-root";
inline constexpr std::string_view kUserSoundFileKey = "user-sound-file";
inline constexpr std::string_view kBankAudioHistoryKey = "bank-audio-history";

// The bank speech that the match cue audio committed last, as the editor shows it.
struct LastMatchBankSpeech {
  std::string shown;
  bool default_fallback = false;
};

// What the screen borrows of the desktop for one frame.
struct BankEditorScreenDesk {
  BankEditingState& state;
  bank_editor_storage::BankLibraryStore& store;
  data_source::DataJobSlot& slot;
  audio::AudioHost& audio;
  bank_editor_storage::BankJobSources sources;
  // The data source's status line: the sentence of a job that ended without its answer.
  std::string data_status;
  // The loaded speech cue catalogue, and the catalogue browser's earlier-game bank folder.
  const bank_library::SpeechCueCatalogue* catalogue = nullptr;
  std::string source_bank_folder;
  // The folder typed in the game-data panel, protected like the game data.
  std::string typed_data_folder;
  // The audio's own status line, and the request to retry opening the output.
  std::string audio_status;
  std::function<void()> request_audio_retry{};
  // The match cue audio's notices; none leaves them out.
  std::optional<std::string>* committed_audio_failure = nullptr;
  std::optional<LastMatchBankSpeech>* last_match_bank_speech = nullptr;
  // The catalogue browser of the audio subsystem, drawn into the page.
  std::function<void(ui::Ui&)> speech_cue_browser{};
  // Whether the bank editor page is the page shown (the confirmations draw either way), and which.
  bool shown = true;
  bank_editor_storage::BankPage page{};
  // The editor was opened from the team editor: a saved bank can be handed back to it.
  bool returning_to_team = false;
  // Leaves the bank editor page (the shell's leave of the current page).
  std::function<void()> leave{};
};

// Draws the screen for one frame and applies the actions activated in it.
void modern_bank_editor_screen(BankEditorScreenDesk& desk, ui::Ui& ui);

}  // namespace zk::banks_page
