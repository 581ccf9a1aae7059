// Saving the staged audio levels and applying them.
#include "zk/preferences/audio_preferences.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "zk/audio/audio_host.h"
#include "zk/base/try.h"
#include "zk/settings_file/user_folder.h"

namespace zk::preferences {
namespace {

// The staged levels become the host's, which sets every live voice of each channel.
void apply_levels(audio::AudioHost& host, const audio_settings::AudioSettings& settings) {
  // The index itself is cast to the channel, so the order of `levels` must match the values of
  // `AudioChannel`: `levels[0]` goes to the channel whose value is 0.
  for (std::size_t channel = 0; channel < settings.levels.size(); ++channel) {
    host.set_level(static_cast<audio::AudioChannel>(channel), settings.levels[channel]);
  }
}

// Stops at the first failing step and never touches the host, so the caller can still keep the
// current levels.
[[nodiscard]] std::expected<void, base::TextError> write_staged(
    const std::string& path, const audio_settings::AudioSettings& staged,
    std::span<const std::string> protected_folders) {
  // The folder check runs before any directory is created, so a refused path leaves no new folders
  // behind.
  ZK_TRY(settings_file::resolve_user_settings_path(protected_folders, path));
  std::error_code error;
  // A folder that already exists is no error, so repeated saves pass; the error code overload
  // reports a failed creation as a value for the status line.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  if (error) {
    return std::unexpected(
        base::TextError(fmt::format("Could not create directory for audio settings: {}", error.message())));
  }
  if (auto saved = audio_settings::save_audio_settings(path, staged); !saved) {
    return std::unexpected(base::TextError(saved.error().message()));
  }
  return {};
}

}  // namespace

void save_audio_preferences(audio::AudioHost& host, AudioPreferences& audio,
                            std::span<const std::string> protected_folders) {
  if (!audio.settings_path) {
    audio.audio_status = "Audio settings applied for this run; user storage unavailable.";
    apply_levels(host, audio.staged);
    return;
  }
  // On failure the staged levels stay as edited, so a later call tries the same values again.
  if (auto written = write_staged(*audio.settings_path, audio.staged, protected_folders); !written) {
    audio.audio_status = fmt::format("Audio settings not saved or applied: {}. Current settings retained.",
                                     written.error().message());
    return;
  }
  audio.audio_status = "Audio settings saved.";
  apply_levels(host, audio.staged);
}

}  // namespace zk::preferences
