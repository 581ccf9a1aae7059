// The plain environment layers of one frame: a walk over the scene records to find the frames they
// use (each once, in order of first use), the recipient state of each of those frames for the fade
// pair, and only then, when all of them succeeded, the new states and texture images.
#include "zk/presentation/plain_layers.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "zk/base/try.h"
#include "zk/formats/spr.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/palette_image.h"
#include "zk/presentation/scene_records.h"
#include "zk/presentation/terrain_palette.h"
#include "zk/presentation/theme_artwork.h"

namespace zk::presentation {

namespace {

// The pixel bound of the class maps checked here: the largest of the artwork's class map bounds.
constexpr std::uint64_t kPlRecipientPixelBound = kPlainClassMapPixels;

// A used plain layer frame: the layer selector and the frame index.
struct PlLayerUse {
  std::uint8_t selector = 0;
  std::uint32_t frame = 0;
  friend bool operator==(const PlLayerUse&, const PlLayerUse&) = default;
};

// A recipient computed for one frame, waiting to be applied.
struct PlPending {
  LayerRecipientState* state = nullptr;
  LayerRecipientState next;
  ArtworkBuffer rgba;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

template <typename T>
void pl_remember(std::vector<T>& used, const T& value) {
  if (std::find(used.begin(), used.end(), value) == used.end()) used.push_back(value);
}

[[nodiscard]] std::expected<void, base::TextError> pl_queue_recipient(
    std::vector<PlPending>& pending, LayerRecipientState& state, std::int32_t darken, std::int32_t brighten,
    const ArtworkBuffer& identity, const ArtworkBuffer& rgba, std::uint64_t width, std::uint64_t height) {
  std::optional<LayerRecipientState> next =
      ZK_TRY(layer_palette_recipient(state, darken, brighten, identity, rgba, width, height));
  if (next) pending.push_back(PlPending{&state, *std::move(next), rgba, width, height});
  return {};
}

}  // namespace

std::expected<std::optional<LayerRecipientState>, base::TextError> layer_palette_recipient(
    const LayerRecipientState& state, std::int32_t darken, std::int32_t brighten,
    const ArtworkBuffer& identity, const ArtworkBuffer& rgba, std::uint64_t width, std::uint64_t height) {
  const FadePair pair{darken, brighten};
  if (!identity) {
    if (darken != 0 || brighten != 0) {
      return std::unexpected(
          base::TextError("Selected scene pixels have no registered device palette groups."));
    }
    return std::nullopt;
  }
  if (state.stored_pair == pair) return std::nullopt;
  const base::Bytes pixels = rgba ? base::Bytes(*rgba) : base::Bytes{};
  PaletteImage image;
  if (state.valid && state.source_rgba == rgba && state.source_identity == identity &&
      state.source_length == pixels.size()) {
    if (!state.cached_image) return std::unexpected(base::TextError("Missing checked palette recipient."));
    image = *state.cached_image;
  } else {
    ZK_TRY(check_group_rgba(identity->size(), pixels, kPlRecipientPixelBound));
    image = ZK_TRY(build_atlas_palette_image(pixels, *identity, width, height));
  }
  LayerRecipientState next;
  next.shaded_image = ZK_TRY(shade_palette_image(image, darken, brighten));
  next.valid = true;
  next.source_rgba = rgba;
  next.source_identity = identity;
  next.source_length = pixels.size();
  next.stored_pair = pair;
  next.cached_image = std::move(image);
  next.texture = state.texture;
  return next;
}

ui::ImageSource layer_image_source(const LayerRecipientState& state, std::uint64_t width,
                                   std::uint64_t height, const ArtworkBuffer& rgba) {
  if (state.shaded_image) return state.shaded_image;
  const base::Bytes pixels = rgba ? base::Bytes(*rgba) : base::Bytes{};
  return std::make_shared<const ui::ColorImage>(ui::color_image_from_rgba({width, height}, pixels));
}

void refresh_layer_texture(LayerRecipientState& frame, LayerRecipientState next, const ArtworkBuffer& rgba,
                           std::uint64_t width, std::uint64_t height) {
  std::optional<ui::TextureHandle> texture = std::move(frame.texture);
  frame = std::move(next);
  frame.texture = std::move(texture);
  if (frame.texture) {
    replace_texture_image(*frame.texture, layer_image_source(frame, width, height, rgba),
                          kThemeLayerTextureOptions);
  }
}

std::expected<void, base::TextError> prepare_plain_environment_layers(ThemeArtwork& artwork, FadePair fade) {
  const std::int32_t d = fade.outer_fade;
  const std::int32_t l = fade.whiteout;
  const std::vector<SceneRecord>& records = artwork.scene.records;

  // 1. The frames the records use.
  std::vector<PlLayerUse> layers;
  std::vector<std::uint32_t> debris;
  bool gradient_used = false;
  for (const SceneRecord& record : records) {
    if (std::holds_alternative<SceneGradientRecord>(record)) {
      gradient_used = true;
    } else if (const auto* fill = std::get_if<SceneFillRecord>(&record)) {
      if (fill->palette_class == kNoPaletteClass && (d != 0 || l != 0)) {
        return std::unexpected(
            base::TextError("Selected scene fill has no registered device palette group."));
      }
    } else if (const auto* detail = std::get_if<SceneDebrisRecord>(&record)) {
      if (!artwork.debris) return std::unexpected(artwork.debris.error());
      auto index = formats::spr_frame_index_for_phase(artwork.debris->header, detail->phase);
      if (!index) return std::unexpected(base::TextError(index.error().message()));
      if (*index >= artwork.debris->frames.size()) {
        return std::unexpected(base::TextError("Missing selected debris palette frame."));
      }
      // A frame with an empty rectangle shows nothing, so it has nothing to shade.
      if (artwork.debris->frames[*index]) pl_remember(debris, std::uint32_t{*index});
    } else if (const auto* layer = std::get_if<ScenePlainLayerRecord>(&record)) {
      pl_remember(layers, PlLayerUse{layer->selector, layer->frame});
    }
  }

  // 2 to 4. The recipients, gradient first. The gradient is shaded only for a scene that draws it:
  // the lower detail levels compose no gradient, and a gradient.img that failed to load must not
  // end every frame of a scene that never shows it, as a failed backdrop does not.
  std::vector<PlPending> pending;
  if (gradient_used) {
    if (!artwork.gradient) return std::unexpected(artwork.gradient.error());
    GradientArtwork& gradient = *artwork.gradient;
    ZK_TRY(pl_queue_recipient(pending, gradient.recipient, d, l, gradient.palette_identity, gradient.rgba,
                              kGradientWidth, gradient.height));
  }
  for (const PlLayerUse& use : layers) {
    PlainLayerOutcome& outcome = use.selector != 0 ? artwork.backdrop : artwork.water_layer;
    if (!outcome) return std::unexpected(outcome.error());
    if (use.frame >= outcome->frames.size()) {
      return std::unexpected(base::TextError("Missing selected plain palette frame."));
    }
    PlainLayerFrame& frame = outcome->frames[use.frame];
    ZK_TRY(pl_queue_recipient(pending, frame.recipient, d, l, frame.palette_identity, frame.rgba, frame.width,
                              frame.height));
  }
  for (const std::uint32_t index : debris) {
    DebrisFrame& frame = *artwork.debris->frames[index];
    ZK_TRY(pl_queue_recipient(pending, frame.recipient, d, l, frame.palette_identity, frame.rgba, frame.width,
                              frame.height));
  }

  // 5. Everything succeeded: apply in the same order.
  for (PlPending& change : pending) {
    refresh_layer_texture(*change.state, std::move(change.next), change.rgba, change.width, change.height);
  }
  artwork.last_applied = fade;
  return {};
}

}  // namespace zk::presentation
