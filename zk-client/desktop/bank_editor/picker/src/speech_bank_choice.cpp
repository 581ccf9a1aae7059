// The speech bank choices of a team and the check that a choice speaks.
#include "zk/bank_editor_picker/speech_bank_choice.h"

#include <memory>
#include <set>
#include <utility>
#include <variant>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/audio_source.h"
#include "zk/audio_store/playback_source.h"
#include "zk/bank_editor_storage/bank_checks.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_wav/user_wav.h"
#include "zk/base/ascii.h"
#include "zk/base/sentence.h"
#include "zk/cue_present/cue_present.h"
#include "zk/cue_user_banks/user_banks.h"
#include "zk/playlist/playlist.h"

namespace zk::bank_editor_picker {
namespace {

using bank_library::SoundKind;

// Written in lower case and with its closing slash, because it is compared with folded index keys
// and its length marks where a file's own name begins.
constexpr std::string_view kSpeechFolder = "data/wav/speech/";
// The largest source the audio store opens.
constexpr std::uint64_t kMaxSourceBytes = 268'435'456;

std::string size_refusal() {
  return std::string(audio_store::message(audio_store::AudioError::SourceSize));
}

// Opens (and drops) a source on the speech channel: nothing, or the audio error's text.
std::expected<void, std::string> opens_as_speech(audio_store::AudioSource source) {
  // An empty source and one above the limit get the same text; a source of exactly 268,435,456
  // bytes still goes on to be opened.
  if (source.length == 0 || source.length > kMaxSourceBytes) return std::unexpected(size_refusal());
  if (auto opened = audio_store::open_audio_source(audio_store::AudioChannel::Speech, std::move(source));
      !opened)
    return std::unexpected(std::string(audio_store::message(opened.error())));
  return {};
}

// A phrase's own WAV, checked as a user WAV and opened on the speech channel.
std::expected<void, std::string> user_audio_speaks(const bank_library::SharedBytes& bytes) {
  // The null check has to come before the bytes are dereferenced below; missing bytes are reported
  // with the message of a default UserWavError.
  if (bytes == nullptr) return std::unexpected(std::string(bank_wav::UserWavError{}.message()));
  if (auto wav = bank_wav::read_user_wav(base::Bytes(*bytes)); !wav)
    return std::unexpected(std::string(wav.error().message()));
  return opens_as_speech({std::make_unique<audio_store::MemoryAudioReader>(bytes), bytes->size(),
                          audio_store::AudioFormat::Wav});
}

// Works in two passes and stops at the first sound that opens. The first tries the phrases' own
// WAVs, which need neither game data nor the shared library; the second runs when no own WAV
// opened and a phrase pointed to a game file. `last` carries the latest failure through both
// passes and becomes the refusal.
std::expected<void, std::string> user_bank_speaks(const bank_editor_storage::BankEditingState& state,
                                                  const bank_library::SoundBank& bank,
                                                  const assets::AssetStore* game_data) {
  // Stays as it is when no sound could be tried, for example when the bank has no Speech phrases.
  std::string last(kSavedBankSilent);
  bool game_files = false;
  for (const bank_library::BankPhrase& phrase : bank.phrases) {
    if (phrase.kind != SoundKind::Speech) continue;
    const std::optional<bank_library::SoundSource> sound =
        bank_library::lookup_bank_sound(bank, SoundKind::Speech, phrase.file_name);
    if (!sound) continue;
    // Game files are just noted here, not opened. A bank with a game file first and a good WAV of
    // its own second is therefore accepted even when `game_data` is null.
    if (std::holds_alternative<bank_library::GameFile>(*sound)) game_files = true;
    const auto* audio = std::get_if<bank_library::UserAudio>(&*sound);
    if (audio == nullptr) continue;
    auto speaks = user_audio_speaks(audio->bytes);
    if (speaks) return {};
    last = std::move(speaks.error());
  }
  // Comes before the two checks below, so a bank without game files is refused for its own sounds
  // and not for missing game data.
  if (!game_files) return std::unexpected(base::end_sentence(last) + std::string(kTeamAssignmentRetained));
  if (game_data == nullptr) return std::unexpected(std::string(kNeedsOriginalData));
  if (state.shared_library == nullptr) return std::unexpected(std::string(kNeedsSharedLibrary));
  // As a match's cue would: from the shared copy of the saved library and the game data. The bank is
  // named by its own token, whatever letter case the choice was typed in.
  const cue_user_banks::LibraryUserBanks cues(state.shared_library);
  const std::string token = bank_library::user_bank_token(bank.identity);
  for (const bank_library::BankPhrase& phrase : bank.phrases) {
    if (phrase.kind != SoundKind::Speech) continue;
    auto prepared =
        cues.prepare_cue_source(*game_data, cue_present::CueCategory::Speech, token, phrase.file_name);
    // There are three outcomes: an error replaces `last`, a prepared source accepts the bank, and
    // a result without a source leaves `last` alone and moves on.
    if (!prepared) {
      last = std::move(prepared.error());
    } else if (prepared->has_value()) {
      return {};
    }
  }
  return std::unexpected(base::end_sentence(last) + std::string(kTeamAssignmentRetained));
}

std::expected<void, std::string> original_bank_speaks(const assets::AssetStore& game_data,
                                                      std::string_view name) {
  // "Alpha" becomes "data/wav/speech/alpha/" and "DEFAULT" becomes "data/wav/speech/". The slash
  // at the end keeps "alpha" from matching a folder such as "alphabet".
  const std::string folder = base::ascii_equal_ignoring_case(name, kDefaultSpeechBank)
                                 ? std::string(kSpeechFolder)
                                 : std::string(kSpeechFolder) + bank_library::fold_sound_name(name) + "/";
  std::string last(kOriginalBankSilent);
  std::size_t tried = 0;
  for (const auto& [key, entry] : game_data.index) {
    // The count covers matching files alone, so other entries of the index do not use up the
    // limit. After 256 failures the loop ends with the 256th file's error in `last`.
    if (tried == kMaxOriginalCandidates) break;
    const std::string lower = bank_library::fold_sound_name(key);
    if (!lower.starts_with(folder) || !lower.ends_with(".wav")) continue;
    // For the default bank the search starts at position 16: "data/wav/speech/hello.wav" has no
    // further slash and counts, while "data/wav/speech/alpha/hi.wav" has one and is skipped.
    if (lower.find('/', folder.size()) != std::string::npos) continue;  // a subfolder's file
    ++tried;
    auto source = playlist::open_asset_audio_source(game_data, entry.path, kOriginalCandidateLimit);
    if (!source) {
      last = std::move(source.error());
      continue;
    }
    // Reading the file is not enough; it must also open on the speech channel, the same test a
    // user bank's own WAV passes.
    auto speaks = opens_as_speech(*std::move(source));
    if (speaks) return {};
    last = std::move(speaks.error());
  }
  return std::unexpected(base::end_sentence(last) + std::string(kBankAssignmentsRetained));
}

}  // namespace

std::vector<std::string> speech_bank_choices(const bank_editor_storage::BankEditingState& state,
                                             const assets::AssetStore* game_data) {
  // The set gives the promised byte order and drops duplicates, so upper-case names come before
  // lower-case ones.
  std::set<std::string> choices;
  for (const bank_library::SoundBank& bank : state.library.saved_library.banks)
    choices.insert(bank_library::user_bank_token(bank.identity));
  if (game_data != nullptr) {
    std::vector<std::string> paths;
    paths.reserve(game_data->index.size());
    for (const auto& [key, entry] : game_data->index) paths.push_back(entry.path);
    // An empty name stands for the WAV files directly in the speech folder and is offered as
    // "Default".
    for (std::string& name : bank_editor_storage::list_original_speech_banks(paths))
      choices.insert(name.empty() ? std::string(kDefaultSpeechBank) : std::move(name));
  }
  return {choices.begin(), choices.end()};
}

// The result points into `library.banks`, so it must not be kept past a change to that vector.
const bank_library::SoundBank* find_user_bank_by_name(const bank_library::BankLibrary& library,
                                                      std::string_view text) {
  if (!bank_library::validate_bank_name(text)) return nullptr;
  const std::string lower = bank_library::fold_sound_name(text);
  for (const bank_library::SoundBank& bank : library.banks) {
    // The comparison is with the token made from the identity; a bank's display name, such as
    // "Bank 9", does not find it.
    if (bank_library::fold_sound_name(bank_library::user_bank_token(bank.identity)) == lower) return &bank;
  }
  return nullptr;
}

// The order decides who owns a name: the name rule first, then the saved user banks, then the game
// data. A user bank's token therefore wins over a speech folder of the same name, and a user bank
// that fails does not fall back to that folder.
std::expected<void, std::string> verify_speech_bank_choice(const bank_editor_storage::BankEditingState& state,
                                                           std::string_view text,
                                                           const assets::AssetStore* game_data) {
  if (auto valid = bank_library::validate_bank_name(text); !valid) return valid;
  if (const bank_library::SoundBank* bank = find_user_bank_by_name(state.library.saved_library, text))
    return user_bank_speaks(state, *bank, game_data);
  for (const std::string& choice : speech_bank_choices(state, game_data)) {
    if (!base::ascii_equal_ignoring_case(choice, text)) continue;
    if (game_data == nullptr) return std::unexpected(std::string(kChooseOriginalData));
    return original_bank_speaks(*game_data, text);
  }
  // Reached by a valid name that matches nothing, including the token of a bank that exists in the
  // working library but was not saved.
  return std::unexpected(std::string(kBankNotAvailable));
}

}  // namespace zk::bank_editor_picker
