/*
 * Keeps one canvas texture matched to the drawing while uploading as little as it can. An update
 * composes and uploads all pixels when there is no texture yet or when the look or source differs
 * from the cached one; otherwise it compares the drawing with the cached copy and uploads the
 * changed rectangle alone. The cache therefore has to describe what the texture holds, and both
 * paths renew it after uploading.
 */
#include "zk/terrain_editor_live/live_texture.h"

#include <cmath>
#include <string>

#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture_filter.h"

namespace zk::terrain_editor_live {

namespace {

// The buffers are compared by address, not by content, so equal bytes in a new buffer still lead
// to a full render.
bool same_source(const std::optional<LiveSource>& a, const std::optional<LiveSource>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->picture == b->picture && a->drawing == b->drawing);
}

ui::TextureOptions sampling(bool smooth) {
  return ui::texture_filter_options(smooth ? ui::TextureFilter::Linear : ui::TextureFilter::Nearest);
}

}  // namespace

bool live_texture_fits(const ui::UiContext& context) {
  const std::optional<float> side =
      ui::with_input(context, [](ui::InputState& input) { return input.frame.max_texture_side; });
  // An unknown limit passes; NaN and infinity do not. Testing the width is enough, as the height
  // of 696 is smaller.
  return !side || (std::isfinite(*side) && *side >= static_cast<float>(kDrawingWidth));
}

LiveUploadResult update_live_canvas_texture(LiveCanvasTexture& cache, const ui::UiContext& context,
                                            const ThemeLook& look, const std::optional<LiveSource>& source,
                                            std::span<const std::uint8_t> drawing, bool smooth) {
  static const std::vector<std::uint8_t> kNoLook;
  const std::vector<std::uint8_t>& look_pixels = look ? *look : kNoLook;
  const LiveSource* source_ptr = source ? &*source : nullptr;
  if (!cache.texture || cache.look != look || !same_source(cache.source, source)) {
    const DrawingRect whole{0, 0, kDrawingWidth, kDrawingHeight};
    ui::ColorImage image = ui::color_image_from_rgba(
        {kDrawingWidth, kDrawingHeight}, compose_live_canvas_image(look_pixels, source_ptr, drawing, whole));
    if (cache.texture) {
      ui::set_ui_texture(*cache.texture, std::move(image), sampling(smooth));
    } else {
      cache.texture =
          ui::load_ui_texture(context, std::string(kLiveTextureName), std::move(image), sampling(smooth));
    }
    cache.look = look;
    cache.source = source;
    cache.shown_drawing.assign(drawing.begin(), drawing.end());
    return LiveUploadResult{LiveUpload::Full, whole};
  }
  const std::optional<DrawingRect> rect = changed_drawing_rect(drawing, cache.shown_drawing);
  if (!rect) return {};
  const auto width = static_cast<std::uint64_t>(rect->x1 - rect->x0);
  const auto height = static_cast<std::uint64_t>(rect->y1 - rect->y0);
  ui::set_texture_image(
      *cache.texture, {static_cast<std::uint64_t>(rect->x0), static_cast<std::uint64_t>(rect->y0)},
      ui::color_image_from_rgba({width, height},
                                compose_live_canvas_image(look_pixels, source_ptr, drawing, *rect)),
      sampling(smooth));
  // Without this copy the next call would find the same bytes changed and upload them again.
  cache.shown_drawing.assign(drawing.begin(), drawing.end());
  return LiveUploadResult{LiveUpload::Partial, *rect};
}

}  // namespace zk::terrain_editor_live
