// Save as: the bank being edited becomes a new user bank under a typed name (a copy of the selected
// bank, or with no bank selected a new bank of the loaded speech cue catalogue), or, when another
// bank already has the name, waits for the user to confirm the overwrite of that bank. Everything
// changes the working library only; the library is stored by its save.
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
// it is not loaded) with the folder of the game bank a new bank takes its sounds from, and the game
// data's identity.
struct SaveAsSources {
  bool data_job_busy = false;
  const bank_library::SpeechCueCatalogue* catalogue = nullptr;
  std::string source_bank_folder;
  BankJobSources game;
};

// Saves the edited bank under `name` (used as typed). The pending drafts are applied to a copy of the
// edit history only, so a refusal leaves the state as it was. A name equal to the selected bank's own
// (ASCII letters folded) is refused; another bank's name records the snapshot and opens the
// overwrite confirmation (the overwrite waits for `confirm_bank_overwrite`); otherwise the copy or the
// new bank is selected, keeping the phrase index of the selected bank, and the status line says
// that the scheme was created.
[[nodiscard]] std::expected<void, std::string> save_user_bank_as(BankEditingState& state,
                                                                 std::string_view name,
                                                                 const SaveAsSources& sources);

// The confirmed overwrite: the target bank becomes a copy of the source bank with the drafts of Save
// as, keeping its identity. With a snapshot, anything it recorded that changed since refuses with
// `kBankChangedSinceSaveAs`; the snapshot is used up either way. Without one the overwrite is made on
// the current history. Neither status line nor selection changes here.
[[nodiscard]] std::expected<void, std::string> confirm_bank_overwrite(BankEditingState& state,
                                                                      std::uint64_t source,
                                                                      std::uint64_t target,
                                                                      const BankJobSources& game);

}  // namespace zk::bank_editor_storage
