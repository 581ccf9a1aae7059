// The selected backdrop layers: the painting of one record of the frame's composed scene that a
// backdrop packet of layer 1 names. Flat colour areas are shaded for the fade pair last applied to
// the theme artwork; the gradient, the debris and the backdrop and water strips are drawn from the
// artwork's textures, each created from its frame's current image on first use and kept in the
// frame, so that the plain environment layers can replace its image when they reshade it. A cloud
// or an environment object is handed back as a sprite request for the world paint to draw from the
// match sprite atlas.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/presentation/effect_sprites.h"

namespace zk::ui {
struct Painter;
}  // namespace zk::ui

namespace zk::presentation {

struct ThemeArtwork;

inline constexpr std::string_view kSelectedGradientTexture = "normal-selected-gradient";
inline constexpr std::string_view kSelectedDebrisTexture = "normal-selected-debris";
inline constexpr std::string_view kSelectedPlainLayerTexture = "normal-selected-plain-layer";
// The gradient is drawn in bands of at most this many rows, each in columns of the image's width.
inline constexpr std::int32_t kGradientBandRows = 32;

// What painting a record did: drew something, drew nothing, or handed back a sprite to draw.
struct SelectedLayerPaint {
  bool drawn = false;
  std::optional<EffectSpriteRequest> sprite;
};

// Paints scene record `index` of the artwork's composed scene for a backdrop packet of `layer`.
// Nothing is drawn for a layer other than 1, an index beyond the records, a scene that is not
// present, or a record whose artwork is absent.
[[nodiscard]] SelectedLayerPaint paint_selected_layer(ThemeArtwork& artwork, const ui::Painter& painter,
                                                      std::uint8_t layer, std::uint32_t index);

}  // namespace zk::presentation
