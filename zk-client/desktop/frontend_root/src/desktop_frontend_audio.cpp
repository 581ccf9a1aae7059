// The program's front-end audio: the desktop's audio pumped once per frame on the monotonic clock,
// the front-end cues that pages ask for and the modern menu's feedback sounds.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "zk/audio/audio_host.h"
#include "zk/cue_audio_owner/desktop_audio.h"
#include "zk/cue_audio_owner/menu_sound_clock.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/playlist/playlist.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"

namespace zk::frontend_root {
namespace {

using cue_audio_owner::monotonic_ms;

class DesktopFrontendAudio final : public FrontendAudio {
 public:
  explicit DesktopFrontendAudio(std::shared_ptr<platform::AudioOutput> facility)
      : audio_(std::move(facility)) {}

  void pump_frontend_audio(shell::DesktopState& desktop, const ui::UiContext& context) override {
    // A retry asked for while an opening is under way starts no second opening; it says that the
    // opening runs.
    const bool retry_during_opening = audio_.host().pending() && desktop.take_audio_retry_request();
    // The music files chosen on the settings pages are the ones the music plays from then on.
    const std::optional<std::string>& pattern = desktop.audio_records().music_pattern;
    if (pattern && audio_.desk().music_pattern != *pattern) audio_.desk().music_pattern = *pattern;
    audio_.pump(desktop, &context, monotonic_ms());
    if (retry_during_opening && audio_.host().pending())
      desktop.show_audio_status(std::string(cue_audio_owner::kOpeningAudioOutput));
  }
  void request_frontend_sound(shell::DesktopState& desktop, std::uint8_t sound) override {
    audio_.request_frontend_sound(desktop, sound);
  }
  void play_menu_sounds(shell::DesktopState& desktop) override {
    start_menu_music(desktop);
    for (const std::uint8_t sound : desktop.take_menu_sounds())
      (void)audio_.play_menu_sound(sound, monotonic_ms());
    audio_.play_menu_cues(desktop);
  }
  [[nodiscard]] cue_audio_owner::DesktopAudio* desktop_audio() override { return &audio_; }

 private:
  // Track 3 behind the menu, once per opened folder; the Results page holds it back.
  void start_menu_music(shell::DesktopState& desktop) {
    constexpr std::uint32_t kMenuTrack = 3;
    const std::shared_ptr<const assets::AssetStore>& store = desktop.asset_store();
    if (store == nullptr || desktop.menu().music_started_for == store) return;
    const bool track =
        playlist::resolve_music_track_file(audio_.desk().music_pattern, kMenuTrack, store.get()).has_value();
    const bool open = audio_.host().output_state() == audio::AudioOutputState::Ready;
    if (!menu::menu_music_due(desktop.menu(), store, desktop.page() == shell::ShellPage::Results, track,
                              open))
      return;
    desktop.note_menu_music_started();
    // A file that cannot be opened leaves the menu without music until other game data opens.
    (void)audio_.preview_cd_track(store, static_cast<std::uint8_t>(kMenuTrack));
  }

  cue_audio_owner::DesktopAudio audio_;
};

}  // namespace

std::unique_ptr<FrontendAudio> desktop_frontend_audio(std::shared_ptr<platform::AudioOutput> facility) {
  return std::make_unique<DesktopFrontendAudio>(std::move(facility));
}

}  // namespace zk::frontend_root
