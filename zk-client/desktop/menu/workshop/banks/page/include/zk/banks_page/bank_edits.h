// The sound bank editor's state as the speech banks page edits it, and the bank library's edits on
// the user's banks: choosing a bank and a cue, saving a bank under a name (a copy of a user bank, or
// a new user bank made from a game bank's cues), replacing a saved bank's sounds, deleting a bank,
// replacing a cue's sound with the user's WAV bytes and restoring its original sound, and dropping
// every unsaved edit. Each edit works on a copy of the working list and keeps it only when the
// library file it would make stays within its limit; a refusal leaves the working list as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/bank_editor/bank_library.h"
#include "zk/workshop_banks/bank_checks.h"

namespace zk::assets {
struct AssetStore;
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

// The sound bank editor's state, shared by the pages that edit speech banks.
struct BankEditorState {
  bank_editor::BankLibrary library;
  // The current bank: a user bank by id, or else the game bank of that name (empty: "Default").
  std::optional<std::uint64_t> selected_user_bank;
  std::string selected_game_bank;
  std::size_t sample_index = 0;
  std::optional<BankOverwrite> overwrite;
  BankJob job = BankJob::None;
  std::string status;
  // The folder the WAV dialog starts in, its inspection, and the file waiting to be imported from it.
  std::string wav_folder;
  std::optional<WavFolderInspection> wav_inspection;
  std::string wav_candidate;
};

// The selected user bank in the working list, if it is still there.
[[nodiscard]] const bank_editor::UserBank* selected_user_bank(const BankEditorState& state);

// Selects a user bank (absent or unknown: the user bank selection is cleared) and its sample at the
// index, clamped to the bank's last sample.
void select_bank_sample(BankEditorState& state, std::optional<std::uint64_t> bank, std::size_t sample);

// Whether two bank lists hold the same banks (contents compared, shared buffers or not) and the
// same next id.
[[nodiscard]] bool bank_lists_equal(const bank_editor::BankList& a, const bank_editor::BankList& b);
// The working list differs from the saved one.
[[nodiscard]] bool bank_library_dirty(const BankEditorState& state);

// Whether a sample's sound is not the original sound it was copied from.
[[nodiscard]] bool bank_sample_changed(const bank_editor::UserBank& bank,
                                       const bank_editor::BankSample& sample);

inline constexpr std::string_view kChooseBankAndCue = "Choose a bank and phrase first.";
inline constexpr std::string_view kChooseCue = "Choose a phrase first.";
inline constexpr std::string_view kOriginalUnavailable = "The original sound reference is unavailable.";
inline constexpr std::string_view kBankIdsExhausted = "No further user bank identifiers are available.";

// Saves the current bank under `name` (already trimmed). A user bank gets a copy under that name,
// unless another user bank already has it: then the overwrite waits for the user's answer. A game
// bank becomes a new user bank of the catalogue's cues, each referring to the game bank's file. The
// new bank becomes the selection.
[[nodiscard]] std::expected<void, std::string> save_bank_as(BankEditorState& state, std::string_view name,
                                                            std::span<const workshop_banks::SpeechCue> cues);

// The target bank takes the source bank's samples and sounds; it keeps its id and name.
[[nodiscard]] std::expected<void, std::string> replace_saved_bank(BankEditorState& state,
                                                                  std::uint64_t source, std::uint64_t target);

// Removes the selected user bank from the working list.
[[nodiscard]] std::expected<void, std::string> delete_user_bank(BankEditorState& state);

// The selected sample of the selected user bank sounds with the user's (checked) WAV bytes.
[[nodiscard]] std::expected<void, std::string> replace_bank_sound(BankEditorState& state,
                                                                  bank_editor::SharedBytes wav);

// The selected sample's sound goes back to the original sound it was copied from.
[[nodiscard]] std::expected<void, std::string> restore_original_sound(BankEditorState& state);

// The working list becomes the saved one again; the selection is applied again (and cleared when
// its bank is gone).
void discard_bank_edits(BankEditorState& state);

}  // namespace zk::banks_page
