// The desktop's audio records: the channel levels of "audio-settings.bin" with the staged copy the
// settings page edits, the music file pattern of "music-files-v1.txt" and the CD order of
// "cd-order-v1.bin". They are read once while the desktop is built, each independent of the others;
// a record that cannot be read keeps the current values and says why on its own status line.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/audio_settings/audio_settings.h"
#include "zk/base/text_error.h"
#include "zk/frontend_cd/cd_order.h"
#include "zk/preferences/audio_preferences.h"
#include "zk/settings_file/record_storage.h"

namespace zk::audio {
class AudioHost;
}  // namespace zk::audio

namespace zk::ui {
class StatusLine;
}  // namespace zk::ui

namespace zk::shell {

inline constexpr std::size_t kMusicFilesLimit = 256;
inline constexpr settings_file::RecordKind kMusicFilesRecord{"music-files-v1.txt", "", "Music files",
                                                             "setting", kMusicFilesLimit};
// The track number a saved music file pattern is tried with before it is accepted.
inline constexpr std::uint32_t kMusicPatternProbeTrack = 2;
// The CD titles a game-data folder holds when nothing else is known: the earlier game's nine.
inline constexpr std::uint8_t kStartupCdTitles = 9;
inline constexpr std::size_t kMaxPreviewFileChars = 4'096;

inline constexpr std::string_view kAudioSettingsLoaded = "Audio settings loaded.";
inline constexpr std::string_view kPatternNotUtf8 = "Saved music file pattern is not UTF-8.";
inline constexpr std::string_view kMusicFilesRetained = "The previous music files are retained.";
inline constexpr std::string_view kMusicFilesSaved = "Music files saved.";
inline constexpr std::string_view kMusicFilesForThisRun =
    "Music files apply for this run; user storage is unavailable.";

// The settings page's audio preview: the typed game-data file, the channel it plays on (0 Music, 1
// Effects, 2 Speech), whether its open runs, and what the last click gave.
struct AudioPreviewFields {
  std::string file_name;
  std::uint8_t channel = 1;
  bool running = false;
  std::string status;
};

struct DesktopAudioRecords {
  // The record's path (absent without user storage), the staged levels and the save's last text.
  preferences::AudioPreferences preferences;
  // The levels in force; the audio host always holds the same.
  audio_settings::AudioSettings applied;
  // A saved pattern that passed its check; none keeps the default music files.
  std::optional<std::string> music_pattern;
  std::optional<settings_file::RecordStorage> music_storage;
  std::string music_status;
  // The CD order with its storage; its status is the CD status line.
  frontend_cd::CdOrderDesk cd;
  // The frontend random state until the program's audio, which owns it, is attached.
  std::uint32_t frontend_random = 0;
  AudioPreviewFields preview;
};

// Loads the three records in their order from the user folder outcome (the folder, or why the run
// has none), applying loaded levels to `host`. `audio_status` is the desktop's audio status line.
void load_audio_records(DesktopAudioRecords& records, audio::AudioHost& host,
                        const ui::StatusLine& audio_status,
                        const std::expected<std::string, base::TextError>& folder,
                        std::span<const std::string> protected_folders);

// Checks `pattern` with track 2; then writes it as the whole content of the music files record (or,
// without user storage, keeps it for the run) and puts it in force. A refusal says why on the music
// status, followed by `kMusicFilesRetained`, and leaves the pattern in force as it was.
// `protected_folders` are the game-data folders no user record may be written into. True when the
// pattern was put in force.
[[nodiscard]] bool apply_music_files(DesktopAudioRecords& records,
                                     std::span<const std::string> protected_folders,
                                     const std::string& pattern);

// Puts every channel level of `settings` on the host and its live voices.
void apply_audio_levels(audio::AudioHost& host, const audio_settings::AudioSettings& settings);

}  // namespace zk::shell
