// The voice list: per-channel caps for ordinary voices, the voices of the original-audio model, and
// pruning, which also carries the output's opening and loss through the host's state.
#include "zk/audio/voices.h"

#include <algorithm>

#include "zk/base/crash.h"

namespace zk::audio {
namespace {

using audio_store::code;
using audio_store::kAudioSuccess;

// A suspended output still counts: voices may join the list while it is paused and are left
// paused.
[[nodiscard]] bool usable(AudioOutputState state) noexcept {
  return state == AudioOutputState::Ready || state == AudioOutputState::Suspended;
}

[[nodiscard]] AudioOutputState opened_state(const AudioHost& host) noexcept {
  return host.paused() ? AudioOutputState::Suspended : AudioOutputState::Ready;
}

[[nodiscard]] std::expected<void, AudioError> failed(AudioHost& host, AudioError error) {
  host.set_last_error(code(error));
  return std::unexpected(error);
}

}  // namespace

// Settles a pending opening first, then a lost output, and only then looks at the voices, so an
// opening that has just arrived is checked for loss in the same call.
PruneSummary prune_voices(AudioHost& host) {
  if (host.pending()) {
    const std::uint8_t polled = host.poll_audio_output();
    if (polled == kPollReceived) {
      host.set_pending(false);
      host.set_output_state(opened_state(host));
      host.set_last_error(kAudioSuccess);
    } else if (polled != kPollNothingYet) {
      host.set_pending(false);
      host.close_audio_output();
      host.set_output_state(AudioOutputState::Unavailable);
      // Any other poll value is itself an error code and is recorded unchanged: a missing device
      // gives 0.
      host.set_last_error(polled);
    }
  }
  // A loss is handled once: the state becomes Lost, which usable() refuses, so later prunes take
  // the other branch until the output is opened again.
  if (usable(host.output_state()) && host.audio_output_lost()) {
    std::vector<AudioVoice>& voices = host.voices();
    for (AudioVoice& voice : voices) voice.handle.stop();
    voices.clear();
    host.close_audio_output();
    host.set_output_state(AudioOutputState::Lost);
    host.set_last_error(code(AudioError::OutputLost));
  } else {
    // The count is read before the voices are looked at, so that a buffer rendered meanwhile makes
    // the next prune look again.
    const Mixer* mixer = host.mixer().get();
    const std::uint64_t renders = mixer != nullptr ? mixer->renders() : 0;
    if (host.voices_need_scan(mixer, renders)) {
      std::vector<AudioVoice>& voices = host.voices();
      std::erase_if(voices, [&](AudioVoice& voice) {
        // Tested before `keep`, so a kept voice is removed too when its sound fails. With several
        // faults in one look, the last in the list decides the recorded error.
        if (const std::uint8_t fault = voice.handle.fault(); fault != 0) {
          host.set_last_error(code(audio_store::audio_error_from_fault(fault)));
          voice.handle.stop();
          return true;
        }
        return !voice.keep && voice.handle.queued() == 0;
      });
      // Sounds decoded while they play are decoded ahead here, on the UI thread, before the mixer
      // needs them; a looping sound gets its next pass ready here too.
      for (AudioVoice& voice : voices) voice.handle.prepare_ahead();
      host.mark_voices_scanned(mixer, renders);
    }
  }
  PruneSummary summary;
  summary.voices = host.voice_census().voices;
  summary.last_error = host.last_error();
  summary.output_state = host.output_state();
  return summary;
}

namespace {

// Starts the sound first and removes other voices only once that worked, so an exclusive request
// that the mixer refuses leaves its channel playing. `capped` is false for previews, which still
// pass the size test.
std::expected<void, AudioError> play_voice(AudioHost& host, AudioChannel channel, AudioSource source,
                                           bool exclusive, bool repeat, bool capped) {
  static_cast<void>(prune_voices(host));
  if (!usable(host.output_state())) return failed(host, AudioError::OutputNotOpen);
  if (channel != AudioChannel::Music && source.length > kMaxChannelSourceBytes) {
    return failed(host, AudioError::SourceSize);
  }
  std::vector<AudioVoice>& voices = host.voices();
  const auto ordinary =
      static_cast<std::uint64_t>(std::count_if(voices.begin(), voices.end(), [&](const AudioVoice& v) {
        return v.channel == channel && !v.original_slot.has_value();
      }));
  // An exclusive voice needs no room, since it empties its channel below. Music has no cap here.
  if (!exclusive && capped) {
    if ((channel == AudioChannel::Effects && ordinary >= kMaxEffectsVoices) ||
        (channel == AudioChannel::Speech && ordinary >= kMaxSpeechVoices)) {
      return failed(host, AudioError::ChannelFull);
    }
  }
  auto handle = host.play_source(channel, std::move(source), repeat);
  if (!handle) return failed(host, handle.error());
  // The output can go while the source is being started. The prune then clears the list and sets
  // the state to Lost.
  if (host.audio_output_lost()) {
    handle->stop();
    static_cast<void>(prune_voices(host));
    return failed(host, AudioError::OutputLost);
  }
  // Set while the voice is still paused, so that the callback mixes no buffer at another volume.
  handle->set_volume(host.channel_factor(channel));
  if (exclusive) {
    // Voices with an original slot on this channel go too. The new handle is not in the list yet,
    // so it is not stopped with them.
    std::erase_if(voices, [&](AudioVoice& voice) {
      if (voice.channel != channel) return false;
      voice.handle.stop();
      return true;
    });
  }
  if (host.output_state() == AudioOutputState::Ready &&
      !(channel != AudioChannel::Music && host.match_paused())) {
    handle->set_paused(false);
  }
  // Read before the next line moves the handle: its braces are evaluated left to right, so a call
  // after the move would use an emptied handle.
  const std::uint32_t rate = handle->sample_rate();
  voices.push_back(AudioVoice{std::nullopt, std::move(*handle), rate, 1.0F, false, channel});
  host.set_last_error(kAudioSuccess);
  return {};
}

}  // namespace

std::expected<void, AudioError> play_on_channel(AudioHost& host, AudioChannel channel, AudioSource source,
                                                bool exclusive, bool repeat) {
  return play_voice(host, channel, std::move(source), exclusive, repeat, true);
}

std::expected<void, AudioError> play_preview_on_channel(AudioHost& host, AudioChannel channel,
                                                        AudioSource source) {
  return play_voice(host, channel, std::move(source), false, false, false);
}

std::expected<void, AudioError> start_original_voice(AudioHost& host, std::uint64_t slot,
                                                     AudioChannel channel, VoiceHandle handle, float gain,
                                                     bool keep) {
  if (host.audio_output_lost()) {
    handle.stop();
    static_cast<void>(prune_voices(host));
    return std::unexpected(AudioError::OutputLost);
  }
  std::vector<AudioVoice>& voices = host.voices();
  // Ordinary voices have an empty slot, which equals no number, so they do not match even slot 0.
  const bool present = std::any_of(voices.begin(), voices.end(),
                                   [&](const AudioVoice& voice) { return voice.original_slot == slot; });
  ZK_CHECK(!present, "assertion failed: !self.original_present(slot)");
  handle.set_volume(host.channel_factor(channel) * gain);
  // Unlike in play_voice, a match pause holds an original voice on the music channel as well.
  if (host.output_state() == AudioOutputState::Ready && !host.match_paused()) handle.set_paused(false);
  const std::uint32_t rate = handle.sample_rate();
  voices.push_back(AudioVoice{slot, std::move(handle), rate, gain, keep, channel});
  host.set_last_error(kAudioSuccess);
  return {};
}

}  // namespace zk::audio
