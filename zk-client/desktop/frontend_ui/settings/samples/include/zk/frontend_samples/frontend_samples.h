// The earlier game's front-end samples as the settings pages play them, and the token of an audio
// retry that the audio device page asked for. Four small operations keep that state honest from
// frame to frame: whether the sample set is complete, the stop of the samples' own voices, the
// per-frame upkeep that ends playback and drops a stale token when the user leaves the page
// concerned, and the consumption of the token once the device has been opened again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/audio/audio_host.h"
#include "zk/ui/widget_id.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::frontend_samples {

inline constexpr std::string_view kFrontendSamplesStopped = "Frontend samples stopped.";
// The resource ids that make the set complete (2133 is not needed).
inline constexpr std::array<std::uint16_t, 4> kRequiredSampleIds{2132, 2134, 2135, 2136};
// The settings page's choices that own the samples and the retry token.
inline constexpr std::uint8_t kAudioOptionsChoice = 1;
inline constexpr std::uint8_t kAudioLevelsChoice = 3;
inline constexpr std::uint8_t kSettingsShellPage = 9;

// The voice tag of a front-end sample: a voice the samples start carries it as its original slot,
// so that their stop finds their own voices among the other Effects voices. The tags lie far above
// the earlier game's slots (below 64).
inline constexpr std::uint64_t kSampleVoiceTagBase = 0x5A4B'5341'0000'0000ULL;
[[nodiscard]] constexpr std::uint64_t sample_voice_tag(std::uint16_t resource_id) {
  return kSampleVoiceTagBase | resource_id;
}
[[nodiscard]] bool is_sample_voice(const audio::AudioVoice& voice);

using DataRoot = std::shared_ptr<const assets::AssetStore>;

// A front-end sample playing or repeating, from the data root it plays from.
struct SamplePlayback {
  DataRoot data_root{};
  bool repeat = false;
};

// "Retry audio device" was clicked on the audio device page of this data root.
struct AudioRetryToken {
  DataRoot data_root{};
  ui::WidgetId button{};
};

struct FrontendSampleFields {
  // The earlier game's front-end WAVE resources, by resource id (shared with the imported set), and
  // the data root they came from.
  std::map<std::uint16_t, std::shared_ptr<const std::vector<std::uint8_t>>> samples{};
  DataRoot samples_root{};
  std::optional<SamplePlayback> playback{};
  std::optional<AudioRetryToken> retry_token{};
};

// What the operations read and change of the desktop.
struct SampleDesktop {
  FrontendSampleFields* fields = nullptr;
  std::vector<audio::AudioVoice>* voices = nullptr;
  // The owner's operation on the Audio status line: stopping the samples says so there.
  std::function<void(std::string)> show_audio_status{};
  DataRoot data_root{};
  std::uint8_t shell_page = 0;
  std::uint8_t settings_page_choice = 0;
  // Set by the audio device page, cleared by the root frame when it tries the output again.
  bool audio_retry_requested = false;
  // An opening of the output is under way: the root frame's try has not ended yet.
  bool audio_opening = false;
  audio::AudioOutputState output_state = audio::AudioOutputState::Unavailable;
};

// True exactly when a data root is open, the samples came from that same root and the set holds all
// four required ids.
[[nodiscard]] bool frontend_samples_ready(const SampleDesktop& desktop);

// Without playback nothing happens. Otherwise the record is cleared, the voices the samples started
// are stopped and removed (the other voices keep their order) and the audio line says so.
void stop_frontend_samples(const SampleDesktop& desktop);

// Once per frame: a token off its page (audio device, same data root) is dropped; playback off the
// Audio options page or of another data root is stopped with the message; a sample whose voices
// have all ended leaves quietly.
void frontend_sample_housekeeping(const SampleDesktop& desktop);

// Whether the retry token may be taken as a confirmation now: only on the token's data root with the
// focus on its button or nowhere, after the root frame has tried the output (and its opening has
// ended) and it runs, and when `allow` says the caller could act now. Every other outcome but a wait
// drops the token.
[[nodiscard]] bool take_audio_retry_confirmation(const SampleDesktop& desktop, const ui::UiContext& context,
                                                 bool allow);

}  // namespace zk::frontend_samples
