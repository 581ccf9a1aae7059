// Plain theme sprites: the backdrop (back.spr, palette group 3) and the water layer (layer\layer.spr,
// palette group 2) of a level theme. Their frames lie uncompressed one after another; most columns
// index the sprite's small compact palette, and the tail columns of each row (from the width rounded
// down to a multiple of 4) hold device palette slots. Each frame becomes RGBA and, when the match has
// a presentation palette, the class of every pixel and a palette image, so that fades and water tints
// later recolour a palette instead of the pixels.
//
// Also here: the recipient state that every theme artwork frame (the gradient, the plain layer
// frames and the debris frames) carries for the per-frame shading of its palette.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/spr.h"
#include "zk/presentation/fade_pair.h"
#include "zk/presentation/palette_image.h"
#include "zk/ui/texture.h"

namespace zk::presentation {

struct PresentationPalette;

// RGBA of one theme artwork frame may take at most this much, summed over a plain sprite's frames.
inline constexpr std::uint64_t kMaxPlainLayerBytes = 16'777'216;
// The class maps of plain frames are bounded by this many pixels.
inline constexpr std::uint64_t kPlainClassMapPixels = 4'194'304;
inline constexpr std::uint64_t kBackdropPaletteGroup = 3;
inline constexpr std::uint64_t kWaterLayerPaletteGroup = 2;

// A buffer shared between an artwork frame and the recipient state built from it.
using ArtworkBuffer = std::shared_ptr<const std::vector<std::uint8_t>>;

// What a theme artwork frame's texture was last shaded from and for. A frame is built with the state
// valid when it got a palette image, the pair (0, 0), no shaded image and no texture; the per-frame
// shading replaces the shaded image whenever the frame's fade pair changes.
struct LayerRecipientState {
  bool valid = false;
  // The buffers the cached image was built from, and the RGBA's length in bytes.
  ArtworkBuffer source_rgba;
  ArtworkBuffer source_identity;
  std::uint64_t source_length = 0;
  std::shared_ptr<const ui::IndexedImage> shaded_image;
  FadePair stored_pair{};
  std::optional<PaletteImage> cached_image;
  std::optional<ui::TextureHandle> texture;
};

// The recipient state of a frame just built: valid with the image when there is one.
[[nodiscard]] LayerRecipientState new_layer_recipient(ArtworkBuffer rgba, ArtworkBuffer identity,
                                                      std::optional<PaletteImage> image);

struct PlainLayerFrame {
  LayerRecipientState recipient;
  ArtworkBuffer rgba;  // width x height pixels, 4 bytes each
  // One palette group class byte per pixel; null when the frame has no palette identity.
  ArtworkBuffer palette_identity;
  // Where the sprite's centre falls, relative to the frame's corner.
  std::int32_t hotspot_x = 0;
  std::int32_t hotspot_y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// The frames of one plain theme sprite in order, with its header as the reader gives it.
struct PlainLayerSprite {
  std::vector<PlainLayerFrame> frames;
  formats::SprSpriteHeader header{};
};

using PlainLayerOutcome = std::expected<PlainLayerSprite, base::TextError>;

// (width / 2 - x0, height / 2 - y0) with the sprite's dimensions read as signed 16-bit values and
// the halving rounding toward zero.
struct PlainFrameHotspot {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PlainFrameHotspot&, const PlainFrameHotspot&) = default;
};
[[nodiscard]] PlainFrameHotspot plain_frame_hotspot(std::int16_t sprite_width, std::int16_t sprite_height,
                                                    std::int16_t x0, std::int16_t y0) noexcept;

// Every frame of the sprite in `bytes` (the whole file) as RGBA; with a presentation palette, also
// the class map and palette image of each frame, the compact palette resolved in `group`.
[[nodiscard]] PlainLayerOutcome plain_theme_frames(base::Bytes bytes, const PresentationPalette* palette,
                                                   std::uint64_t group);

}  // namespace zk::presentation
