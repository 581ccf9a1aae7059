// The normal terrain palette image and the match-terrain texture. The terrain keeps its own colours;
// only the classes come from the palette groups, found by looking up each used colour in group 3.
#include "zk/presentation/terrain_palette.h"

#include <fmt/format.h>

#include "zk/presentation/camera_step.h"
#include "zk/presentation/palette.h"
#include "zk/ui/index_plane.h"
#include "zk/ui/texture.h"
#include "zk/ui/texture_filter.h"

namespace zk::presentation {

namespace {

// The palette group in which terrain_classes looks up each used colour.
constexpr std::uint64_t kTerrainGroup = 3;

// Entry i: {class, red, green, blue, alpha}; index 0 is transparent.
[[nodiscard]] std::vector<std::uint8_t> terrain_entries(base::Bytes palette,
                                                        const std::array<std::uint8_t, 256>& classes) {
  // The vector starts zeroed, so an index whose three colour bytes lie past the palette's end
  // stays black, yet opaque unless it is index 0. A full palette has 768 bytes, and index 255
  // reads bytes 765 to 767.
  std::vector<std::uint8_t> entries(256 * kPaletteEntryBytes);
  for (std::size_t i = 0; i < 256; ++i) {
    std::uint8_t* e = entries.data() + i * kPaletteEntryBytes;
    e[0] = classes[i];
    if (3 * i + 2 < palette.size()) {
      e[1] = palette[3 * i];
      e[2] = palette[3 * i + 1];
      e[3] = palette[3 * i + 2];
    }
    e[4] = i == 0 ? 0 : 255;
  }
  return entries;
}

// Uses the fixed terrain extent and not the plane's own, so build_normal_terrain_palette compares
// the plane with that extent before calling.
[[nodiscard]] std::expected<PaletteImage, base::TextError> share_terrain(const IndexedTerrainPlane& plane,
                                                                         std::vector<std::uint8_t> entries) {
  auto indexed = ui::index_plane_from_bytes({kNormalTerrainWidth, kNormalTerrainHeight}, plane.indices);
  if (!indexed) return std::unexpected(indexed.error());
  return share_indexed_palette_image(*std::move(indexed), std::move(entries));
}

// Turns each used terrain index into a device slot by its retained colour, then all slots into
// classes in one pass. The plane must be present; the caller has tested that.
[[nodiscard]] std::expected<std::array<std::uint8_t, 256>, base::TextError> terrain_classes(
    const NormalTerrainInputs& inputs, const PresentationPalette& palette) {
  if (!inputs.retained_colours) {
    return std::unexpected(base::TextError("Normal terrain has no retained source palette."));
  }
  // Only indices that occur in the plane need a retained colour. An unused index without one is no
  // error, and its slot stays 0.
  std::array<bool, 256> used{};
  for (std::uint8_t index : inputs.plane->indices) used[index] = true;
  std::array<std::uint8_t, 256> slots{};
  // Index 0 is transparent, so it is neither looked up nor required to have a colour.
  for (std::size_t i = 1; i < 256; ++i) {
    if (!used[i]) continue;
    const auto& colour = (*inputs.retained_colours)[i];
    if (!colour) {
      return std::unexpected(
          base::TextError(fmt::format("Terrain private slot{} has no retained source colour.", i)));
    }
    const std::array<std::uint8_t, 3> rgb = {colour->red, colour->green, colour->blue};
    // Looking up one colour at a time lets the error name the index and the RGB that failed. The
    // answer then holds a single slot, read as element 0.
    auto slot = resolve_group_slots(palette.groups, kTerrainGroup, rgb);
    if (!slot) {
      return std::unexpected(
          base::TextError(fmt::format("Terrain private slot{}, native group3, RGB({}, {}, {}): {}", i, rgb[0],
                                      rgb[1], rgb[2], slot.error().message())));
    }
    slots[i] = (*slot)[0];
  }
  // The 256 slots are classed as if they were pixels. All are opaque except the first, whose alpha
  // is byte 3, to match the transparent entry 0.
  std::vector<std::uint8_t> rgba(256 * 4, 255);
  rgba[3] = 0;
  auto classes = slot_class_map(slots, rgba, 256);
  if (!classes) return std::unexpected(classes.error());
  std::array<std::uint8_t, 256> result{};
  std::ranges::copy(*classes, result.begin());
  return result;
}

}  // namespace

std::expected<std::optional<PaletteImage>, base::TextError> build_normal_terrain_palette(
    const NormalTerrainInputs& inputs) {
  // An empty optional means there is nothing to build, because the plane is missing or the palette
  // prefix failed. Errors are kept for a plane or colours that do not fit.
  if (!inputs.plane) return std::nullopt;
  if (std::holds_alternative<PrefixFailed>(inputs.scene)) return std::nullopt;
  // The width and the byte count together fix the height as well.
  if (inputs.plane->width != kNormalTerrainWidth || inputs.plane->indices.size() != kNormalTerrainBytes) {
    return std::unexpected(base::TextError("Normal terrain requires its checked indexed extent."));
  }
  // Without a presentation palette the classes stay zero and the image is still built with the
  // terrain's own colours. The pointer held by the variant may itself be null, so both are tested.
  std::array<std::uint8_t, 256> classes{};
  if (const auto* const* palette = std::get_if<const PresentationPalette*>(&inputs.scene);
      palette && *palette) {
    auto found = terrain_classes(inputs, **palette);
    if (!found) return std::unexpected(found.error());
    classes = *found;
  }
  auto image = share_terrain(*inputs.plane, terrain_entries(inputs.terrain_palette, classes));
  if (!image) return std::unexpected(image.error());
  return std::optional<PaletteImage>(*std::move(image));
}

std::string device_palette_identity_error(bool plane_prepared, const ScenePaletteState& scene) {
  std::string text = "Normal terrain has no checked device palette identity.";
  if (!plane_prepared) text += " The indexed terrain plane was not prepared.";
  // An unavailable scene that carries no failure text adds nothing to the message.
  if (const auto* none = std::get_if<SceneUnavailable>(&scene); none && none->failure) {
    text += " Environment scene art preparation failed: " + *none->failure;
  } else if (const auto* failed = std::get_if<PrefixFailed>(&scene)) {
    text += " Device palette prefix preparation failed: " + failed->message;
  }
  return text;
}

void ensure_match_terrain_texture(std::optional<ui::TextureHandle>& slot, const ui::UiContext& context,
                                  std::uint64_t width, std::uint64_t height, base::Bytes rgba,
                                  const std::shared_ptr<const ui::IndexedImage>& shaded,
                                  const CameraView& camera) {
  // A filled slot is left alone, so later changes to the pixels, the shaded image or the camera's
  // filter do not reach the texture through this call.
  if (slot) return;
  const ui::TextureOptions options = ui::texture_filter_options(camera_texture_filter(camera));
  ui::ImageSource image;
  // The shaded image wins when there is one; `rgba` is read only without it and must then match
  // width and height.
  if (shaded) {
    image = shaded;
  } else {
    image = std::make_shared<const ui::ColorImage>(ui::color_image_from_rgba({width, height}, rgba));
  }
  slot = ui::load_ui_texture_source(context, "match-terrain", std::move(image), options);
}

void replace_texture_image(const ui::TextureHandle& texture, ui::ImageSource image,
                           ui::TextureOptions options) {
  ui::record_texture_change_through(texture, std::move(image), options, std::nullopt);
}

}  // namespace zk::presentation
