// The construction of a match view's presentation, in the order in which its parts depend on each
// other: nothing is drawn before the drowning provider is known to exist, the atlas is indexed as
// soon as its records are complete, and the terrain palette image is derived from the terrain colour
// image's inputs. The theme artwork and the rope drawing are not prepared here (see the header).
#include "zk/presentation/match_presentation.h"

#include <utility>

#include "zk/base/crash.h"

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

[[nodiscard]] bool mp_exceeds(const ThemeArtworkExtent& extent, std::uint64_t max_side) noexcept {
  return extent.width > max_side || extent.height > max_side;
}

// The sprite-layer entries of zero width or height are never drawn, so their size does not matter.
[[nodiscard]] bool mp_layer_exceeds(const std::vector<ThemeArtworkExtent>& layer,
                                    std::uint64_t max_side) noexcept {
  for (const ThemeArtworkExtent& entry : layer) {
    if (entry.width != 0 && entry.height != 0 && mp_exceeds(entry, max_side)) return true;
  }
  return false;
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

  // The view starts on the world centre, with nothing moving yet.
  const sim::FixedPair centre{kWorldCentreX, kWorldCentreY};
  presentation.followed_point.points.fill(centre);
  presentation.motion.followed_previous = centre;
  presentation.motion.followed_current = centre;
  return presentation;
}

bool artwork_exceeds_texture_side(const ThemeArtworkSlot& slot, std::uint64_t max_side) noexcept {
  if (!slot.artwork || slot.artwork->detail_level < kMpArtworkLevel) return false;
  const ThemeArtwork& artwork = *slot.artwork;
  if (artwork.gradient && (kMpGradientWidth > max_side || artwork.gradient->height > max_side)) return true;
  if (artwork.detail_level != kMpArtworkLevel) {
    for (const std::optional<ThemeArtworkExtent>& frame : artwork.debris_frames) {
      if (frame && mp_exceeds(*frame, max_side)) return true;
    }
  }
  if (mp_layer_exceeds(artwork.first_layer, max_side)) return true;
  return artwork.detail_level >= kMpSecondLayerLevel && mp_layer_exceeds(artwork.second_layer, max_side);
}

}  // namespace zk::presentation
