// The game-data paths of a speech cue's WAV file: in the shared speech folder, and, for a named
// earlier-game speech bank, in that bank's folder below it.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/assets/asset_path.h"

namespace zk::bank_library {

inline constexpr std::string_view kSpeechFolder = "Data/Wav/Speech/";
inline constexpr std::string_view kSingleWavCue = "Choose a speech cue with a single WAV filename.";
inline constexpr std::string_view kOneBankFolder = "Enter one speech bank folder name.";

struct SpeechCuePaths {
  assets::AssetPath default_cue;
  std::optional<assets::AssetPath> bank_cue{};  // only for a named bank folder
};

// The cue's file in the default bank and, for a non-empty folder, in that bank.
[[nodiscard]] std::expected<SpeechCuePaths, std::string> resolve_bank_sound_path(
    std::string_view wav_filename, std::string_view bank_folder);

}  // namespace zk::bank_library
