// SPR sprites: the checked envelope (signature, name, marker, palette, tail) and the metadata derived
// from it (group table, sprite header, frame table, pixel blob), read under one of five profiles; and
// the selection of a frame by animation phase. Everything here borrows the caller's bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <optional>
#include <string>

#include "zk/base/bytes.h"

namespace zk::formats {

// The five ways a sprite can be read. Each fixes the marker and the palette size the record carries;
// the first three are packed sprites with a group table, the last two theme sprites.
enum class SprProfile : std::uint8_t {
  Packed80 = 0,  // marker 0xC008, 80 colours
  Packed16 = 1,  // marker 0xC008, 16 colours
  Packed32 = 2,  // marker 0xC008, 32 colours
  Theme80 = 3,   // marker 0x8008, 80 colours
  Theme32 = 4,   // marker 0x8008, 32 colours
};

inline constexpr std::array<SprProfile, 5> kSprProfiles = {SprProfile::Packed80, SprProfile::Packed16,
                                                           SprProfile::Packed32, SprProfile::Theme80,
                                                           SprProfile::Theme32};

inline constexpr std::uint8_t kSprSignature[4] = {'S', 'P', 'R', 0x1A};
// A record, and a whole input in the whole-file reads, are at most this many bytes.
inline constexpr std::uint64_t kMaxSprRecordBytes = 4ull * 1024 * 1024;
inline constexpr std::uint32_t kMinSprDeclaredLength = 14;
inline constexpr std::size_t kMaxSprNameBytes = 127;
inline constexpr std::uint16_t kSprPackedMarker = 0xC008;
inline constexpr std::uint16_t kSprThemeMarker = 0x8008;
// Marker bit 14: the tail starts with a group table.
inline constexpr std::uint16_t kSprGroupTableFlag = 0x4000;
inline constexpr std::size_t kSprFrameRecordBytes = 12;
inline constexpr std::size_t kSprGroupRecordBytes = 12;
// Animation flags: bit 0 makes phases wrap, bit 1 plays the frames back and forth.
inline constexpr std::uint16_t kSprFlagWrap = 0x0001;
inline constexpr std::uint16_t kSprFlagPingPong = 0x0002;

[[nodiscard]] constexpr std::uint8_t spr_profile_number(SprProfile profile) noexcept {
  return static_cast<std::uint8_t>(profile);
}
// The profile of a number a caller holds (0 ..= 4); nothing for any other number.
[[nodiscard]] constexpr std::optional<SprProfile> spr_profile_from_number(std::uint8_t number) noexcept {
  if (number >= kSprProfiles.size()) return std::nullopt;
  return kSprProfiles[number];
}
[[nodiscard]] constexpr bool spr_profile_is_packed(SprProfile profile) noexcept {
  return spr_profile_number(profile) < 3;
}
[[nodiscard]] constexpr std::uint16_t spr_profile_marker(SprProfile profile) noexcept {
  return spr_profile_is_packed(profile) ? kSprPackedMarker : kSprThemeMarker;
}
[[nodiscard]] constexpr std::uint16_t spr_profile_palette_count(SprProfile profile) noexcept {
  switch (profile) {
    case SprProfile::Packed80:
    case SprProfile::Theme80:
      return 80;
    case SprProfile::Packed16:
      return 16;
    case SprProfile::Packed32:
    case SprProfile::Theme32:
      return 32;
  }
  return 0;
}

// The envelope: views into the caller's bytes.
struct SprEnvelope {
  base::Bytes name;     // without the 0 byte, not decoded as text
  base::Bytes palette;  // 3 × palette_count bytes
  base::Bytes tail;     // everything after the palette up to the declared length
  std::uint64_t declared_length = 0;
  std::uint64_t tail_offset = 0;  // 13 + name length + 3 × palette count
  std::uint16_t marker = 0;
  std::uint16_t palette_count = 0;
  base::Bytes trailing;  // input after the declared length (parse_spr_envelope only)
};

// One 12-byte frame record. The location is a byte offset into the blob for theme sprites and
// (group << 24) | offset within the decoded group for packed sprites.
struct SprFrame {
  std::uint32_t location = 0;
  std::int16_t x0 = 0;
  std::int16_t y0 = 0;
  std::int16_t x1 = 0;
  std::int16_t y1 = 0;

  [[nodiscard]] std::int32_t width() const noexcept { return std::int32_t{x1} - std::int32_t{x0}; }
  [[nodiscard]] std::int32_t height() const noexcept { return std::int32_t{y1} - std::int32_t{y0}; }
  friend bool operator==(const SprFrame&, const SprFrame&) = default;
};

// One 12-byte group record of a packed sprite.
struct SprGroupRecord {
  std::uint32_t offset = 0;  // of the compressed bytes within the blob
  std::uint32_t reserved = 0;
  std::uint32_t decoded_size = 0;
  friend bool operator==(const SprGroupRecord&, const SprGroupRecord&) = default;
};

// The sprite header fields that phase selection needs.
struct SprSpriteHeader {
  std::uint32_t header_word = 0;
  std::uint16_t flags = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t frame_count = 0;
};

// The metadata: views into the caller's bytes.
struct SprMetadata {
  base::Bytes groups;  // 12 × group_count bytes; empty without the group table
  base::Bytes frames;  // 12 × frame_count bytes
  base::Bytes blob;
  std::uint64_t blob_offset = 0;  // from the start of the record
  std::uint32_t header_word = 0;
  std::uint16_t flags = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t frame_count = 0;
  std::uint16_t group_count = 0;
  SprProfile profile = SprProfile::Packed80;

  [[nodiscard]] SprSpriteHeader header() const noexcept {
    return {header_word, flags, width, height, frame_count};
  }
};

struct SprEnvelopeError {
  enum class Kind : std::uint8_t {
    Truncated,
    WrongSignature,
    InvalidDeclaredLength,
    RecordTooLarge,
    UnterminatedOrExcessiveName,
    UnsupportedMarker,
    UnsupportedPaletteCount,
    EmptyOpaqueTail,
    TrailingBytes,
  };
  Kind kind = Kind::Truncated;
  base::Truncated truncated;  // Truncated
  // InvalidDeclaredLength, RecordTooLarge, UnsupportedMarker, UnsupportedPaletteCount, TrailingBytes.
  std::uint64_t value = 0;

  [[nodiscard]] static SprEnvelopeError of(Kind kind, std::uint64_t value = 0) noexcept {
    SprEnvelopeError error;
    error.kind = kind;
    error.value = value;
    return error;
  }
  [[nodiscard]] static SprEnvelopeError from(const base::Truncated& truncated) noexcept {
    SprEnvelopeError error;
    error.truncated = truncated;
    return error;
  }
  // "invalid or unsupported SPR envelope: " followed by the debugging form.
  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const SprEnvelopeError&, const SprEnvelopeError&) = default;
};

struct SprMetadataError {
  enum class Kind : std::uint8_t {
    Truncated,
    UnsupportedProfile,
    InconsistentEnvelope,
    RecordTooLarge,
    SizeOverflow
  };
  Kind kind = Kind::Truncated;
  base::Truncated truncated;              // Truncated: offsets relative to the tail
  std::uint16_t marker = 0;               // UnsupportedProfile
  std::uint16_t palette_entry_count = 0;  // UnsupportedProfile
  std::uint64_t value = 0;                // RecordTooLarge

  [[nodiscard]] static SprMetadataError of(Kind kind, std::uint64_t value = 0) noexcept {
    SprMetadataError error;
    error.kind = kind;
    error.value = value;
    return error;
  }
  [[nodiscard]] static SprMetadataError from(const base::Truncated& truncated) noexcept {
    SprMetadataError error;
    error.truncated = truncated;
    return error;
  }
  [[nodiscard]] static SprMetadataError unsupported_profile(std::uint16_t marker,
                                                            std::uint16_t count) noexcept {
    SprMetadataError error;
    error.kind = Kind::UnsupportedProfile;
    error.marker = marker;
    error.palette_entry_count = count;
    return error;
  }
  // "invalid or unsupported SPR metadata: " followed by the debugging form.
  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const SprMetadataError&, const SprMetadataError&) = default;
};

// Parses the record at the start of `bytes` under `profile`; bytes after the declared length are
// returned in `trailing`.
[[nodiscard]] std::expected<SprEnvelope, SprEnvelopeError> parse_spr_envelope(base::Bytes bytes,
                                                                              SprProfile profile) noexcept;
// Whole-file form: at most 4 MiB of input and nothing after the record.
[[nodiscard]] std::expected<SprEnvelope, SprEnvelopeError> read_spr_envelope_for_profile(
    base::Bytes bytes, SprProfile profile) noexcept;
// The whole-file form under profile 0.
[[nodiscard]] std::expected<SprEnvelope, SprEnvelopeError> read_spr_envelope(base::Bytes bytes) noexcept;

[[nodiscard]] std::expected<SprMetadata, SprMetadataError> parse_spr_metadata(const SprEnvelope& envelope,
                                                                              SprProfile profile) noexcept;

// Frame i when its 12 bytes fit in the frame table.
[[nodiscard]] std::optional<SprFrame> spr_frame_record(const SprMetadata& metadata, std::size_t i) noexcept;
// Group i when its 12 bytes fit in the group table.
[[nodiscard]] std::optional<SprGroupRecord> spr_group_record(const SprMetadata& metadata,
                                                             std::size_t i) noexcept;

// The frame records of a table in order, read in place; a partial last record is ignored.
class SprFrameList {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = SprFrame;
    using difference_type = std::ptrdiff_t;
    using reference = SprFrame;
    using pointer = void;
    Iterator() = default;
    Iterator(base::Bytes table, std::size_t index) noexcept : table_(table), index_(index) {}
    [[nodiscard]] SprFrame operator*() const noexcept;
    Iterator& operator++() noexcept {
      ++index_;
      return *this;
    }
    Iterator operator++(int) noexcept {
      Iterator before = *this;
      ++index_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a.index_ == b.index_; }

   private:
    base::Bytes table_;
    std::size_t index_ = 0;
  };

  explicit SprFrameList(base::Bytes table) noexcept : table_(table) {}
  [[nodiscard]] std::size_t size() const noexcept { return table_.size() / kSprFrameRecordBytes; }
  [[nodiscard]] SprFrame operator[](std::size_t i) const noexcept { return *Iterator(table_, i); }
  [[nodiscard]] Iterator begin() const noexcept { return {table_, 0}; }
  [[nodiscard]] Iterator end() const noexcept { return {table_, size()}; }

 private:
  base::Bytes table_;
};

[[nodiscard]] SprFrameList spr_frames(const SprMetadata& metadata) noexcept;

// The frame a phase selects, with its size and where the sprite's centre falls inside it.
struct SprFrameSelection {
  std::uint16_t frame = 0;
  SprFrame record;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t hotspot_x = 0;
  std::int32_t hotspot_y = 0;
  friend bool operator==(const SprFrameSelection&, const SprFrameSelection&) = default;
};

struct SprPhaseError {
  enum class Kind : std::uint8_t { NoFrames, NegativeFrameIndex, FrameIndexOutOfRange };
  Kind kind = Kind::NoFrames;
  std::int32_t index = 0;         // NegativeFrameIndex, FrameIndexOutOfRange
  std::uint16_t frame_count = 0;  // FrameIndexOutOfRange

  // "unsupported SPR phase selection: " followed by the debugging form.
  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const SprPhaseError&, const SprPhaseError&) = default;
};

// The frame index a phase selects from a sprite header alone (the frame table is not consulted).
[[nodiscard]] std::expected<std::uint16_t, SprPhaseError> spr_frame_index_for_phase(
    const SprSpriteHeader& header, std::int32_t phase) noexcept;
[[nodiscard]] std::expected<SprFrameSelection, SprPhaseError> spr_frame_for_phase(
    const SprMetadata& metadata, std::int32_t phase) noexcept;

}  // namespace zk::formats
