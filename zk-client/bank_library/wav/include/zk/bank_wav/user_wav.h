// The one acceptance check of a user's own WAV file. A user bank may replace a phrase's sound with
// a WAV of the user's; wherever such bytes enter or leave the system (an import, a preview, the bank
// library file, cue preparation) they pass `read_user_wav`, which walks the RIFF chunks, checks the
// format and the data against the bounds below and returns the format. It decodes no samples:
// playback decodes through the audio store's decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "zk/base/bytes.h"

namespace zk::bank_wav {

// A user WAV is at most 16 MiB, walks at most 1,024 chunks and plays at most 120 seconds.
inline constexpr std::size_t kMinUserWavBytes = 44;
inline constexpr std::size_t kMaxUserWavBytes = 16u * 1024 * 1024;
inline constexpr std::size_t kMaxUserWavChunks = 1024;
inline constexpr std::uint64_t kMaxUserWavSeconds = 120;
inline constexpr std::uint16_t kMaxUserWavChannels = 8;
inline constexpr std::uint32_t kMaxUserWavSampleRate = 192'000;

// The bounds as the editor shows them.
inline constexpr std::string_view kUserWavBounds =
    "Integer PCM WAV: 8/16/24/32 bit, at most 8 channels, 192 kHz, 120 seconds and 16 MiB. Nothing is "
    "written into original data.";

struct WavInfo {
  std::uint64_t frames = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::uint16_t bits_per_sample = 0;
  friend bool operator==(const WavInfo&, const WavInfo&) = default;
};

// Why a user WAV was refused, one cause per check, in the order the checks run.
struct UserWavError {
  enum class Kind : std::uint8_t {
    NotWav,             // size outside 44..16 MiB, or no RIFF/WAVE header
    LengthMismatch,     // the RIFF size does not match the length
    ExcessiveChunks,    // the 1,025th chunk, or a chunk header cut short
    TruncatedChunk,     // a chunk's data runs past the end
    SecondData,         // a second data chunk
    UnsupportedFormat,  // a second format chunk, one under 16 bytes, or a tag other than integer PCM
    InvalidPcm,         // channels, rate, bits, block alignment or byte rate out of their rules
    TruncatedPadding,   // an odd chunk without its pad byte
    MissingFormat,
    MissingData,
    IncompleteFrames,  // no frame, or a partial one
    TooLong,           // more than 120 seconds
  };
  Kind kind = Kind::NotWav;

  [[nodiscard]] std::string_view message() const noexcept;
  friend bool operator==(const UserWavError&, const UserWavError&) = default;
};

// Accepts `bytes` as a user WAV and returns its format, or the first check it fails.
[[nodiscard]] std::expected<WavInfo, UserWavError> read_user_wav(base::Bytes bytes) noexcept;

}  // namespace zk::bank_wav
