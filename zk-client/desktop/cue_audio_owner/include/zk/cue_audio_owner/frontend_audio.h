// The front end's audio as the pages and the root frame reach it: the once-per-frame pump (the audio
// output kept open, a lost device retried, the music stepped), the front-end sounds that pages ask
// for and the modern menu's feedback sounds. The base form plays nothing, so that a desktop or a
// test runs its pages whole without a device.
#pragma once

#include <cstdint>

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell
namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::cue_audio_owner {

class DesktopAudio;

class FrontendAudio {
 public:
  FrontendAudio() = default;
  FrontendAudio(const FrontendAudio&) = delete;
  FrontendAudio& operator=(const FrontendAudio&) = delete;
  virtual ~FrontendAudio() = default;

  // Runs once per (UI context, frame number), never in a second pass of the same frame.
  virtual void pump_frontend_audio(shell::DesktopState& /*desktop*/, const ui::UiContext& /*context*/) {}
  virtual void request_frontend_sound(shell::DesktopState& /*desktop*/, std::uint8_t /*sound*/) {}
  // The sounds the modern menu asked for in the frame it just drew.
  virtual void play_menu_sounds(shell::DesktopState& /*desktop*/) {}
  // The desktop's audio behind this form, which the installation hands the desktop's match step,
  // result pump and local matches; none for the base form.
  [[nodiscard]] virtual DesktopAudio* desktop_audio() { return nullptr; }
};

}  // namespace zk::cue_audio_owner
