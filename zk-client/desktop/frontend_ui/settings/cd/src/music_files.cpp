// The music pattern field's byte bound and the pattern in force.
#include "zk/settings_cd/music_files.h"

#include "zk/shell/audio_records.h"

namespace zk::settings_cd {

void ByteBoundedTextBuffer::replace_with(std::string_view text) {
  if (text.size() > limit_) return;
  text_.assign(text);
}

std::string music_pattern_in_force(const shell::DesktopAudioRecords& records) {
  return records.music_pattern.value_or(std::string(kDefaultMusicPattern));
}

}  // namespace zk::settings_cd
