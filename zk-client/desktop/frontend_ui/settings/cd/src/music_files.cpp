// The music pattern field's byte bound and the apply of a pattern.
#include "zk/settings_cd/music_files.h"

#include <fmt/format.h>

#include "zk/playlist/playlist.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_folder.h"
#include "zk/shell/audio_records.h"

namespace zk::settings_cd {

void ByteBoundedTextBuffer::replace_with(std::string_view text) {
  if (text.size() > limit_) return;
  text_.assign(text);
}

std::string music_pattern_in_force(const shell::DesktopAudioRecords& records) {
  return records.music_pattern.value_or(std::string(kDefaultMusicPattern));
}

bool apply_music_files(shell::DesktopAudioRecords& records, std::span<const std::string> protected_folders,
                       const std::string& pattern) {
  const auto refuse = [&](std::string_view reason) {
    records.music_status = fmt::format("{} {}", reason, kMusicFilesRetained);
    return false;
  };
  if (auto checked = playlist::validate_music_pattern(pattern, shell::kMusicPatternProbeTrack); !checked) {
    return refuse(checked.error());
  }
  if (!records.music_storage) {
    records.music_status = std::string(kMusicFilesForThisRun);
  } else {
    if (auto allowed =
            settings_file::resolve_user_settings_path(protected_folders, records.music_storage->directory);
        !allowed) {
      return refuse(allowed.error().message());
    }
    if (auto written =
            settings_file::write_settings_atomically(*records.music_storage, std::string_view(pattern));
        !written) {
      return refuse(written.error().message());
    }
    records.music_status = std::string(kMusicFilesSaved);
  }
  records.music_pattern = pattern;
  return true;
}

}  // namespace zk::settings_cd
