// The earlier game's one-bit landscapes: the level payload (generator words, five short names and
// either a run-length thumbnail or the full 1920 × 696 mask), the five-record legacy terrain map that
// holds its starting terrains, the thumbnail decoder, and the checked monochrome BMP view.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include "zk/base/bytes.h"

namespace zk::formats {

// A level payload, graphic included, lies within this many bytes of its start.
inline constexpr std::size_t kMaxLevelPayloadBytes = 262144;
// A thumbnail block holds at most this many bytes.
inline constexpr std::uint32_t kMaxThumbnailBlockBytes = 262144;
// A thumbnail decodes to a 160 × 58 one-bit picture: 20 bytes per row, 58 rows.
inline constexpr std::size_t kThumbnailBytes = 1160;
inline constexpr std::uint16_t kThumbnailWidth = 160;
inline constexpr std::uint16_t kThumbnailHeight = 58;
// An embedded mask is always the full landscape.
inline constexpr std::uint16_t kEmbeddedMaskWidth = 1920;
inline constexpr std::uint16_t kEmbeddedMaskHeight = 696;
inline constexpr std::size_t kEmbeddedMaskBytes = 167040;
// A payload name is at most this many bytes; the length byte 255 is refused.
inline constexpr std::size_t kMaxLevelNameBytes = 254;
// A legacy terrain map is below this many bytes and starts with this signature.
inline constexpr std::size_t kLegacyTerrainSizeLimit = 1310727;
inline constexpr std::uint16_t kLegacyTerrainSignature = 340;
inline constexpr std::size_t kLegacyTerrainRecords = 5;

struct LegacyTerrainError {
  enum class Kind : std::uint8_t {
    Truncated,
    Size,
    UnsupportedStringLength,
    UnsupportedMode,
    UnsupportedMaskFlag,
    UnsupportedDimensions,
    ThumbnailLength,
    InvalidRun,
    TrailingBytes,
    StartHeader,
  };

  Kind kind = Kind::Truncated;
  base::Truncated truncated;  // Truncated
  std::uint8_t byte = 0;      // UnsupportedMode, UnsupportedMaskFlag
  std::uint16_t width = 0;    // UnsupportedDimensions
  std::uint16_t height = 0;   // UnsupportedDimensions

  [[nodiscard]] static LegacyTerrainError of(Kind kind, std::uint8_t byte = 0) noexcept {
    LegacyTerrainError error;
    error.kind = kind;
    error.byte = byte;
    return error;
  }
  [[nodiscard]] static LegacyTerrainError from(const base::Truncated& truncated) noexcept {
    LegacyTerrainError error;
    error.truncated = truncated;
    return error;
  }

  // "invalid or unsupported legacy terrain import: " followed by the debugging form.
  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const LegacyTerrainError&, const LegacyTerrainError&) = default;
};

// A thumbnail as stored: the whole block (stream length, decoded size, runs) and its run stream.
struct RleThumbnail {
  base::Bytes bytes;
  base::Bytes runs;
};

struct SeededThumbnail {
  RleThumbnail thumbnail;
};

struct EmbeddedMask {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  base::Bytes packed;  // rows of width / 8 bytes, bit x & 7 of byte x / 8
};

// One landscape of the earlier game; every view borrows the bytes it was read from.
struct LegacyTerrainRecord {
  std::array<std::uint8_t, 2> modes{};
  std::array<std::uint32_t, 5> generator_words{};
  std::array<base::Bytes, 5> names{};  // Windows-1252 bytes; an absent name is empty
  std::variant<SeededThumbnail, EmbeddedMask> graphic;
};

struct LevelPayloadParse {
  LegacyTerrainRecord record;
  base::Bytes rest;  // the bytes after the payload
};

// Reads one payload at the start of `bytes` and hands back what follows it.
[[nodiscard]] std::expected<LevelPayloadParse, LegacyTerrainError> parse_level_payload(
    base::Bytes bytes) noexcept;

// The whole input must be one payload.
[[nodiscard]] std::expected<LegacyTerrainRecord, LegacyTerrainError> read_level_payload(
    base::Bytes bytes) noexcept;

// The five records of a legacy terrain map, in file order.
[[nodiscard]] std::expected<std::array<LegacyTerrainRecord, kLegacyTerrainRecords>, LegacyTerrainError>
parse_legacy_terrain(base::Bytes bytes) noexcept;

// Decodes the run stream of a thumbnail that the payload reader accepted; any other stream is a bug
// of the caller and ends the program.
[[nodiscard]] std::array<std::uint8_t, kThumbnailBytes> decode_rle_thumbnail(base::Bytes runs) noexcept;

// Monochrome BMP files of at most this many bytes are looked at.
inline constexpr std::size_t kMaxMonoBmpBytes = 16u * 1024 * 1024;
inline constexpr std::size_t kMonoBmpHeaderBytes = 62;
inline constexpr std::int32_t kMaxMonoBmpSide = 8192;

struct MonoBmpError {
  enum class Kind : std::uint8_t { Size, Header, UnsupportedProfile, Dimensions, PixelBoundary };
  Kind kind = Kind::Size;

  // "invalid or unsupported mono BMP: " followed by the variant name.
  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const MonoBmpError&, const MonoBmpError&) = default;
};

// A checked one-bit BMP picture, borrowing the file's bytes. What the two palette entries mean is
// the caller's decision.
struct MonoBmp {
  base::Bytes palette;  // two 4-byte entries: blue, green, red, reserved
  base::Bytes pixels;   // height rows of `stride` bytes, in file order
  std::uint32_t stride = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;  // always positive
  bool top_down = false;     // true when the first stored row is the top row
};

[[nodiscard]] std::expected<MonoBmp, MonoBmpError> parse_mono_bmp(base::Bytes bytes) noexcept;

}  // namespace zk::formats
