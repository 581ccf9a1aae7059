// The sprite frame renderer: envelope, metadata and frame selection first, then every size bound, and
// only then the palette registry, the decoder and the pixel buffers, each reserved fallibly.
#include "zk/sprite_preview/sprite_preview.h"

#include <fmt/format.h>

#include <array>
#include <new>
#include <string_view>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/indexed_draw.h"

namespace zk::sprite_preview {
namespace {

using Kind = SpritePreviewError::Kind;

// Both refusals made locally in the renderer, too many bytes and trailing bytes, pass through here
// just as the parser's own errors do, so a page sees them all under the same opening sentence.
[[nodiscard]] SpritePreviewError sp_envelope_error(formats::SprEnvelopeError nested) {
  SpritePreviewError error = SpritePreviewError::of(Kind::Envelope);
  error.envelope = nested;
  return error;
}

[[nodiscard]] SpritePreviewError sp_size_error(Kind kind, std::int32_t width, std::int32_t height) {
  SpritePreviewError error = SpritePreviewError::of(kind);
  error.width = width;
  error.height = height;
  return error;
}

// Translates a conversion refusal field by field: a pixel count, a pixel position with its slot,
// or a byte count, each moved into `value`. The return after the switch answers a kind without a
// case and reports it as Reserve.
[[nodiscard]] SpritePreviewError sp_rgba_error(const formats::IndexedRgbaError& nested) {
  switch (nested.kind) {
    case formats::IndexedRgbaError::Kind::PixelLimit:
      return SpritePreviewError::of(Kind::PixelLimit, nested.pixels);
    case formats::IndexedRgbaError::Kind::UnregisteredSlot: {
      SpritePreviewError error = SpritePreviewError::of(Kind::UnregisteredSlot, nested.position);
      error.slot = nested.slot;
      return error;
    }
    case formats::IndexedRgbaError::Kind::Reserve:
      return SpritePreviewError::of(Kind::Reserve, nested.bytes);
  }
  return SpritePreviewError::of(Kind::Reserve, nested.bytes);
}

// Shared by the three drawing steps: the source view, the target view and the stamp. The nested
// error is wrapped as a request error because that is the type the `draw` field holds and whose
// sentence `message` prints.
[[nodiscard]] SpritePreviewError sp_draw_error(const base::IndexedDrawError& nested) {
  SpritePreviewError error = SpritePreviewError::of(Kind::Draw);
  error.draw = base::IndexedDrawRequestError{nested};
  return error;
}

}  // namespace

// Reads just the fields that belong to `kind`; the others hold their defaults. An error built by
// `of` alone therefore gives a complete sentence for the kinds that use nothing but `value`, while
// the nested kinds need their field set afterwards.
std::string SpritePreviewError::message() const {
  switch (kind) {
    case Kind::Envelope:
      return fmt::format("Could not read sprite: {}", envelope.message());
    case Kind::Metadata:
      return fmt::format("Could not read sprite metadata: {}", metadata.message());
    case Kind::FrameSelection:
      return fmt::format("Could not select the sprite frame: {}", selection.message());
    case Kind::FrameCache:
      return fmt::format("Could not decode sprite: {}", formats::packed_spr_group_error_text(cache));
    case Kind::FrameDecode:
      return fmt::format("Could not decode the sprite frame: {}",
                         formats::packed_spr_frame_error_text(decode));
    case Kind::PaletteRange:
      return fmt::format("Could not create the sprite palette: {}", range.message());
    case Kind::ColorMap:
      return fmt::format("Could not map sprite colors: {}", colour_map.message());
    case Kind::Draw:
      return fmt::format("Could not draw the sprite frame: {}", draw.message());
    case Kind::NonPositiveSize:
      return fmt::format("Sprite frame is {} × {}; both dimensions must be positive.", width, height);
    case Kind::AxisLimit:
      return fmt::format(
          "Sprite frame is {} × {}; previews are limited to {} pixels per axis. Choose a smaller sprite.",
          width, height, kMaxPreviewAxis);
    case Kind::PixelLimit:
      return fmt::format("Sprite frame has {} pixels; previews are limited to {}. Choose a smaller sprite.",
                         value, kMaxPreviewPixels);
    case Kind::PaletteEntry:
      return fmt::format("Sprite palette entry {} could not be registered.", value);
    case Kind::UnregisteredSlot:
      return fmt::format("Sprite pixel {} uses palette slot {}, which has no registered color.", value, slot);
    case Kind::Reserve:
      return fmt::format(
          "Could not reserve {} bytes for the sprite preview. Close other resources and retry with a smaller "
          "sprite.",
          value);
    case Kind::StorageLimit:
      return "Sprite preview dimensions exceed supported storage.";
    case Kind::NoDrawableArea:
      return "The selected sprite frame has no drawable area.";
  }
  // Each enumerator returns above, so this line answers only a `kind` value outside the
  // enumeration.
  return "The sprite preview failed.";
}

std::string display_sprite_preview_error(const SpritePreviewError& error) {
  return error.message();
}

// Runs from cheap checks to costly work: parse, select the frame, bound its size, register the
// palette, decode to slots, stamp, convert to RGBA. Any refusal returns at once with the error of
// its step, and the size bounds come before the decoder so that a large declared frame is turned
// away before memory is taken for it.
std::expected<DecodedFrame, SpritePreviewError> render_sprite_frame_preview(base::Bytes bytes,
                                                                            formats::SprProfile profile,
                                                                            std::int32_t phase) {
  // Exactly 4194304 bytes pass; one more is refused, with the actual size in the error, before the
  // parser looks at the content.
  if (bytes.size() > kMaxSpritePreviewBytes) {
    return std::unexpected(sp_envelope_error(
        formats::SprEnvelopeError::of(formats::SprEnvelopeError::Kind::RecordTooLarge, bytes.size())));
  }
  auto envelope = formats::parse_spr_envelope(bytes, profile);
  if (!envelope) return std::unexpected(sp_envelope_error(envelope.error()));
  // The parser accepts bytes after the sprite and reports them as `trailing`. A preview demands
  // that the buffer is one resource and nothing else, so even a single extra byte is an error that
  // carries the count.
  if (!envelope->trailing.empty()) {
    return std::unexpected(sp_envelope_error(formats::SprEnvelopeError::of(
        formats::SprEnvelopeError::Kind::TrailingBytes, envelope->trailing.size())));
  }

  auto metadata = formats::parse_spr_metadata(*envelope, profile);
  if (!metadata) {
    SpritePreviewError error = SpritePreviewError::of(Kind::Metadata);
    error.metadata = metadata.error();
    return std::unexpected(std::move(error));
  }

  auto selection = formats::spr_frame_for_phase(*metadata, phase);
  if (!selection) {
    SpritePreviewError error = SpritePreviewError::of(Kind::FrameSelection);
    error.selection = selection.error();
    return std::unexpected(std::move(error));
  }
  const std::int32_t width = selection->width;
  const std::int32_t height = selection->height;
  // This test must precede the conversion to unsigned below, where a negative size would turn into
  // a huge one. A frame of 0 × 3 stops here.
  if (width <= 0 || height <= 0) return std::unexpected(sp_size_error(Kind::NonPositiveSize, width, height));
  // The axis bound also guarantees that the narrowing to 16 bits at the end loses nothing.
  if (width > kMaxPreviewAxis || height > kMaxPreviewAxis) {
    return std::unexpected(sp_size_error(Kind::AxisLimit, width, height));
  }
  // The axis bound is not enough by itself: 4096 × 4096 passes it but has 16777216 pixels. 4096 ×
  // 512 gives 2097152, exactly the limit, and is accepted. The product is taken in 64 bits and
  // cannot overflow.
  const std::uint64_t pixel_count = std::uint64_t(width) * std::uint64_t(height);
  if (pixel_count > kMaxPreviewPixels)
    return std::unexpected(SpritePreviewError::of(Kind::PixelLimit, pixel_count));

  // A registry of this one call: the sprite's colours get slots 1 to 255 and slot 0 stays clear.
  auto registry = formats::palette_registry_with_range(1, 255);
  if (!registry) {
    SpritePreviewError error = SpritePreviewError::of(Kind::PaletteRange);
    error.range = registry.error();
    return std::unexpected(std::move(error));
  }
  // Element k holds the slot of palette entry k + 1. Elements past the sprite's own entries stay
  // 0, the clear slot, and the whole map is handed to the decoder's cache.
  std::array<std::uint8_t, kSpritePaletteMapEntries> map{};
  // An entry is three bytes, red, green, blue, so a palette of 240 bytes gives 80 entries and
  // fills the map exactly. The check that follows protects the write to `map[k]`.
  const std::size_t entries = envelope->palette.size() / 3;
  ZK_CHECK(entries <= map.size(), "sprite profiles allow at most 80 palette entries");
  for (std::size_t k = 0; k < entries; ++k) {
    const base::Bytes rgb = envelope->palette.subspan(3 * k, 3);
    const auto slot = formats::palette_index_for(*registry, formats::colour_key(rgb[0], rgb[1], rgb[2]));
    // The loop counts from 0 and the error from 1: a failure at k = 2 is reported as entry 3.
    if (!slot) return std::unexpected(SpritePreviewError::of(Kind::PaletteEntry, k + 1));
    map[k] = *slot;
  }
  // Taken after the loop, when the registry holds all the sprite's colours; the final conversion
  // looks up the decoded slots in this table.
  const formats::SuppliedPalette colours = formats::registry_colour_table(*registry);

  // The cache ties the sprite's metadata to the slot map, so the decoded pixels are registry slots
  // and no longer the sprite's stored values. A sprite with unpacked pixels is refused at this
  // step.
  auto cache = formats::new_spr_frame_cache(*metadata, base::Bytes(map));
  if (!cache) {
    SpritePreviewError error = SpritePreviewError::of(Kind::FrameCache);
    error.cache = cache.error();
    return std::unexpected(std::move(error));
  }
  // The same phase as in the selection above must be passed, since the buffers below are sized
  // from that selection; the check that follows holds the two together.
  auto decoded = formats::decode_spr_phase_frame(*cache, phase);
  if (!decoded) {
    SpritePreviewError error = SpritePreviewError::of(Kind::FrameDecode);
    error.decode = decoded.error();
    return std::unexpected(std::move(error));
  }
  // The decoder hands back the frame the selection named, width × height slots in rows of width.
  ZK_CHECK(decoded->selection.width == width && decoded->selection.height == height &&
               decoded->pixels.size() >= pixel_count,
           "the decoded sprite frame matches its selection");

  // The frame is stamped onto a clear target of its own size with the zero-skip profile, so that the
  // target's clear pixels stay 0 whatever the decoder left under them.
  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height);
  // The last argument is the row stride. It equals the width because the decoded rows follow one
  // another without padding.
  auto source = base::indexed_source_view(decoded->pixels, w, h, w);
  if (!source) return std::unexpected(sp_draw_error(source.error()));
  std::vector<std::uint8_t> target;
  try {
    // One byte per pixel, so the pixel count is also the byte count that the Reserve error
    // reports.
    target.assign(pixel_count, 0);
  } catch (const std::bad_alloc&) {
    return std::unexpected(SpritePreviewError::of(Kind::Reserve, pixel_count));
  }
  // The view writes into `target` itself, so the vector must not be resized until the stamp is
  // done. The clip covers the whole frame and cuts nothing off.
  auto view = base::indexed_target_view(target, w, h, w, base::IndexedClip{0, 0, width, height});
  if (!view) return std::unexpected(sp_draw_error(view.error()));
  // Just the size is set; the remaining request fields keep their defaults, which place the frame
  // at the target's origin.
  const auto stamped = base::stamp_indexed(*view, *source, {.width = width, .height = height});
  if (!stamped) return std::unexpected(sp_draw_error(stamped.error()));
  // A successful call that reports false had no area to draw. A frame made up entirely of clear
  // pixels is a different case: it counts as drawn and gives a transparent picture.
  if (!*stamped) return std::unexpected(SpritePreviewError::of(Kind::NoDrawableArea));

  // Each slot becomes four bytes, so the largest accepted frame takes 2097152 × 4 = 8388608 bytes.
  // A slot without a colour in the table ends the call with its pixel position.
  auto rgba = formats::indexed_to_rgba(base::Bytes(target), colours);
  if (!rgba) return std::unexpected(sp_rgba_error(rgba.error()));

  DecodedFrame frame;
  constexpr std::string_view text = kSpriteFrameText;
  try {
    // Reserving first turns a failed allocation into an error value; the assignment below then
    // fits the capacity already held.
    frame.text.reserve(text.size());
  } catch (const std::bad_alloc&) {
    return std::unexpected(SpritePreviewError::of(Kind::Reserve, text.size()));
  }
  frame.text.assign(text);
  frame.pixels = *std::move(rgba);
  frame.width = static_cast<std::uint16_t>(width);
  frame.height = static_cast<std::uint16_t>(height);
  // The values are positional and must follow the field order of FrameDescriptor. The selection's
  // hotspot becomes the anchor, and the caller's phase is kept beside the frame index it led to.
  frame.descriptor = FrameDescriptor{
      phase,       selection->hotspot_x, selection->hotspot_y, selection->frame, metadata->frame_count,
      frame.width, frame.height};
  return frame;
}

}  // namespace zk::sprite_preview
