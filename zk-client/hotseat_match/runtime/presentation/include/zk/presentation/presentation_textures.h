// The presentation textures of a match view kept in step with the frame's fade pair: the terrain
// image with its shaded palette and the shaded palettes of the sprite atlas pages. A match whose
// normal terrain palette image exists only has its palettes reshaded; one without it builds the
// terrain image itself, either from the engine's indexed plane (mapped into palette group 3 so that
// it can be shaded) or, without an indexed plane, from the retained RGBA image cut to the live
// terrain's 1-bit plane. Nothing is touched while the pair stays the same and nothing marks the
// textures dirty, so an unchanged frame does no image work.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/presentation/fade_pair.h"
#include "zk/presentation/palette_image.h"
#include "zk/presentation/terrain_palette.h"
#include "zk/terrain/bit_plane.h"
#include "zk/ui/texture.h"

namespace zk::presentation {

struct MatchSpriteAtlas;
struct PresentationPalette;

// The match image: RGBA bytes, four per pixel, row by row.
struct RetainedTerrainImage {
  std::vector<std::uint8_t> rgba;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// The engine's indexed plane mapped into palette group 3: one group-3 slot per pixel (0 where the
// terrain is transparent), with the table that took each plane index to its slot.
struct MappedTerrainPlane {
  std::shared_ptr<const ui::IndexPlane> plane;
  std::array<std::uint8_t, 256> slots{};
};

// What the textures were last brought up to date with, and what they are shaded from. A new view
// starts dirty, so that its first pass builds everything once.
struct PresentationTextureCache {
  FadePair last_applied{};
  bool textures_dirty = true;
  // The normal terrain palette image from which the shaded terrain palette is derived.
  std::optional<PaletteImage> base_palette;
  // The terrain texture's current image: the base palette shaded for `last_applied`.
  std::shared_ptr<const ui::IndexedImage> shaded_terrain_palette;
  // Kept by the build that maps the engine's plane into group 3 itself.
  std::optional<MappedTerrainPlane> mapped_plane;
};

// The frame's values that the textures depend on.
struct PresentationTextureInputs {
  FadePair fade{};
  // Whether the level's theme artwork was prepared, and the device palette whose groups the
  // artwork's colours were registered in (null when that palette is unavailable).
  bool theme_artwork_available = false;
  const PresentationPalette* device_palette = nullptr;
  // The engine's indexed plane with its palette and retained source colours, and what the scene
  // resources say about the palette prefix: what the normal terrain palette image is built from.
  NormalTerrainInputs terrain;
  // The live terrain's 1-bit plane, which decides the visible pixels of a terrain without an indexed
  // plane. Its byte length must equal its layout's recorded length.
  terrain::BitPlane live_terrain{};
};

// The sampling options the context holds for the slot's texture; nothing for an empty slot or a
// texture that the context does not know.
[[nodiscard]] std::optional<ui::TextureOptions> texture_device_metadata(
    const ui::UiContext& context, const std::optional<ui::TextureHandle>& slot);

// Brings the terrain image, its texture and the atlas pages' textures up to date for `inputs.fade`.
// Textures that do not exist yet are left to be created later from what this stores. A failure
// leaves the cache, the image, the atlas and every texture as they were, so the next frame tries the
// same work again.
[[nodiscard]] std::expected<void, base::TextError> update_presentation_textures(
    const ui::UiContext& context, const PresentationTextureInputs& inputs, PresentationTextureCache& cache,
    RetainedTerrainImage& terrain_image, std::optional<ui::TextureHandle>& terrain_texture,
    MatchSpriteAtlas& atlas);

}  // namespace zk::presentation
