// The RIFF walk of a user WAV. Every offset and end is computed in 64 bits with checked arithmetic,
// so that a chunk size near 4 GiB cannot wrap past the end of the file.
#include "zk/bank_wav/user_wav.h"

#include <algorithm>
#include <optional>

#include "zk/base/checked.h"

namespace zk::bank_wav {
namespace {

// The reader takes integer PCM alone, so floating point (tag 3) and extensible (0xFFFE) files are
// refused even when their other fields look sound.
constexpr std::uint16_t kPcmTag = 1;
// The last field read_format reads is the two bytes at offset 14, so 16 bytes must be present;
// bytes after them are ignored.
constexpr std::size_t kFormatFieldBytes = 16;

// Checks no bounds: the caller must know that the whole tag fits at `offset`. The comparison is
// case-sensitive and includes the trailing space of "fmt ".
bool has_tag(base::Bytes bytes, std::size_t offset, std::string_view tag) noexcept {
  return std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char t, std::uint8_t b) { return static_cast<std::uint8_t>(t) == b; });
}

struct PcmFormat {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits = 0;
};

std::expected<PcmFormat, UserWavError> read_format(base::Bytes data) noexcept {
  using Kind = UserWavError::Kind;
  // The size test has to come first, because the reads below reach up to byte 15.
  if (data.size() < kFormatFieldBytes || base::read_u16_le(data, 0) != kPcmTag)
    return std::unexpected(UserWavError{Kind::UnsupportedFormat});
  const PcmFormat format{base::read_u16_le(data, 2), base::read_u32_le(data, 4), base::read_u16_le(data, 12),
                         base::read_u16_le(data, 14)};
  const std::uint32_t byte_rate = base::read_u32_le(data, 8);
  const bool bits_ok = format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32;
  // Block alignment and byte rate are recomputed, not trusted: 24-bit stereo at 48,000 Hz needs 2
  // * 24 / 8 = 6 and 48,000 * 6 = 288,000. At least one channel of at least 8 bits also means that
  // an accepted block_align is 1 or more, and read_user_wav divides by it.
  const bool sound = format.channels >= 1 && format.channels <= kMaxUserWavChannels &&
                     format.sample_rate >= 1 && format.sample_rate <= kMaxUserWavSampleRate && bits_ok &&
                     std::uint32_t{format.block_align} == std::uint32_t{format.channels} * format.bits / 8 &&
                     std::uint64_t{byte_rate} == std::uint64_t{format.sample_rate} * format.block_align;
  if (!sound) return std::unexpected(UserWavError{Kind::InvalidPcm});
  return format;
}

}  // namespace

std::string_view UserWavError::message() const noexcept {
  switch (kind) {
    case Kind::NotWav:
      return "Choose a complete integer PCM WAV no larger than 16 MiB.";
    case Kind::LengthMismatch:
      return "The WAV length is truncated or has trailing bytes.";
    case Kind::ExcessiveChunks:
      return "Invalid or excessive WAV chunks.";
    case Kind::TruncatedChunk:
      return "A WAV chunk is truncated.";
    case Kind::SecondData:
      return "User WAVs need one data chunk.";
    case Kind::UnsupportedFormat:
      return "User sounds support one integer PCM format chunk (8/16/24/32 bit).";
    case Kind::InvalidPcm:
      return "The PCM channel/rate/block alignment is invalid.";
    case Kind::TruncatedPadding:
      return "The WAV chunk padding is truncated.";
    case Kind::MissingFormat:
      return "The WAV format chunk is missing.";
    case Kind::MissingData:
      return "The WAV sound data is missing.";
    case Kind::IncompleteFrames:
      return "The WAV contains empty or incomplete PCM frames.";
    case Kind::TooLong:
      return "User phrase audio must be at most 120 seconds.";
  }
  // Reached only when `kind` holds none of the listed values. The switch has no default, so a
  // compiler can warn about a new Kind without a sentence.
  return "Choose a complete integer PCM WAV no larger than 16 MiB.";
}

std::expected<WavInfo, UserWavError> read_user_wav(base::Bytes bytes) noexcept {
  using Kind = UserWavError::Kind;
  const std::uint64_t length = bytes.size();
  // The minimum length is tested first, since the tag and size reads that follow check no bounds
  // themselves.
  if (length < kMinUserWavBytes || length > kMaxUserWavBytes || !has_tag(bytes, 0, "RIFF") ||
      !has_tag(bytes, 8, "WAVE"))
    return std::unexpected(UserWavError{Kind::NotWav});
  // The RIFF size leaves out its own tag and size field: a 46-byte file stores 38. Widening before
  // the addition keeps a stored 0xFFFFFFFF from wrapping to 7.
  if (std::uint64_t{base::read_u32_le(bytes, 4)} + 8 != length)
    return std::unexpected(UserWavError{Kind::LengthMismatch});

  std::optional<PcmFormat> format;
  // Being optional keeps an empty data chunk (IncompleteFrames) apart from an absent one
  // (MissingData).
  std::optional<std::uint64_t> data_size;
  std::size_t chunks = 0;
  std::uint64_t offset = 12;
  while (offset < length) {
    // The loop condition keeps the subtraction from going below zero. Fewer than 8 bytes cannot
    // hold a chunk's tag and size.
    if (chunks == kMaxUserWavChunks || length - offset < 8)
      return std::unexpected(UserWavError{Kind::ExcessiveChunks});
    ++chunks;
    const auto at = static_cast<std::size_t>(offset);
    const std::uint64_t size = base::read_u32_le(bytes, at + 4);
    // Both sums stay far below 2^64: offset is under 16 MiB and size under 4 GiB.
    const std::uint64_t data_end = *base::checked_add<std::uint64_t>(offset + 8, size);
    if (data_end > length) return std::unexpected(UserWavError{Kind::TruncatedChunk});
    if (has_tag(bytes, at, "data")) {
      if (data_size) return std::unexpected(UserWavError{Kind::SecondData});
      data_size = size;
    } else if (has_tag(bytes, at, "fmt ")) {
      if (format) return std::unexpected(UserWavError{Kind::UnsupportedFormat});
      // The data_end check above guarantees that this range lies inside the file.
      auto read = read_format(bytes.subspan(at + 8, static_cast<std::size_t>(size)));
      if (!read) return std::unexpected(read.error());
      format = *read;
    }
    // An odd-sized chunk is followed by one pad byte that its size does not count; the last chunk
    // needs it too.
    const std::uint64_t next = *base::checked_add<std::uint64_t>(data_end, size % 2);
    if (next > length) return std::unexpected(UserWavError{Kind::TruncatedPadding});
    // Each pass advances by at least 8 bytes and not past the end, so the walk stops exactly at
    // `length`.
    offset = next;
  }
  // Judged after the walk, so that format and data may come in either order.
  if (!format) return std::unexpected(UserWavError{Kind::MissingFormat});
  if (!data_size) return std::unexpected(UserWavError{Kind::MissingData});
  if (*data_size == 0 || *data_size % format->block_align != 0)
    return std::unexpected(UserWavError{Kind::IncompleteFrames});
  const std::uint64_t frames = *data_size / format->block_align;
  // Comparing frames avoids rounding a duration: at 8,000 Hz, 960,000 frames pass and 960,001 do
  // not.
  if (frames > kMaxUserWavSeconds * format->sample_rate) return std::unexpected(UserWavError{Kind::TooLong});
  return WavInfo{frames, format->sample_rate, format->channels, format->bits};
}

}  // namespace zk::bank_wav
