// The WAV names of a sound folder listing.
#include "zk/bank_editor/sound_folder_listing.h"

#include <algorithm>
#include <string_view>

#include "zk/base/ascii.h"

namespace zk::bank_editor {
namespace {

// Steps through a folder listing and hands out one WAV file name per call, in the listing's order,
// until nothing is left.
constexpr std::string_view kWavSuffix = ".wav";

[[nodiscard]] bool wav_name(std::string_view name) {
  return base::ascii_ends_with_ignoring_case(name, kWavSuffix);
}

}  // namespace

std::optional<std::string> next_wav_file_name(SoundFolderCursor& cursor) {
  while (cursor.at != cursor.end) {
    // The cursor advances before the entry is tested, so the next call resumes after it.
    const SoundFolderEntry& entry = (cursor.at++)->second;
    if (entry.folder || entry.file_name.empty()) continue;
    if (wav_name(entry.file_name)) return entry.file_name;
  }
  return std::nullopt;
}

}  // namespace zk::bank_editor
