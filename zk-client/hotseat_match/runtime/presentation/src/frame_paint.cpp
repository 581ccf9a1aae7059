// Placing and painting prepared atlas frames. A page's texture is created lazily, on the first paint
// of any of its frames, and then lives in the page's slot for as long as the atlas keeps the page.
#include "zk/presentation/frame_paint.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/camera_step.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/texture_filter.h"

namespace zk::presentation {

namespace {

constexpr ui::Color32 kFramePaintWhite{0xffffffff};
// Clamp to edge: the margins around each frame must never wrap onto the far side of the page.
constexpr std::uint8_t kFramePaintClampToEdge = 0;

[[nodiscard]] ui::TextureOptions frame_paint_options(const CameraView* camera) noexcept {
  const TextureFilter filter = camera != nullptr ? camera_texture_filter(*camera) : TextureFilter::Nearest;
  return ui::texture_filter_options(filter, kFramePaintClampToEdge);
}

// The page's palette image as an indexed image: the shared index plane with the colours of its
// entries ({class, red, green, blue, alpha} each), unshaded.
[[nodiscard]] std::shared_ptr<const ui::IndexedImage> frame_paint_palette_indexed(const PaletteImage& image) {
  const std::vector<std::uint8_t>& entries = *image.entries;
  ui::IndexedImage indexed;
  indexed.plane = image.plane;
  indexed.palette.reserve(entries.size() / kPaletteEntryBytes);
  for (std::size_t e = 0; e + kPaletteEntryBytes <= entries.size(); e += kPaletteEntryBytes) {
    indexed.palette.push_back(
        ui::Color32::rgba(entries[e + 1], entries[e + 2], entries[e + 3], entries[e + 4]));
  }
  return std::make_shared<const ui::IndexedImage>(std::move(indexed));
}

// The page's RGBA as the texture step shaded it for the current fade, when the page had no texture
// yet at that step (it covers the whole page, four bytes a pixel).
[[nodiscard]] const std::vector<std::uint8_t>* frame_paint_shaded_rgba(const AtlasPage& page) {
  if (page.upload_bytes == nullptr) return nullptr;
  const SceneAtlas& atlas = *page.scene_atlas;
  const std::size_t bytes = std::size_t{atlas.width} * atlas.height * 4;
  return bytes != 0 && page.upload_bytes->size() == bytes ? page.upload_bytes.get() : nullptr;
}

// The indexed form the page is drawn from, if any: the current shaded palette first, then the
// palette image unless the texture step left shaded RGBA for the page.
[[nodiscard]] std::shared_ptr<const ui::IndexedImage> frame_paint_indexed(const AtlasPage& page) {
  if (page.shaded_palette != nullptr && page.shaded_palette->plane != nullptr) return page.shaded_palette;
  if (frame_paint_shaded_rgba(page) != nullptr) return nullptr;
  if (page.palette_image && page.palette_image->plane != nullptr && page.palette_image->entries != nullptr) {
    return frame_paint_palette_indexed(*page.palette_image);
  }
  return nullptr;
}

// The colour the page texture's top-left texel has, which the sampler update repeats so that only
// the options change. Palette images number their entries in order of first appearance, so this is
// also their first palette colour.
[[nodiscard]] ui::Color32 frame_paint_first_texel(const AtlasPage& page) {
  if (page.shaded_palette != nullptr && page.shaded_palette->plane != nullptr) {
    return ui::indexed_image_first_color(*page.shaded_palette);
  }
  if (const std::vector<std::uint8_t>* shaded = frame_paint_shaded_rgba(page)) {
    return ui::Color32::rgba((*shaded)[0], (*shaded)[1], (*shaded)[2], (*shaded)[3]);
  }
  if (page.palette_image && page.palette_image->plane != nullptr && page.palette_image->entries != nullptr &&
      page.palette_image->entries->size() >= kPaletteEntryBytes) {
    const std::vector<std::uint8_t>& entries = *page.palette_image->entries;
    const std::uint64_t e = page.palette_image->plane->index_at(0) * kPaletteEntryBytes;
    if (e + kPaletteEntryBytes <= entries.size()) {
      return ui::Color32::rgba(entries[e + 1], entries[e + 2], entries[e + 3], entries[e + 4]);
    }
  }
  const std::vector<std::uint8_t>& rgba = page.scene_atlas->rgba;
  if (rgba.size() < 4) return ui::kTransparent;
  return ui::Color32::rgba(rgba[0], rgba[1], rgba[2], rgba[3]);
}

[[nodiscard]] ui::TextureHandle frame_paint_upload(const ui::UiContext& context, const AtlasPage& page,
                                                   std::string_view name, ui::TextureOptions options) {
  if (std::shared_ptr<const ui::IndexedImage> indexed = frame_paint_indexed(page)) {
    return ui::load_ui_texture_source(context, name, ui::ImageSource{std::move(indexed)}, options);
  }
  const SceneAtlas& atlas = *page.scene_atlas;
  const std::vector<std::uint8_t>* shaded = frame_paint_shaded_rgba(page);
  auto image = std::make_shared<const ui::ColorImage>(
      ui::color_image_from_rgba({atlas.width, atlas.height}, shaded != nullptr ? *shaded : atlas.rgba));
  return ui::load_ui_texture_shared(context, name, std::move(image), options);
}

}  // namespace

ui::Rect prepared_frame_rect(double origin_x, double origin_y, double zoom, const SceneAtlasPlacement& frame,
                             base::Fixed x, base::Fixed y, bool mirrored) noexcept {
  const std::int64_t hx = frame.geometry.hotspot_x;
  const std::int64_t hy = frame.geometry.hotspot_y;
  const std::int64_t w = frame.width;
  const std::int64_t h = frame.height;
  const std::int64_t left = mirrored ? x.floor() + hx - w : x.floor() - hx;
  const std::int64_t top = y.floor() - hy;
  const double min_x = origin_x + static_cast<double>(left) * zoom;
  const double min_y = origin_y + static_cast<double>(top) * zoom;
  return ui::Rect::from_min_size(
      {static_cast<float>(min_x), static_cast<float>(min_y)},
      {static_cast<float>(static_cast<double>(w) * zoom), static_cast<float>(static_cast<double>(h) * zoom)});
}

void paint_prepared_frame(const ui::Painter& painter, AtlasPage& page, std::size_t frame,
                          const ui::Rect& rect, bool mirrored, std::string_view texture_name,
                          const CameraView* camera) {
  ZK_CHECK(page.scene_atlas != nullptr && frame < page.scene_atlas->frames.size(), "checked prepared frame");
  const SceneAtlas& atlas = *page.scene_atlas;

  if (!page.texture) {
    page.texture = frame_paint_upload(painter.context, page, texture_name, frame_paint_options(camera));
  }
  // The camera's zoom may have changed since the page was uploaded; the sampler step sends nothing
  // while the filter stays the same.
  if (camera != nullptr) {
    presentation_camera_samplers(painter.context, *page.texture, frame_paint_first_texel(page), *camera);
  }

  const SceneAtlasPlacement& at = atlas.frames[frame];
  const float page_width = atlas.width;
  const float page_height = atlas.height;
  float u0 = static_cast<float>(at.x) / page_width;
  float u1 = static_cast<float>(at.x + at.width) / page_width;
  if (mirrored) std::swap(u0, u1);
  const float v0 = static_cast<float>(at.y) / page_height;
  const float v1 = static_cast<float>(at.y + at.height) / page_height;
  (void)ui::painter_image(painter, page.texture->id(), rect, ui::Rect{{u0, v0}, {u1, v1}}, kFramePaintWhite);
}

}  // namespace zk::presentation
