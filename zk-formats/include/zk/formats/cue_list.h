// Cue metadata lists: the small file in which the earlier game describes the sounds of a bank, one
// record per cue with its name, WAV file name and description, written with the object tags and
// class name of a class-serialisation library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"

namespace zk::formats {

inline constexpr std::size_t kMaxCueFileBytes = 65536;
inline constexpr std::size_t kMaxCueCount = 256;

enum class CueTextField : std::uint8_t { Name = 0, WavFilename = 1, Description = 2 };

[[nodiscard]] std::string_view cue_text_field_name(CueTextField field) noexcept;

struct CueMetadataEntry {
  std::string_view name;
  std::string_view wav_filename;
  std::string_view description;
};

struct CueMetadata {
  std::vector<CueMetadataEntry> entries;
  base::Bytes bytes;
};

struct CueMetadataError {
  enum class Kind : std::uint8_t {
    Truncated,
    LimitExceeded,
    UnsupportedObjectTag,
    UnsupportedSchema,
    UnsupportedClassLength,
    UnsupportedClass,
    UnsupportedStringLength,
    NonAsciiString,
    InvalidWavFilename,
    TrailingBytes,
    AllocationFailed
  };
  Kind kind = Kind::Truncated;
  base::Truncated truncated;  // Truncated
  std::string_view label;     // LimitExceeded: "file bytes" or "cue count"
  std::uint64_t cue = 0;  // UnsupportedObjectTag, UnsupportedStringLength, NonAsciiString, InvalidWavFilename
  std::uint16_t value = 0;  // UnsupportedObjectTag (tag), UnsupportedSchema, UnsupportedClassLength
  CueTextField field = CueTextField::Name;
  std::uint64_t count = 0;  // TrailingBytes

  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const CueMetadataError&, const CueMetadataError&) = default;
};

// The entries borrow `bytes`.
[[nodiscard]] std::expected<CueMetadata, CueMetadataError> parse_bank_names(base::Bytes bytes);
[[nodiscard]] std::expected<std::string_view, CueMetadataError> read_bank_name_entry(base::ByteReader& reader,
                                                                                     std::size_t cue,
                                                                                     CueTextField field);
// The WAV file name rules (printable, no reserved characters, no device stem).
[[nodiscard]] bool is_valid_cue_wav_filename(std::string_view name) noexcept;

}  // namespace zk::formats
