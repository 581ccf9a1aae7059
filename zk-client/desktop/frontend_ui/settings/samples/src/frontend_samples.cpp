// The front-end samples' readiness, stop and upkeep, and the audio retry token.
#include "zk/frontend_samples/frontend_samples.h"

#include <algorithm>

#include "zk/ui/context.h"

namespace zk::frontend_samples {
namespace {

// Works out whether the front-end samples are ready, silences their voices and drops the playback
// record or retry token once its page or data root no longer matches. All of it acts through the
// pointers in `SampleDesktop`, so its fields and voice list must outlive the call. The upkeep ends
// a playback through the same stop function that callers may use directly, and a voice's slot tag
// tells samples from other Effects sounds.
[[nodiscard]] bool on_settings_choice(const SampleDesktop& desktop, std::uint8_t choice) {
  return desktop.shell_page == kSettingsShellPage && desktop.settings_page_choice == choice;
}

[[nodiscard]] bool output_open(audio::AudioOutputState state) {
  return state == audio::AudioOutputState::Ready || state == audio::AudioOutputState::Suspended;
}

}  // namespace

// The low 16 bits are masked off, so a tag matches whatever 16-bit id it carries; a voice without
// a slot never counts.
bool is_sample_voice(const audio::AudioVoice& voice) {
  return voice.channel == audio::AudioChannel::Effects && voice.original_slot &&
         (*voice.original_slot & ~std::uint64_t{0xFFFF}) == kSampleVoiceTagBase;
}

bool frontend_samples_ready(const SampleDesktop& desktop) {
  const FrontendSampleFields& fields = *desktop.fields;
  // The null test comes first because two null handles compare equal, which would let samples pass
  // with no root open.
  if (!desktop.data_root || fields.samples_root != desktop.data_root) return false;
  return std::ranges::all_of(kRequiredSampleIds, [&](std::uint16_t id) {
    const auto it = fields.samples.find(id);
    return it != fields.samples.end() && it->second != nullptr;
  });
}

void stop_frontend_samples(const SampleDesktop& desktop) {
  FrontendSampleFields& fields = *desktop.fields;
  if (!fields.playback) return;
  fields.playback.reset();
  // Only the samples' own voices stop: an unrelated effect cue plays on.
  std::vector<audio::AudioVoice>& voices = *desktop.voices;
  for (audio::AudioVoice& voice : voices) {
    if (is_sample_voice(voice)) voice.handle.stop();
  }
  std::erase_if(voices, [](const audio::AudioVoice& voice) { return is_sample_voice(voice); });
  desktop.show_audio_status(std::string(kFrontendSamplesStopped));
}

void frontend_sample_housekeeping(const SampleDesktop& desktop) {
  FrontendSampleFields& fields = *desktop.fields;
  if (fields.retry_token && !(on_settings_choice(desktop, kAudioLevelsChoice) &&
                              fields.retry_token->data_root == desktop.data_root))
    fields.retry_token.reset();
  if (!fields.playback) return;
  if (!(on_settings_choice(desktop, kAudioOptionsChoice) && desktop.data_root &&
        fields.playback->data_root == desktop.data_root)) {
    stop_frontend_samples(desktop);
    return;
  }
  const bool playing = std::ranges::any_of(*desktop.voices, [](const audio::AudioVoice& voice) {
    return is_sample_voice(voice) && !voice.handle.ended();
  });
  // A sample that ran out clears the record without a status sentence, unlike a stop.
  if (!playing) fields.playback.reset();
}

bool take_audio_retry_confirmation(const SampleDesktop& desktop, const ui::UiContext& context, bool allow) {
  FrontendSampleFields& fields = *desktop.fields;
  if (!fields.retry_token) return false;
  if (!desktop.data_root) {
    fields.retry_token.reset();
    return false;
  }
  const std::optional<ui::WidgetId> focused = ui::focused_widget(context);
  // No focus at all is accepted like focus on the button; focus on another widget falls through
  // and drops the token.
  if (fields.retry_token->data_root == desktop.data_root &&
      (!focused || *focused == fields.retry_token->button)) {
    // The root frame has not tried yet, or its opening still runs: the outcome is not known.
    if (desktop.audio_retry_requested || desktop.audio_opening) return false;
    if (!output_open(desktop.output_state)) {
      fields.retry_token.reset();
      return false;
    }
    // Tested after the output state, so a failed opening drops the token even when the caller
    // cannot act.
    if (!allow) return false;
    fields.retry_token.reset();
    return true;
  }
  fields.retry_token.reset();
  return false;
}

}  // namespace zk::frontend_samples
