// The sentences of the playback error codes.
#include "zk/audio_store/audio_error.h"

#include <array>

namespace zk::audio_store {
namespace {

// Maps error codes and playback faults to `AudioError` and errors to the sentences shown for them.
// The table is indexed by the enumerator's number, so its order must follow the enum's: a sentence
// put in the wrong place shifts the text of the errors after it.
constexpr std::array<std::string_view, kAudioErrorCount> kSentences = {
    "Audio output is unavailable. Check your device and retry.",
    "Audio output was lost. Retry your device.",
    "Could not decode this file. Choose a supported PCM WAV, OGG Vorbis or FLAC file.",
    "This audio file contains no samples.",
    "Audio must have between one and eight channels.",
    "Audio must use a sample rate from 1 Hz through 192 kHz.",
    "This audio file exceeds the allowed playback duration.",
    "The audio file length changed. Inspect your data folder again.",
    "The audio file could not be read or changed during playback.",
    "This audio file exceeds the bounded decoding work.",
    "The audio format changed during playback. Choose another file.",
    "This audio file contains invalid samples.",
    "Previous audio requests are still finishing. Wait before retrying.",
    "This original frequency or loop request is unsupported by the audio backend.",
    "Audio source exceeds the supported byte limit or is empty.",
    "Audio channel has reached its bounded voice capacity.",
    "Audio output is unavailable; retry the device explicitly.",
};

}  // namespace

// The index is not checked here, so the value must be below `kAudioErrorCount`; a raw byte goes
// through `audio_error_from_code` first.
std::string_view message(AudioError error) noexcept {
  return kSentences[static_cast<std::size_t>(error)];
}

// The codes run from 0 to `kAudioErrorCount` - 1; the count itself is already refused.
std::optional<AudioError> audio_error_from_code(std::uint8_t value) noexcept {
  if (value >= kAudioErrorCount) return std::nullopt;
  return static_cast<AudioError>(value);
}

// Gives an error for any byte: a value outside the four named kinds becomes `InvalidSamples`, so a
// caller must know that a fault was raised before asking.
AudioError audio_error_from_fault(std::uint8_t fault) noexcept {
  switch (static_cast<PlaybackFaultKind>(fault)) {
    case PlaybackFaultKind::ReadFailure:
      return AudioError::ReadFailed;
    case PlaybackFaultKind::WorkExhausted:
      return AudioError::DecodingWorkExhausted;
    case PlaybackFaultKind::FormatChanged:
      return AudioError::FormatChanged;
    case PlaybackFaultKind::DurationExceeded:
      return AudioError::DurationExceeded;
    default:
      return AudioError::InvalidSamples;
  }
}

}  // namespace zk::audio_store
