// The checked game-data paths of speech cues and the listing of the game's speech banks.
#include "zk/bank_editor_storage/bank_checks.h"

#include <set>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/bank_sound_path.h"

#include "zk/base/ascii.h"

namespace zk::bank_editor_storage {

namespace {

bool ends_with_wav(std::string_view name) {
  // The length test comes first because `name.size() - 4` would wrap round for a shorter name and
  // make `substr` throw.
  return name.size() >= 4 && base::ascii_equal_ignoring_case(name.substr(name.size() - 4), ".wav");
}

}  // namespace

// `speech_path` is filled on every success, `bank_path` only when the resolver also gives a path
// for the bank; a refusal passes on the resolver's own sentence.
std::expected<BankSoundPaths, std::string> resolve_bank_sound_path(const SpeechCue& cue,
                                                                   std::string_view bank) {
  auto resolved = bank_library::resolve_bank_sound_path(cue.wav_file, bank);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  BankSoundPaths paths;
  paths.speech_path = std::move(resolved->default_cue.normalised);
  if (resolved->bank_cue) paths.bank_path = std::move(resolved->bank_cue->normalised);
  return paths;
}

// The set sorts the names and drops duplicates, though two spellings that differ in case stay two
// entries. "data/wav/speech/a.wav" has four parts and adds the empty name;
// "data/wav/speech/north/a.wav" has five and adds "north".
std::vector<std::string> list_original_speech_banks(std::span<const std::string> paths) {
  std::set<std::string> names;
  for (const std::string& path : paths) {
    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (true) {
      const std::size_t slash = rest.find('/');
      // Without a further slash the count is `npos`, so the file name itself is pushed before the
      // loop ends.
      parts.push_back(rest.substr(0, slash));
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
    // The count is tested first, so the three indexed parts exist.
    if (parts.size() < 4 || !base::ascii_equal_ignoring_case(parts[0], "data") ||
        !base::ascii_equal_ignoring_case(parts[1], "wav") ||
        !base::ascii_equal_ignoring_case(parts[2], "speech") || !ends_with_wav(path)) {
      continue;
    }
    if (parts.size() == 4) {
      names.insert(std::string());
    } else if (parts.size() == 5 && bank_library::validate_bank_name(parts[3])) {
      names.insert(std::string(parts[3]));
    }
  }
  return {names.begin(), names.end()};
}

}  // namespace zk::bank_editor_storage
