// A user bank's phrase as a cue's sound: the phrase name is checked, the sound state looked up, and
// the game-data file or the user's bytes (checked again as a user WAV) opened for the cue's channel.
#include "zk/cue_user_banks/user_banks.h"

#include <fmt/format.h>

#include <variant>

#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/playback_source.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_wav/user_wav.h"
#include "zk/cue_present/byte_cache.h"
#include "zk/playlist/playlist.h"

namespace zk::cue_user_banks {
namespace {

using Found = std::expected<std::optional<audio_store::AudioSource>, std::string>;

// Every category other than Effects goes to the speech channel; the sound kind in
// prepare_cue_source is chosen the same way, and the two have to agree.
audio_store::AudioChannel channel_of(cue_present::CueCategory category) noexcept {
  return category == cue_present::CueCategory::Effects ? audio_store::AudioChannel::Effects
                                                       : audio_store::AudioChannel::Speech;
}

// Shared last step for game files and user bytes: an error from making the source or from the
// channel's check becomes a sentence, and a success is wrapped in a filled optional.
Found opened(cue_present::CueCategory category,
             std::expected<audio_store::AudioSource, audio_store::AudioError> source) {
  if (!source) return std::unexpected(cue_present::cue_source_error_text(source.error()));
  auto checked = audio_store::open_audio_source(channel_of(category), std::move(*source));
  if (!checked) return std::unexpected(cue_present::cue_source_error_text(checked.error()));
  return std::optional<audio_store::AudioSource>(std::move(*checked));
}

}  // namespace

// The order of checks decides who answers. An empty optional hands the cue back to the game data,
// while an error ends it with a sentence.
Found LibraryUserBanks::prepare_cue_source(const assets::AssetStore& store, cue_present::CueCategory category,
                                           std::string_view bank, std::string_view sound) const {
  if (library_ == nullptr) return std::optional<audio_store::AudioSource>{};
  // The result points into the library that library_ keeps alive, so it stays valid for this call.
  const bank_library::SoundBank* found = bank_library::find_bank_by_token(*library_, bank);
  if (found == nullptr) return std::optional<audio_store::AudioSource>{};
  // Checked after the bank is found, so a bad name under an unknown bank is left to the game data
  // and not refused here.
  if (auto valid = bank_library::validate_phrase_file_name(sound); !valid)
    return std::unexpected(valid.error());
  const bank_library::SoundKind kind = category == cue_present::CueCategory::Effects
                                           ? bank_library::SoundKind::Effects
                                           : bank_library::SoundKind::Speech;
  const std::optional<bank_library::SoundSource> source =
      bank_library::lookup_bank_sound(*found, kind, sound);
  if (!source) return std::optional<audio_store::AudioSource>{};
  // A removed phrase is an error and not an empty optional; otherwise the game's own sound would
  // play in place of what the user took out.
  if (std::holds_alternative<bank_library::Removed>(*source))
    return std::unexpected(
        fmt::format("The selected bank {} has removed {}; assignment retained.", found->name, sound));
  if (const auto* file = std::get_if<bank_library::GameFile>(&*source)) {
    // This error is already a sentence and is passed on unchanged, unlike the AudioError values,
    // which need cue_source_error_text.
    auto read = playlist::open_asset_audio_source(store, file->path.normalised, cue_present::kCueReadLimit);
    if (!read) return std::unexpected(std::move(read.error()));
    if (read->length == 0 || read->length > cue_present::kCueReadLimit)
      return std::unexpected(cue_present::cue_source_error_text(audio_store::AudioError::SourceSize));
    return opened(category, std::move(*read));
  }
  // Removed and GameFile have been dealt with above, so the variant holds user audio here.
  const bank_library::SharedBytes& bytes = std::get<bank_library::UserAudio>(*source).bytes;
  // Must come before the next check, which dereferences the pointer.
  if (bytes == nullptr) return std::unexpected(std::string(bank_wav::UserWavError{}.message()));
  // Only the verdict is used; what plays is the stored bytes, header included.
  if (auto accepted = bank_wav::read_user_wav(*bytes); !accepted)
    return std::unexpected(std::string(accepted.error().message()));
  return opened(category, cue_present::shared_bytes_source(bytes, bytes->size()));
}

std::shared_ptr<const cue_present::UserBankLibrary> user_bank_library(
    std::shared_ptr<const bank_library::BankLibrary> library) {
  // Returning null, not a library that answers nothing, lets the caller see that there are no user
  // banks.
  if (library == nullptr) return nullptr;
  return std::make_shared<const LibraryUserBanks>(std::move(library));
}

}  // namespace zk::cue_user_banks
