// The bank library's loads and saves applied to the editor's state.
#include "zk/bank_editor_storage/bank_job_results.h"
#include "zk/base/sentence.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace zk::bank_editor_storage {

// Takes the outcome of a start already attempted, so the state names a running load only when one
// was accepted. The request flag is set in both cases.
void record_bank_library_load_start(BankEditingState& state, const std::expected<void, std::string>& started,
                                    const BankJobSources& sources) {
  state.library_load_requested = true;
  if (!started) {
    // Without a store the banks live for the run: nothing is asked again.
    state.library_loaded = true;
    state.library_settled = true;
    state.status = started.error();
    return;
  }
  state.job = BankJob::LibraryLoad;
  // The library counts as unsettled until the load is answered, dropped or cancelled; each of
  // those ways sets the flag again.
  state.library_settled = false;
  capture_bank_job_context(state, sources);
  state.status = std::string(kLoadingBanks);
}

void start_bank_library_load(BankEditingState& state, BankLibraryStore& store, data_source::DataJobSlot& slot,
                             const std::optional<std::string>& user_folder, const BankJobSources& sources) {
  record_bank_library_load_start(state, store.start_bank_library_load(slot, user_folder), sources);
}

// A refusal leaves `state.job` as it was and records no context; the bank chosen for a team is
// forgotten, since the save it waited for will not come.
void record_bank_library_save_start(BankEditingState& state, const std::expected<void, std::string>& started,
                                    const BankJobSources& sources) {
  if (!started) {
    state.chosen_bank_for_team.reset();
    state.status = started.error();
    return;
  }
  state.job = BankJob::LibrarySave;
  capture_bank_job_context(state, sources);
  state.status = std::string(kSavingBanks);
}

void start_bank_library_save(BankEditingState& state, BankLibraryStore& store, data_source::DataJobSlot& slot,
                             const std::optional<std::string>& user_folder, const BankJobSources& sources) {
  // The drafts go into the working library first, so the texts on screen are part of what is
  // written. A refused draft takes the same path as a refused start and nothing is saved.
  if (auto applied = apply_metadata_drafts(state); !applied) {
    record_bank_library_save_start(state, std::unexpected(std::move(applied.error())), sources);
    return;
  }
  record_bank_library_save_start(
      state, store.start_bank_library_save(slot, user_folder, state.library.working_library), sources);
}

// Replaces the whole edit history with the loaded library and then restores the selection as well
// as it can. On failure the library, the selection and the drafts stay as they were.
void finish_bank_library_load(BankEditingState& state,
                              std::expected<bank_library::BankLibrary, std::string> result) {
  if (state.job == BankJob::LibraryLoad) {
    state.job = BankJob::None;
    end_bank_job_answered(state);
  }
  state.library_loaded = true;
  state.library_settled = true;
  if (!result) {
    state.status = base::end_sentence(result.error()) + " Previous valid banks and assignments retained.";
    return;
  }
  // The selected phrase is found again by its kind and file name, wherever the loaded bank has it.
  std::optional<bank_library::SoundKey> phrase;
  // The key must be taken before the history is replaced below, because `bank` points into the old
  // list.
  if (const bank_library::SoundBank* bank = selected_user_bank(state);
      bank != nullptr && state.sample_index < bank->phrases.size())
    phrase = bank_library::phrase_sound_key(bank->phrases[state.sample_index]);
  state.library = bank_library::new_bank_edit_history(*std::move(result));
  // Shared from the new history, so it must follow the replacement.
  state.shared_library = share_bank_library(state.library.saved_library);
  state.status = std::string(kBanksRestored);
  std::optional<std::uint64_t> bank = state.selected_user_bank;
  std::size_t index = state.sample_index;
  // Without a selected user bank the sample index is kept unchanged.
  if (bank) {
    const bank_library::BankLibrary& loaded = state.library.working_library;
    if (const bank_library::SoundBank* found = bank_library::find_bank(loaded, *bank); found != nullptr) {
      const std::optional<bank_library::PhraseKey> key =
          phrase ? std::optional<bank_library::PhraseKey>({phrase->kind, phrase->name}) : std::nullopt;
      // If the selected phrase stood at index 4 and the loaded bank has it at 2, the index becomes
      // 2; if the bank no longer has it, or no phrase was selected, it becomes 0.
      index = bank_library::find_phrase_index(key, found->phrases).value_or(0);
    } else {
      // The selected bank is gone: the first bank, if any, takes its place.
      bank =
          loaded.banks.empty() ? std::nullopt : std::optional<std::uint64_t>(loaded.banks.front().identity);
      index = 0;
    }
  }
  // Refills the drafts from the loaded bank and clears their dirty flag, so drafts still unapplied
  // at this point are replaced.
  select_bank_sample(state, bank, index);
}

BankSaveFollowUp finish_bank_save_job(BankEditingState& state, bool saved) {
  if (state.job == BankJob::LibrarySave) {
    state.job = BankJob::None;
    end_bank_job_answered(state);
  }
  // Both wishes are taken out before the result is looked at, so a failed save does not leave them
  // for the next one.
  const bool reopen = std::exchange(state.open_after_save, false);
  const bool leave = std::exchange(state.return_after_save, false);
  if (!saved) return {};
  // The library is opened again only over what was written: an edit made while the save ran, or a
  // draft not yet applied, would be lost by the load. The page that shows the banks starts the load
  // on its next frame, once the slot the save used is free.
  const bool again = reopen && !bank_library_dirty(state);
  // Clearing both flags makes the library count as neither loaded nor asked for, which is what
  // lets a new load begin.
  if (again) {
    state.library_loaded = false;
    state.library_load_requested = false;
  }
  // Leaving does not depend on the dirty test: with an edit made during the save, `reopen` is
  // false while `leave` keeps what was asked.
  return {.reopen = again, .leave = leave};
}

// A failure leaves the edit history untouched, so the unsaved changes remain and can be saved
// again. The bank chosen for a team is dropped on failure only; after a success it is still set
// when this returns.
BankSaveFollowUp finish_bank_library_save(BankEditingState& state,
                                          std::expected<bank_library::BankLibrary, std::string> result) {
  if (!result) {
    state.chosen_bank_for_team.reset();
    state.status = base::end_sentence(result.error()) + std::string(kPreviousRetained);
    return finish_bank_save_job(state, false);
  }
  // Once saved, the earlier lists are no longer kept.
  bank_library::record_saved_library(state.library, *std::move(result));
  // The shared copy is made from the saved list, so it must come after the result has been
  // recorded there.
  state.shared_library = share_bank_library(state.library.saved_library);
  state.library_settled = true;
  state.status = std::string(kBanksSaved);
  return finish_bank_save_job(state, true);
}

// True means that the answer belonged to this load, even when it is then dropped because its
// sources changed; false leaves the answer for another taker.
bool apply_bank_job_result(BankEditingState& state, BankLibraryStore& store,
                           const data_source::UserContentLoaded& loaded, const BankJobSources& sources) {
  if (state.job != BankJob::LibraryLoad) return false;
  // The store is asked before the context is checked, so it stops waiting for this answer even if
  // the editor goes on to drop it.
  std::optional<std::expected<bank_library::BankLibrary, std::string>> result =
      store.bank_library_loaded(loaded);
  if (!result) return false;
  if (!bank_job_context_current(state, sources)) return true;
  finish_bank_library_load(state, *std::move(result));
  return true;
}

bool apply_bank_job_result(BankEditingState& state, BankLibraryStore& store,
                           const data_source::UserContentSaved& saved, const BankJobSources& sources) {
  // Only whether the answer was taken is passed on; a caller that must reopen the library or leave
  // the page needs `apply_bank_save_result` itself.
  return apply_bank_save_result(state, store, saved, sources).has_value();
}

// No value means the answer was not for this save. An empty follow-up means it was taken but
// dropped, with neither reopening nor leaving; otherwise the follow-up comes from the finished
// save.
std::optional<BankSaveFollowUp> apply_bank_save_result(BankEditingState& state, BankLibraryStore& store,
                                                       const data_source::UserContentSaved& saved,
                                                       const BankJobSources& sources) {
  if (state.job != BankJob::LibrarySave) return std::nullopt;
  std::optional<std::expected<bank_library::BankLibrary, std::string>> result =
      store.bank_library_saved(saved);
  if (!result) return std::nullopt;
  if (!bank_job_context_current(state, sources)) return BankSaveFollowUp{};
  return finish_bank_library_save(state, *std::move(result));
}

}  // namespace zk::bank_editor_storage
