// The WAV names of a sound folder listing.
#include "zk/bank_editor/sound_folder_listing.h"

#include <algorithm>
#include <string_view>

namespace zk::bank_editor {
namespace {

constexpr std::string_view kWavSuffix = ".wav";

[[nodiscard]] bool wav_name(std::string_view name) {
  if (name.size() < kWavSuffix.size()) return false;
  return std::ranges::equal(name.substr(name.size() - kWavSuffix.size()), kWavSuffix, [](char a, char b) {
    const auto byte = static_cast<unsigned char>(a);
    const char lower = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : a;
    return lower == b;
  });
}

}  // namespace

std::optional<std::string> next_wav_file_name(SoundFolderCursor& cursor) {
  while (cursor.at != cursor.end) {
    const SoundFolderEntry& entry = (cursor.at++)->second;
    if (entry.folder || entry.file_name.empty()) continue;
    if (wav_name(entry.file_name)) return entry.file_name;
  }
  return std::nullopt;
}

}  // namespace zk::bank_editor
