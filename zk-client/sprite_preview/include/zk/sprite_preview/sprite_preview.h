// The sprite frame preview: one frame of an SPR resource, selected by animation phase, turned into
// RGBA through the palette stored in the resource itself. It never touches the live game palette, so
// the previews, the HUD and the match presentation can all call it on any thread; each call owns its
// registry and buffers and keeps nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/indexed_draw.h"
#include "zk/formats/palette.h"
#include "zk/formats/palette_registry.h"
#include "zk/formats/spr.h"
#include "zk/formats/spr_decode.h"

namespace zk::sprite_preview {

// A whole SPR resource handed to the renderer is at most this many bytes.
inline constexpr std::uint64_t kMaxSpritePreviewBytes = 4'194'304;
// Preview pictures are bounded per axis and in pixels before any pixel buffer is taken.
inline constexpr std::int32_t kMaxPreviewAxis = 4096;
inline constexpr std::uint64_t kMaxPreviewPixels = 2'097'152;
// The entry-to-slot map of a sprite palette; the sprite profiles allow at most 80 entries.
inline constexpr std::size_t kSpritePaletteMapEntries = 80;

inline constexpr char kSpriteFrameText[] =
    "Selected sprite frame with supplied palette colors; clear pixels show the background.";

// Where a rendered frame came from and how it sits on the sprite's centre.
struct FrameDescriptor {
  std::int32_t phase = 0;     // the phase the caller asked for, unchanged
  std::int32_t anchor_x = 0;  // the sprite's centre in frame coordinates
  std::int32_t anchor_y = 0;
  std::uint16_t frame_index = 0;  // the frame the phase selected
  std::uint16_t frame_count = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const FrameDescriptor&, const FrameDescriptor&) = default;
};
static_assert(sizeof(FrameDescriptor) == 20);

// One rendered frame: RGBA, four bytes a pixel, red first, rows from the top.
struct DecodedFrame {
  std::vector<std::uint8_t> pixels;
  std::string text;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  FrameDescriptor descriptor;
};

struct SpritePreviewError {
  enum class Kind : std::uint8_t {
    Envelope = 0,
    Metadata = 1,
    FrameSelection = 2,
    FrameCache = 3,
    FrameDecode = 4,
    PaletteRange = 5,
    ColorMap = 6,
    Draw = 7,
    NonPositiveSize = 8,
    AxisLimit = 9,
    PixelLimit = 10,
    PaletteEntry = 11,
    UnregisteredSlot = 12,
    Reserve = 13,
    StorageLimit = 14,
    NoDrawableArea = 15,
  };
  Kind kind = Kind::Envelope;
  formats::SprEnvelopeError envelope;       // Envelope
  formats::SprMetadataError metadata;       // Metadata
  formats::SprPhaseError selection;         // FrameSelection
  formats::SprGroupError cache;             // FrameCache
  formats::SprFrameError decode;            // FrameDecode
  formats::PaletteRangeError range;         // PaletteRange
  formats::CompactPaletteError colour_map;  // ColorMap
  base::IndexedDrawRequestError draw;       // Draw
  std::int32_t width = 0;                   // NonPositiveSize, AxisLimit
  std::int32_t height = 0;                  // NonPositiveSize, AxisLimit
  // PixelLimit (pixel count), PaletteEntry (1-based entry), UnregisteredSlot (pixel position),
  // Reserve (byte count).
  std::uint64_t value = 0;
  std::uint8_t slot = 0;  // UnregisteredSlot

  [[nodiscard]] static SpritePreviewError of(Kind kind, std::uint64_t value = 0) noexcept {
    SpritePreviewError error;
    error.kind = kind;
    error.value = value;
    return error;
  }
  // The fixed sentence of the variant, with the nested error's own sentence where it carries one.
  [[nodiscard]] std::string message() const;
  friend bool operator==(const SpritePreviewError&, const SpritePreviewError&) = default;
};

// The sentence a page shows for a sprite preview failure.
[[nodiscard]] std::string display_sprite_preview_error(const SpritePreviewError& error);
// The same sentence where the caller only borrows the error; it only forwards.
[[nodiscard]] inline std::string display_sprite_preview_error_ref(const SpritePreviewError& error) {
  return display_sprite_preview_error(error);
}

// Renders the frame that `phase` selects from the whole resource `bytes` read under `profile`: stored
// value 0 becomes clear (0, 0, 0, 0), value v the sprite's palette entry v, opaque.
[[nodiscard]] std::expected<DecodedFrame, SpritePreviewError> render_sprite_frame_preview(
    base::Bytes bytes, formats::SprProfile profile, std::int32_t phase);

}  // namespace zk::sprite_preview
