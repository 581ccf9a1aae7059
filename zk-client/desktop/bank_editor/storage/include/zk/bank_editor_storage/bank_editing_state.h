// The sound bank editor's state, one record for the whole run that every page showing bank state
// works on (the Workshop's speech banks page, the bank editor screens, the team pages that offer
// speech banks): the saved and working libraries with the undo ring, the drafts, the selection, the
// one status line, the bank job in flight with what it depends on, and the fields of the hand-off of
// a chosen bank to the team editor. With it, the bank library's edits on the user's banks: choosing a
// bank and a phrase, applying the metadata drafts, saving a bank under a name (a copy of a user bank,
// or a new user bank made from a game bank's cues), deleting a bank, replacing a phrase's sound with
// the user's WAV bytes and restoring its original sound, and dropping every unsaved edit. Each edit
// is the bank library's operation on the editor's edit history, with the selection and drafts as its
// arguments; a refusal leaves the history as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/bank_library/bank_edit_history.h"
#include "zk/bank_library/bank_library.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/bank_operations.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::bank_library {
struct SpeechCueCatalogue;
}
namespace zk::data_source {
struct DataJobSlot;
}

namespace zk::bank_editor_storage {

// The status line of a fresh editor, and the name a new bank is first offered.
inline constexpr std::string_view kFreshBankStatus =
    "Save user banks to keep edits after restarting. Original sounds remain read-only.";
inline constexpr std::string_view kFirstBankName = "My voices";
// The preview channel when no preview of the editor plays.
inline constexpr std::uint8_t kNoPreviewChannel = 255;

// The bank job that holds the data job slot, if any.
enum class BankJob : std::uint8_t {
  None = 0,
  LibraryLoad = 1,
  LibrarySave = 2,
  WavFolderInspection = 3,
  // The sound reads of the previews and of the import of a user WAV into a phrase; what each waits
  // for is its `BankSoundRead`.
  PreviewBankSound = 5,
  PreviewUserWav = 6,
  ImportUserWav = 7
};

// The sound read a preview or an import waits for: the file asked for (in the game data for a
// phrase's preview, in the inspected user WAV folder otherwise), the channel the preview plays on,
// and the bank and phrase an import replaces. A phrase's preview of a Speech phrase may carry the
// file of the same name in the default speech bank to try once when its own file cannot be read,
// and after that try the reason its own file failed.
struct BankSoundRead {
  std::string path;
  std::optional<std::string> fallback;
  std::optional<std::string> reason;
  std::uint8_t channel = 2;
  std::uint64_t bank = 0;
  std::size_t phrase = 0;
  friend bool operator==(const BankSoundRead&, const BankSoundRead&) = default;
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
// and the selected phrase's display name and description.
struct BankMetadataDrafts {
  std::string bank_name{kFirstBankName};
  std::string display_name;
  std::string description;
  friend bool operator==(const BankMetadataDrafts&, const BankMetadataDrafts&) = default;
};

// What a bank job depends on, taken when it starts and compared when its answer comes: the opened
// game data (by identity), the game-data folder, the data generation, both libraries, the selection,
// the WAV folder with its inspection (by identity) and its candidate file, and the user folder.
struct BankJobContext {
  std::shared_ptr<const assets::AssetStore> game_data;
  std::optional<std::string> game_data_folder;
  std::uint64_t data_generation = 0;
  bank_library::BankLibrary working_library;
  bank_library::BankLibrary saved_library;
  std::optional<std::uint64_t> selected_bank;
  std::size_t selected_phrase = 0;
  std::string wav_folder;
  std::string wav_candidate;
  std::shared_ptr<const assets::AssetStore> wav_listing;
  std::optional<std::string> user_folder;
};

// The WAV folder and file chosen before a WAV job changed them; a job that ends without its answer
// gives them back.
struct BankWavChoice {
  std::string folder;
  std::string file;
};

// The sources outside the editor that a bank job depends on, as the caller sees them now.
struct BankJobSources {
  std::shared_ptr<const assets::AssetStore> game_data;
  std::optional<std::string> game_data_folder;
  std::uint64_t data_generation = 0;
  std::optional<std::string> user_folder;
};

// What a Save as under another bank's name found, kept while its confirmation is open: the
// selection, the working library before anything was applied, the edit history with the drafts
// applied (where the overwrite is carried out once confirmed), the drafts themselves and the game
// data (by identity), its folder and its data generation.
struct SaveAsSnapshot {
  std::optional<std::uint64_t> selection;
  bank_library::BankLibrary working_before;
  bank_library::BankEditHistory edited;
  BankMetadataDrafts drafts;
  std::optional<std::string> game_data_folder;
  std::size_t selected_phrase = 0;
  std::shared_ptr<const assets::AssetStore> game_data;
  std::uint64_t data_generation = 0;
};

// The original-style metadata dialog's draft, present exactly while the dialog is open: the working
// library as it was at opening, the three texts being edited (copies of the drafts), and what the
// draft was opened for: the game-data folder, the bank and phrase selected, the game data by
// identity and its data generation.
struct MetadataDraft {
  bank_library::BankLibrary library_snapshot;
  std::string bank_name;
  std::string phrase_name;
  std::string phrase_description;
  std::optional<std::string> game_data_folder;
  std::uint64_t bank_identity = 0;
  std::uint64_t phrase_index = 0;
  std::shared_ptr<const assets::AssetStore> game_data;
  std::uint64_t data_generation = 0;
};

// A page of the shell by its number and sub-page, as the pages that show bank state name themselves.
struct BankPage {
  std::uint8_t page = 0;
  std::uint8_t sub_page = 0;
  friend bool operator==(const BankPage&, const BankPage&) = default;
};

// The sound bank editor's state, shared by the pages that show bank state.
struct BankEditingState {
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
  std::optional<SaveAsSnapshot> save_as_snapshot;
  BankJob job = BankJob::None;
  // The sound read of a pending preview or import job; none for the other jobs.
  std::optional<BankSoundRead> sound_read;
  // The page that started the running load of the speech cue catalogue, which its cancel command
  // may stop; none once the load has ended or no page owns it.
  std::optional<BankPage> catalogue_load_page;
  // The one status line; every operation reports by replacing it whole.
  std::string status{kFreshBankStatus};
  // The folder the WAV dialog starts in, its inspection, and the file waiting to be imported from it.
  std::string wav_folder;
  std::optional<WavFolderInspection> wav_inspection;
  std::string wav_candidate;
  // The remembered WAV folder is read once per run.
  bool wav_folder_record_read = false;
  // What the bank job in flight depends on; none while no job is in flight.
  std::optional<BankJobContext> job_context;
  std::optional<BankWavChoice> wav_choice_before;
  // The saved library as playback shares it, replaced whole after each load or save.
  std::shared_ptr<const bank_library::BankLibrary> shared_library;
  // A load of the saved library was asked for in this run; no load of it is outstanding.
  bool library_load_requested = false;
  bool library_settled = false;
  // Leave the editor once the pending save succeeds; open the library again after it.
  bool return_after_save = false;
  bool open_after_save = false;
  // The hand-off to the team editor: the token chosen in the editor, the name given back, and the
  // mark that the editor has returned with it.
  std::optional<std::string> chosen_bank_for_team;
  std::string team_bank_name;
  bool returned_to_team = false;
  // The confirmations: unsaved changes on return is showing; a newly opened one takes the focus; one
  // has just closed (the focus goes back on the next frame).
  bool unsaved_return_open = false;
  bool prompt_focus_pending = false;
  bool overwrite_prompt_closed = false;
  // The widget (its id's value) that held the keyboard focus before a confirmation opened; the front
  // end records it while no confirmation shows.
  std::optional<std::uint64_t> focus_before_prompt;
  // The original-style window's dialogs: the metadata dialog, the user WAV files page, the bank
  // files window with its two confirmations before the saved library is opened, and the new scheme
  // and remove bank dialogs.
  std::optional<MetadataDraft> metadata_dialog;
  bool sound_selection_open = false;
  bool bank_files_open = false;
  bool open_confirm_open = false;
  bool open_dirty_confirm_open = false;
  bool new_scheme_open = false;
  bool remove_bank_open = false;
  // The new scheme dialog's name field; kept when the dialog closes, so the last name comes back.
  std::string new_scheme_name;
  // One-shot requests that the page button which opened a closing dialog take the keyboard focus in
  // the next frame: the bank library button, "Save as…", "Delete…", "Open saved banks…" and "Set…".
  bool focus_bank_files = false;
  bool focus_save_as = false;
  bool focus_delete = false;
  bool focus_open_saved_banks = false;
  bool focus_set_sound = false;
  // The audio channel of the editor's own preview, `kNoPreviewChannel` when none plays.
  std::uint8_t preview_channel = kNoPreviewChannel;
};

// The selected user bank in the working list, if it is still there.
[[nodiscard]] const bank_library::SoundBank* selected_user_bank(const BankEditingState& state);

// Selects a user bank and its phrase at the index, clamped to the bank's last phrase (0 for a bank
// without phrases); the drafts take the bank's name and the phrase's texts (a bank without phrases
// leaves the phrase drafts as they were) and hold no pending edit any more. An absent or unknown bank
// clears the user bank selection and keeps the index as asked.
void select_bank_sample(BankEditingState& state, std::optional<std::uint64_t> bank, std::size_t sample);

// The working list differs from the saved one, or the drafts hold text not yet applied.
[[nodiscard]] bool bank_library_dirty(const BankEditingState& state);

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
[[nodiscard]] std::expected<void, std::string> edit_bank_library(BankEditingState& state);

// What the page does with pending drafts before the selection moves, a preview, a save or a WAV
// import: with a user bank selected they are applied and are no longer pending (a refusal keeps them
// pending and says why); a game bank cannot take them, so they are dropped.
[[nodiscard]] std::expected<void, std::string> apply_metadata_drafts(BankEditingState& state);

// Removes the selected user bank from the working list.
[[nodiscard]] std::expected<void, std::string> delete_user_bank(BankEditingState& state);

// The selected sample of the selected user bank sounds with the user's (checked) WAV bytes.
[[nodiscard]] std::expected<void, std::string> replace_bank_sound(BankEditingState& state,
                                                                  bank_library::SharedBytes wav);

// The selected sample's sound goes back to the original sound it was copied from.
[[nodiscard]] std::expected<void, std::string> restore_original_sound(BankEditingState& state);

// The working list becomes the saved one again and the history is emptied; the selection is applied
// again (and cleared when its bank is gone).
void discard_bank_edits(BankEditingState& state);

// Two folder settings name the same folder: both absent, or equal component by component.
[[nodiscard]] bool same_folder_setting(const std::optional<std::string>& a,
                                       const std::optional<std::string>& b);

// Records what the bank job starting now depends on.
void capture_bank_job_context(BankEditingState& state, const BankJobSources& sources);
// Whether the answer of the job in flight still fits the state it started from: true without a
// context. A job of another bank, selection, game data, WAV folder or user folder is dropped: the job
// and its context end, the saved library counts as settled, neither a return nor a reopening after a
// save nor a bank chosen for the team survives, and the status line says that the source changed. A
// save compares only the saved library, a load the working library with its selection.
[[nodiscard]] bool bank_job_context_current(BankEditingState& state, const BankJobSources& sources);
inline constexpr std::string_view kBankSourceChanged =
    "Bank operation source changed. Current banks, selected sample and assignments retained.";

// The job in flight has been answered: its context and the WAV choice it would give back end.
void end_bank_job_answered(BankEditingState& state);

// Settles a bank job that ended without its answer, run every frame by each page that shows bank
// state. Nothing happens while the data job slot is busy. Once it is idle, a catalogue load that has
// ended is no longer any page's, and a phrase's preview whose own file could not be read is first
// tried once more with the default speech bank's file of the same name (the failure kept as the
// reason the preview gives). Otherwise, when a job is recorded and its context still fits, the job
// and its context end, no return or reopening after a save and no bank chosen for the team survives,
// the saved library counts as settled (a lost load as loaded, so that it is not started again every
// frame), a WAV job gives back the WAV folder and file chosen before it, and the status line is the
// data job's sentence followed by `kPreviousRetained`. The libraries, drafts and selection stay as
// they are. A second call does nothing.
void settle_bank_job(BankEditingState& state, data_source::DataJobSlot& slot, std::string_view data_status,
                     const BankJobSources& sources = {});

inline constexpr std::string_view kBankOperationCancelled =
    "Bank operation cancelled. Working banks and selected sample retained.";

inline constexpr std::string_view kCatalogueLoadCancelled =
    "Catalogue loading cancelled. Working banks and selected sample retained.";

// The cancel command of the bank pages: with a bank job in flight its worker is asked to stop and the
// job ends at once, as a job without its answer does, with `kBankOperationCancelled`. Without one, a
// speech cue catalogue load that the page now shown started is stopped and owned by no page any more,
// with `kCatalogueLoadCancelled`. With the slot idle a job that ended without its answer is settled
// as `settle_bank_job` settles it (`data_status` is the data job's sentence); with a save of the library
// or another data job running nothing changes, not even the status line: the save finishes and its
// result is applied.
void cancel_bank_operation(BankEditingState& state, data_source::DataJobSlot& slot,
                           std::string_view data_status, const BankJobSources& sources,
                           std::optional<BankPage> shown = std::nullopt);

}  // namespace zk::bank_editor_storage
