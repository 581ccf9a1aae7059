// The bank library's edits on the working list of user banks.
#include "zk/banks_page/bank_edits.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>
#include <variant>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/bank_sizes.h"
#include "zk/base/utf8.h"

namespace zk::banks_page {
namespace {

using bank_library::BankLibrary;
using bank_library::BankPhrase;
using bank_library::find_bank;
using bank_library::GameFile;
using bank_library::SharedBytes;
using bank_library::SoundBank;
using bank_library::UserAudio;

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bank names compare with ASCII letters of either case as equal.
bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// The memory the history, the working list and an edit's result hold together, each shared buffer
// counted once.
std::uint64_t retained_with(const BankEditorState& state, const BankLibrary& edited) {
  std::unordered_set<const void*> counted;
  std::uint64_t total = 0;
  for (const BankLibrary& snapshot : state.history)
    total = bank_library::bank_library_encoded_size(counted, total, snapshot.banks);
  total = bank_library::bank_library_encoded_size(counted, total, state.library.working.banks);
  return bank_library::bank_library_encoded_size(counted, total, edited.banks);
}

// Keeps `edited` as the working list when the file it makes stays within the library's limit. The
// list it replaces becomes the history's newest entry; older entries are dropped, oldest first, while
// the history with both lists holds more than its budget, and beyond the history's length.
std::expected<void, std::string> finish_bank_edit(BankEditorState& state, BankLibrary edited) {
  if (bank_library::bank_samples_encoded_size(edited.banks) > bank_library::kMaxBankLibraryBytes)
    return std::unexpected(std::string(bank_library::kEditedLibraryTooLarge));
  if (edited == state.library.working) return {};
  while (!state.history.empty() && retained_with(state, edited) > bank_library::kMaxBankHistoryBytes)
    state.history.pop_front();
  state.history.push_back(std::move(state.library.working));
  while (state.history.size() > kMaxBankHistorySnapshots) state.history.pop_front();
  state.library.working = std::move(edited);
  return {};
}

// Sample texts are bounded UTF-8 without control characters (C0, DEL and C1).
bool valid_sample_text(std::string_view text, std::size_t limit) {
  if (text.size() > limit || !base::is_utf8(text)) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}

std::expected<std::uint64_t, std::string> take_next_id(BankLibrary& list) {
  if (list.next_bank_identity == std::numeric_limits<std::uint64_t>::max())
    return std::unexpected(std::string(kBankIdsExhausted));
  return list.next_bank_identity++;
}

}  // namespace

const SoundBank* selected_user_bank(const BankEditorState& state) {
  if (!state.selected_user_bank) return nullptr;
  const auto& banks = state.library.working.banks;
  const auto it = std::find_if(banks.begin(), banks.end(),
                               [&](const SoundBank& b) { return b.identity == *state.selected_user_bank; });
  return it == banks.end() ? nullptr : &*it;
}

void select_bank_sample(BankEditorState& state, std::optional<std::uint64_t> bank, std::size_t sample) {
  state.selected_user_bank = bank;
  state.drafts_dirty = false;
  const SoundBank* found = selected_user_bank(state);
  if (found == nullptr) {
    state.selected_user_bank.reset();
    state.sample_index = 0;
    return;
  }
  state.sample_index = found->phrases.empty() ? 0 : std::min(sample, found->phrases.size() - 1);
  state.drafts.bank_name = found->name;
  // A bank without samples leaves the sample drafts as they were.
  if (state.sample_index < found->phrases.size()) {
    state.drafts.display_name = found->phrases[state.sample_index].display_name;
    state.drafts.description = found->phrases[state.sample_index].description;
  }
}

bool bank_library_dirty(const BankEditorState& state) {
  return state.drafts_dirty || state.library.working != state.library.saved;
}

std::expected<void, std::string> edit_bank_library(BankEditorState& state) {
  // The texts are checked first, whichever bank and sample they would go to.
  if (!valid_sample_text(state.drafts.display_name, kMaxDisplayNameBytes) ||
      !valid_sample_text(state.drafts.description, kMaxDescriptionBytes))
    return std::unexpected(std::string(kPhraseTextRefused));
  const SoundBank* bank = selected_user_bank(state);
  if (bank == nullptr) return std::unexpected(std::string(kChooseBankFirst));
  if (auto checked = bank_library::validate_bank_entry(state.library.working.banks, state.drafts.bank_name,
                                                       true, bank->identity);
      !checked)
    return std::unexpected(checked.error());
  BankLibrary edited = state.library.working;
  SoundBank& target = *find_bank(edited, bank->identity);
  target.name = state.drafts.bank_name;
  if (state.sample_index < target.phrases.size()) {
    target.phrases[state.sample_index].display_name = state.drafts.display_name;
    target.phrases[state.sample_index].description = state.drafts.description;
  }
  return finish_bank_edit(state, std::move(edited));
}

std::expected<void, std::string> apply_metadata_drafts(BankEditorState& state) {
  if (!state.drafts_dirty) return {};
  if (state.selected_user_bank) {
    if (auto edited = edit_bank_library(state); !edited) return edited;
  }
  state.drafts_dirty = false;
  return {};
}

bool bank_sample_changed(const SoundBank& bank, const BankPhrase& sample) {
  const bank_library::SoundKey key = bank_library::phrase_sound_key(sample);
  const auto sound = bank.sources.find(key);
  const auto original = bank.originals.find(key);
  if (sound == bank.sources.end() || original == bank.originals.end()) return true;
  const auto* file = std::get_if<GameFile>(&sound->second);
  return file == nullptr || file->path != original->second;
}

std::expected<void, std::string> save_bank_as(BankEditorState& state, std::string_view name,
                                              std::span<const workshop_banks::SpeechCue> cues) {
  if (auto valid = bank_library::validate_bank_name(name); !valid) return valid;
  if (auto applied = apply_metadata_drafts(state); !applied) return applied;
  BankLibrary edited = state.library.working;
  SoundBank made;
  if (const SoundBank* source = selected_user_bank(state)) {
    // Another user bank of that name is replaced only once the user agrees.
    for (const SoundBank& other : edited.banks) {
      if (other.identity != source->identity && same_name(other.name, name)) {
        state.overwrite = BankOverwrite{source->identity, other.identity, other.name};
        return {};
      }
    }
    if (auto checked = bank_library::validate_bank_entry(edited.banks, name, false, 0); !checked)
      return std::unexpected(checked.error());
    made = *source;
  } else {
    if (auto checked = bank_library::validate_bank_entry(edited.banks, name, false, 0); !checked)
      return std::unexpected(checked.error());
    // Every cue of the game bank refers to the game bank's own file, or to the speech folder's.
    made.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
    for (const workshop_banks::SpeechCue& cue : cues) {
      auto paths = workshop_banks::resolve_bank_sound_path(cue, state.selected_game_bank);
      if (!paths) return std::unexpected(paths.error());
      const BankPhrase sample{cue.display_name, cue.wav_file, cue.description,
                              bank_library::SoundKind::Speech};
      auto path = assets::normalize_asset_path(paths->bank_path.value_or(paths->speech_path));
      if (!path) return std::unexpected(assets::display_asset_error(path.error()));
      made.sources[bank_library::phrase_sound_key(sample)] = GameFile{*path};
      made.originals[bank_library::phrase_sound_key(sample)] = *path;
      made.phrases.push_back(sample);
    }
  }
  auto id = take_next_id(edited);
  if (!id) return std::unexpected(id.error());
  made.identity = *id;
  made.name = std::string(name);
  if (!made.catalogue) made.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  edited.banks.push_back(std::move(made));
  const std::size_t sample = state.sample_index;
  if (auto kept = finish_bank_edit(state, std::move(edited)); !kept) return kept;
  select_bank_sample(state, *id, sample);
  return {};
}

std::expected<void, std::string> replace_saved_bank(BankEditorState& state, std::uint64_t source,
                                                    std::uint64_t target) {
  BankLibrary edited = state.library.working;
  SoundBank* from = find_bank(edited, source);
  SoundBank* to = find_bank(edited, target);
  if (from == nullptr || to == nullptr) return std::unexpected(std::string(kChooseBankAndCue));
  to->phrases = from->phrases;
  to->sources = from->sources;
  to->catalogue = from->catalogue;
  to->originals = from->originals;
  return finish_bank_edit(state, std::move(edited));
}

std::expected<void, std::string> delete_user_bank(BankEditorState& state) {
  if (!selected_user_bank(state)) return std::unexpected(std::string(kChooseBankAndCue));
  BankLibrary edited = state.library.working;
  std::erase_if(edited.banks, [&](const SoundBank& b) { return b.identity == *state.selected_user_bank; });
  return finish_bank_edit(state, std::move(edited));
}

std::expected<void, std::string> replace_bank_sound(BankEditorState& state, SharedBytes wav) {
  const SoundBank* bank = selected_user_bank(state);
  if (bank == nullptr || state.sample_index >= bank->phrases.size() || !wav)
    return std::unexpected(std::string(kChooseBankAndCue));
  BankLibrary edited = state.library.working;
  SoundBank& target = *find_bank(edited, bank->identity);
  target.sources[bank_library::phrase_sound_key(target.phrases[state.sample_index])] =
      UserAudio{std::move(wav)};
  return finish_bank_edit(state, std::move(edited));
}

std::expected<void, std::string> restore_original_sound(BankEditorState& state) {
  const SoundBank* bank = selected_user_bank(state);
  if (bank == nullptr || state.sample_index >= bank->phrases.size())
    return std::unexpected(std::string(kChooseCue));
  const bank_library::SoundKey key = bank_library::phrase_sound_key(bank->phrases[state.sample_index]);
  const auto original = bank->originals.find(key);
  if (original == bank->originals.end()) return std::unexpected(std::string(kOriginalUnavailable));
  BankLibrary edited = state.library.working;
  find_bank(edited, bank->identity)->sources[key] = GameFile{original->second};
  return finish_bank_edit(state, std::move(edited));
}

void discard_bank_edits(BankEditorState& state) {
  state.library.working = state.library.saved;
  state.history.clear();
  state.overwrite.reset();
  select_bank_sample(state, state.selected_user_bank, state.sample_index);
}

void remember_bank_job_state(BankEditorState& state) {
  state.job_state =
      BankJobState{state.library.saved,      state.library.working, state.history, state.selected_user_bank,
                   state.selected_game_bank, state.sample_index,    state.drafts,  state.drafts_dirty,
                   state.wav_folder,         state.wav_candidate};
}

void restore_bank_job_state(BankEditorState& state) {
  if (!state.job_state) return;
  BankJobState remembered = *std::exchange(state.job_state, std::nullopt);
  state.library.saved = std::move(remembered.saved);
  state.library.working = std::move(remembered.working);
  state.history = std::move(remembered.history);
  state.selected_user_bank = remembered.selected_user_bank;
  state.selected_game_bank = std::move(remembered.selected_game_bank);
  state.sample_index = remembered.sample_index;
  state.drafts = std::move(remembered.drafts);
  state.drafts_dirty = remembered.drafts_dirty;
  state.wav_folder = std::move(remembered.wav_folder);
  state.wav_candidate = std::move(remembered.wav_candidate);
}

void finish_bank_editing(BankEditorState& state, bool data_job_idle, std::string_view data_status) {
  if (state.job == BankJob::None || !data_job_idle) return;
  const BankJob lost = std::exchange(state.job, BankJob::None);
  restore_bank_job_state(state);
  // A load that ended without its answer is not asked again every frame: the banks live for the run.
  if (lost == BankJob::LibraryLoad) state.library.loaded = true;
  state.status = std::string(data_status) + std::string(kPreviousRetained);
}

}  // namespace zk::banks_page
