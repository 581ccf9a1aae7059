// The page's edits: the bank library's operations on the editor's edit history, with the selection
// and the drafts as their arguments.
#include "zk/banks_page/bank_edits.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "zk/assets/asset_path.h"
#include "zk/bank_library/speech_cue_catalogue.h"

namespace zk::banks_page {
namespace {

using bank_library::BankPhrase;
using bank_library::GameFile;
using bank_library::SharedBytes;
using bank_library::SoundBank;

}  // namespace

// Searches the working library again at each call, so the pointer refers to an entry of that
// library and should not be kept across an edit of its banks. Null stands both for no selection
// and for a selected identity that the list no longer holds.
const SoundBank* selected_user_bank(const BankEditorState& state) {
  if (!state.selected_user_bank) return nullptr;
  const auto& banks = state.library.working_library.banks;
  const auto it = std::find_if(banks.begin(), banks.end(),
                               [&](const SoundBank& b) { return b.identity == *state.selected_user_bank; });
  return it == banks.end() ? nullptr : &*it;
}

void select_bank_sample(BankEditorState& state, std::optional<std::uint64_t> bank, std::size_t sample) {
  // The identity is stored before the lookup because selected_user_bank reads it from the state.
  state.selected_user_bank = bank;
  // Clearing the flag gives up drafts not yet applied. A caller that wants them kept has to run
  // apply_metadata_drafts first, as save_bank_as does.
  state.drafts_dirty = false;
  const SoundBank* found = selected_user_bank(state);
  // An identity that is not in the working library ends as no selection. The draft texts stay in
  // place, but with the flag cleared they are no longer waiting to be applied.
  if (found == nullptr) {
    state.selected_user_bank.reset();
    state.sample_index = 0;
    return;
  }
  // With two phrases, a requested sample 5 becomes 1. The empty case is split off because size() -
  // 1 would wrap round to a huge index.
  state.sample_index = found->phrases.empty() ? 0 : std::min(sample, found->phrases.size() - 1);
  state.drafts.bank_name = found->name;
  // A bank without samples leaves the sample drafts as they were.
  if (state.sample_index < found->phrases.size()) {
    state.drafts.display_name = found->phrases[state.sample_index].display_name;
    state.drafts.description = found->phrases[state.sample_index].description;
  }
}

bool bank_library_dirty(const BankEditorState& state) {
  // Texts still waiting in the drafts count as unsaved even while both libraries are equal.
  return state.drafts_dirty || state.library.working_library != state.library.saved_library;
}

std::expected<void, std::string> edit_bank_library(BankEditorState& state) {
  // Without a user bank the operation has no bank to give the texts to (identity 0 names none).
  return bank_library::edit_bank_library(state.library, state.selected_user_bank.value_or(0),
                                         state.drafts.bank_name, state.sample_index,
                                         state.drafts.display_name, state.drafts.description);
}

std::expected<void, std::string> apply_metadata_drafts(BankEditorState& state) {
  // Nothing to apply is a success, so this can be called ahead of an operation without a check.
  if (!state.drafts_dirty) return {};
  if (state.selected_user_bank) {
    // A refusal returns before the flag is cleared, so the texts stay pending and can be corrected
    // and applied again.
    if (auto edited = edit_bank_library(state); !edited) return edited;
  }
  state.drafts_dirty = false;
  return {};
}

// A sample is unchanged only while its sound is still a game file reference with the path kept in
// originals. A user's WAV, or a key that either map lacks, counts as changed.
bool bank_sample_changed(const SoundBank& bank, const BankPhrase& sample) {
  const bank_library::SoundKey key = bank_library::phrase_sound_key(sample);
  const auto sound = bank.sources.find(key);
  const auto original = bank.originals.find(key);
  if (sound == bank.sources.end() || original == bank.originals.end()) return true;
  const auto* file = std::get_if<GameFile>(&sound->second);
  return file == nullptr || file->path != original->second;
}

// Success does not always mean that a bank was made. When the name belongs to another user bank,
// state.overwrite holds the question and replace_saved_bank carries out the answer.
std::expected<void, std::string> save_bank_as(BankEditorState& state, std::string_view name,
                                              const bank_library::SpeechCueCatalogue* catalogue) {
  if (auto valid = bank_library::validate_bank_name(name); !valid) return valid;
  // The drafts go into the source bank before it is copied, so the copy has the texts the user
  // sees.
  if (auto applied = apply_metadata_drafts(state); !applied) return applied;
  const std::size_t sample = state.sample_index;
  std::expected<std::uint64_t, std::string> made;
  if (const SoundBank* source = selected_user_bank(state)) {
    // Another user bank of that name is replaced only once the user agrees.
    const std::string lower = assets::asset_key_lower_case(name);
    for (const SoundBank& other : state.library.working_library.banks) {
      // Both names are lower-cased, so "first" finds "First". The source itself is passed over
      // here, which leaves its own name for copy_bank_as to judge.
      if (other.identity != source->identity && assets::asset_key_lower_case(other.name) == lower) {
        state.overwrite = BankOverwrite{source->identity, other.identity, other.name};
        return {};
      }
    }
    made = bank_library::copy_bank_as(state.library, source->identity, name);
  } else {
    // A catalogue is needed only to build from a game bank. Copying a user bank works with a null
    // one.
    if (catalogue == nullptr) return std::unexpected(std::string(kLoadCatalogueFirst));
    made =
        bank_library::create_bank_from_catalogue(state.library, name, *catalogue, state.selected_game_bank);
  }
  if (!made) return std::unexpected(std::move(made.error()));
  // Reloads the drafts from the new bank and keeps the sample position, cut to the new bank's
  // size.
  select_bank_sample(state, *made, sample);
  return {};
}

std::expected<void, std::string> replace_saved_bank(BankEditorState& state, std::uint64_t source,
                                                    std::uint64_t target) {
  // Works on the two identities given, not on the selection, and leaves state.overwrite and the
  // drafts to the caller.
  return bank_library::overwrite_bank_with_copy(state.library, source, target);
}

std::expected<void, std::string> delete_user_bank(BankEditorState& state) {
  // This also refuses an identity whose bank is gone, and it guarantees that the optional
  // dereferenced below has a value.
  if (!selected_user_bank(state)) return std::unexpected(std::string(kChooseBankAndCue));
  return bank_library::delete_bank(state.library, *state.selected_user_bank);
}

std::expected<void, std::string> replace_bank_sound(BankEditorState& state, SharedBytes wav) {
  if (!selected_user_bank(state)) return std::unexpected(std::string(kChooseBankAndCue));
  return bank_library::replace_phrase_with_user_wav(state.library, *state.selected_user_bank,
                                                    state.sample_index, std::move(wav));
}

std::expected<void, std::string> restore_original_sound(BankEditorState& state) {
  if (!selected_user_bank(state)) return std::unexpected(std::string(kChooseCue));
  return bank_library::reset_phrase_to_imported_sound(state.library, *state.selected_user_bank,
                                                      state.sample_index);
}

void discard_bank_edits(BankEditorState& state) {
  // The library goes back first, because the selection is then looked up again in the restored
  // banks and the drafts are refilled from them.
  bank_library::discard_bank_edits(state.library);
  state.overwrite.reset();
  select_bank_sample(state, state.selected_user_bank, state.sample_index);
}

void remember_bank_job_state(BankEditorState& state) {
  // The values are filled in by position, so their order has to follow the members of
  // BankJobState. A later call replaces the earlier snapshot.
  state.job_state =
      BankJobState{state.library, state.selected_user_bank, state.selected_game_bank, state.sample_index,
                   state.drafts,  state.drafts_dirty,       state.wav_folder,         state.wav_candidate};
}

void restore_bank_job_state(BankEditorState& state) {
  if (!state.job_state) return;
  // The exchange empties job_state, so one snapshot is restored at most once.
  BankJobState remembered = *std::exchange(state.job_state, std::nullopt);
  state.library = std::move(remembered.library);
  state.selected_user_bank = remembered.selected_user_bank;
  state.selected_game_bank = std::move(remembered.selected_game_bank);
  state.sample_index = remembered.sample_index;
  state.drafts = std::move(remembered.drafts);
  state.drafts_dirty = remembered.drafts_dirty;
  state.wav_folder = std::move(remembered.wav_folder);
  state.wav_candidate = std::move(remembered.wav_candidate);
}

void finish_bank_editing(BankEditorState& state, bool data_job_idle, std::string_view data_status) {
  // Acts when a job is still marked although the data job has gone idle. The handling of an answer
  // therefore has to set state.job to None before this runs, or the finished job is taken for a
  // lost one and its edits are rolled back.
  if (state.job == BankJob::None || !data_job_idle) return;
  const BankJob lost = std::exchange(state.job, BankJob::None);
  restore_bank_job_state(state);
  // A load that ended without its answer is not asked again every frame: the banks live for the run.
  if (lost == BankJob::LibraryLoad) state.library_loaded = true;
  state.status = std::string(data_status) + std::string(kPreviousRetained);
}

}  // namespace zk::banks_page
