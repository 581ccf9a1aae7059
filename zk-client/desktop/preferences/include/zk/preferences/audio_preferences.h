// Saving the audio preferences: the settings pages edit a staged copy of the channel levels, which
// is written to "audio-settings.bin" and only then becomes the audio host's levels. Without user
// storage the staged levels apply for this run.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "zk/audio_settings/audio_settings.h"

namespace zk::audio {
class AudioHost;
}  // namespace zk::audio

namespace zk::preferences {

// The desktop's audio settings storage (the record's path, absent without user storage), the staged
// levels the pages edit and the audio status line.
struct AudioPreferences {
  std::optional<std::string> settings_path;
  audio_settings::AudioSettings staged;
  std::string audio_status;
};

// Writes the staged levels and applies them to the host and every live voice; a failed write applies
// nothing and keeps the current levels.
void save_audio_preferences(audio::AudioHost& host, AudioPreferences& audio,
                            std::span<const std::string> protected_folders);

}  // namespace zk::preferences
