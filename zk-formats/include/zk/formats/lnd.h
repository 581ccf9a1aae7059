// LND containers: the earlier game's saved 1920 × 696 landscape, a small header, two arrays of 8-byte
// records, four embedded IMG records and two short byte strings. The parse borrows the caller's bytes;
// the embedded images are views into the same buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "zk/base/bytes.h"
#include "zk/formats/img.h"

namespace zk::formats {

// The four signature bytes "LND" 0x1A.
inline constexpr std::uint8_t kLndSignature[4] = {'L', 'N', 'D', 0x1A};
// A container and a whole input are at most this many bytes.
inline constexpr std::uint64_t kMaxLndContainerBytes = 64ull * 1024 * 1024;
// Header, dimensions, roof word and both record counts with empty arrays.
inline constexpr std::uint32_t kMinLndDeclaredLength = 28;
// The only landscape size the container holds.
inline constexpr std::uint32_t kLndWidth = 1920;
inline constexpr std::uint32_t kLndHeight = 696;
// Each record array holds at most this many fixed 8-byte records.
inline constexpr std::uint32_t kMaxLndRecordCount = 32;
inline constexpr std::size_t kLndRecordBytes = 8;
inline constexpr std::size_t kLndImageCount = 4;

// One parsed container: views into the caller's bytes.
struct LndLandscape {
  std::array<ImgRecord, kLndImageCount> images;  // in file order
  base::Bytes bytes;                             // the container's declared-length bytes
  std::uint32_t declared_length = 0;
  base::Bytes records_a;  // record_count_a × 8 bytes, uninterpreted
  std::uint32_t record_count_a = 0;
  base::Bytes records_b;  // record_count_b × 8 bytes, uninterpreted
  std::uint32_t record_count_b = 0;
  base::Bytes text0;  // not decoded
  base::Bytes text1;  // not decoded
  std::uint32_t width = kLndWidth;
  std::uint32_t height = kLndHeight;
  std::uint32_t roof_word = 0;
};

struct LndError {
  enum class Kind : std::uint8_t {
    Truncated,
    WrongSignature,
    InvalidDeclaredLength,
    RecordTooLarge,
    UnsupportedDimensions,
    ExcessiveRecordCount,
    ArithmeticOverflow,
    Image,
    LengthMismatch,
    TrailingBytes,
  };

  Kind kind = Kind::Truncated;
  base::Truncated truncated;  // Truncated
  // InvalidDeclaredLength (declared length), RecordTooLarge (byte count), TrailingBytes (count).
  std::uint64_t value = 0;
  std::uint32_t width = 0;     // UnsupportedDimensions
  std::uint32_t height = 0;    // UnsupportedDimensions
  std::uint8_t array = 0;      // ExcessiveRecordCount: 0 for A, 1 for B
  std::uint32_t count = 0;     // ExcessiveRecordCount
  std::uint8_t index = 0;      // Image: 0 ..= 3
  std::uint64_t offset = 0;    // Image: where that image starts in the container
  ImgError image_error;        // Image
  std::uint64_t declared = 0;  // LengthMismatch
  std::uint64_t parsed = 0;    // LengthMismatch

  [[nodiscard]] static LndError of(Kind kind, std::uint64_t value = 0) noexcept {
    LndError error;
    error.kind = kind;
    error.value = value;
    return error;
  }
  [[nodiscard]] static LndError from(const base::Truncated& truncated) noexcept {
    LndError error;
    error.truncated = truncated;
    return error;
  }
  [[nodiscard]] static LndError unsupported_dimensions(std::uint32_t width, std::uint32_t height) noexcept {
    LndError error;
    error.kind = Kind::UnsupportedDimensions;
    error.width = width;
    error.height = height;
    return error;
  }
  [[nodiscard]] static LndError excessive_record_count(std::uint8_t array, std::uint32_t count) noexcept {
    LndError error;
    error.kind = Kind::ExcessiveRecordCount;
    error.array = array;
    error.count = count;
    return error;
  }
  [[nodiscard]] static LndError image(std::uint8_t index, std::uint64_t offset,
                                      const ImgError& cause) noexcept {
    LndError error;
    error.kind = Kind::Image;
    error.index = index;
    error.offset = offset;
    error.image_error = cause;
    return error;
  }
  [[nodiscard]] static LndError length_mismatch(std::uint64_t declared, std::uint64_t parsed) noexcept {
    LndError error;
    error.kind = Kind::LengthMismatch;
    error.declared = declared;
    error.parsed = parsed;
    return error;
  }

  // "invalid or unsupported LND container: " followed by the debugging form.
  [[nodiscard]] std::string message() const;
  // The variant name, then its value in parentheses or its fields in braces.
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const LndError&, const LndError&) = default;
};

// A container and the bytes that follow its declared end.
struct LndParse {
  LndLandscape landscape;
  base::Bytes trailing;
};

// Parses a container at the start of `bytes`; bytes after the declared length come back as trailing.
[[nodiscard]] std::expected<LndParse, LndError> parse_lnd_landscape(base::Bytes bytes) noexcept;

// Whole-file form: the input must be exactly one container.
[[nodiscard]] std::expected<LndLandscape, LndError> read_lnd_exact(base::Bytes bytes) noexcept;

// Parses the embedded image number `index` at the cursor and advances the cursor by the image's
// declared length. The cursor must be over the container's declared-length bytes, so that its
// position is the container offset an error names.
[[nodiscard]] std::expected<ImgRecord, LndError> parse_lnd_image(base::ByteReader& cursor,
                                                                 std::uint8_t index) noexcept;

}  // namespace zk::formats
