// The match sprite atlas: every sprite a match may draw, decoded once per match, each step of its
// animation cycle one RGBA frame, the frames packed into pages of at most 18, and each page that
// carries palette identity also kept as a 16-bit palette image whose entries remember their palette
// group, so that fades rewrite a palette instead of pixels. Pages start without a texture; the frame
// presentation uploads them on first use.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/spr.h"
#include "zk/presentation/palette_image.h"
#include "zk/ui/texture.h"

namespace zk::resources {
struct MatchResources;
}  // namespace zk::resources

namespace zk::presentation {

struct PresentationPalette;

inline constexpr std::uint64_t kMaxAtlasSpriteBytes = 4'194'304;
inline constexpr std::uint64_t kMaxAtlasDecodedBytes = 33'554'432;
inline constexpr std::uint64_t kMaxAtlasPageBytes = 50'331'648;
inline constexpr std::size_t kAtlasFramesPerPage = 18;
inline constexpr std::uint64_t kMaxAtlasPageSide = 8192;
inline constexpr std::uint64_t kMaxAtlasPagePixels = 8'388'608;
// The marker sprites of teams 1 to 6 are this base plus the team.
inline constexpr std::uint32_t kMarkerSpriteBase = 621;

// One decoded frame handed to the scene atlas packer.
struct AtlasFrameInput {
  base::Bytes rgba;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  formats::SprFrameSelection geometry{};
};

// Where the packer put one frame, with a copy of its size and geometry.
struct SceneAtlasPlacement {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  formats::SprFrameSelection geometry{};
};

// One RGBA page texture and the geometry of its frames.
struct SceneAtlas {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> rgba;
  std::vector<SceneAtlasPlacement> frames;
};

// A frame rendered through the sprite's own palette.
struct RenderedSpriteFrame {
  std::vector<std::uint8_t> rgba;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  formats::SprFrameSelection geometry{};
};

// The frame renderer and the scene atlas packer that the atlas shares with the sprite previews.
class AtlasFrameServices {
 public:
  AtlasFrameServices() = default;
  AtlasFrameServices(const AtlasFrameServices&) = delete;
  AtlasFrameServices& operator=(const AtlasFrameServices&) = delete;
  virtual ~AtlasFrameServices() = default;
  [[nodiscard]] virtual std::expected<RenderedSpriteFrame, base::TextError> render_sprite_frame_preview(
      base::Bytes bytes, formats::SprProfile profile, std::int32_t phase) const = 0;
  // One to eighteen frames, each placed with a one-pixel margin.
  [[nodiscard]] virtual std::expected<SceneAtlas, base::TextError> build_scene_atlas(
      std::span<const AtlasFrameInput> frames) const = 0;
};

struct AtlasStep {
  bool present = false;
  std::uint64_t frame_index = 0;  // page frame_index / 18, position frame_index % 18
  friend bool operator==(const AtlasStep&, const AtlasStep&) = default;
};

struct AtlasPage {
  std::optional<ui::TextureHandle> texture;  // none until the page is first drawn
  std::shared_ptr<const ui::IndexedImage> shaded_palette;
  std::shared_ptr<const std::vector<std::uint8_t>> upload_bytes;
  std::shared_ptr<const SceneAtlas> scene_atlas;
  std::optional<PaletteImage> palette_image;
  std::shared_ptr<const std::vector<std::uint8_t>> palette_group_map;
};

struct AtlasSprite {
  std::vector<AtlasStep> steps;
  std::vector<AtlasPage> pages;
  std::uint32_t sprite_id = 0;
  std::uint32_t header_word = 0;
  std::uint16_t flags = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t frame_count = 0;
};

struct MatchSpriteAtlas {
  std::vector<AtlasSprite> sprites;
  std::unordered_map<std::uint32_t, std::size_t> index;  // the first record of each id
  std::uint64_t largest_page_side = 0;
};

// One sprite to decode.
struct AtlasSpriteSource {
  base::Bytes bytes;
  std::uint32_t sprite_id = 0;
  formats::SprProfile profile = formats::SprProfile::Packed80;
};

// The sprites of a match in decoding order and what the scene resources say about the palette.
struct AtlasSources {
  std::vector<AtlasSpriteSource> sprites;  // the two sprite tables, then the scene's own sprites
  bool scene_present = false;              // present and not failed
  const PresentationPalette* palette = nullptr;
};

// The match resources' two sprite tables with their profiles, then the scene's bubble sprites, and
// the presentation palette the scene resources hold (when it was built).
[[nodiscard]] AtlasSources atlas_sources_from(const resources::MatchResources& resources);

[[nodiscard]] std::expected<MatchSpriteAtlas, base::TextError> build_match_sprite_atlas(
    const AtlasSources& sources, const AtlasFrameServices& services);

// Sprite index and largest page side of the records.
void index_match_sprite_atlas(MatchSpriteAtlas& atlas);

// A copy whose pages share the scene atlases, palette images and maps.
[[nodiscard]] std::vector<AtlasSprite> clone_match_sprite_atlas(const std::vector<AtlasSprite>& sprites);
// A copy without textures or derived caches, kept for the next preparation from the same data. A
// texture whose last handle goes is freed through the texture manager, whose removal list the
// render thread applies.
[[nodiscard]] std::vector<AtlasSprite> evict_unused_atlas_entries(const std::vector<AtlasSprite>& sprites);

[[nodiscard]] std::optional<std::size_t> marker_sprite_record(const MatchSpriteAtlas& atlas,
                                                              std::uint32_t team);

}  // namespace zk::presentation
