// The bank library's jobs as the editor's state keeps them: a load of the saved library started for
// the state, and the answers of its loads and saves applied to it. Every page that needs the saved
// banks starts the load the same way, and the result pump hands each finished content job to
// `apply_bank_job_result`, which takes only the answers of the state's own pending bank job.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/bank_library_store.h"

namespace zk::data_source {
struct DataJobSlot;
struct UserContentLoaded;
struct UserContentSaved;
}  // namespace zk::data_source

namespace zk::bank_editor_storage {

inline constexpr std::string_view kBanksRestored =
    "Saved sound banks restored. Edits and assignments remain in this application.";
inline constexpr std::string_view kBanksSaved =
    "Sound banks saved. Saved banks are available after restarting.";

// What a load's start did to the state: a started load is the pending job (its context taken, the
// saved library no longer settled, "Loading saved sound banks…"); a refused one leaves the banks for
// the run as they are, settled, with the refusal as the status line. Either way a load has been
// asked for in this run.
void record_bank_library_load_start(BankEditingState& state, const std::expected<void, std::string>& started,
                                    const BankJobSources& sources);

// Starts the load of the saved library from the user folder through the store.
void start_bank_library_load(BankEditingState& state, BankLibraryStore& store, data_source::DataJobSlot& slot,
                             const std::optional<std::string>& user_folder, const BankJobSources& sources);

// What a save's start did to the state: a started save is the pending job (its context taken,
// "Saving sound banks atomically…"); a refused one changes no library, drops the bank chosen for the
// team and is the status line.
void record_bank_library_save_start(BankEditingState& state, const std::expected<void, std::string>& started,
                                    const BankJobSources& sources);

// Applies the pending drafts to the selected bank, then starts writing the working library to the
// user folder through the store; drafts that cannot be applied end the save as a refusal.
void start_bank_library_save(BankEditingState& state, BankLibraryStore& store, data_source::DataJobSlot& slot,
                             const std::optional<std::string>& user_folder, const BankJobSources& sources);

// A load's answer: the banks become both the saved and the working library with an empty undo ring
// and are shared for playback; the selected bank stays selected by its identity with the phrase of
// the same kind and file name (else its first), and a selected bank that is gone gives way to the
// first bank. A refusal keeps every library, the ring and the selection, and says why followed by
// " Previous valid banks and assignments retained.".
void finish_bank_library_load(BankEditingState& state,
                              std::expected<bank_library::BankLibrary, std::string> result);
// What a save's answer asks next: the saved library opened again ("Save banks then open", only when
// nothing was edited meanwhile) and the page left ("Save then leave"). Both wait for a save that
// succeeded; a refused save asks neither.
struct BankSaveFollowUp {
  bool reopen = false;
  bool leave = false;
  friend bool operator==(const BankSaveFollowUp&, const BankSaveFollowUp&) = default;
};

// A save's answer: the written banks become the saved library (the ring is emptied; the working
// library keeps any edit made meanwhile) and are shared for playback. A refusal keeps the libraries,
// ends any return or bank choice for the team that waited for the save, and is the status line.
// Either way the reopen and return that waited for the save are taken from the state and returned;
// a reopen asks the page that shows the banks for the load of the saved library again.
BankSaveFollowUp finish_bank_library_save(BankEditingState& state,
                                          std::expected<bank_library::BankLibrary, std::string> result);
// The end of a save job once its answer was applied (`saved`: the written banks became the saved
// library): the pending save and its context end, and the reopen and return that waited for it are
// taken from the state. Only a save that succeeded asks for them, and a reopen only when nothing was
// edited meanwhile.
BankSaveFollowUp finish_bank_save_job(BankEditingState& state, bool saved);

// Whether the finished content job was the state's pending load or save; an answer whose job's
// sources changed meanwhile is taken and dropped (`bank_job_context_current`).
[[nodiscard]] bool apply_bank_job_result(BankEditingState& state, BankLibraryStore& store,
                                         const data_source::UserContentLoaded& loaded,
                                         const BankJobSources& sources);
[[nodiscard]] bool apply_bank_job_result(BankEditingState& state, BankLibraryStore& store,
                                         const data_source::UserContentSaved& saved,
                                         const BankJobSources& sources);
// The same for a save, with what the answer asks next (nothing for an answer dropped because its
// sources changed); none when the finished job was not the state's pending save.
[[nodiscard]] std::optional<BankSaveFollowUp> apply_bank_save_result(BankEditingState& state,
                                                                     BankLibraryStore& store,
                                                                     const data_source::UserContentSaved& saved,
                                                                     const BankJobSources& sources);

}  // namespace zk::bank_editor_storage
