// Building the theme artwork: the gradient, the debris, the backdrop and the water layer in that
// order, each into its own outcome, then the scene detail and cloud placements and the copies of the
// visual detail bytes. Everything is decoded here, once per match; the per-frame code only reshades
// the palette images built here.
#include "zk/presentation/theme_artwork.h"

#include <fmt/format.h>

#include <utility>

#include "zk/base/try.h"
#include "zk/formats/img.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/theme_frames.h"
#include "zk/resources/scene_resources.h"

namespace zk::presentation {

namespace {

// The bytes are moved into a shared read-only buffer, so an artwork and its layer recipient can
// hold the same pixels without a copy.
[[nodiscard]] ArtworkBuffer artwork_buffer(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// Gives a view, not a copy, so the scene's bytes must outlive it. A null pointer becomes an empty
// view, which the decoders receive like any other input.
[[nodiscard]] base::Bytes artwork_view(const formats::SharedBytes& bytes) noexcept {
  return bytes ? base::Bytes(*bytes) : base::Bytes{};
}

// Each 8-byte source row repeated eight times across a 64-byte row.
[[nodiscard]] std::vector<std::uint8_t> expand_gradient_rows(base::Bytes pixels, std::uint16_t height) {
  // The caller has checked that `pixels` holds eight bytes for each row, because no bound is
  // tested here. Column 13 of row 2 reads source byte 2 * 8 + 13 % 8 = 21.
  std::vector<std::uint8_t> expanded(std::size_t{kGradientWidth} * height);
  for (std::size_t row = 0; row < height; ++row) {
    for (std::size_t column = 0; column < kGradientWidth; ++column) {
      expanded[row * kGradientWidth + column] = pixels[row * kGradientSourceRowBytes + column % 8];
    }
  }
  return expanded;
}

// Device slot `slot` through the presentation palette; slot 0 is black when nothing is bound there.
[[nodiscard]] std::expected<formats::PaletteEntry, base::TextError> gradient_device_colour(
    std::uint8_t slot, const PresentationPalette* palette) {
  // A bound palette entry comes first, even for slot 0. Any other unbound slot is an error, so no
  // invented colour gets into the gradient.
  if (palette != nullptr && palette->colour_table[slot].present != 0) return palette->colour_table[slot];
  if (slot == 0) return formats::PaletteEntry{1, 0, 0, 0};
  return std::unexpected(base::TextError(fmt::format(
      "Selected theme uses unresolved global color index{}; no RGB substitute was installed.", slot)));
}

[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> colour_gradient(
    base::Bytes indices, const formats::ImgRecord& image, const PresentationPalette* palette) {
  // The count must stay below 256 because a stored index is one byte and 0 is not a compact entry,
  // which leaves 1 to 255.
  const bool palette_valid = image.palette.has_value() && image.palette_count < 256 &&
                             image.palette->size() == 3u * image.palette_count;
  std::vector<std::uint8_t> rgba(indices.size() * 4);
  for (std::size_t p = 0; p < indices.size(); ++p) {
    const std::uint8_t i = indices[p];
    formats::PaletteEntry colour;
    // Index 0 takes its colour from the device slot even when the image has a palette. Without a
    // palette, every byte is a device slot.
    if (!image.palette.has_value() || i == 0) {
      colour = ZK_TRY(gradient_device_colour(i, palette));
    } else {
      // Stored indices count from 1. With four palette colours, index 4 reads bytes 9 to 11 and
      // index 5 is refused before the subspan could run past the end.
      if (!palette_valid || i - 1u >= image.palette_count) {
        return std::unexpected(
            base::TextError(fmt::format("Scene IMG stored index{} exceeds its compact palette.", i)));
      }
      const base::Bytes entry = image.palette->subspan(3u * (i - 1u), 3);
      colour = {1, entry[0], entry[1], entry[2]};
    }
    rgba[4 * p] = colour.red;
    rgba[4 * p + 1] = colour.green;
    rgba[4 * p + 2] = colour.blue;
    // Every gradient pixel is opaque, those of index 0 included.
    rgba[4 * p + 3] = 255;
  }
  return rgba;
}

// The classes of the widened rows: through the IMG's own palette resolved in group 3, or, for an
// IMG without one, straight from the device slots its bytes hold.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> gradient_classes(
    base::Bytes indices, base::Bytes rgba, const formats::ImgRecord& image,
    const PresentationPalette& palette) {
  if (image.palette.has_value()) {
    // The whole compact palette is resolved at once, and the slot count is checked before
    // compact_class_map uses the slots to class the pixels.
    const std::vector<std::uint8_t> slots =
        ZK_TRY(resolve_group_slots(palette.groups, kGradientPaletteGroup, *image.palette));
    ZK_TRY(check_compact_mapping(slots.size()));
    return compact_class_map(indices, kGradientWidth, slots, rgba, kGradientClassMapPixels);
  }
  // On this path nothing else compares the RGBA with the pixel count and its bound, so the check
  // is made here before the classes are allocated.
  ZK_TRY(check_group_rgba(indices.size(), rgba, kGradientClassMapPixels));
  std::vector<std::uint8_t> classes(indices.size());
  for (std::size_t p = 0; p < indices.size(); ++p) classes[p] = slot_class(indices[p]);
  return classes;
}

// Takes entry k of a decoded frame list once; the entry is left empty behind.
[[nodiscard]] std::optional<ThemeFrame> take_debris_entry(ThemeFrames& frames, std::size_t k) {
  if (k >= frames.size() || !frames[k]) return std::nullopt;
  // Moving out of an optional leaves it engaged with a moved-from frame. The reset makes it empty,
  // so a second take of the same entry returns nothing instead of a hollow frame.
  std::optional<ThemeFrame> taken = std::move(frames[k]);
  frames[k].reset();
  return taken;
}

[[nodiscard]] DebrisFrame debris_from_theme_frame(ThemeFrame&& source) {
  DebrisFrame frame;
  frame.rgba = artwork_buffer(std::move(source.rgba));
  // A frame without palette identity keeps a null pointer here, and debris_artwork then builds no
  // recipient for it.
  if (source.palette_identity) frame.palette_identity = artwork_buffer(*std::move(source.palette_identity));
  frame.width = source.width;
  frame.height = source.height;
  frame.geometry = source.geometry;
  return frame;
}

// Where the debris frames come from: a decoded list with palette identity, a decoded list without,
// or (neither) the sprite frame renderer, frame by frame.
struct DebrisSources {
  std::optional<ThemeFrames> palette_frames;
  std::optional<ThemeFrames> ordinary_frames;
};

[[nodiscard]] std::expected<DebrisSources, base::TextError> debris_sources(
    base::Bytes bytes, formats::SprProfile profile, const PresentationPalette* palette) {
  DebrisSources sources;
  const bool packed = formats::spr_profile_is_packed(profile);
  // With a palette, packed and ordinary profiles both give a list with identity. Without one, only
  // ordinary profiles are decoded ahead; a packed profile leaves both lists empty, which sends
  // take_debris_frame to the renderer.
  if (palette != nullptr && packed) {
    sources.palette_frames = ZK_TRY(packed_palette_frames(bytes, profile, kDebrisDecodedBytes,
                                                          kDebrisSidecarPixels, *palette, kDebrisSpriteId));
  } else if (palette != nullptr) {
    sources.palette_frames = ZK_TRY(ordinary_palette_frames(bytes, profile, kDebrisDecodedBytes,
                                                            kDebrisSidecarPixels, *palette, kDebrisSpriteId));
  } else if (!packed) {
    sources.ordinary_frames = ZK_TRY(
        ordinary_theme_frames_unprefixed(bytes, profile, nullptr, kDebrisSpriteId, kDebrisDecodedBytes));
  }
  return sources;
}

[[nodiscard]] std::expected<DebrisFrame, base::TextError> take_debris_frame(
    DebrisSources& sources, base::Bytes bytes, formats::SprProfile profile, std::uint16_t k,
    std::uint32_t phase, const AtlasFrameServices& renderer) {
  // At most one of the two lists is filled. An entry missing from the filled list is an error and
  // does not fall back to the renderer.
  if (sources.palette_frames) {
    std::optional<ThemeFrame> taken = take_debris_entry(*sources.palette_frames, k);
    if (!taken) return std::unexpected(base::TextError("Missing checked debris palette frame."));
    return debris_from_theme_frame(*std::move(taken));
  }
  if (sources.ordinary_frames) {
    std::optional<ThemeFrame> taken = take_debris_entry(*sources.ordinary_frames, k);
    if (!taken) return std::unexpected(base::TextError("Missing checked ordinary debris frame."));
    return debris_from_theme_frame(*std::move(taken));
  }
  // The renderer is addressed by phase and not by frame number, so the frame it reports is
  // compared with k. Otherwise a phase that lands on a neighbour would store the wrong picture
  // under this index.
  RenderedSpriteFrame rendered =
      ZK_TRY(renderer.render_sprite_frame_preview(bytes, profile, static_cast<std::int32_t>(phase)));
  if (rendered.geometry.frame != k) {
    return std::unexpected(base::TextError("The selected debris phase cannot address its checked frame."));
  }
  DebrisFrame frame;
  frame.rgba = artwork_buffer(std::move(rendered.rgba));
  frame.width = rendered.width;
  frame.height = rendered.height;
  frame.geometry = rendered.geometry;
  return frame;
}

}  // namespace

std::expected<GradientArtwork, base::TextError> gradient_artwork(base::Bytes bytes,
                                                                 const PresentationPalette* palette) {
  // The whole-file reader refuses more than 64 MiB and any bytes after the record.
  auto image = formats::read_img_exact(bytes);
  if (!image) return std::unexpected(base::TextError(image.error().message()));
  // expand_gradient_rows steps through the source in rows of exactly eight bytes, so any other row
  // size would shear the picture.
  if (image->row_bytes != kGradientSourceRowBytes) {
    return std::unexpected(
        base::TextError("The original gradient recipient requires eight-byte source rows."));
  }
  const std::uint16_t height = image->height;
  // Must come before the expansion, which reads 8 * height bytes without a bound of its own. A
  // height of 100 needs 800 source bytes and yields 6400 indices.
  if (image->pixels.size() < kGradientSourceRowBytes * height) {
    return std::unexpected(
        base::TextError("The gradient expansion requires eight source and64 destination bytes per row."));
  }
  // Widening comes before colouring so that the RGBA and the classes both describe the same
  // 64-byte rows.
  const std::vector<std::uint8_t> indices = expand_gradient_rows(image->pixels, height);
  std::vector<std::uint8_t> rgba = ZK_TRY(colour_gradient(indices, *image, palette));

  GradientArtwork gradient;
  gradient.height = height;
  if (palette != nullptr) {
    // Both ways of making the classes have checked the RGBA against their pixel count and bound,
    // which are those of the classes, so the check is not run a second time.
    std::vector<std::uint8_t> classes = ZK_TRY(gradient_classes(indices, rgba, *image, *palette));
    // The palette image is built while both vectors still hold their data. The moves below empty
    // them, so this step cannot come later.
    PaletteImage palette_image = ZK_TRY(build_atlas_palette_image(rgba, classes, kGradientWidth, height));
    gradient.palette_identity = artwork_buffer(std::move(classes));
    gradient.rgba = artwork_buffer(std::move(rgba));
    gradient.recipient =
        new_layer_recipient(gradient.rgba, gradient.palette_identity, std::move(palette_image));
  } else {
    // Without a palette only the RGBA is kept; the palette identity and the recipient stay empty.
    gradient.rgba = artwork_buffer(std::move(rgba));
  }
  return gradient;
}

std::expected<DebrisArtwork, base::TextError> debris_artwork(base::Bytes bytes, formats::SprProfile profile,
                                                             const PresentationPalette* palette,
                                                             const AtlasFrameServices& renderer) {
  // The whole-file reader refuses more than 4 MiB and any bytes after the record.
  auto envelope = formats::read_spr_envelope_for_profile(bytes, profile);
  if (!envelope) return std::unexpected(base::TextError(envelope.error().message()));
  auto metadata = formats::parse_spr_metadata(*envelope, profile);
  if (!metadata) return std::unexpected(base::TextError(metadata.error().message()));
  const std::uint16_t count = metadata->frame_count;
  if (count == 0) return std::unexpected(base::TextError("The selected debris has no frames."));

  DebrisSources sources = ZK_TRY(debris_sources(bytes, profile, palette));
  DebrisArtwork debris;
  debris.header = metadata->header();
  debris.frames.reserve(count);
  // The cycle length depends on the sprite's flags as well as on its frame count, so a phase has
  // to be worked out from both.
  const std::uint64_t cycle = cycle_length(count, metadata->flags);
  std::uint64_t total = 0;
  for (std::uint16_t k = 0; k < count; ++k) {
    const std::optional<formats::SprFrame> record = formats::spr_frame_record(*metadata, k);
    if (!record) return std::unexpected(base::TextError("Missing checked debris frame."));
    // A frame with empty bounds still gets a default entry, so that positions in `frames` equal
    // frame numbers. It is neither decoded nor counted in the total, and its phase is not set.
    if (record->x0 >= record->x1 || record->y0 >= record->y1) {
      debris.frames.emplace_back();
      continue;
    }
    // The total runs over all frames in 64 bits, at four bytes a pixel: a 100 by 50 frame adds
    // 20000. It is tested before the frame is taken, so the renderer is not asked for one that
    // breaks the bound.
    total += std::uint64_t(record->width()) * std::uint64_t(record->height()) * 4;
    if (total > kDebrisDecodedBytes) {
      return std::unexpected(base::TextError("The selected debris frames exceed the bounded scene cache."));
    }
    const std::uint32_t phase = cycle_phase(k, cycle);
    DebrisFrame frame = ZK_TRY(take_debris_frame(sources, bytes, profile, k, phase, renderer));
    frame.phase = static_cast<std::uint16_t>(phase);
    // Only frames with palette identity get a recipient. The identity is checked against the RGBA
    // first, because the palette image is built from both side by side.
    if (frame.palette_identity) {
      ZK_TRY(check_group_rgba(frame.palette_identity->size(), *frame.rgba, kDebrisSidecarPixels));
      PaletteImage image =
          ZK_TRY(build_atlas_palette_image(*frame.rgba, *frame.palette_identity, frame.width, frame.height));
      // The recipient is handed the frame's own shared buffers, while the palette image is moved
      // into it.
      frame.recipient = new_layer_recipient(frame.rgba, frame.palette_identity, std::move(image));
    }
    debris.frames.emplace_back(std::move(frame));
  }
  return debris;
}

// Returns no error of its own. Each layer carries its own outcome, so a gradient that fails to
// decode leaves the debris, the backdrop and the water layer usable.
ThemeArtwork build_theme_artwork(const std::expected<resources::SceneResources, base::TextError>& scene,
                                 const ThemeMatchFacts& match, const AtlasFrameServices& renderer) {
  ThemeArtwork artwork;
  // Without scene resources all four layers carry the same error. The scene details and clouds
  // below are still seeded, since they need only the match facts.
  if (!scene) {
    artwork.gradient = std::unexpected(scene.error());
    artwork.debris = std::unexpected(scene.error());
    artwork.backdrop = std::unexpected(scene.error());
    artwork.water_layer = std::unexpected(scene.error());
  } else {
    // The palette prefix may have failed; the layers then decode without palette identity.
    const PresentationPalette* palette =
        scene->theme_palette ? dynamic_cast<const PresentationPalette*>(scene->theme_palette->get())
                             : nullptr;
    // The palette is null when its preparation failed or when the stored object is of another
    // type. The same pointer goes to all four layers.
    artwork.gradient = gradient_artwork(artwork_view(scene->gradient_image), palette);
    const std::optional<formats::SprProfile> profile =
        formats::spr_profile_from_number(scene->debris_profile);
    // An unknown profile number fails the debris alone, before any of its bytes are read.
    if (profile) {
      artwork.debris = debris_artwork(artwork_view(scene->debris_sprite), *profile, palette, renderer);
    } else {
      artwork.debris = std::unexpected(base::TextError("The selected debris has no checked sprite profile."));
    }
    artwork.backdrop =
        plain_theme_frames(artwork_view(scene->backdrop_sprite), palette, kBackdropPaletteGroup);
    artwork.water_layer =
        plain_theme_frames(artwork_view(scene->water_layer_sprite), palette, kWaterLayerPaletteGroup);
  }
  // A seeding failure is stored beside the placements and does not stop the build. The generator
  // state is kept so that later draws can carry on from where seeding ended.
  SceneDetailSeeding details = seed_scene_details(match.left_fixed, match.water_level);
  artwork.scene_detail = std::move(details.placements);
  artwork.scene_detail_failure = std::move(details.failure);
  artwork.detail_generator_state = details.generator_state;
  // The clouds start from the same left edge as the details, but take the match's suppression
  // setting instead of the water level.
  artwork.clouds = seed_clouds(match.left_fixed, match.cloud_suppression);
  // These two bytes are copied out, so the artwork keeps the values the match had when it was
  // built.
  artwork.visual_detail_switch = match.visual_detail[0];
  artwork.visual_detail_level = match.visual_detail[1];
  return artwork;
}

}  // namespace zk::presentation
