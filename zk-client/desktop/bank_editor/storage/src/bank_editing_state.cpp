// The page's edits: the bank library's operations on the editor's edit history, with the selection
// and the drafts as their arguments.
#include "zk/bank_editor_storage/bank_editing_state.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <variant>

#include "zk/assets/asset_path.h"
#include "zk/bank_editor_storage/bank_sound_read.h"
#include "zk/bank_library/speech_cue_catalogue.h"
#include "zk/base/sentence.h"
#include "zk/data_source/data_job.h"

namespace zk::bank_editor_storage {
namespace {

using bank_library::BankPhrase;
using bank_library::GameFile;
using bank_library::SharedBytes;
using bank_library::SoundBank;

}  // namespace

// The pointer leads into the working library's bank list, so it must not be kept across an edit or
// a load that changes that list. It is null both when nothing is selected and when the selected
// identity is no longer in the list.
const SoundBank* selected_user_bank(const BankEditingState& state) {
  if (!state.selected_user_bank) return nullptr;
  const auto& banks = state.library.working_library.banks;
  const auto it = std::find_if(banks.begin(), banks.end(),
                               [&](const SoundBank& b) { return b.identity == *state.selected_user_bank; });
  return it == banks.end() ? nullptr : &*it;
}

// Moves the selection and refills the drafts from the bank found there. Draft texts that were
// typed but not applied are lost, so a caller that wants them calls `apply_metadata_drafts` first.
void select_bank_sample(BankEditingState& state, std::optional<std::uint64_t> bank, std::size_t sample) {
  state.selected_user_bank = bank;
  state.drafts_dirty = false;
  const SoundBank* found = selected_user_bank(state);
  // An identity that names no bank counts as no selection. The sample index is then taken as
  // given, since there is no phrase list here to limit it.
  if (found == nullptr) {
    state.selected_user_bank.reset();
    state.sample_index = sample;
    return;
  }
  // With 3 phrases a request for sample 7 gives 2. The empty list is handled apart because `size()
  // - 1` would wrap round to a huge index.
  state.sample_index = found->phrases.empty() ? 0 : std::min(sample, found->phrases.size() - 1);
  state.drafts.bank_name = found->name;
  // A bank without samples leaves the sample drafts as they were.
  if (state.sample_index < found->phrases.size()) {
    state.drafts.display_name = found->phrases[state.sample_index].display_name;
    state.drafts.description = found->phrases[state.sample_index].description;
  }
}

// Drafts count as a change even when their texts equal the stored ones; the libraries are compared
// by value, so an edit that is undone by hand no longer counts.
bool bank_library_dirty(const BankEditingState& state) {
  return state.drafts_dirty || state.library.working_library != state.library.saved_library;
}

std::expected<void, std::string> edit_bank_library(BankEditingState& state) {
  // Without a user bank the operation has no bank to give the texts to (identity 0 names none).
  return bank_library::edit_bank_library(state.library, state.selected_user_bank.value_or(0),
                                         state.drafts.bank_name, state.sample_index,
                                         state.drafts.display_name, state.drafts.description);
}

// A refused edit returns before the flag is cleared, so the drafts stay pending and can be
// corrected and applied again. Without a selected bank there is nothing to write to, and only the
// flag is cleared.
std::expected<void, std::string> apply_metadata_drafts(BankEditingState& state) {
  if (!state.drafts_dirty) return {};
  if (state.selected_user_bank) {
    if (auto edited = edit_bank_library(state); !edited) return edited;
  }
  state.drafts_dirty = false;
  return {};
}

// A sample is unchanged only when its key has both a source and an original, and the source is a
// game file at the original's path. User audio, or a key missing from either map, counts as
// changed.
bool bank_sample_changed(const SoundBank& bank, const BankPhrase& sample) {
  const bank_library::SoundKey key = bank_library::phrase_sound_key(sample);
  const auto sound = bank.sources.find(key);
  const auto original = bank.originals.find(key);
  if (sound == bank.sources.end() || original == bank.originals.end()) return true;
  const auto* file = std::get_if<GameFile>(&sound->second);
  return file == nullptr || file->path != original->second;
}

std::expected<void, std::string> delete_user_bank(BankEditingState& state) {
  // Passing this test also means that `selected_user_bank` holds a value, so it can be
  // dereferenced in the call below.
  if (!selected_user_bank(state)) return std::unexpected(std::string(kChooseBankAndCue));
  return bank_library::delete_bank(state.library, *state.selected_user_bank);
}

std::expected<void, std::string> replace_bank_sound(BankEditingState& state, SharedBytes wav) {
  if (!selected_user_bank(state)) return std::unexpected(std::string(kChooseBankAndCue));
  return bank_library::replace_phrase_with_user_wav(state.library, *state.selected_user_bank,
                                                    state.sample_index, std::move(wav));
}

std::expected<void, std::string> restore_original_sound(BankEditingState& state) {
  if (!selected_user_bank(state)) return std::unexpected(std::string(kChooseCue));
  return bank_library::reset_phrase_to_imported_sound(state.library, *state.selected_user_bank,
                                                      state.sample_index);
}

// The selection is made again after the library has gone back, which refills the drafts from the
// restored texts and limits the sample index. A bank that existed only in the discarded edits
// loses its selection this way.
void discard_bank_edits(BankEditingState& state) {
  bank_library::discard_bank_edits(state.library);
  state.overwrite.reset();
  select_bank_sample(state, state.selected_user_bank, state.sample_index);
}

// Compares the spelling only and never touches the disk: "a/./b" equals "a/b", but a link and its
// target differ, and so do "a/b/" and "a/b". Two unset folders are the same, a set and an unset
// one are not.
bool same_folder_setting(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || std::filesystem::path(*a).lexically_normal() == std::filesystem::path(*b).lexically_normal();
}

// Records what the job was started from, for `bank_job_context_current` to compare when the answer
// comes. The values are given by position, so their order must follow the members of
// `BankJobContext`.
void capture_bank_job_context(BankEditingState& state, const BankJobSources& sources) {
  state.job_context = BankJobContext{
      sources.game_data,           sources.game_data_folder,
      sources.data_generation,     state.library.working_library,
      state.library.saved_library, state.selected_user_bank,
      state.sample_index,          state.wav_folder,
      state.wav_candidate,         state.wav_inspection ? state.wav_inspection->store : nullptr,
      sources.user_folder,
  };
}

namespace {

// The job ends without its answer applied: nothing that waited for it survives.
void end_bank_job(BankEditingState& state) {
  // Tested before the job is cleared. A load that is dropped or cancelled still marks the library
  // as loaded.
  if (state.job == BankJob::LibraryLoad) state.library_loaded = true;
  state.job = BankJob::None;
  state.sound_read.reset();
  state.job_context.reset();
  state.wav_choice_before.reset();
  state.open_after_save = false;
  state.return_after_save = false;
  state.chosen_bank_for_team.reset();
  state.library_settled = true;
}

}  // namespace

// Clears less than `end_bank_job`: the wishes to reopen or leave after a save and the bank chosen
// for a team stay, because `finish_bank_save_job` reads the first two after this call.
void end_bank_job_answered(BankEditingState& state) {
  state.job_context.reset();
  state.wav_choice_before.reset();
}

// More than a test: when something has changed it ends the job and sets the status line, so the
// caller must drop the answer and leave the status alone. It needs `state.job` still set, since
// that decides what is compared. Without a recorded context the answer is taken as current.
bool bank_job_context_current(BankEditingState& state, const BankJobSources& sources) {
  if (!state.job_context) return true;
  const BankJobContext& context = *state.job_context;
  const std::shared_ptr<const assets::AssetStore> listing =
      state.wav_inspection ? state.wav_inspection->store : nullptr;
  bool current = context.game_data == sources.game_data &&
                 same_folder_setting(context.game_data_folder, sources.game_data_folder) &&
                 context.data_generation == sources.data_generation && context.wav_listing == listing &&
                 context.wav_folder == state.wav_folder && context.wav_candidate == state.wav_candidate &&
                 same_folder_setting(context.user_folder, sources.user_folder);
  // A save depends only on the saved list it started from, so edits made while it runs do not void
  // its result. A load replaces the working list and the selection, so a change to either of them
  // does.
  if (state.job == BankJob::LibrarySave) {
    current = current && context.saved_library == state.library.saved_library;
  } else if (state.job == BankJob::LibraryLoad) {
    current = current && context.working_library == state.library.working_library &&
              context.selected_bank == state.selected_user_bank &&
              context.selected_phrase == state.sample_index;
  }
  if (current) return true;
  end_bank_job(state);
  state.status = std::string(kBankSourceChanged);
  return false;
}

void settle_bank_job(BankEditingState& state, data_source::DataJobSlot& slot, std::string_view data_status,
                     const BankJobSources& sources) {
  // While the slot still holds a job there is nothing to settle.
  if (!slot.empty()) return;
  state.catalogue_load_page.reset();
  // A preview that failed on its first path gets one more try with the fallback path. If the
  // context check in this condition fails it has already ended the job, and the test for
  // `BankJob::None` below then returns with that status kept.
  if (state.job == BankJob::PreviewBankSound && state.sound_read && state.sound_read->fallback &&
      !state.sound_read->reason && bank_job_context_current(state, sources)) {
    BankSoundRead& read = *state.sound_read;
    // The first failure's sentence is kept as the reason; once it is set, this branch is not
    // entered again for the same read.
    read.reason = std::string(data_status);
    if (sources.game_data != nullptr && start_bank_sound_read(slot, sources.game_data, *read.fallback)) {
      // The exchange empties the fallback as its path becomes the current one. When the second
      // read cannot be started, control falls through and the job ends as failed.
      read.path = *std::exchange(read.fallback, std::nullopt);
      return;
    }
  }
  if (state.job == BankJob::None) return;
  if (!bank_job_context_current(state, sources)) return;
  // The earlier folder and file are put back only after the context check, which compares the
  // present ones, and are taken out before `end_bank_job`, which would clear them.
  if (std::optional<BankWavChoice> before = std::exchange(state.wav_choice_before, std::nullopt)) {
    state.wav_folder = std::move(before->folder);
    state.wav_candidate = std::move(before->file);
  }
  end_bank_job(state);
  state.status = base::end_sentence(data_status) + std::string(kPreviousRetained);
}

void cancel_bank_operation(BankEditingState& state, data_source::DataJobSlot& slot,
                           std::string_view data_status, const BankJobSources& sources,
                           std::optional<BankPage> shown) {
  // The slot is already free, so there is nothing to cancel and the job is settled as ended
  // instead.
  if (slot.empty()) {
    settle_bank_job(state, slot, data_status, sources);
    return;
  }
  // A save is never cancelled: the file it writes is replaced only once complete, so it finishes and
  // its result is applied like any other.
  if (state.job == BankJob::LibrarySave) return;
  // With no bank job running, the slot may hold a catalogue load. It is cancelled only from the
  // page recorded for it; without a shown page, or from another page, the call does nothing.
  if (state.job == BankJob::None) {
    if (!shown || state.catalogue_load_page != shown) return;
    state.catalogue_load_page.reset();
    data_source::cancel_data_job(slot);
    state.status = std::string(kCatalogueLoadCancelled);
    return;
  }
  data_source::cancel_data_job(slot);
  // Cancelling keeps the WAV folder and file as they now stand, unlike `settle_bank_job`, which
  // puts the earlier ones back.
  state.wav_choice_before.reset();
  end_bank_job(state);
  state.status = std::string(kBankOperationCancelled);
}

}  // namespace zk::bank_editor_storage
