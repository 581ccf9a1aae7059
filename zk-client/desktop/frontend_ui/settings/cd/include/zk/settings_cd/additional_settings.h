// The four settings pages that the earlier game did not have, below the original-style settings
// page: "Audio levels and device" (3), "Display size and framing" (4), "Music order tools" (5) and
// "Data and controls" (6, and every other number). Each frame the body lays its controls out in
// order in the region it is given; it keeps nothing between frames beyond what the desktop and the
// UI context hold (the edited music pattern lives in the context's memory).
#pragma once

#include <cstdint>
#include <string_view>

namespace zk::ui {
class Ui;
class UiContext;
struct WidgetId;
}  // namespace zk::ui

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::settings_cd {

inline constexpr std::uint8_t kAudioLevelsPage = 3;
inline constexpr std::uint8_t kDisplayPage = 4;
inline constexpr std::uint8_t kMusicOrderPage = 5;
inline constexpr std::uint8_t kDataControlsPage = 6;

inline constexpr std::string_view kMusicTracksNote =
    "CD playback is unavailable. Checked tracks become the game music playlist.";

// What the additional pages need of the front end beyond the desktop: whether the front-end
// samples of the current data folder are complete (the retry of the audio device is offered only
// then), the token of a retry of the audio device, and the rest of the Data and controls page.
class AdditionalSettingsServices {
 public:
  AdditionalSettingsServices() = default;
  AdditionalSettingsServices(const AdditionalSettingsServices&) = delete;
  AdditionalSettingsServices& operator=(const AdditionalSettingsServices&) = delete;
  virtual ~AdditionalSettingsServices() = default;

  [[nodiscard]] virtual bool frontend_samples_ready(const shell::DesktopState& desktop) const = 0;
  // "Retry audio device" (`button`) was clicked on the current data folder: the token replaces any
  // earlier one.
  virtual void note_audio_retry(shell::DesktopState& desktop, ui::WidgetId button) = 0;
  // Whether the token is taken now as the confirmation that the retried output runs; a stale token
  // goes (the front-end samples' rule).
  [[nodiscard]] virtual bool take_audio_retry_confirmation(shell::DesktopState& desktop,
                                                           const ui::UiContext& context, bool allow) = 0;
  virtual void data_and_controls_panel(shell::DesktopState& desktop, ui::Ui& ui) = 0;
};

void additional_settings_body(std::uint8_t page, shell::DesktopState& desktop,
                              AdditionalSettingsServices& services, ui::Ui& ui);

}  // namespace zk::settings_cd
