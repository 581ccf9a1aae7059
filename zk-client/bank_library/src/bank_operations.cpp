// The bank and phrase sound operations. Checks run in a fixed order and the first failure decides
// the sentence; only then is the copy changed and finished.
#include "zk/bank_library/bank_operations.h"

#include <fmt/format.h>

#include <limits>
#include <utility>
#include <variant>

#include "zk/assets/asset_error.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/bank_sound_path.h"
#include "zk/bank_library/speech_cue_catalogue.h"
#include "zk/bank_wav/user_wav.h"
#include "zk/base/try.h"

namespace zk::bank_library {
namespace {

// Carries out the edits of banks and phrase sounds on a copy of the working library, which
// replaces the original only through `finish_library_edit`. A failed check can therefore return at
// any point, even with the copy half changed, and the history stays as it was. Phrase edits find
// their bank and phrase by `find_phrase` and then set the entry in the bank's `sources` under the
// phrase's key. The `originals` map is filled when a phrase is made and is what a later reset
// reads.
constexpr std::uint64_t kLastIdentity = std::numeric_limits<std::uint64_t>::max();

std::unexpected<std::string> refuse(std::string_view sentence) {
  return std::unexpected(std::string(sentence));
}

std::expected<assets::AssetPath, std::string> normalised(std::string_view path) {
  auto checked = assets::normalize_asset_path(path);
  if (!checked) return std::unexpected(assets::display_asset_error(checked.error()));
  return *std::move(checked);
}

// The phrase an operation changes, in the copy.
struct FoundPhrase {
  // Both point into the library given to `find_phrase`, so they hold only while its bank list and
  // that bank's phrase list do not grow or shrink.
  SoundBank* bank = nullptr;
  BankPhrase* phrase = nullptr;
};

std::expected<FoundPhrase, std::string> find_phrase(BankLibrary& library, std::uint64_t identity,
                                                    std::uint64_t index) {
  SoundBank* bank = find_bank(library, identity);
  if (bank == nullptr) return refuse(kChooseBank);
  // The index is compared at its full 64 bits before it is narrowed, so a huge value is refused
  // rather than cut to a valid one.
  if (index >= bank->phrases.size()) return refuse(kChoosePhrase);
  return FoundPhrase{bank, &bank->phrases[static_cast<std::size_t>(index)]};
}

// With 7 as the next identity this gives 7 and leaves 8. The highest value is never given out, so
// the counter cannot wrap to 0. It is the copy's counter that moves, so a refused edit uses up no
// identity.
std::expected<std::uint64_t, std::string> take_identity(BankLibrary& library) {
  if (library.next_bank_identity == kLastIdentity) return refuse(kIdentitiesExhausted);
  return library.next_bank_identity++;
}

// Goes by sources, not by buffers: two phrases sharing one sound of 1 MiB count as 2 MiB. Game
// files and removed sounds add nothing.
std::uint64_t user_audio_bytes(const BankLibrary& library) {
  std::uint64_t total = 0;
  for (const SoundBank& bank : library.banks) {
    for (const auto& [key, source] : bank.sources) {
      if (const auto* audio = std::get_if<UserAudio>(&source); audio && audio->bytes)
        total += audio->bytes->size();
    }
  }
  return total;
}

}  // namespace

std::expected<std::uint64_t, std::string> create_bank_from_catalogue(BankEditHistory& history,
                                                                     std::string_view name,
                                                                     const SpeechCueCatalogue& catalogue,
                                                                     std::string_view bank_folder) {
  BankLibrary edited = history.working_library;
  ZK_TRY(validate_bank_entry(edited.banks, name, false, 0));
  if (edited.banks.size() >= kMaxBanks) return refuse(kUserLibraryFull);
  // An empty folder stands for the shared speech folder and must skip the name rule, which refuses
  // empty names.
  if (!bank_folder.empty()) ZK_TRY(validate_bank_name(bank_folder));
  SoundBank bank;
  for (const SpeechCueEntry& cue : catalogue.entries) {
    const std::string& file_name = cue.wav_file.normalised;
    // A catalogue entry may be a path with folders, but a phrase needs a single file name, so such
    // an entry refuses the whole bank.
    ZK_TRY(validate_phrase_file_name(file_name));
    SoundKey key{SoundKind::Speech, fold_sound_name(file_name)};
    // "Go.wav" and "GO.WAV" fold to one key. Without this check `emplace` would keep the first
    // sound and two phrases would share it.
    if (bank.sources.contains(key)) return refuse(kDuplicateCatalogueNames);
    bank.phrases.push_back(BankPhrase{cue.name, file_name, cue.description, SoundKind::Speech});
    const SpeechCuePaths paths = ZK_TRY(resolve_bank_sound_path(file_name, bank_folder));
    const assets::AssetPath& imported = paths.bank_cue ? *paths.bank_cue : paths.default_cue;
    // The key is copied here and moved into `sources` on the next line, so the two must stay in
    // this order.
    bank.originals.emplace(key, imported);
    bank.sources.emplace(std::move(key), GameFile{imported});
  }
  // Taken from the copy, so the raised counter and the new bank are installed by the same edit.
  bank.identity = ZK_TRY(take_identity(edited));
  bank.name = std::string(name);
  // The bytes are copied once into a shared buffer, which later copies of the bank and the undo
  // snapshots refer to.
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(catalogue.source);
  // Read now because the bank is moved into the list on the next line.
  const std::uint64_t identity = bank.identity;
  edited.banks.push_back(std::move(bank));
  ZK_TRY(finish_library_edit(history, std::move(edited)));
  return identity;
}

std::expected<std::uint64_t, std::string> copy_bank_as(BankEditHistory& history, std::uint64_t source,
                                                       std::string_view name) {
  BankLibrary edited = history.working_library;
  ZK_TRY(validate_bank_entry(edited.banks, name, false, 0));
  if (edited.banks.size() >= kMaxBanks) return refuse(kBankLibraryFull);
  const SoundBank* from = find_bank(edited, source);
  if (from == nullptr) return refuse(kChooseSoundBank);
  // A full copy is made before the list grows: `push_back` may move the banks and leave `from`
  // dangling. User audio and catalogue bytes stay shared.
  SoundBank copy = *from;
  copy.name = std::string(name);
  copy.identity = ZK_TRY(take_identity(edited));
  const std::uint64_t identity = copy.identity;
  edited.banks.push_back(std::move(copy));
  ZK_TRY(finish_library_edit(history, std::move(edited)));
  return identity;
}

std::expected<void, std::string> overwrite_bank_with_copy(BankEditHistory& history, std::uint64_t source,
                                                          std::uint64_t target) {
  // Comes before the lookups, so equal identities get this sentence even when no such bank exists.
  if (source == target) return refuse(kCopyOverItself);
  BankLibrary edited = history.working_library;
  const SoundBank* from = find_bank(edited, source);
  if (from == nullptr) return refuse(kChooseSoundBank);
  // Phrases, sources, originals and catalogue all come from the source bank.
  SoundBank copy = *from;
  SoundBank* to = find_bank(edited, target);
  if (to == nullptr) return refuse(kTargetBankGone);
  // The target's identity is put back so that tokens made from it still find this bank. Assigning
  // into the same slot keeps its place in the list.
  copy.identity = to->identity;
  // The name can be moved out because the whole target is overwritten next.
  copy.name = std::move(to->name);
  *to = std::move(copy);
  return finish_library_edit(history, std::move(edited));
}

std::expected<void, std::string> delete_bank(BankEditHistory& history, std::uint64_t identity) {
  // Looked up in the working library itself, so a wrong identity is refused before the library is
  // copied.
  if (find_bank(history.working_library, identity) == nullptr) return refuse(kChooseSoundBank);
  BankLibrary edited = history.working_library;
  std::erase_if(edited.banks, [&](const SoundBank& bank) { return bank.identity == identity; });
  return finish_library_edit(history, std::move(edited));
}

std::expected<void, std::string> edit_bank_library(BankEditHistory& history, std::uint64_t identity,
                                                   std::string_view name, std::uint64_t phrase,
                                                   std::string_view display_name,
                                                   std::string_view description) {
  // The texts first, whichever bank and phrase they would go to.
  ZK_TRY(check_phrase_text(display_name, kMaxDisplayNameBytes));
  ZK_TRY(check_phrase_text(description, kMaxDescriptionBytes));
  BankLibrary edited = history.working_library;
  // The name is judged before the bank is looked up, so a bad name is reported even when the bank
  // is gone.
  ZK_TRY(validate_bank_entry(edited.banks, name, true, identity));
  SoundBank* bank = find_bank(edited, identity);
  if (bank == nullptr) return refuse(kChooseBank);
  bank->name = std::string(name);
  // An index past the end is no error: only the bank's name changes and the texts are dropped.
  // File name and kind are left alone, so the phrase's key still matches its entries in both maps.
  if (phrase < bank->phrases.size()) {
    BankPhrase& target = bank->phrases[static_cast<std::size_t>(phrase)];
    target.display_name = std::string(display_name);
    target.description = std::string(description);
  }
  return finish_library_edit(history, std::move(edited));
}

std::expected<void, std::string> remove_phrase_sound(BankEditHistory& history, std::uint64_t identity,
                                                     std::uint64_t phrase) {
  BankLibrary edited = history.working_library;
  const FoundPhrase found = ZK_TRY(find_phrase(edited, identity, phrase));
  // The entry is set to `Removed`, not erased, so the key stays in use and `add_effect_sound`
  // still refuses a second effect of that name. `originals` is untouched, so the sound can be
  // reset later.
  found.bank->sources[phrase_sound_key(*found.phrase)] = Removed{};
  return finish_library_edit(history, std::move(edited));
}

std::expected<void, std::string> reset_phrase_to_imported_sound(BankEditHistory& history,
                                                                std::uint64_t identity,
                                                                std::uint64_t phrase) {
  BankLibrary edited = history.working_library;
  const FoundPhrase found = ZK_TRY(find_phrase(edited, identity, phrase));
  SoundKey key = phrase_sound_key(*found.phrase);
  const auto original = found.bank->originals.find(key);
  // Without a recorded original there is no path to go back to, so the phrase keeps its current
  // source.
  if (original == found.bank->originals.end()) return refuse(kOriginalUnavailable);
  found.bank->sources[std::move(key)] = GameFile{original->second};
  return finish_library_edit(history, std::move(edited));
}

std::expected<void, std::string> restore_default_phrase_sound(BankEditHistory& history,
                                                              std::uint64_t identity, std::uint64_t phrase) {
  BankLibrary edited = history.working_library;
  const FoundPhrase found = ZK_TRY(find_phrase(edited, identity, phrase));
  // An Effects phrase "Boom.wav" gives "Data/Wav/Effects/Boom.wav". For a phrase imported from a
  // bank folder this is a different file from the one a reset gives, and `originals` still holds
  // the imported one.
  const assets::AssetPath path = ZK_TRY(normalised(
      fmt::format("Data/Wav/{}/{}", sound_kind_name(found.phrase->kind), found.phrase->file_name)));
  found.bank->sources[phrase_sound_key(*found.phrase)] = GameFile{path};
  return finish_library_edit(history, std::move(edited));
}

std::expected<void, std::string> replace_phrase_with_user_wav(BankEditHistory& history,
                                                              std::uint64_t identity, std::uint64_t phrase,
                                                              std::vector<std::uint8_t> wav) {
  if (auto accepted = bank_wav::read_user_wav(wav); !accepted) return refuse(accepted.error().message());
  // The vector is moved into the shared buffer, so the audio is not copied, and the other overload
  // does the rest.
  return replace_phrase_with_user_wav(history, identity, phrase,
                                      std::make_shared<const std::vector<std::uint8_t>>(std::move(wav)));
}

std::expected<void, std::string> replace_phrase_with_user_wav(BankEditHistory& history,
                                                              std::uint64_t identity, std::uint64_t phrase,
                                                              SharedBytes wav) {
  // There are no bytes to check behind a null buffer, so the message of a default error is used.
  if (!wav) return refuse(bank_wav::UserWavError{}.message());
  if (auto accepted = bank_wav::read_user_wav(*wav); !accepted) return refuse(accepted.error().message());
  BankLibrary edited = history.working_library;
  std::uint64_t total = user_audio_bytes(edited);
  const FoundPhrase found = ZK_TRY(find_phrase(edited, identity, phrase));
  SoundKey key = phrase_sound_key(*found.phrase);
  // The sound being replaced is taken off the total first. With 33,000,000 bytes held, 500,000 of
  // them this phrase's, a new sound of 700,000 gives 33,200,000 and fits; without this step it
  // would come to 33,700,000 and be refused.
  if (const auto current = found.bank->sources.find(key); current != found.bank->sources.end()) {
    if (const auto* audio = std::get_if<UserAudio>(&current->second); audio && audio->bytes)
      total -= audio->bytes->size();
  }
  total += wav->size();
  if (total > kMaxLibraryUserAudioBytes) return refuse(kUserAudioTooLarge);
  // Key and buffer are moved only here, after their last use in the checks above.
  found.bank->sources[std::move(key)] = UserAudio{std::move(wav)};
  return finish_library_edit(history, std::move(edited));
}

std::expected<void, std::string> add_effect_sound(BankEditHistory& history, std::uint64_t identity,
                                                  std::string_view file_name, std::string_view display_name) {
  ZK_TRY(validate_phrase_file_name(file_name));
  ZK_TRY(check_phrase_text(display_name, kMaxDisplayNameBytes));
  BankLibrary edited = history.working_library;
  SoundBank* bank = find_bank(edited, identity);
  if (bank == nullptr) return refuse(kChooseBank);
  if (bank->phrases.size() >= kMaxPhrases) return refuse(kTooManyPhrases);
  SoundKey key{SoundKind::Effects, fold_sound_name(file_name)};
  // The kind is part of the key, so a Speech phrase with the same file name does not clash.
  if (bank->sources.contains(key)) return refuse(kEffectExists);
  // The phrase is added before its path is checked; if the path is refused, the copy is dropped
  // with the phrase in it.
  bank->phrases.push_back(
      BankPhrase{std::string(display_name), std::string(file_name), {}, SoundKind::Effects});
  const assets::AssetPath path = ZK_TRY(normalised(fmt::format("Data/Wav/Effects/{}", file_name)));
  // Recorded as the original too, so that `reset_phrase_to_imported_sound` works for an added
  // effect.
  bank->originals[key] = path;
  bank->sources[std::move(key)] = GameFile{path};
  return finish_library_edit(history, std::move(edited));
}

}  // namespace zk::bank_library
