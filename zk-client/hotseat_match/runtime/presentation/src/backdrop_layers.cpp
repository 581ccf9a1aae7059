// Painting one scene record: a fill as a flat rectangle, the gradient as bands of rows in columns
// of the image's width, a debris frame at its phase, the pieces of a plain layer frame, each textured
// piece set in one mesh, and an environment sprite handed back. Scene pixels reach the screen as
// origin + pixel x scale.
#include "zk/presentation/backdrop_layers.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>

#include "zk/formats/spr.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/plain_layers.h"
#include "zk/presentation/scene_records.h"
#include "zk/presentation/theme_artwork.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"

namespace zk::presentation {

namespace {

constexpr ui::Color32 kBlWhite = ui::Color32::rgba(255, 255, 255, 255);

// Scene coordinates stay in scene pixels until point() or rect() maps them: with origin {10, 20}
// and scale 2, pixel (3, 4) lands at (16, 28). The painter is held by reference, so a view must
// not outlive the call that built it.
struct BlView {
  const ui::Painter& painter;
  std::array<float, 2> origin{};
  float scale = 1.0F;
  std::int32_t width = 0;
  std::int32_t height = 0;

  [[nodiscard]] ui::Vec2 point(float x, float y) const noexcept {
    return {origin[0] + x * scale, origin[1] + y * scale};
  }
  [[nodiscard]] ui::Rect rect(float x0, float y0, float x1, float y1) const noexcept {
    return {point(x0, y0), point(x1, y1)};
  }
};

// The frame's texture, created from its current image the first time the frame is drawn.
[[nodiscard]] ui::TextureId bl_texture(const ui::Painter& painter, LayerRecipientState& state,
                                       std::string_view name, const ArtworkBuffer& rgba, std::uint64_t width,
                                       std::uint64_t height) {
  // A texture already held in the state is reused as it is, and the name, pixels and size passed
  // in then have no effect. Changed pixels therefore don't reach the screen through this function
  // while the old handle is still set.
  if (!state.texture) {
    state.texture = ui::load_ui_texture_source(
        painter.context, name, layer_image_source(state, width, height, rgba), kThemeLayerTextureOptions);
  }
  return state.texture->id();
}

bool bl_fill(const BlView& view, const SceneFillRecord& fill, FadePair fade) {
  // Red goes in the lowest byte, then green, then blue. The unpacking into paint below relies on
  // the same order, and shade_colour receives and returns a colour packed this way.
  std::uint32_t colour = std::uint32_t{fill.colour[0]} | (std::uint32_t{fill.colour[1]} << 8) |
                         (std::uint32_t{fill.colour[2]} << 16);
  // Only a fill with a palette class follows the fade; one without keeps its recorded colour
  // whatever the fade is.
  if (fill.palette_class != kNoPaletteClass)
    colour = shade_colour(fade.outer_fade, fade.whiteout, fill.palette_class, colour);
  const ui::Color32 paint =
      ui::Color32::rgba(static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                        static_cast<std::uint8_t>(colour >> 16), 255);
  const ui::Rect rect = view.rect(static_cast<float>(fill.rect[0]), static_cast<float>(fill.rect[1]),
                                  static_cast<float>(fill.rect[2]), static_cast<float>(fill.rect[3]));
  ui::painter_rect_filled(view.painter, rect, paint);
  return true;
}

// The image's rows are cut into bands of d rows, moved down by the record's offset and clipped to
// the view. With n = 100, offset -10, d = 40 and a tall view, the bands cover rows 0 to 30, 30 to
// 70 and 70 to 90.
bool bl_gradient(const BlView& view, GradientArtwork& gradient, const SceneGradientRecord& record) {
  const std::int64_t n = gradient.height;
  const std::int64_t o = record.offset;
  const std::int64_t w = view.width;
  const std::int64_t h = view.height;
  // This is also the loop's step, so it must be above zero or the loop over r would never advance.
  // An empty image or a view without height makes it zero or less, which the next check turns
  // away.
  const std::int64_t d = std::min<std::int64_t>({n, kGradientBandRows, h});
  // Without rows or without a view height there is no band to draw.
  if (d <= 0 || w <= 0) return false;
  auto mesh = std::make_shared<ui::Mesh>();
  const auto columns = static_cast<float>(kGradientWidth);
  for (std::int64_t r = 0; r < n; r += d) {
    const std::int64_t y0 = std::max<std::int64_t>(r + o, 0);
    const std::int64_t y1 = std::min<std::int64_t>(r + o + std::min(n - r, d), h);
    // A band pushed wholly above or below the view by the offset has no rows left after clipping.
    if (y0 >= y1) continue;
    // Texture rows are measured from the clipped edge less the offset, so clipping cuts a band
    // without stretching it. In the example of 100 rows at offset -10, the first band starts at v
    // = 10 / 100 = 0.1 and ends at 0.4.
    const auto v0 = static_cast<float>(static_cast<double>(y0 - o) / static_cast<double>(n));
    const auto v1 = static_cast<float>(static_cast<double>(y1 - o) / static_cast<double>(n));
    for (std::int64_t x = 0; x < w; x += kGradientWidth) {
      // The last column may be narrower than the image. Its u then ends at the fraction shown,
      // such as 0.5 for half a column, so the pixels keep their size.
      const std::int64_t x1 = std::min<std::int64_t>(x + kGradientWidth, w);
      const ui::Rect rect = view.rect(static_cast<float>(x), static_cast<float>(y0), static_cast<float>(x1),
                                      static_cast<float>(y1));
      const ui::Rect uv{{0.0F, v0}, {static_cast<float>(x1 - x) / columns, v1}};
      ui::mesh_add_rect_with_uv(*mesh, rect, uv, kBlWhite);
    }
  }
  // When the offset leaves no band in view, this returns before a texture is created for nothing.
  if (mesh->indices.empty()) return false;
  mesh->texture = bl_texture(view.painter, gradient.recipient, kSelectedGradientTexture, gradient.rgba,
                             kGradientWidth, gradient.height);
  ui::painter_add(view.painter, ui::Shape{ui::MeshShape{std::move(mesh)}});
  return true;
}

bool bl_debris(const BlView& view, DebrisArtwork& debris, const SceneDebrisRecord& record) {
  const auto index = formats::spr_frame_index_for_phase(debris.header, record.phase);
  // A phase may give no index, an index past the decoded frames, or a frame that holds no image.
  // Each case draws nothing.
  if (!index || *index >= debris.frames.size() || !debris.frames[*index]) return false;
  DebrisFrame& frame = *debris.frames[*index];
  if (frame.width == 0 || frame.height == 0) return false;
  // The texture is kept in the frame's own state, so animating through the phases creates one
  // texture per frame shown and reuses it when the phase comes round again.
  const ui::TextureId texture = bl_texture(view.painter, frame.recipient, kSelectedDebrisTexture, frame.rgba,
                                           frame.width, frame.height);
  // Positions have 16 fraction bits, which the shift drops. The hotspot is the image pixel that
  // sits on the position: x = 100 << 16 with hotspot_x = 12 puts the left edge at 88.
  const auto left = static_cast<float>((record.x >> 16) - frame.geometry.hotspot_x);
  const auto top = static_cast<float>((record.y >> 16) - frame.geometry.hotspot_y);
  const ui::Rect rect =
      view.rect(left, top, left + static_cast<float>(frame.width), top + static_cast<float>(frame.height));
  ui::painter_image(view.painter, texture, rect, ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kBlWhite);
  return true;
}

bool bl_plain_layer(const BlView& view, ThemeArtwork& artwork, const ScenePlainLayerRecord& record) {
  // A non-zero selector takes the backdrop, zero the water layer. The reference is mutable because
  // drawing may store a new texture in the frame.
  PlainLayerOutcome& layer = record.selector != 0 ? artwork.backdrop : artwork.water_layer;
  if (!layer || record.frame >= layer->frames.size() || record.pieces.empty()) return false;
  PlainLayerFrame& frame = layer->frames[record.frame];
  // The size check must come before the divisions by iw and ih below.
  if (!frame.rgba || frame.width == 0 || frame.height == 0) return false;
  auto mesh = std::make_shared<ui::Mesh>();
  const auto iw = static_cast<float>(frame.width);
  const auto ih = static_cast<float>(frame.height);
  for (const PlainLayerPiece& piece : record.pieces) {
    const ui::Rect rect =
        view.rect(static_cast<float>(piece.destination[0]), static_cast<float>(piece.destination[1]),
                  static_cast<float>(piece.destination[2]), static_cast<float>(piece.destination[3]));
    // Source corners are image pixels and become fractions of the image: 32 in a frame 128 wide
    // gives u = 0.25.
    const ui::Rect uv{{static_cast<float>(piece.source[0]) / iw, static_cast<float>(piece.source[1]) / ih},
                      {static_cast<float>(piece.source[2]) / iw, static_cast<float>(piece.source[3]) / ih}};
    ui::mesh_add_rect_with_uv(*mesh, rect, uv, kBlWhite);
  }
  mesh->texture = bl_texture(view.painter, frame.recipient, kSelectedPlainLayerTexture, frame.rgba,
                             frame.width, frame.height);
  ui::painter_add(view.painter, ui::Shape{ui::MeshShape{std::move(mesh)}});
  return true;
}

}  // namespace

// Only layer 1 of a scene that is present has records here; any other request gets an empty
// result. The record's type then picks the painter, and the artwork is mutable because those
// painters cache textures in it.
SelectedLayerPaint paint_selected_layer(ThemeArtwork& artwork, const ui::Painter& painter, std::uint8_t layer,
                                        std::uint32_t index) {
  const ComposedScene& scene = artwork.scene;
  if (layer != 1 || !scene.present || index >= scene.records.size()) return {};
  const BlView view{painter, scene.origin, scene.scale, scene.logical_size[0], scene.logical_size[1]};
  const SceneRecord& record = scene.records[index];
  SelectedLayerPaint result;
  if (const auto* fill = std::get_if<SceneFillRecord>(&record)) {
    result.drawn = bl_fill(view, *fill, artwork.last_applied);
  } else if (const auto* gradient = std::get_if<SceneGradientRecord>(&record)) {
    // A record whose artwork is absent counts as not drawn.
    result.drawn = artwork.gradient && bl_gradient(view, *artwork.gradient, *gradient);
  } else if (const auto* detail = std::get_if<SceneDebrisRecord>(&record)) {
    result.drawn = artwork.debris && bl_debris(view, *artwork.debris, *detail);
  } else if (const auto* strip = std::get_if<ScenePlainLayerRecord>(&record)) {
    result.drawn = bl_plain_layer(view, artwork, *strip);
  } else if (const auto* sprite = std::get_if<SceneSpriteRecord>(&record)) {
    // A sprite isn't painted here. The caller receives its screen position, scale, sprite word and
    // phase in result.sprite, while drawn keeps its default.
    EffectSpriteRequest request;
    request.position = view.point(static_cast<float>(sprite->x >> 16), static_cast<float>(sprite->y >> 16));
    request.scale = view.scale;
    request.sprite_word = sprite->sprite_word;
    request.phase = sprite->phase;
    result.sprite = request;
  }
  return result;
}

}  // namespace zk::presentation
