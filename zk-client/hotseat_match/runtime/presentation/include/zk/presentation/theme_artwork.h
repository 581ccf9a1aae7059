// The artwork of a match's level theme and water, built once per match before the first frame: the
// sky gradient (gradient.img widened to 64 pixels), the drifting debris frames (debris.spr), the
// backdrop (back.spr) and the water layer (layer\layer.spr) as RGBA frames with the palette group
// class of every pixel and a palette image, so that fades and water tints recolour palettes rather
// than pixels, and the seeded placements of the scene details and clouds.
//
// Layers fail one by one: each stores its artwork or the sentence of its failure, and a failed layer
// never stops the others, so building the artwork itself cannot fail.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/spr.h"
#include "zk/presentation/fade_pair.h"
#include "zk/presentation/plain_theme_sprites.h"
#include "zk/presentation/scene_records.h"
#include "zk/presentation/scene_seeding.h"

namespace zk::resources {
struct SceneResources;
}  // namespace zk::resources

namespace zk::presentation {

class AtlasFrameServices;
struct PresentationPalette;

inline constexpr std::uint64_t kMaxGradientImageBytes = 67'108'864;
inline constexpr std::uint16_t kGradientWidth = 64;
// Each 8-byte source row is repeated eight times across the 64 columns.
inline constexpr std::uint64_t kGradientSourceRowBytes = 8;
inline constexpr std::uint64_t kGradientClassMapPixels = 4'194'240;
inline constexpr std::uint64_t kGradientPaletteGroup = 3;
// The palette prefix registers debris.spr under this sprite id, in group 1.
inline constexpr std::uint32_t kDebrisSpriteId = 6;
inline constexpr std::uint64_t kMaxDebrisSpriteBytes = 4'194'304;

struct GradientArtwork {
  LayerRecipientState recipient;
  ArtworkBuffer rgba;  // 64 x height pixels, alpha always 255
  // One palette group class byte per pixel; null without a presentation palette.
  ArtworkBuffer palette_identity;
  std::uint16_t width = kGradientWidth;
  std::uint16_t height = 0;
};

struct DebrisFrame {
  LayerRecipientState recipient;
  ArtworkBuffer rgba;
  // One palette group class byte per pixel; null for a frame rendered through its own palette.
  ArtworkBuffer palette_identity;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t phase = 0;  // the animation phase that selected the frame
  formats::SprFrameSelection geometry{};
};

// One entry per frame index, none for a frame whose rectangle is empty, with the sprite's header.
struct DebrisArtwork {
  std::vector<std::optional<DebrisFrame>> frames;
  formats::SprSpriteHeader header{};
};

// What the artwork reads of the prepared match's engine state.
struct ThemeMatchFacts {
  std::int32_t left_fixed = 0;   // the world's left edge, 16.16
  std::int32_t water_level = 0;  // whole pixels
  // The theme artwork switch (1 = shown) and the detail level.
  std::array<std::uint8_t, 2> visual_detail{};
  std::uint8_t cloud_suppression = 0;  // 1 = no clouds
};

// The level theme's artwork with one stored outcome per layer. The per-frame state starts cleared;
// the per-frame environment code gives it its meaning.
struct ThemeArtwork {
  std::expected<GradientArtwork, base::TextError> gradient;
  std::vector<DetailPlacement> scene_detail;
  std::expected<DebrisArtwork, base::TextError> debris;
  PlainLayerOutcome backdrop;
  PlainLayerOutcome water_layer;
  // The clouds with the world's left and right edges.
  CloudSeeding clouds;
  std::optional<base::TextError> scene_detail_failure;
  std::uint32_t visual_detail_switch = 0;
  std::uint32_t visual_detail_level = 0;
  // The fade pair the artwork's textures were last shaded for.
  FadePair last_applied{};
  std::uint32_t detail_generator_state = kSceneDetailSeed;
  // The scene the current frame composed.
  ComposedScene scene;
};

// gradient.img (the whole file) widened to 64 pixels and coloured; with a presentation palette also
// its classes and palette image.
[[nodiscard]] std::expected<GradientArtwork, base::TextError> gradient_artwork(
    base::Bytes bytes, const PresentationPalette* palette);

// debris.spr (the whole file, read under `profile`) as one frame per animation step. With a
// presentation palette the frames come from the checked decoders with their palette identity;
// without one, from the ordinary theme decoder or, for a packed sprite, from `renderer`.
[[nodiscard]] std::expected<DebrisArtwork, base::TextError> debris_artwork(
    base::Bytes bytes, formats::SprProfile profile, const PresentationPalette* palette,
    const AtlasFrameServices& renderer);

// The artwork of the scene resources (or their load failure, stored in every layer) and the match.
[[nodiscard]] ThemeArtwork build_theme_artwork(
    const std::expected<resources::SceneResources, base::TextError>& scene, const ThemeMatchFacts& match,
    const AtlasFrameServices& renderer);

}  // namespace zk::presentation
