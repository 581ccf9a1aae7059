// Plain theme sprite frames: read the whole file, then colour each frame in order, the compact
// columns through the sprite's own palette and the tail columns through the presentation palette's
// device colours, and give every frame its class map and palette image when the match has a
// presentation palette. The first failure ends the sprite; no frame of it is kept.
#include "zk/presentation/plain_theme_sprites.h"

#include "zk/base/try.h"
#include "zk/formats/theme_sprite.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/theme_frames.h"

namespace zk::presentation {

namespace {

[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> plain_frame_rgba(
    base::Bytes pixels, std::size_t width, base::Bytes compact, const PresentationPalette* palette) {
  const std::size_t compact_columns = width & ~std::size_t{3};
  std::vector<std::uint8_t> rgba(pixels.size() * 4, 0);
  if (width == 0) return rgba;  // A frame without columns has no pixels either.
  for (std::size_t row = 0; row < pixels.size(); row += width) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t i = row + x;
      const std::uint8_t v = pixels[i];
      if (v == 0) continue;
      std::uint8_t* out = rgba.data() + 4 * i;
      if (x < compact_columns) {
        const std::size_t at = (std::size_t{v} - 1) * 3;
        if (at + 3 > compact.size()) {
          return std::unexpected(base::TextError("Selected plain frame has an invalid compact color."));
        }
        out[0] = compact[at];
        out[1] = compact[at + 1];
        out[2] = compact[at + 2];
      } else {
        if (palette == nullptr || palette->colour_table[v].present == 0) {
          return std::unexpected(
              base::TextError("Selected plain frame has an unresolved global tail color."));
        }
        const formats::PaletteEntry& entry = palette->colour_table[v];
        out[0] = entry.red;
        out[1] = entry.green;
        out[2] = entry.blue;
      }
      out[3] = 255;
    }
  }
  return rgba;
}

// The frame's class map and palette image. A frame without pixels has no identity: there is nothing
// a fade could recolour.
[[nodiscard]] std::expected<void, base::TextError> plain_frame_identity(PlainLayerFrame& frame,
                                                                        base::Bytes pixels,
                                                                        base::Bytes slots) {
  if (pixels.empty()) return {};
  std::vector<std::uint8_t> classes =
      ZK_TRY(compact_class_map(pixels, frame.width, slots, *frame.rgba, kPlainClassMapPixels));
  ZK_TRY(check_group_rgba(classes.size(), *frame.rgba, kPlainClassMapPixels));
  PaletteImage image = ZK_TRY(build_atlas_palette_image(*frame.rgba, classes, frame.width, frame.height));
  frame.palette_identity = std::make_shared<const std::vector<std::uint8_t>>(std::move(classes));
  frame.recipient = new_layer_recipient(frame.rgba, frame.palette_identity, std::move(image));
  return {};
}

}  // namespace

LayerRecipientState new_layer_recipient(ArtworkBuffer rgba, ArtworkBuffer identity,
                                        std::optional<PaletteImage> image) {
  LayerRecipientState state;
  if (!image) return state;
  state.valid = true;
  state.source_length = rgba ? rgba->size() : 0;
  state.source_rgba = std::move(rgba);
  state.source_identity = std::move(identity);
  state.cached_image = std::move(image);
  return state;
}

PlainFrameHotspot plain_frame_hotspot(std::int16_t sprite_width, std::int16_t sprite_height, std::int16_t x0,
                                      std::int16_t y0) noexcept {
  // Integer division truncates toward zero, as the halving must.
  return {std::int32_t{sprite_width} / 2 - x0, std::int32_t{sprite_height} / 2 - y0};
}

PlainLayerOutcome plain_theme_frames(base::Bytes bytes, const PresentationPalette* palette,
                                     std::uint64_t group) {
  auto sprite = formats::read_plain_theme_spr(bytes);
  if (!sprite) return std::unexpected(base::TextError(sprite.error().message()));
  if (sprite->frame_count == 0)
    return std::unexpected(base::TextError("Selected plain theme has no frames."));

  // The compact palette's slots in the group, resolved once, when the first frame needs them.
  std::optional<std::vector<std::uint8_t>> slots;
  PlainLayerSprite layer;
  layer.header = {sprite->header_word, sprite->flags, sprite->width, sprite->height, sprite->frame_count};
  layer.frames.reserve(sprite->frame_count);
  std::uint64_t total = 0;
  // The reader has checked that the frames fill the pixel bytes exactly, one after another.
  for (const formats::PlainThemeFrame& source : formats::plain_theme_frames(*sprite)) {
    PlainLayerFrame frame;
    frame.width = static_cast<std::uint16_t>(source.record.width());
    frame.height = static_cast<std::uint16_t>(source.record.height());
    total += source.pixels.size() * 4;
    if (total > kMaxPlainLayerBytes) {
      return std::unexpected(base::TextError("Selected plain frames exceed the bounded scene cache."));
    }
    frame.rgba = std::make_shared<const std::vector<std::uint8_t>>(
        ZK_TRY(plain_frame_rgba(source.pixels, frame.width, sprite->palette, palette)));
    if (palette != nullptr) {
      if (!slots) {
        slots = ZK_TRY(resolve_group_slots(palette->groups, group, sprite->palette));
        ZK_TRY(check_compact_mapping(slots->size()));
      }
      ZK_TRY(plain_frame_identity(frame, source.pixels, *slots));
    }
    const PlainFrameHotspot hotspot =
        plain_frame_hotspot(static_cast<std::int16_t>(sprite->width),
                            static_cast<std::int16_t>(sprite->height), source.record.x0, source.record.y0);
    frame.hotspot_x = hotspot.x;
    frame.hotspot_y = hotspot.y;
    layer.frames.push_back(std::move(frame));
  }
  return layer;
}

}  // namespace zk::presentation
