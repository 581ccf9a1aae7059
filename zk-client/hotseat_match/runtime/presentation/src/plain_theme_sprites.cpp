// Plain theme sprite frames: read the whole file, then colour each frame in order, the compact
// columns through the sprite's own palette and the tail columns through the presentation palette's
// device colours, and give every frame its class map and palette image when the match has a
// presentation palette. The first failure ends the sprite; no frame of it is kept.
#include "zk/presentation/plain_theme_sprites.h"

#include <array>
#include <cstring>

#include "zk/base/try.h"
#include "zk/formats/theme_sprite.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/theme_frames.h"

namespace zk::presentation {

namespace {

// The colours of the 256 stored values, opaque, for the compact columns (through the sprite's own
// palette) and for the tail columns (through the presentation palette's device colours); a value
// without a colour is marked absent. Value 0 is transparent in both.
struct PlainColourTables {
  std::array<std::array<std::uint8_t, 4>, 256> compact{};
  std::array<std::array<std::uint8_t, 4>, 256> tail{};
  std::array<bool, 256> compact_present{};
  std::array<bool, 256> tail_present{};
};

[[nodiscard]] PlainColourTables plain_colour_tables(base::Bytes compact, const PresentationPalette* palette) {
  PlainColourTables tables;
  tables.compact_present[0] = true;
  tables.tail_present[0] = true;
  for (std::size_t v = 1; v < 256; ++v) {
    const std::size_t at = (v - 1) * 3;
    if (at + 3 <= compact.size()) {
      tables.compact[v] = {compact[at], compact[at + 1], compact[at + 2], 255};
      tables.compact_present[v] = true;
    }
    if (palette != nullptr && palette->colour_table[v].present != 0) {
      const formats::PaletteEntry& entry = palette->colour_table[v];
      tables.tail[v] = {entry.red, entry.green, entry.blue, 255};
      tables.tail_present[v] = true;
    }
  }
  return tables;
}

[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> plain_frame_rgba(
    base::Bytes pixels, std::size_t width, const PlainColourTables& tables) {
  const std::size_t compact_columns = width & ~std::size_t{3};
  std::vector<std::uint8_t> rgba(pixels.size() * 4, 0);
  if (width == 0) return rgba;  // A frame without columns has no pixels either.
  // Row by row and column by column, so that the first pixel without a colour names the failure.
  std::uint8_t* out = rgba.data();
  for (std::size_t row = 0; row < pixels.size(); row += width) {
    for (std::size_t x = 0; x < compact_columns; ++x, out += 4) {
      const std::uint8_t v = pixels[row + x];
      if (!tables.compact_present[v]) {
        return std::unexpected(base::TextError("Selected plain frame has an invalid compact color."));
      }
      std::memcpy(out, tables.compact[v].data(), 4);
    }
    for (std::size_t x = compact_columns; x < width; ++x, out += 4) {
      const std::uint8_t v = pixels[row + x];
      if (!tables.tail_present[v]) {
        return std::unexpected(base::TextError("Selected plain frame has an unresolved global tail color."));
      }
      std::memcpy(out, tables.tail[v].data(), 4);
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
  // The class map has checked the RGBA against its pixel count and bound, which are those of the
  // classes it returns, so the check is not run a second time.
  std::vector<std::uint8_t> classes =
      ZK_TRY(compact_class_map(pixels, frame.width, slots, *frame.rgba, kPlainClassMapPixels));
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
  const PlainColourTables colours = plain_colour_tables(sprite->palette, palette);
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
        ZK_TRY(plain_frame_rgba(source.pixels, frame.width, colours)));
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
