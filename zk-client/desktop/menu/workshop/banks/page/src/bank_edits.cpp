// The bank library's edits on the working list of user banks.
#include "zk/banks_page/bank_edits.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>
#include <variant>

#include "zk/base/utf8.h"

namespace zk::banks_page {
namespace {

using bank_editor::BankList;
using bank_editor::BankSample;
using bank_editor::BankSoundState;
using bank_editor::OriginalSoundRef;
using bank_editor::SharedBytes;
using bank_editor::UserBank;

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bank names compare with ASCII letters of either case as equal.
bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool same_text(const std::shared_ptr<const std::string>& a, const std::shared_ptr<const std::string>& b) {
  if (a == b) return true;
  return (a ? *a : std::string()) == (b ? *b : std::string());
}

bool same_sound(const BankSoundState& a, const BankSoundState& b) {
  if (a.index() != b.index()) return false;
  if (const auto* ref = std::get_if<OriginalSoundRef>(&a)) return *ref == std::get<OriginalSoundRef>(b);
  if (const auto* bytes = std::get_if<SharedBytes>(&a)) {
    const SharedBytes& other = std::get<SharedBytes>(b);
    if (*bytes == other) return true;
    if (!*bytes || !other) return false;
    return **bytes == *other;
  }
  return true;
}

bool same_sample(const BankSample& a, const BankSample& b) {
  return a.display_name == b.display_name && a.sound_name == b.sound_name && a.description == b.description &&
         a.kind == b.kind;
}

bool same_bank(const UserBank& a, const UserBank& b) {
  if (a.id != b.id || a.name != b.name || !same_text(a.retained_names, b.retained_names)) return false;
  if (!std::equal(a.samples.begin(), a.samples.end(), b.samples.begin(), b.samples.end(), same_sample))
    return false;
  if (a.original_refs != b.original_refs || a.sounds.size() != b.sounds.size()) return false;
  return std::equal(a.sounds.begin(), a.sounds.end(), b.sounds.begin(), [](const auto& x, const auto& y) {
    return x.first == y.first && same_sound(x.second, y.second);
  });
}

UserBank* find_bank(BankList& list, std::uint64_t id) {
  const auto it =
      std::find_if(list.banks.begin(), list.banks.end(), [&](const UserBank& b) { return b.id == id; });
  return it == list.banks.end() ? nullptr : &*it;
}

// The memory the history, the working list and an edit's result hold together, each shared buffer
// counted once.
std::uint64_t retained_with(const BankEditorState& state, const BankList& edited) {
  std::unordered_set<const void*> counted;
  std::uint64_t total = 0;
  for (const BankList& snapshot : state.history)
    total = workshop_banks::bank_snapshot_retained_size(counted, total, snapshot.banks);
  total = workshop_banks::bank_snapshot_retained_size(counted, total, state.library.working.banks);
  return workshop_banks::bank_snapshot_retained_size(counted, total, edited.banks);
}

// Keeps `edited` as the working list when the file it makes stays within the library's limit. The
// list it replaces becomes the history's newest entry; older entries are dropped, oldest first, while
// the history with both lists holds more than its budget, and beyond the history's length.
std::expected<void, std::string> finish_bank_edit(BankEditorState& state, BankList edited) {
  if (workshop_banks::bank_library_file_size(edited.banks) > workshop_banks::kMaxBankLibraryFileBytes)
    return std::unexpected(std::string(workshop_banks::kBankLibraryTooLarge));
  if (bank_lists_equal(edited, state.library.working)) return {};
  while (!state.history.empty() && retained_with(state, edited) > workshop_banks::kMaxBankHistoryBytes)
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

std::expected<std::uint64_t, std::string> take_next_id(BankList& list) {
  if (list.next_id == std::numeric_limits<std::uint64_t>::max())
    return std::unexpected(std::string(kBankIdsExhausted));
  return list.next_id++;
}

}  // namespace

const UserBank* selected_user_bank(const BankEditorState& state) {
  if (!state.selected_user_bank) return nullptr;
  const auto& banks = state.library.working.banks;
  const auto it = std::find_if(banks.begin(), banks.end(),
                               [&](const UserBank& b) { return b.id == *state.selected_user_bank; });
  return it == banks.end() ? nullptr : &*it;
}

void select_bank_sample(BankEditorState& state, std::optional<std::uint64_t> bank, std::size_t sample) {
  state.selected_user_bank = bank;
  state.drafts_dirty = false;
  const UserBank* found = selected_user_bank(state);
  if (found == nullptr) {
    state.selected_user_bank.reset();
    state.sample_index = 0;
    return;
  }
  state.sample_index = found->samples.empty() ? 0 : std::min(sample, found->samples.size() - 1);
  state.drafts.bank_name = found->name;
  // A bank without samples leaves the sample drafts as they were.
  if (state.sample_index < found->samples.size()) {
    state.drafts.display_name = found->samples[state.sample_index].display_name;
    state.drafts.description = found->samples[state.sample_index].description;
  }
}

bool bank_lists_equal(const BankList& a, const BankList& b) {
  return a.next_id == b.next_id &&
         std::equal(a.banks.begin(), a.banks.end(), b.banks.begin(), b.banks.end(), same_bank);
}

bool bank_library_dirty(const BankEditorState& state) {
  return state.drafts_dirty || !bank_lists_equal(state.library.working, state.library.saved);
}

std::expected<void, std::string> edit_bank_library(BankEditorState& state) {
  // The texts are checked first, whichever bank and sample they would go to.
  if (!valid_sample_text(state.drafts.display_name, kMaxDisplayNameBytes) ||
      !valid_sample_text(state.drafts.description, kMaxDescriptionBytes))
    return std::unexpected(std::string(kPhraseTextRefused));
  const UserBank* bank = selected_user_bank(state);
  if (bank == nullptr) return std::unexpected(std::string(kChooseBankFirst));
  if (auto checked = workshop_banks::validate_bank_entry(state.library.working.banks, state.drafts.bank_name,
                                                         true, bank->id);
      !checked)
    return std::unexpected(checked.error());
  BankList edited = state.library.working;
  UserBank& target = *find_bank(edited, bank->id);
  target.name = state.drafts.bank_name;
  if (state.sample_index < target.samples.size()) {
    target.samples[state.sample_index].display_name = state.drafts.display_name;
    target.samples[state.sample_index].description = state.drafts.description;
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

bool bank_sample_changed(const UserBank& bank, const BankSample& sample) {
  const bank_editor::BankSoundKey key = bank_editor::bank_sound_key(sample);
  const auto sound = bank.sounds.find(key);
  const auto original = bank.original_refs.find(key);
  if (sound == bank.sounds.end() || original == bank.original_refs.end()) return true;
  const auto* ref = std::get_if<OriginalSoundRef>(&sound->second);
  return ref == nullptr || *ref != original->second;
}

std::expected<void, std::string> save_bank_as(BankEditorState& state, std::string_view name,
                                              std::span<const workshop_banks::SpeechCue> cues) {
  if (auto valid = bank_editor::validate_bank_name(name); !valid) return valid;
  if (auto applied = apply_metadata_drafts(state); !applied) return applied;
  BankList edited = state.library.working;
  UserBank made;
  if (const UserBank* source = selected_user_bank(state)) {
    // Another user bank of that name is replaced only once the user agrees.
    for (const UserBank& other : edited.banks) {
      if (other.id != source->id && same_name(other.name, name)) {
        state.overwrite = BankOverwrite{source->id, other.id, other.name};
        return {};
      }
    }
    if (auto checked = workshop_banks::validate_bank_entry(edited.banks, name, false, 0); !checked)
      return std::unexpected(checked.error());
    made = *source;
  } else {
    if (auto checked = workshop_banks::validate_bank_entry(edited.banks, name, false, 0); !checked)
      return std::unexpected(checked.error());
    // Every cue of the game bank refers to the game bank's own file, or to the speech folder's.
    made.retained_names = std::make_shared<const std::string>();
    for (const workshop_banks::SpeechCue& cue : cues) {
      auto paths = workshop_banks::resolve_bank_sound_path(cue, state.selected_game_bank);
      if (!paths) return std::unexpected(paths.error());
      const BankSample sample{cue.display_name, cue.wav_file, cue.description, 0};
      const OriginalSoundRef ref{paths->bank_path.value_or(paths->speech_path), state.selected_game_bank};
      made.sounds[bank_editor::bank_sound_key(sample)] = ref;
      made.original_refs[bank_editor::bank_sound_key(sample)] = ref;
      made.samples.push_back(sample);
    }
  }
  auto id = take_next_id(edited);
  if (!id) return std::unexpected(id.error());
  made.id = *id;
  made.name = std::string(name);
  if (!made.retained_names) made.retained_names = std::make_shared<const std::string>();
  edited.banks.push_back(std::move(made));
  const std::size_t sample = state.sample_index;
  if (auto kept = finish_bank_edit(state, std::move(edited)); !kept) return kept;
  select_bank_sample(state, *id, sample);
  return {};
}

std::expected<void, std::string> replace_saved_bank(BankEditorState& state, std::uint64_t source,
                                                    std::uint64_t target) {
  BankList edited = state.library.working;
  UserBank* from = find_bank(edited, source);
  UserBank* to = find_bank(edited, target);
  if (from == nullptr || to == nullptr) return std::unexpected(std::string(kChooseBankAndCue));
  to->samples = from->samples;
  to->sounds = from->sounds;
  to->original_refs = from->original_refs;
  return finish_bank_edit(state, std::move(edited));
}

std::expected<void, std::string> delete_user_bank(BankEditorState& state) {
  if (!selected_user_bank(state)) return std::unexpected(std::string(kChooseBankAndCue));
  BankList edited = state.library.working;
  std::erase_if(edited.banks, [&](const UserBank& b) { return b.id == *state.selected_user_bank; });
  return finish_bank_edit(state, std::move(edited));
}

std::expected<void, std::string> replace_bank_sound(BankEditorState& state, SharedBytes wav) {
  const UserBank* bank = selected_user_bank(state);
  if (bank == nullptr || state.sample_index >= bank->samples.size() || !wav)
    return std::unexpected(std::string(kChooseBankAndCue));
  BankList edited = state.library.working;
  UserBank& target = *find_bank(edited, bank->id);
  target.sounds[bank_editor::bank_sound_key(target.samples[state.sample_index])] = std::move(wav);
  return finish_bank_edit(state, std::move(edited));
}

std::expected<void, std::string> restore_original_sound(BankEditorState& state) {
  const UserBank* bank = selected_user_bank(state);
  if (bank == nullptr || state.sample_index >= bank->samples.size())
    return std::unexpected(std::string(kChooseCue));
  const bank_editor::BankSoundKey key = bank_editor::bank_sound_key(bank->samples[state.sample_index]);
  const auto original = bank->original_refs.find(key);
  if (original == bank->original_refs.end()) return std::unexpected(std::string(kOriginalUnavailable));
  BankList edited = state.library.working;
  find_bank(edited, bank->id)->sounds[key] = original->second;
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
