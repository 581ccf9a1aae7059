// The game-data paths of a speech cue's WAV file for a game bank, and the game's own speech banks
// among the game data's files.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/bank_library/bank_sound_path.h"

namespace zk::bank_editor_storage {

using bank_library::kOneBankFolder;
using bank_library::kSingleWavCue;

// The game-data folder of the speech sounds.
inline constexpr std::string_view kSpeechFolder = "Data/Wav/Speech";

struct SpeechCue {
  std::string display_name;
  std::string wav_file;
  std::string description;
};

struct BankSoundPaths {
  std::string speech_path;               // the file directly in the speech folder
  std::optional<std::string> bank_path;  // the file in the game bank's folder, for a named bank
  friend bool operator==(const BankSoundPaths&, const BankSoundPaths&) = default;
};

// The checked game-data paths of a cue's WAV file for a game bank (empty: the files directly in the
// speech folder), as the bank library resolves them.
[[nodiscard]] std::expected<BankSoundPaths, std::string> resolve_bank_sound_path(const SpeechCue& cue,
                                                                                 std::string_view bank);

// The game's own speech banks among the game data's file paths, in byte order without duplicates:
// a WAV file in a folder directly below the speech folder adds that folder's name (when it passes the
// bank name rule), a WAV file directly in the speech folder adds the empty name (shown as "Default"),
// files deeper down add nothing.
[[nodiscard]] std::vector<std::string> list_original_speech_banks(std::span<const std::string> paths);

// The name the page offers for saving: the user bank's own name, or "My voices" for a game bank.
inline constexpr std::string_view kGameBankCopyName = "My voices";

}  // namespace zk::bank_editor_storage
