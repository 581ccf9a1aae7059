// IMG records: the earlier game's single-image files, a named bitmap of 1 or 8 bits per pixel with an
// optional palette. The parse borrows the caller's bytes and never copies pixels; the accessors re-check
// the record's invariants before they hand out memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "zk/base/bytes.h"

namespace zk::formats {

// The four signature bytes "IMG" 0x1A.
inline constexpr std::uint8_t kImgSignature[4] = {'I', 'M', 'G', 0x1A};
// A record, the computed end of a record and a whole input are at most this many bytes.
inline constexpr std::uint64_t kMaxImgRecordBytes = 64ull * 1024 * 1024;
// Signature, declared length, an empty name, the depth field and both dimensions.
inline constexpr std::uint32_t kMinImgDeclaredLength = 15;
// The name holds at most this many bytes before its terminating 0.
inline constexpr std::size_t kMaxImgNameBytes = 127;
// Palettes hold at most this many colour triples.
inline constexpr std::uint16_t kMaxImgPaletteCount = 255;
// Bit 15 of the depth field says that a palette follows.
inline constexpr std::uint16_t kImgPaletteFlag = 0x8000;

// One parsed record: views into the caller's bytes.
struct ImgRecord {
  base::Bytes name;                    // without the terminating 0, not decoded as text
  base::Bytes pixels;                  // height × row_bytes
  std::optional<base::Bytes> palette;  // 3 × palette_count bytes; absent without the palette flag
  std::uint16_t palette_count = 0;
  std::uint64_t row_bytes = 0;
  std::uint16_t depth_field = 0;  // 1, 8, 0x8001 or 0x8008
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool eight_bits = false;  // true for 8 bits per pixel, false for 1
};

struct ImgError {
  enum class Kind : std::uint8_t {
    Truncated,
    WrongSignature,
    InvalidDeclaredLength,
    RecordTooLarge,
    UnterminatedOrExcessiveName,
    UnsupportedDepthField,
    ExcessivePaletteCount,
    ZeroDimension,
    ArithmeticOverflow,
    LengthMismatch,
    TrailingBytes,
  };

  Kind kind = Kind::Truncated;
  base::Truncated truncated;  // Truncated
  // InvalidDeclaredLength, RecordTooLarge (byte count), UnsupportedDepthField, ExcessivePaletteCount,
  // TrailingBytes (count).
  std::uint64_t value = 0;
  std::uint64_t declared = 0;  // LengthMismatch
  std::uint64_t expected = 0;  // LengthMismatch

  [[nodiscard]] static ImgError of(Kind kind, std::uint64_t value = 0) noexcept {
    ImgError error;
    error.kind = kind;
    error.value = value;
    return error;
  }
  [[nodiscard]] static ImgError from(const base::Truncated& truncated) noexcept {
    ImgError error;
    error.truncated = truncated;
    return error;
  }
  [[nodiscard]] static ImgError length_mismatch(std::uint64_t declared, std::uint64_t expected) noexcept {
    ImgError error;
    error.kind = Kind::LengthMismatch;
    error.declared = declared;
    error.expected = expected;
    return error;
  }

  // "invalid or unsupported IMG record: " followed by the debugging form.
  [[nodiscard]] std::string message() const;
  // The variant name, then its value in parentheses or its fields in braces.
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const ImgError&, const ImgError&) = default;
};

// A record and the bytes that follow its declared end.
struct ImgParse {
  ImgRecord record;
  base::Bytes trailing;
};

// Parses one record at the start of `bytes`; whatever follows its declared length comes back as the
// trailing bytes.
[[nodiscard]] std::expected<ImgParse, ImgError> parse_img_record(base::Bytes bytes) noexcept;

// Whole-file form: the input must be exactly one record.
[[nodiscard]] std::expected<ImgRecord, ImgError> read_img_exact(base::Bytes bytes) noexcept;

// The bytes of one row; nothing when the record's invariants do not hold or `row` is not below height.
[[nodiscard]] std::optional<base::Bytes> img_row_bytes(const ImgRecord& record, std::size_t row) noexcept;

// The palette index at (x, row) of an 8-bit record; nothing for a 1-bit record or outside the image.
[[nodiscard]] std::optional<std::uint8_t> img_pixel_at(const ImgRecord& record, std::size_t x,
                                                       std::size_t row) noexcept;

// The bit (0 or 1) at (x, row) of a 1-bit record, bit x mod 8 of byte x / 8 from the least
// significant end; nothing for an 8-bit record or outside the image.
[[nodiscard]] std::optional<std::uint8_t> img_bit_at(const ImgRecord& record, std::size_t x,
                                                     std::size_t row) noexcept;

}  // namespace zk::formats
