// The checked game-data paths of a speech cue's sound.
#include "zk/bank_library/bank_sound_path.h"

#include <fmt/format.h>

#include "zk/assets/asset_error.h"
#include "zk/base/ascii.h"

namespace zk::bank_library {

// Builds the default cue path under the speech folder and, when a bank folder is given, a second
// path one folder deeper. Every path goes through the asset normaliser, and the first failure ends
// the call with its message. An empty folder returns early with only the default path filled in.
std::expected<SpeechCuePaths, std::string> resolve_bank_sound_path(std::string_view wav_filename,
                                                                   std::string_view bank_folder) {
  // The length test must come before substr, since size() - 4 would wrap for a shorter name.
  if (wav_filename.empty() || wav_filename.find('/') != std::string_view::npos || wav_filename.size() < 4 ||
      !base::ascii_equal_ignoring_case(wav_filename.substr(wav_filename.size() - 4), ".wav"))
    return std::unexpected(std::string(kSingleWavCue));
  SpeechCuePaths paths;
  auto default_cue = assets::normalize_asset_path(fmt::format("{}{}", kSpeechFolder, wav_filename));
  if (!default_cue) return std::unexpected(default_cue.error().message());
  paths.default_cue = *std::move(default_cue);
  if (bank_folder.empty()) return paths;
  const auto folder = assets::normalize_asset_path(bank_folder);
  if (!folder) return std::unexpected(folder.error().message());
  // Tests the normalised text because that is what goes into the bank path.
  if (folder->normalised.find('/') != std::string::npos) return std::unexpected(std::string(kOneBankFolder));
  auto bank_cue =
      assets::normalize_asset_path(fmt::format("{}{}/{}", kSpeechFolder, folder->normalised, wav_filename));
  if (!bank_cue) return std::unexpected(bank_cue.error().message());
  paths.bank_cue = *std::move(bank_cue);
  return paths;
}

}  // namespace zk::bank_library
