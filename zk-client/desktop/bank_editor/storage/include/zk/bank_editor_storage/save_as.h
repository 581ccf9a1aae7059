// Save as: the bank being edited becomes a new user bank under a typed name (a copy of the selected
// bank, or with no bank selected a new bank of the loaded speech cue catalogue), or, when another
// bank already has the name, waits for the user to confirm the overwrite of that bank. Beside it the
// modern screen's copy of the selected bank under the entered name, which asks the same question.
// Everything changes the working library only; the library is stored by its save.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "zk/bank_editor_storage/bank_editing_state.h"

namespace zk::bank_library {
struct SpeechCueCatalogue;
}

namespace zk::bank_editor_storage {

inline constexpr std::string_view kWaitForBankOperation = "Wait for the current bank operation.";
inline constexpr std::string_view kChooseDifferentName = "Choose a different name for the copied scheme.";
inline constexpr std::string_view kLoadCatalogueForSaveAs =
    "Load a speech cue catalogue through Bank library, metadata and sound files first.";
inline constexpr std::string_view kBankChangedSinceSaveAs =
    "Bank or metadata changed. Open Save as again before replacing it.";
inline constexpr std::string_view kUserSchemeCreated =
    "User scheme created. Save the library to retain it after restart.";

// What Save as needs besides the state: whether a data job runs, the loaded catalogue (none while
// it is not loaded) with the folder of the game bank a new bank takes its sounds from, the game
// data's identity, and whether a bank made with no user bank selected keeps the selected cue (the
// workshop's page, whose cue list is the catalogue's) or starts at the first phrase.
struct SaveAsSources {
  bool data_job_busy = false;
  const bank_library::SpeechCueCatalogue* catalogue = nullptr;
  std::string source_bank_folder;
  BankJobSources game;
  bool keep_cue_of_new_bank = false;
};

// How a Save as ended: a new bank (the copy or the bank of the catalogue) is selected, or the name
// is another bank's and the overwrite waits for the user's answer.
enum class SaveAsDone { Created, ReplaceAsked };

// Why a Save as was refused. The first three are the flow's own refusals, which each page words
// itself; `Other` carries the sentence of the name rule or of the library's operation unchanged.
enum class SaveAsRefusal { Busy, OwnName, NoCatalogue, Other };

struct SaveAsRefused {
  SaveAsRefusal reason = SaveAsRefusal::Other;
  std::string message;
};

// The one Save as flow both bank pages use. It refuses while a data job runs, then a name the bank
// name rule refuses. The pending drafts are applied to a copy of the edit history only, so a refusal
// leaves the state as it was. With a user bank selected, a name equal to that bank's own (ASCII
// letters folded, after the drafts) is refused; another bank's name records the snapshot and opens
// the overwrite confirmation (the overwrite waits for `confirm_bank_overwrite`); otherwise the bank
// is copied under the name. With none selected a new bank is made of the catalogue's cues. The new
// bank is selected, keeping the phrase index of the selected bank. Nothing here sets the status line.
[[nodiscard]] std::expected<SaveAsDone, SaveAsRefused> save_bank_under_name(BankEditingState& state,
                                                                            std::string_view name,
                                                                            const SaveAsSources& sources);

// The original-style pages' Save as: `save_bank_under_name` with `name` used as typed, its refusals
// in the scheme wording ("Choose a different name for the copied scheme.") and, when the bank is
// made, the status line saying that the scheme was created.
[[nodiscard]] std::expected<void, std::string> save_user_bank_as(BankEditingState& state,
                                                                 std::string_view name,
                                                                 const SaveAsSources& sources);

// The workshop page's Save as: `save_bank_under_name` with `name` already trimmed, the game bank
// selected in the state as the folder a new bank takes its sounds from, keeping the selected cue for
// a bank made of the catalogue, its refusals in the page's wording: its own name is
// taken like any other bank's, and a missing catalogue is "Load the speech cue catalogue first.".
// The status line is left to the page.
[[nodiscard]] std::expected<void, std::string> save_bank_as(BankEditingState& state, std::string_view name,
                                                            SaveAsSources sources);

// The same with only the catalogue (no data job, no game data).
[[nodiscard]] std::expected<void, std::string> save_bank_as(
    BankEditingState& state, std::string_view name, const bank_library::SpeechCueCatalogue* catalogue);

// How a copy under the entered name ended: the copy is selected, or the name is another bank's and
// the overwrite waits for the user's answer.
enum class CopyAsDone { Copied, ReplaceAsked };

// The modern screen's "Copy as entered bank name": the selected user bank as it stands in the working
// library (the drafts are not applied) is copied under the bank name draft. A bank whose name equals
// the draft with the letters A to Z folded (same byte length), other than the selected bank itself,
// copies nothing: `overwrite` becomes (selected, that bank) and `prompt_focus_pending` is set, so the
// confirmation's Replace overwrites that bank on the current history. Otherwise `copy_bank_as` makes
// the copy, which is selected at phrase 0; its refusals (the bank name rule, a name another bank holds
// in full Unicode lower case, the selected bank itself included, a full library) come back unchanged
// and are put on the status line, as is the refusal with no bank selected.
[[nodiscard]] std::expected<CopyAsDone, std::string> copy_bank_as_entered_name(BankEditingState& state);

// The confirmed overwrite: the target bank becomes a copy of the source bank with the drafts of Save
// as, keeping its identity. With a snapshot, anything it recorded that changed since refuses with
// `kBankChangedSinceSaveAs`; the snapshot is used up either way. Without one the overwrite is made on
// the current history. Neither status line nor selection changes here.
[[nodiscard]] std::expected<void, std::string> confirm_bank_overwrite(BankEditingState& state,
                                                                      std::uint64_t source,
                                                                      std::uint64_t target,
                                                                      const BankJobSources& game);

}  // namespace zk::bank_editor_storage
