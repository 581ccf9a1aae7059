// The sound bank editor's state as the speech banks page edits it, and the bank library's edits on
// the user's banks: choosing a bank and a cue, applying the metadata drafts, saving a bank under a
// name (a copy of a user bank, or a new user bank made from a game bank's cues), replacing a saved
// bank's sounds, deleting a bank, replacing a cue's sound with the user's WAV bytes and restoring its
// original sound, and dropping every unsaved edit. Each edit is the bank library's operation on the
// editor's edit history, with the page's selection and drafts as its arguments; a refusal leaves the
// history as it was. A bank job remembers the editor's state when it starts, so that a job that ends
// without its answer gives it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/bank_editor/bank_library.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/workshop_banks/bank_checks.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::bank_library {
struct SpeechCueCatalogue;
}

namespace zk::banks_page {

// The bank job that holds the data job slot, if any.
enum class BankJob : std::uint8_t {
  None = 0,
  LibraryLoad = 1,
  LibrarySave = 2,
  WavFolderInspection = 3,
  WavImport = 4
};

// A save under the name of another user bank waits for the user's answer: the bank whose sounds
// would replace those of the target bank.
struct BankOverwrite {
  std::uint64_t source = 0;
  std::uint64_t target = 0;
  std::string target_name;
};

// The inspected user WAV folder: its canonical path and its files as a store of their own.
struct WavFolderInspection {
  std::string folder;
  std::shared_ptr<const assets::AssetStore> store;
};

// The texts a bank editor's fields edit before they reach the working list: the selected bank's name
// and the selected sample's display name and description.
struct BankMetadataDrafts {
  std::string bank_name;
  std::string display_name;
  std::string description;
  friend bool operator==(const BankMetadataDrafts&, const BankMetadataDrafts&) = default;
};

// The editor's state as a bank job found it when it started.
struct BankJobState {
  bank_library::BankEditHistory library;
  std::optional<std::uint64_t> selected_user_bank;
  std::string selected_game_bank;
  std::size_t sample_index = 0;
  BankMetadataDrafts drafts;
  bool drafts_dirty = false;
  std::string wav_folder;
  std::string wav_candidate;
};

// The sound bank editor's state, shared by the pages that edit speech banks.
struct BankEditorState {
  // The saved and working libraries with the undo ring of earlier working libraries, emptied when
  // the library is loaded or saved and when its edits are dropped.
  bank_library::BankEditHistory library;
  bool library_loaded = false;
  // The current bank: a user bank by id, or else the game bank of that name (empty: "Default").
  std::optional<std::uint64_t> selected_user_bank;
  std::string selected_game_bank;
  std::size_t sample_index = 0;
  // The drafts, and whether they hold text not yet applied to the working list.
  BankMetadataDrafts drafts;
  bool drafts_dirty = false;
  std::optional<BankOverwrite> overwrite;
  BankJob job = BankJob::None;
  std::string status;
  // The folder the WAV dialog starts in, its inspection, and the file waiting to be imported from it.
  std::string wav_folder;
  std::optional<WavFolderInspection> wav_inspection;
  std::string wav_candidate;
  // The remembered WAV folder is read once per run.
  bool wav_folder_record_read = false;
  // What the bank job in flight gives back when it ends without its answer.
  std::optional<BankJobState> job_state;
};

// The selected user bank in the working list, if it is still there.
[[nodiscard]] const bank_library::SoundBank* selected_user_bank(const BankEditorState& state);

// Selects a user bank (absent or unknown: the user bank selection is cleared) and its sample at the
// index, clamped to the bank's last sample; the drafts take the bank's name and the sample's texts
// and hold no pending edit any more.
void select_bank_sample(BankEditorState& state, std::optional<std::uint64_t> bank, std::size_t sample);

// The working list differs from the saved one, or the drafts hold text not yet applied.
[[nodiscard]] bool bank_library_dirty(const BankEditorState& state);

// Whether a sample's sound is not the original sound it was copied from.
[[nodiscard]] bool bank_sample_changed(const bank_library::SoundBank& bank,
                                       const bank_library::BankPhrase& sample);

inline constexpr std::string_view kChooseBankAndCue = "Choose a bank and phrase first.";
using bank_library::kChooseBank;
using bank_library::kOriginalUnavailable;
using bank_library::kPhraseTextRefused;
inline constexpr std::string_view kChooseCue = bank_library::kChoosePhrase;
inline constexpr std::string_view kChooseBankFirst = bank_library::kChooseBank;
// Saving a game bank needs its speech cue catalogue.
inline constexpr std::string_view kLoadCatalogueFirst = "Load the speech cue catalogue first.";
inline constexpr std::string_view kPreviousRetained =
    " Previous banks, assignments, user data and valid playback retained.";
using bank_library::kMaxDescriptionBytes;
using bank_library::kMaxDisplayNameBytes;

// Applies the drafts to the selected user bank of the working list: the bank takes the drafted name
// and its selected sample (when the index names one) the drafted texts. An edit that changes nothing
// succeeds and adds nothing to the history.
[[nodiscard]] std::expected<void, std::string> edit_bank_library(BankEditorState& state);

// What the page does with pending drafts before the selection moves, a preview, a save or a WAV
// import: with a user bank selected they are applied and are no longer pending (a refusal keeps them
// pending and says why); a game bank cannot take them, so they are dropped.
[[nodiscard]] std::expected<void, std::string> apply_metadata_drafts(BankEditorState& state);

// Saves the current bank under `name` (already trimmed), once the pending drafts are applied. A user
// bank gets a copy under that name, unless another user bank already has it: then the overwrite waits
// for the user's answer. A game bank becomes a new user bank of the catalogue's cues (none: the
// catalogue is not loaded), each referring to the game bank's file. The new bank becomes the
// selection.
[[nodiscard]] std::expected<void, std::string> save_bank_as(
    BankEditorState& state, std::string_view name, const bank_library::SpeechCueCatalogue* catalogue);

// The target bank becomes a copy of the source bank; it keeps its identity, name and place.
[[nodiscard]] std::expected<void, std::string> replace_saved_bank(BankEditorState& state,
                                                                  std::uint64_t source, std::uint64_t target);

// Removes the selected user bank from the working list.
[[nodiscard]] std::expected<void, std::string> delete_user_bank(BankEditorState& state);

// The selected sample of the selected user bank sounds with the user's (checked) WAV bytes.
[[nodiscard]] std::expected<void, std::string> replace_bank_sound(BankEditorState& state,
                                                                  bank_library::SharedBytes wav);

// The selected sample's sound goes back to the original sound it was copied from.
[[nodiscard]] std::expected<void, std::string> restore_original_sound(BankEditorState& state);

// The working list becomes the saved one again and the history is emptied; the selection is applied
// again (and cleared when its bank is gone).
void discard_bank_edits(BankEditorState& state);

// Records the state a bank job starts from: the edit history, the selection with
// its drafts, the WAV folder and the candidate WAV file.
void remember_bank_job_state(BankEditorState& state);
// Puts the remembered state back and forgets it; nothing when none is remembered.
void restore_bank_job_state(BankEditorState& state);

// Settles a bank job that ended without its answer: when a job is recorded but the data job slot is
// idle, the remembered state comes back and the status line is the data job's sentence followed by
// `kPreviousRetained`. A lost load counts the library as loaded, so that it is not started again
// every frame.
void finish_bank_editing(BankEditorState& state, bool data_job_idle, std::string_view data_status);

}  // namespace zk::banks_page
