// The program's front-end audio: the desktop's audio pumped once per frame on the monotonic clock,
// the front-end cues that pages ask for and the modern menu's feedback sounds.
#include <chrono>
#include <memory>
#include <utility>

#include "zk/cue_audio_owner/desktop_audio.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/shell/desktop_state.h"

namespace zk::frontend_root {
namespace {

std::uint64_t monotonic_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

class DesktopFrontendAudio final : public FrontendAudio {
 public:
  explicit DesktopFrontendAudio(std::shared_ptr<platform::AudioOutput> facility)
      : audio_(std::move(facility)) {}

  void pump_frontend_audio(shell::DesktopState& desktop, const ui::UiContext& context) override {
    audio_.pump(desktop, &context, monotonic_ms());
  }
  void request_frontend_sound(shell::DesktopState& desktop, std::uint8_t sound) override {
    audio_.request_frontend_sound(desktop, sound);
  }
  void play_menu_sounds(shell::DesktopState& desktop) override {
    for (const std::uint8_t sound : desktop.take_menu_sounds())
      (void)audio_.play_menu_sound(sound, monotonic_ms());
    for (const std::uint8_t cue : desktop.menu().ui.cues) (void)audio_.play_menu_sound(cue, monotonic_ms());
  }
  [[nodiscard]] cue_audio_owner::DesktopAudio* desktop_audio() override { return &audio_; }

 private:
  cue_audio_owner::DesktopAudio audio_;
};

}  // namespace

std::unique_ptr<FrontendAudio> desktop_frontend_audio(std::shared_ptr<platform::AudioOutput> facility) {
  return std::make_unique<DesktopFrontendAudio>(std::move(facility));
}

}  // namespace zk::frontend_root
