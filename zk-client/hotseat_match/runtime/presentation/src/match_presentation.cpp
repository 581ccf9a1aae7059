// The construction of a match view's presentation, in the order in which its parts depend on each
// other: nothing is drawn before the drowning provider is known to exist, the atlas is indexed as
// soon as its records are complete, and the terrain palette image is derived from the terrain colour
// image's inputs. The theme artwork follows, built from the scene resources; its layers fail one by
// one, so it never ends the construction.
#include "zk/presentation/match_presentation.h"

#include <utility>

#include "zk/base/crash.h"
#include "zk/presentation/palette.h"
#include "zk/resources/scene_resources.h"

namespace zk::presentation {

namespace {

constexpr std::size_t kMpPaletteBytes = 768;
constexpr std::uint8_t kMpOpaque = 255;
// The gradient texture of the theme artwork is always this wide.
constexpr std::uint64_t kMpGradientWidth = 64;
constexpr std::uint8_t kMpArtworkLevel = 3;
constexpr std::uint8_t kMpSecondLayerLevel = 5;

// The indexed plane through its palette: index 0 transparent, every other index its colour, opaque.
RetainedTerrainImage mp_plane_image(const IndexedTerrainPlane& plane, base::Bytes palette) {
  ZK_CHECK(plane.width != 0 && plane.indices.size() % plane.width == 0,
           "the engine's indexed terrain plane holds whole rows");
  const std::uint64_t height = plane.indices.size() / plane.width;
  ZK_CHECK(plane.width <= UINT16_MAX && height <= UINT16_MAX,
           "the indexed terrain plane fits the match image");
  ZK_CHECK(palette.size() >= kMpPaletteBytes, "the indexed terrain plane has its whole palette");
  RetainedTerrainImage image;
  image.width = static_cast<std::uint16_t>(plane.width);
  image.height = static_cast<std::uint16_t>(height);
  image.rgba.assign(plane.indices.size() * 4u, 0);
  for (std::size_t i = 0; i < plane.indices.size(); ++i) {
    const std::uint8_t index = plane.indices[i];
    if (index == 0) continue;
    image.rgba[4 * i] = palette[3u * index];
    image.rgba[4 * i + 1] = palette[3u * index + 1];
    image.rgba[4 * i + 2] = palette[3u * index + 2];
    image.rgba[4 * i + 3] = kMpOpaque;
  }
  return image;
}

RetainedTerrainImage mp_terrain_image(const TerrainColourSource& source) {
  if (source.terrain.plane) return mp_plane_image(*source.terrain.plane, source.terrain.terrain_palette);
  RetainedTerrainImage image;
  image.rgba.assign(source.rgba.begin(), source.rgba.end());
  image.width = source.width;
  image.height = source.height;
  return image;
}

[[nodiscard]] bool mp_exceeds(std::uint64_t width, std::uint64_t height, std::uint64_t max_side) noexcept {
  return width > max_side || height > max_side;
}

// The frames of zero width or height are never drawn, so their size does not matter.
[[nodiscard]] bool mp_layer_exceeds(const PlainLayerOutcome& layer, std::uint64_t max_side) noexcept {
  if (!layer) return false;
  for (const PlainLayerFrame& frame : layer->frames) {
    if (frame.width != 0 && frame.height != 0 && mp_exceeds(frame.width, frame.height, max_side)) return true;
  }
  return false;
}

[[nodiscard]] bool mp_debris_exceeds(const std::expected<DebrisArtwork, base::TextError>& debris,
                                     std::uint64_t max_side) noexcept {
  if (!debris) return false;
  for (const std::optional<DebrisFrame>& frame : debris->frames) {
    if (frame && mp_exceeds(frame->width, frame->height, max_side)) return true;
  }
  return false;
}

// The slot of the scene resources' artwork: a load failure is the slot's failure, and the device
// palette is the palette the scene resources registered the theme's colours in.
ThemeArtworkSlot mp_theme_artwork(const MatchPresentationSources& sources) {
  ThemeArtworkSlot slot;
  if (sources.scene == nullptr) return slot;
  const std::expected<resources::SceneResources, base::TextError>& scene = *sources.scene;
  ZK_CHECK(sources.frame_services != nullptr, "the theme artwork is built with its frame services");
  slot.artwork = build_theme_artwork(scene, sources.theme, *sources.frame_services);
  if (!scene) {
    slot.failure = scene.error().message();
    return slot;
  }
  if (!scene->theme_palette) {
    slot.device_palette_failure = scene->theme_palette.error().message();
  } else {
    slot.device_palette = dynamic_cast<const PresentationPalette*>(scene->theme_palette->get());
  }
  return slot;
}

}  // namespace

std::expected<MatchPresentation, base::TextError> build_match_presentation(
    const MatchPresentationSources& sources) {
  if (!sources.drowning_provider_prepared) {
    return std::unexpected(base::TextError(std::string(kDrowningProviderMissing)));
  }

  MatchPresentation presentation;
  if (sources.retained_atlas != nullptr) {
    presentation.atlas.sprites = clone_match_sprite_atlas(*sources.retained_atlas);
  } else {
    ZK_CHECK(sources.frame_services != nullptr, "a fresh atlas is built with its frame services");
    auto atlas = build_match_sprite_atlas(sources.atlas, *sources.frame_services);
    if (!atlas) return std::unexpected(std::move(atlas).error());
    presentation.atlas = *std::move(atlas);
  }
  index_match_sprite_atlas(presentation.atlas);

  presentation.terrain_image = mp_terrain_image(sources.terrain);
  presentation.terrain_second_buffer.assign(sources.terrain.second_buffer.begin(),
                                            sources.terrain.second_buffer.end());

  auto palette = build_normal_terrain_palette(sources.terrain.terrain);
  if (!palette) return std::unexpected(std::move(palette).error());
  presentation.textures.base_palette = *std::move(palette);

  // The rope's drawing state starts empty (it is not held); the theme artwork comes after it.
  presentation.theme_artwork = mp_theme_artwork(sources);

  // The view starts on the world centre, with nothing moving yet.
  const sim::FixedPair centre{kWorldCentreX, kWorldCentreY};
  presentation.followed_point.points.fill(centre);
  presentation.motion.followed_previous = centre;
  presentation.motion.followed_current = centre;
  return presentation;
}

bool artwork_exceeds_texture_side(const ThemeArtworkSlot& slot, std::uint64_t max_side) noexcept {
  if (!slot.artwork || slot.artwork->visual_detail_level < kMpArtworkLevel) return false;
  const ThemeArtwork& artwork = *slot.artwork;
  if (artwork.gradient && mp_exceeds(kMpGradientWidth, artwork.gradient->height, max_side)) return true;
  if (artwork.visual_detail_level != kMpArtworkLevel && mp_debris_exceeds(artwork.debris, max_side))
    return true;
  if (mp_layer_exceeds(artwork.water_layer, max_side)) return true;
  return artwork.visual_detail_level >= kMpSecondLayerLevel && mp_layer_exceeds(artwork.backdrop, max_side);
}

}  // namespace zk::presentation
