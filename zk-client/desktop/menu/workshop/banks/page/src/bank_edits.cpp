// The bank library's edits on the working list of user banks.
#include "zk/banks_page/bank_edits.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <variant>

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

// Keeps `edited` as the working list when the file it makes stays within the library's limit.
std::expected<void, std::string> keep_within_limit(BankEditorState& state, BankList edited) {
  if (workshop_banks::bank_library_file_size(edited.banks) > workshop_banks::kMaxBankLibraryFileBytes)
    return std::unexpected(std::string(workshop_banks::kBankLibraryTooLarge));
  state.library.working = std::move(edited);
  return {};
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
  const UserBank* found = selected_user_bank(state);
  if (found == nullptr) {
    state.selected_user_bank.reset();
    state.sample_index = 0;
    return;
  }
  state.sample_index = found->samples.empty() ? 0 : std::min(sample, found->samples.size() - 1);
}

bool bank_lists_equal(const BankList& a, const BankList& b) {
  return a.next_id == b.next_id &&
         std::equal(a.banks.begin(), a.banks.end(), b.banks.begin(), b.banks.end(), same_bank);
}

bool bank_library_dirty(const BankEditorState& state) {
  return !bank_lists_equal(state.library.working, state.library.saved);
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
  if (auto kept = keep_within_limit(state, std::move(edited)); !kept) return kept;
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
  return keep_within_limit(state, std::move(edited));
}

std::expected<void, std::string> delete_user_bank(BankEditorState& state) {
  if (!selected_user_bank(state)) return std::unexpected(std::string(kChooseBankAndCue));
  BankList edited = state.library.working;
  std::erase_if(edited.banks, [&](const UserBank& b) { return b.id == *state.selected_user_bank; });
  state.library.working = std::move(edited);
  return {};
}

std::expected<void, std::string> replace_bank_sound(BankEditorState& state, SharedBytes wav) {
  const UserBank* bank = selected_user_bank(state);
  if (bank == nullptr || state.sample_index >= bank->samples.size() || !wav)
    return std::unexpected(std::string(kChooseBankAndCue));
  BankList edited = state.library.working;
  UserBank& target = *find_bank(edited, bank->id);
  target.sounds[bank_editor::bank_sound_key(target.samples[state.sample_index])] = std::move(wav);
  return keep_within_limit(state, std::move(edited));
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
  return keep_within_limit(state, std::move(edited));
}

void discard_bank_edits(BankEditorState& state) {
  state.library.working = state.library.saved;
  state.overwrite.reset();
  select_bank_sample(state, state.selected_user_bank, state.sample_index);
}

}  // namespace zk::banks_page
