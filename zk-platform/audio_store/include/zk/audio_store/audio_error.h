// The one error of sound playback: a byte with a fixed sentence per code, shown as a status line by
// every page that plays or prepares sound. Faults found while a voice plays are kept as a
// `PlaybackFault` byte and become one of these codes when the voice list is pruned.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zk::audio_store {

enum class AudioError : std::uint8_t {
  OutputUnavailable = 0,
  OutputLost = 1,
  Undecodable = 2,
  NoSamples = 3,
  ChannelCount = 4,
  SampleRate = 5,
  DurationExceeded = 6,
  LengthChanged = 7,
  ReadFailed = 8,
  DecodingWorkExhausted = 9,
  FormatChanged = 10,
  InvalidSamples = 11,
  RequestsFinishing = 12,
  OriginalUnsupported = 13,
  SourceSize = 14,
  ChannelFull = 15,
  OutputNotOpen = 16,
};
inline constexpr std::uint8_t kAudioErrorCount = 17;
// Several operations answer one byte in which this value means success.
inline constexpr std::uint8_t kAudioSuccess = 255;

// The code's sentence exactly as the user sees it.
[[nodiscard]] std::string_view message(AudioError error) noexcept;

// The error of a byte 0 to 16; none for any other byte.
[[nodiscard]] std::optional<AudioError> audio_error_from_code(std::uint8_t code) noexcept;

[[nodiscard]] constexpr std::uint8_t code(AudioError error) noexcept {
  return static_cast<std::uint8_t>(error);
}

// The playback faults a playing source records (0 means none).
enum class PlaybackFaultKind : std::uint8_t {
  None = 0,
  ReadFailure = 1,
  WorkExhausted = 2,
  FormatChanged = 3,
  DurationExceeded = 4,
  InvalidSample = 5,
};

// The error a nonzero fault byte reports: 1 gives 8, 2 gives 9, 3 gives 10, 4 gives 6, every other
// value 11.
[[nodiscard]] AudioError audio_error_from_fault(std::uint8_t fault) noexcept;

}  // namespace zk::audio_store
