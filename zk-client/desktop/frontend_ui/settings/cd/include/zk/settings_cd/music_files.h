// The music file pattern as the Music order tools page edits it: the field that holds no more than
// the pattern's file can store, the default pattern and the pattern in force. The desktop applies a
// chosen pattern (zk/shell/audio_records.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "zk/ui/text_edit.h"

namespace zk::shell {
struct DesktopAudioRecords;
}  // namespace zk::shell

namespace zk::settings_cd {

inline constexpr std::string_view kDefaultMusicPattern = "music/Track{NN}.ogg";

// A text field's buffer over `text` that refuses an edit whose UTF-8 form would exceed `limit`
// bytes, so that the user is stopped while typing rather than when the text is saved.
class ByteBoundedTextBuffer final : public ui::TextBuffer {
 public:
  ByteBoundedTextBuffer(std::string& text, std::size_t limit) : text_(text), limit_(limit) {}
  [[nodiscard]] std::string_view as_str() const override { return text_; }
  [[nodiscard]] bool is_mutable() const override { return true; }
  void replace_with(std::string_view text) override;

 private:
  std::string& text_;
  std::size_t limit_;
};

// The pattern in force: the saved one, or the default.
[[nodiscard]] std::string music_pattern_in_force(const shell::DesktopAudioRecords& records);

}  // namespace zk::settings_cd
