// The view's side of a terrain change. The retained match image matters beyond the texture: the
// camera's corner colour, the texture made when none exists yet and the checks of what is solid all
// read it, so it is made again from the plane as the construction made it. A terrain without an
// indexed plane keeps its image: the texture pass cuts it to the live collision plane itself.
#include "zk/presentation/terrain_change.h"

#include "zk/presentation/match_presentation.h"
#include "zk/presentation/terrain_palette.h"

namespace zk::presentation {

namespace {

constexpr std::uint8_t kTcOpaque = 255;
constexpr std::size_t kTcPaletteBytes = 768;

// The plane through its palette into `image` (index 0 transparent), when the plane still has the
// match image's size and its whole palette; anything else leaves the image as it is.
void tc_repaint_image(RetainedTerrainImage& image, const NormalTerrainInputs& terrain) {
  if (!terrain.plane) return;
  const IndexedTerrainPlane& plane = *terrain.plane;
  const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
  if (plane.width != image.width || plane.indices.size() != pixels ||
      terrain.terrain_palette.size() < kTcPaletteBytes) {
    return;
  }
  image.rgba.assign(pixels * 4, 0);
  for (std::size_t i = 0; i < plane.indices.size(); ++i) {
    const std::uint8_t index = plane.indices[i];
    if (index == 0) continue;
    image.rgba[4 * i] = terrain.terrain_palette[3u * index];
    image.rgba[4 * i + 1] = terrain.terrain_palette[3u * index + 1];
    image.rgba[4 * i + 2] = terrain.terrain_palette[3u * index + 2];
    image.rgba[4 * i + 3] = kTcOpaque;
  }
}

}  // namespace

void follow_terrain_change(MatchPresentation& presentation, const NormalTerrainInputs& terrain,
                           std::uint64_t engine_revision, DrawnTerrainRevision& drawn) {
  if (engine_revision == drawn.revision) return;
  tc_repaint_image(presentation.terrain_image, terrain);
  // The flag stays set until a texture pass succeeds, so a failed frame retries the rebuild.
  presentation.textures.textures_dirty = true;
  drawn.revision = engine_revision;
}

}  // namespace zk::presentation
