// The presentation textures of a frame. A pass first works out everything it would store or upload
// and checks every texture it would write to; only when nothing failed does it store the results and
// record the texture changes, so that a failed frame leaves the textures of the last good frame.
#include "zk/presentation/presentation_textures.h"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "zk/base/checked.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/palette.h"
#include "zk/ui/index_plane.h"

namespace zk::presentation {

namespace {

constexpr std::string_view kTexFallbackExtent = "Normal fallback terrain has an invalid RGBA extent.";
constexpr std::string_view kTexNoSourcePalette = "Normal terrain has no retained source palette.";
constexpr std::string_view kTexAdmittedPlane =
    "Normal terrain palette requires its admitted1920-wide indexed plane.";
constexpr std::string_view kTexNoGroupColour = "A live terrain pixel has no registered group3 colour.";
constexpr std::string_view kTexNoMetadata = "The retained palette texture has no device metadata.";
constexpr std::string_view kTexNoIdentity = "Normal sprite atlas has no checked device palette identity.";
constexpr std::string_view kTexExtentChanged = "Normal atlas palette extent changed.";
constexpr std::string_view kTexLostRecipient = "Normal indexed terrain lost its checked recipient.";
constexpr std::string_view kTexRecipientLabel = "Terrain indexed recipient";
constexpr std::uint64_t kTexTerrainGroup = 3;

[[nodiscard]] std::unexpected<base::TextError> tex_fail(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

[[nodiscard]] bool tex_unshaded(FadePair fade) {
  return fade == FadePair{};
}

[[nodiscard]] std::uint64_t tex_pixels(const RetainedTerrainImage& image) {
  return std::uint64_t{image.width} * image.height;
}

// Whether pixel (x, y) is solid in the live plane; `row` is the row's first byte.
[[nodiscard]] bool tex_solid(const terrain::BitPlane& live, std::uint64_t row, std::int64_t x) {
  if (x < live.clip_x0 || x >= live.clip_x1) return false;
  const auto byte = base::checked_add<std::uint64_t>(row, static_cast<std::uint64_t>(x) / 8);
  if (!byte || *byte >= live.data_len) return false;
  return ((live.data[*byte] >> (x % 8)) & 1U) != 0;
}

// A copy of the retained image in which only the pixels of the live terrain keep their alpha; the
// colour bytes of the others are kept so that the image still holds the landscape's colours.
[[nodiscard]] std::vector<std::uint8_t> tex_cut_to_live_terrain(const RetainedTerrainImage& image,
                                                                const terrain::BitPlane& live) {
  ZK_CHECK(live.data_len == live.valid_len && (live.data != nullptr || live.data_len == 0),
           "private terrain layout and row extent remain valid");
  std::vector<std::uint8_t> rgba = image.rgba;
  const std::uint64_t width = image.width;
  for (std::uint64_t y = 0; y < image.height; ++y) {
    std::uint8_t* const pixels = rgba.data() + y * width * 4;
    const auto sy = static_cast<std::int64_t>(y);
    const auto row = base::checked_mul<std::uint64_t>(y, live.stride);
    const bool in_rows = sy >= live.clip_y0 && sy < live.clip_y1 && row.has_value();
    for (std::uint64_t x = 0; x < width; ++x) {
      if (!in_rows || !tex_solid(live, *row, static_cast<std::int64_t>(x))) pixels[x * 4 + 3] = 0;
    }
  }
  return rgba;
}

// Index i takes colour i of the plane's palette, opaque; index 0 is transparent.
[[nodiscard]] std::vector<std::uint8_t> tex_expand_plane(const IndexedTerrainPlane& plane,
                                                         base::Bytes palette) {
  std::vector<std::uint8_t> rgba(plane.indices.size() * 4);
  for (std::size_t p = 0; p < plane.indices.size(); ++p) {
    const std::size_t index = plane.indices[p];
    std::uint8_t* const out = rgba.data() + p * 4;
    if (3 * index + 2 < palette.size()) {
      out[0] = palette[3 * index];
      out[1] = palette[3 * index + 1];
      out[2] = palette[3 * index + 2];
    }
    out[3] = index == 0 ? 0 : 255;
  }
  return rgba;
}

// The group-3 slot of every plane index in use, from the colours the terrain preparation retained.
[[nodiscard]] std::expected<std::array<std::uint8_t, 256>, base::TextError> tex_group_slots(
    const IndexedTerrainPlane& plane, const std::array<std::optional<TerrainColour>, 256>& retained,
    const PresentationPalette& palette) {
  std::array<bool, 256> used{};
  for (std::uint8_t index : plane.indices) used[index] = true;
  std::array<std::uint8_t, 256> slots{};
  for (std::size_t i = 1; i < 256; ++i) {
    if (!used[i]) continue;
    const std::optional<TerrainColour>& colour = retained[i];
    if (!colour) {
      return std::unexpected(base::TextError(
          fmt::format("{} private slot{} has no retained source colour.", kTexRecipientLabel, i)));
    }
    const std::array<std::uint8_t, 3> rgb = {colour->red, colour->green, colour->blue};
    auto slot = resolve_group_slots(palette.groups, kTexTerrainGroup, rgb);
    if (!slot) {
      return std::unexpected(base::TextError(
          fmt::format("{} private slot{}, native group3, RGB({}, {}, {}): {}", kTexRecipientLabel, i, rgb[0],
                      rgb[1], rgb[2], slot.error().message())));
    }
    if (slot->empty() || slot->front() == 0) return tex_fail(kTexNoGroupColour);
    slots[i] = slot->front();
  }
  return slots;
}

// The terrain image of a full build, with its group-3 plane when it has one.
struct TexTerrainBuild {
  std::vector<std::uint8_t> rgba;
  std::optional<MappedTerrainPlane> mapped;
};

// The indexed plane's image mapped into group 3 and shaded by the classes of its slots.
[[nodiscard]] std::expected<TexTerrainBuild, base::TextError> tex_mapped_terrain(
    const PresentationTextureInputs& inputs, const RetainedTerrainImage& image) {
  const IndexedTerrainPlane& plane = *inputs.terrain.plane;
  if (!inputs.terrain.retained_colours) return tex_fail(kTexNoSourcePalette);
  if (plane.width != kNormalTerrainWidth || plane.width != image.width ||
      plane.indices.size() != tex_pixels(image)) {
    return tex_fail(kTexAdmittedPlane);
  }
  const std::array<std::uint8_t, 256> slots =
      ZK_TRY(tex_group_slots(plane, *inputs.terrain.retained_colours, *inputs.device_palette));
  std::vector<std::uint8_t> mapped(plane.indices.size());
  for (std::size_t p = 0; p < mapped.size(); ++p) mapped[p] = slots[plane.indices[p]];

  std::vector<std::uint8_t> rgba = tex_expand_plane(plane, inputs.terrain.terrain_palette);
  const std::vector<std::uint8_t> classes = ZK_TRY(slot_class_map(mapped, rgba, kNormalTerrainBytes));
  if (!tex_unshaded(inputs.fade)) {
    ZK_TRY(check_group_rgba(mapped.size(), rgba, kNormalTerrainBytes));
    rgba = ZK_TRY(shade_rgba_pixels(inputs.fade.outer_fade, inputs.fade.whiteout, rgba, classes));
  }
  auto indexed = ZK_TRY(ui::index_plane_from_bytes({image.width, image.height}, mapped));
  return TexTerrainBuild{std::move(rgba), MappedTerrainPlane{std::move(indexed), slots}};
}

// The terrain image built from scratch: from the indexed plane when the engine holds one, else the
// retained image cut to the live terrain. Without a group-3 mapping it can only be shown unshaded.
[[nodiscard]] std::expected<TexTerrainBuild, base::TextError> tex_build_terrain(
    const PresentationTextureInputs& inputs, const RetainedTerrainImage& image) {
  const NormalTerrainInputs& terrain = inputs.terrain;
  if (!terrain.plane) {
    if (image.rgba.size() != tex_pixels(image) * 4) return tex_fail(kTexFallbackExtent);
    if (!tex_unshaded(inputs.fade)) {
      return std::unexpected(base::TextError(device_palette_identity_error(false, terrain.scene)));
    }
    return TexTerrainBuild{tex_cut_to_live_terrain(image, inputs.live_terrain), std::nullopt};
  }
  if (inputs.theme_artwork_available && inputs.device_palette != nullptr) {
    return tex_mapped_terrain(inputs, image);
  }
  // The image must keep the size of the match image, which the camera and the texture follow.
  if (terrain.plane->width != image.width || terrain.plane->indices.size() != tex_pixels(image)) {
    return tex_fail(kTexAdmittedPlane);
  }
  if (!tex_unshaded(inputs.fade)) {
    return std::unexpected(base::TextError(device_palette_identity_error(true, terrain.scene)));
  }
  return TexTerrainBuild{tex_expand_plane(*terrain.plane, terrain.terrain_palette), std::nullopt};
}

// The terrain texture's image: the group-3 plane with one colour per slot taken from the image, or
// the RGBA itself when there is no plane or a slot would need two colours.
[[nodiscard]] std::expected<ui::ImageSource, base::TextError> tex_terrain_upload(
    const TexTerrainBuild& build, const RetainedTerrainImage& image) {
  if (build.mapped) {
    const ui::IndexPlane& plane = *build.mapped->plane;
    std::array<std::optional<ui::Color32>, 256> colours{};
    bool consistent = true;
    for (std::uint64_t p = 0; p < plane.width * plane.height && consistent; ++p) {
      const std::uint8_t* px = build.rgba.data() + p * 4;
      const ui::Color32 colour = ui::Color32::rgba(px[0], px[1], px[2], px[3]);
      std::optional<ui::Color32>& entry = colours[plane.index_at(p)];
      if (!entry) entry = colour;
      consistent = *entry == colour;
    }
    if (consistent) {
      std::vector<ui::Color32> palette;
      palette.reserve(colours.size());
      for (const std::optional<ui::Color32>& colour : colours)
        palette.push_back(colour.value_or(ui::kTransparent));
      auto indexed = ZK_TRY(ui::indexed_image_new(build.mapped->plane, std::move(palette)));
      return ui::ImageSource(std::move(indexed));
    }
  }
  return ui::ImageSource(std::make_shared<const ui::ColorImage>(
      ui::color_image_from_rgba({image.width, image.height}, build.rgba)));
}

// The options of a texture about to be written. A texture that does not exist yet needs none: it is
// made later (the terrain's by the frame, a page's by its first paint) from what the pass stores.
[[nodiscard]] std::expected<std::optional<ui::TextureOptions>, base::TextError> tex_slot_options(
    const ui::UiContext& context, const std::optional<ui::TextureHandle>& slot) {
  if (!slot) return std::nullopt;
  const std::optional<ui::TextureOptions> options = texture_device_metadata(context, slot);
  if (!options) return tex_fail(kTexNoMetadata);
  return options;
}

// Every page of the atlas, sprite by sprite.
[[nodiscard]] std::vector<AtlasPage*> tex_pages(MatchSpriteAtlas& atlas) {
  std::vector<AtlasPage*> pages;
  for (AtlasSprite& sprite : atlas.sprites) {
    for (AtlasPage& page : sprite.pages) pages.push_back(&page);
  }
  return pages;
}

[[nodiscard]] const SceneAtlas& tex_scene(const AtlasPage& page) {
  ZK_CHECK(page.scene_atlas != nullptr, "every atlas page holds its scene atlas");
  return *page.scene_atlas;
}

// A page's image from the full build: its RGBA, shaded by its class map for a fade.
struct TexPageImage {
  AtlasPage* page = nullptr;
  std::optional<ui::TextureOptions> options;
  std::shared_ptr<const std::vector<std::uint8_t>> shaded;
};

[[nodiscard]] std::expected<void, base::TextError> tex_full_build(
    const ui::UiContext& context, const PresentationTextureInputs& inputs, PresentationTextureCache& cache,
    RetainedTerrainImage& terrain_image, std::optional<ui::TextureHandle>& terrain_texture,
    MatchSpriteAtlas& atlas) {
  TexTerrainBuild terrain = ZK_TRY(tex_build_terrain(inputs, terrain_image));
  const std::optional<ui::TextureOptions> terrain_options =
      ZK_TRY(tex_slot_options(context, terrain_texture));
  std::optional<ui::ImageSource> terrain_upload;
  if (terrain_texture) terrain_upload = ZK_TRY(tex_terrain_upload(terrain, terrain_image));

  std::vector<TexPageImage> pages;
  for (AtlasPage* page : tex_pages(atlas)) {
    pages.push_back(TexPageImage{page, ZK_TRY(tex_slot_options(context, page->texture)), nullptr});
  }
  if (!tex_unshaded(inputs.fade)) {
    for (TexPageImage& image : pages) {
      const AtlasPage& page = *image.page;
      if (!page.palette_group_map) return tex_fail(kTexNoIdentity);
      image.shaded = std::make_shared<const std::vector<std::uint8_t>>(ZK_TRY(shade_rgba_pixels(
          inputs.fade.outer_fade, inputs.fade.whiteout, tex_scene(page).rgba, *page.palette_group_map)));
    }
  }

  terrain_image.rgba = std::move(terrain.rgba);
  cache.mapped_plane = std::move(terrain.mapped);
  if (terrain_texture) {
    ui::record_texture_change_through(*terrain_texture, *std::move(terrain_upload), *terrain_options,
                                      std::nullopt);
  }
  for (TexPageImage& image : pages) {
    AtlasPage& page = *image.page;
    // A page that is not drawn yet keeps its shaded bytes for the texture its first paint makes.
    page.shaded_palette.reset();
    page.upload_bytes = image.shaded;
    if (!page.texture) continue;
    const SceneAtlas& scene = tex_scene(page);
    const std::vector<std::uint8_t>& rgba = image.shaded ? *image.shaded : scene.rgba;
    ZK_CHECK(rgba.size() == std::uint64_t{scene.width} * scene.height * 4,
             "scene atlas pages hold four bytes per pixel");
    ui::set_ui_texture(*page.texture, ui::color_image_from_rgba({scene.width, scene.height}, rgba),
                       *image.options);
  }
  return {};
}

// A page's palette shaded for the frame's pair.
struct TexPagePalette {
  AtlasPage* page = nullptr;
  std::optional<ui::TextureOptions> options;
  std::shared_ptr<const ui::IndexedImage> shaded;
};

[[nodiscard]] std::expected<TexPagePalette, base::TextError> tex_page_palette(
    const ui::UiContext& context, const PresentationTextureInputs& inputs, AtlasPage& page) {
  if (page.palette_group_map) {
    if (page.palette_group_map->size() * 4 != tex_scene(page).rgba.size()) return tex_fail(kTexExtentChanged);
  } else if (inputs.theme_artwork_available) {
    return tex_fail(kTexNoIdentity);
  }
  if (!page.palette_image) return tex_fail(kTexNoIdentity);
  auto shaded =
      ZK_TRY(shade_palette_image(*page.palette_image, inputs.fade.outer_fade, inputs.fade.whiteout));
  const std::optional<ui::TextureOptions> options = ZK_TRY(tex_slot_options(context, page.texture));
  return TexPagePalette{&page, options, std::move(shaded)};
}

[[nodiscard]] std::expected<void, base::TextError> tex_palette_refresh(
    const ui::UiContext& context, const PresentationTextureInputs& inputs, PresentationTextureCache& cache,
    const std::optional<ui::TextureHandle>& terrain_texture, MatchSpriteAtlas& atlas, bool changed) {
  PaletteImage base = *cache.base_palette;
  if (cache.textures_dirty) {
    std::optional<PaletteImage> rebuilt = ZK_TRY(build_normal_terrain_palette(inputs.terrain));
    if (!rebuilt) return tex_fail(kTexLostRecipient);
    base = *std::move(rebuilt);
  }
  auto shaded = ZK_TRY(shade_palette_image(base, inputs.fade.outer_fade, inputs.fade.whiteout));
  const std::optional<ui::TextureOptions> terrain_options =
      ZK_TRY(tex_slot_options(context, terrain_texture));

  std::vector<TexPagePalette> pages;
  for (AtlasPage* page : tex_pages(atlas)) {
    if (changed || !page->shaded_palette) pages.push_back(ZK_TRY(tex_page_palette(context, inputs, *page)));
  }

  if (terrain_texture) replace_texture_image(*terrain_texture, shaded, *terrain_options);
  for (TexPagePalette& palette : pages) {
    palette.page->shaded_palette = palette.shaded;
    if (palette.page->texture)
      replace_texture_image(*palette.page->texture, palette.shaded, *palette.options);
  }
  cache.base_palette = std::move(base);
  cache.shaded_terrain_palette = std::move(shaded);
  return {};
}

[[nodiscard]] bool tex_every_page_has_palette_image(const MatchSpriteAtlas& atlas) {
  for (const AtlasSprite& sprite : atlas.sprites) {
    for (const AtlasPage& page : sprite.pages) {
      if (!page.palette_image) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<ui::TextureOptions> texture_device_metadata(const ui::UiContext& context,
                                                          const std::optional<ui::TextureHandle>& slot) {
  if (!slot) return std::nullopt;
  return ui::texture_options(context, slot->id());
}

std::expected<void, base::TextError> update_presentation_textures(
    const ui::UiContext& context, const PresentationTextureInputs& inputs, PresentationTextureCache& cache,
    RetainedTerrainImage& terrain_image, std::optional<ui::TextureHandle>& terrain_texture,
    MatchSpriteAtlas& atlas) {
  const bool changed = inputs.fade != cache.last_applied;
  bool refresh = changed || cache.textures_dirty;
  // The first pass over a shaded terrain palette runs even for an unchanged pair, provided that
  // every page can be shaded through its palette.
  if (cache.base_palette && !cache.shaded_terrain_palette && !refresh) {
    refresh = tex_every_page_has_palette_image(atlas);
  }
  if (!refresh) return {};

  if (cache.base_palette) {
    ZK_TRY(tex_palette_refresh(context, inputs, cache, terrain_texture, atlas, changed));
  } else {
    ZK_TRY(tex_full_build(context, inputs, cache, terrain_image, terrain_texture, atlas));
  }
  cache.last_applied = inputs.fade;
  cache.textures_dirty = false;
  return {};
}

}  // namespace zk::presentation
