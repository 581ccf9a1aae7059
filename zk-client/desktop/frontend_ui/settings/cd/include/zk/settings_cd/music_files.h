// The music file pattern as the Music order tools page edits and applies it: the field that holds no
// more than the pattern's file can store, and the apply that checks a pattern, writes it to
// "music-files-v1.txt" through the record writer and puts it in force.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "zk/ui/text_edit.h"

namespace zk::shell {
struct DesktopAudioRecords;
}  // namespace zk::shell

namespace zk::settings_cd {

inline constexpr std::string_view kDefaultMusicPattern = "music/Track{NN}.ogg";
inline constexpr std::string_view kMusicFilesRetained = "The previous music files are retained.";
inline constexpr std::string_view kMusicFilesSaved = "Music files saved.";
inline constexpr std::string_view kMusicFilesForThisRun =
    "Music files apply for this run; user storage is unavailable.";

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

// Checks `pattern` with track 2; then writes it as the whole content of the music files record (or,
// without user storage, keeps it for the run) and puts it in force. A refusal says why on the music
// status, followed by `kMusicFilesRetained`, and leaves the pattern in force as it was.
// `protected_folders` are the game-data folders no user record may be written into. True when the
// pattern was put in force.
bool apply_music_files(shell::DesktopAudioRecords& records, std::span<const std::string> protected_folders,
                       const std::string& pattern);

// The pattern in force: the saved one, or the default.
[[nodiscard]] std::string music_pattern_in_force(const shell::DesktopAudioRecords& records);

}  // namespace zk::settings_cd
