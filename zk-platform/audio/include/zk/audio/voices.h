// The live voices on the UI thread: starting a voice on a channel within the channel's voice cap,
// starting the voices of the original-audio model, and pruning the list, which removes finished
// voices, reports faults as playback errors, notices a lost device and finishes opening the output.
#pragma once

#include <array>
#include <cstdint>
#include <expected>

#include "zk/audio/audio_host.h"

namespace zk::audio {

inline constexpr std::uint64_t kMaxEffectsVoices = 8;
inline constexpr std::uint64_t kMaxSpeechVoices = 4;
inline constexpr std::uint64_t kMaxChannelSourceBytes = 16'777'216;

struct PruneSummary {
  std::array<std::uint64_t, audio_store::kAudioChannelCount> voices{};  // Music, Effects, Speech
  std::uint8_t last_error = audio_store::kAudioSuccess;
  AudioOutputState output_state = AudioOutputState::Unavailable;
};

// Plays `source` on `channel`; exclusive replaces every voice of the channel, repeat loops it. The
// source is always consumed.
[[nodiscard]] std::expected<void, AudioError> play_on_channel(AudioHost& host, AudioChannel channel,
                                                              AudioSource source, bool exclusive,
                                                              bool repeat);

// Plays `source` once on `channel` beside the channel's other voices without its voice cap: an
// editor's preview, which the user starts and stops by hand. The source is always consumed.
[[nodiscard]] std::expected<void, AudioError> play_preview_on_channel(AudioHost& host, AudioChannel channel,
                                                                      AudioSource source);

// Adds a voice of the original-audio model, made by `play_source`, with its slot, gain and keep flag.
[[nodiscard]] std::expected<void, AudioError> start_original_voice(AudioHost& host, std::uint64_t slot,
                                                                   AudioChannel channel, VoiceHandle handle,
                                                                   float gain, bool keep);

PruneSummary prune_voices(AudioHost& host);

}  // namespace zk::audio
