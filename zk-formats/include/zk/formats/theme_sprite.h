// Theme sprites, whose pixels are stored uncompressed. An ordinary theme sprite is an SPR record read
// under profile 3 or 4, decoded by copying its blob and remapping stored palette indices to the
// caller's slots. A plain theme sprite is a stricter stand-alone reading of the same layout with its
// own limits and frames stored one after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/formats/spr.h"

namespace zk::formats {

// The remap of an ordinary theme sprite touches at most this many bytes.
inline constexpr std::uint64_t kMaxThemeSpriteWork = 16'777'216;
// Plain theme sprites: record size, name, frames and pixel limits.
inline constexpr std::uint64_t kMaxPlainThemeSpriteBytes = 16'777'216;
inline constexpr std::uint32_t kMinPlainThemeSpriteDeclaredLength = 8;
inline constexpr std::size_t kMaxPlainThemeSpriteNameBytes = 31;
inline constexpr std::uint16_t kMaxPlainThemeSpritePaletteCount = 255;
inline constexpr std::int32_t kMaxPlainThemeSpriteFrames = 256;
inline constexpr std::int32_t kMaxPlainThemeSpriteAxis = 4096;
inline constexpr std::uint64_t kMaxPlainThemeSpriteFramePixels = 4'194'304;
inline constexpr std::uint64_t kMaxPlainThemeSpritePixels = 16'777'216;

// An ordinary theme sprite: the checked views and the profile (Theme80 or Theme32) it was read under.
struct ThemeSprite {
  SprEnvelope envelope;
  SprMetadata metadata;
  SprProfile profile = SprProfile::Theme80;
};

// The remapped copy of a theme sprite's blob (same length), with the metadata it belongs to.
struct DecodedThemeSprite {
  std::vector<std::uint8_t> pixels;
  SprMetadata metadata;
};

struct OrdinaryThemeSprError {
  enum class Kind : std::uint8_t {
    Envelope,
    UnsupportedProfile,
    Layout,
    Selection,
    NegativeExtent,
    UnsafeNarrowFrame,
    FrameOutsideBlob,
    WorkLimitExceeded,
    MissingProfileMapping,
    UnmappedIndex,
    SizeOverflow,
    AllocationFailed,
  };
  Kind kind = Kind::Envelope;
  SprEnvelopeError envelope;     // Envelope
  SprMetadataError layout;       // Layout
  SprPhaseError selection;       // Selection
  std::uint8_t profile = 0;      // UnsupportedProfile
  std::uint64_t frame = 0;       // NegativeExtent, UnsafeNarrowFrame, FrameOutsideBlob, UnmappedIndex
  std::int32_t width = 0;        // NegativeExtent, UnsafeNarrowFrame
  std::int32_t height = 0;       // NegativeExtent
  std::uint64_t offset = 0;      // FrameOutsideBlob, UnmappedIndex
  std::uint64_t bytes = 0;       // FrameOutsideBlob, WorkLimitExceeded
  std::uint64_t blob_bytes = 0;  // FrameOutsideBlob
  std::uint64_t maximum = 0;     // WorkLimitExceeded, UnmappedIndex
  std::uint8_t index = 0;        // MissingProfileMapping (the profile's palette count), UnmappedIndex

  [[nodiscard]] static OrdinaryThemeSprError of(Kind kind) noexcept {
    OrdinaryThemeSprError error;
    error.kind = kind;
    return error;
  }
  // "invalid or unsupported ordinary theme SPR: " followed by the debugging form.
  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const OrdinaryThemeSprError&, const OrdinaryThemeSprError&) = default;
};

// Reads the whole input as an ordinary theme sprite under `profile`, checking every frame.
[[nodiscard]] std::expected<ThemeSprite, OrdinaryThemeSprError> parse_theme_spr(base::Bytes bytes,
                                                                                SprProfile profile) noexcept;

// Copies the blob and remaps the stored values every frame covers; mapping entry k is the palette slot
// of stored value k + 1. The last width mod 4 bytes of each frame row keep their stored values.
[[nodiscard]] std::expected<DecodedThemeSprite, OrdinaryThemeSprError> decode_ordinary_theme_sprite(
    const ThemeSprite& sprite, base::Bytes mapping);

// The pixels of the frame a phase selects.
struct ThemeFrameView {
  base::Bytes pixels;  // width × height bytes, row-major
  SprFrameSelection selection;
};

[[nodiscard]] std::expected<ThemeFrameView, OrdinaryThemeSprError> spr_phase_frame_rect(
    const DecodedThemeSprite& sprite, std::int32_t phase) noexcept;

// A plain theme sprite: views into the caller's bytes.
struct PlainThemeSprite {
  base::Bytes name;
  base::Bytes palette;
  std::uint16_t palette_count = 0;
  base::Bytes frames;  // 12 × frame_count bytes
  base::Bytes pixels;  // the frames' pixels one after another
  std::uint32_t header_word = 0;
  std::uint16_t flags = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t frame_count = 0;
  std::uint16_t marker = kSprThemeMarker;
  base::Bytes trailing;  // input after the declared length
};

struct PlainThemeSprError {
  enum class Kind : std::uint8_t {
    Truncated,
    WrongSignature,
    InvalidDeclaredLength,
    RecordTooLarge,
    TrailingBytes,
    UnterminatedOrExcessiveName,
    UnsupportedMarker,
    ExcessivePaletteCount,
    NegativeFrameCount,
    ExcessiveFrameCount,
    NegativeExtent,
    UnsafeNarrowFrame,
    AxisLimit,
    FramePixelLimit,
    TotalPixelLimit,
    ArithmeticOverflow,
    PixelLengthMismatch,
  };
  Kind kind = Kind::Truncated;
  base::Truncated truncated;  // Truncated
  // InvalidDeclaredLength, RecordTooLarge, TrailingBytes, UnsupportedMarker, ExcessivePaletteCount,
  // NegativeFrameCount (as a signed value), ExcessiveFrameCount.
  std::int64_t value = 0;
  std::uint64_t frame = 0;                  // NegativeExtent, UnsafeNarrowFrame, FramePixelLimit
  std::optional<std::uint64_t> axis_frame;  // AxisLimit: none for the header's box
  std::int32_t width = 0;                   // UnsafeNarrowFrame
  std::uint64_t declared = 0;               // PixelLengthMismatch
  std::uint64_t expected = 0;               // PixelLengthMismatch

  [[nodiscard]] static PlainThemeSprError of(Kind kind, std::int64_t value = 0) noexcept {
    PlainThemeSprError error;
    error.kind = kind;
    error.value = value;
    return error;
  }
  // "invalid or unsupported plain theme SPR: " followed by the debugging form.
  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const PlainThemeSprError&, const PlainThemeSprError&) = default;
};

// A plain theme sprite and the bytes after its declared length.
struct PlainThemeSprParse {
  PlainThemeSprite sprite;
  base::Bytes trailing;
};

[[nodiscard]] std::expected<PlainThemeSprParse, PlainThemeSprError> parse_plain_theme_spr(
    base::Bytes bytes) noexcept;
// Whole-file form: nothing may follow the record.
[[nodiscard]] std::expected<PlainThemeSprite, PlainThemeSprError> read_plain_theme_spr(
    base::Bytes bytes) noexcept;

struct PlainThemeFrame {
  SprFrame record;
  base::Bytes pixels;  // (x1 - x0) × (y1 - y0) bytes, row-major
};

// The frames of a parsed plain theme sprite in order, each with its pixels.
[[nodiscard]] std::vector<PlainThemeFrame> plain_theme_frames(const PlainThemeSprite& sprite);

}  // namespace zk::formats
