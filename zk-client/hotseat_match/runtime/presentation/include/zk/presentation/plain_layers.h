// The plain environment layers: the theme artwork frames that the frame's scene uses (the gradient,
// the backdrop and water layer frames, the debris frames) shown shaded for the frame's fade pair.
// Each frame keeps its palette image and the pair its shaded palette belongs to, so a frame is
// reshaded only when the pair changed since it was last used, and shading touches a palette of at
// most a few thousand entries, never the pixels.
//
// The work of a frame is computed first and applied only when every used frame succeeded, so a
// failure leaves every frame with its previous image and pair.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "zk/base/text_error.h"
#include "zk/presentation/fade_pair.h"
#include "zk/presentation/plain_theme_sprites.h"
#include "zk/ui/texture.h"
#include "zk/ui/texture_filter.h"

namespace zk::presentation {

struct ThemeArtwork;

// The sampling of every theme artwork texture: whole pixels, as the earlier game drew them.
inline constexpr ui::TextureOptions kThemeLayerTextureOptions =
    ui::texture_filter_options(ui::TextureFilter::Nearest);

// The recipient state of a frame shaded for (darken, brighten): none when the state already serves
// that pair (or the frame has no palette identity and the pair is (0, 0)), else the new state. The
// new state keeps the frame's texture slot.
[[nodiscard]] std::expected<std::optional<LayerRecipientState>, base::TextError> layer_palette_recipient(
    const LayerRecipientState& state, std::int32_t darken, std::int32_t brighten,
    const ArtworkBuffer& identity, const ArtworkBuffer& rgba, std::uint64_t width, std::uint64_t height);

// The image a frame's texture shows: its shaded indexed image when it has one, else its RGBA.
[[nodiscard]] ui::ImageSource layer_image_source(const LayerRecipientState& state, std::uint64_t width,
                                                 std::uint64_t height, const ArtworkBuffer& rgba);

// Stores the new state in the frame (the old shaded image goes with the old state) and, when the
// frame has a texture, replaces the texture's image under the texture manager's write lock.
void refresh_layer_texture(LayerRecipientState& frame, LayerRecipientState next, const ArtworkBuffer& rgba,
                           std::uint64_t width, std::uint64_t height);

// Shades every artwork frame that the artwork's scene records use for the fade pair (the gradient
// first, when a record draws it) and records the pair as the last applied one; nothing changes when
// any frame fails.
[[nodiscard]] std::expected<void, base::TextError> prepare_plain_environment_layers(ThemeArtwork& artwork,
                                                                                    FadePair fade);

}  // namespace zk::presentation
