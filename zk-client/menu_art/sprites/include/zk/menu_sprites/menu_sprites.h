// The menu sprite catalogue: the creature and effect animations of the graphics archive
// ("Data/Gfx/Gfx.dir"), each packed into one RGBA atlas with a uniform cell per frame, and the
// painting of one atlas frame as a textured quad. A sprite that is missing or broken adds one line
// to the catalogue's problems and is left out; only an unreadable archive fails the whole load.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/menu_art_frontend/menu_pictures.h"
#include "zk/ui/geometry.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"

namespace zk::formats {
class DirArchive;
}  // namespace zk::formats

namespace zk::menu_sprites {

inline constexpr char kMenuSpriteArchivePath[] = "Data/Gfx/Gfx.dir";
// An atlas is a texture: neither side may pass this (nor the display's largest texture side).
inline constexpr std::uint32_t kMaxMenuAtlasSide = 4096;

struct MenuSpriteRow {
  std::string_view file;
  std::string_view animation;
};

inline constexpr std::array<MenuSpriteRow, 16> kCreatureSprites = {{
    {"wbrth1", "idle-breathe"},
    {"wblink1", "blink"},
    {"wblink2", "blink-2"},
    {"wlazy", "idle-lazy"},
    {"wscrtch", "idle-scratch"},
    {"wtache", "idle-moustache"},
    {"wglnce1", "idle-glance"},
    {"wolook", "look-over"},
    {"wulook", "look-up"},
    {"wpeek", "idle-peek"},
    {"wwalk", "walk"},
    {"wwalku", "walk-up"},
    {"wwalkd", "walk-down"},
    {"wjump", "jump"},
    {"wflydn", "fly-down"},
    {"wland1", "land"},
}};
inline constexpr std::array<MenuSpriteRow, 5> kEffectSprites = {{
    {"circle50", "explosion-50"},
    {"circle75", "explosion-75"},
    {"smkdrk50", "smoke-dark-50"},
    {"cloudl", "cloud-large"},
    {"cloudm", "cloud-medium"},
}};

// Where a frame lies inside its cell.
struct FrameBox {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const FrameBox&, const FrameBox&) = default;
};

// One packed sprite. Invariant: pixels hold atlas_width × atlas_height × 4 bytes, atlas_width =
// columns × cell_width and atlas_height = ceil(frame count / columns) × cell_height.
struct MenuSpriteAtlas {
  std::vector<FrameBox> frames;
  std::vector<std::uint8_t> pixels;
  std::size_t atlas_width = 0;
  std::size_t atlas_height = 0;
  std::uint32_t cell_width = 0;
  std::uint32_t cell_height = 0;
  std::int32_t anchor_x = 0;  // the cell point of the centre of the sprite's header extent
  std::int32_t anchor_y = 0;
  std::uint32_t columns = 1;
  bool alternate = false;  // bit 1 of the sprite's flags word
};

struct MenuSpriteCatalogue {
  std::vector<std::string> problems;  // one per sprite that failed, in table order
  std::map<std::string, MenuSpriteAtlas, std::less<>> creatures;
  std::map<std::string, MenuSpriteAtlas, std::less<>> effects;
};

// The painting caller's batch: one mesh per run of quads with the same texture.
struct SpriteQuadBatch {
  std::vector<ui::Mesh> meshes;
  ui::Vec2 origin{};   // screen points
  float scale = 1.0F;  // source pixels to points
  float pixels_per_point = 1.0F;
};

// An uploaded atlas: its texture and size in pixels.
struct AtlasTexture {
  ui::TextureId id{};
  float width = 0.0F;
  float height = 0.0F;
};

// Reads and parses the archive through `reader` and loads both tables; `max_side` is the display's
// largest texture side when known.
[[nodiscard]] std::expected<MenuSpriteCatalogue, base::TextError> load_menu_sprite_catalogue(
    const assets::AssetStore& store, menu_art_frontend::AssetReader reader,
    std::uint32_t max_side = kMaxMenuAtlasSide);

// Packs one decoded sprite; "no drawable frames" or "atlas size" when it cannot be. `max_side` is the
// display's largest texture side when known; the atlas never exceeds 4,096 pixels a side either way.
[[nodiscard]] std::expected<MenuSpriteAtlas, base::TextError> pack_sprite_atlas(
    const menu_art_frontend::SpriteFrames& sprite, std::uint32_t max_side = kMaxMenuAtlasSide);

// SPR bytes decoded in `mode` and packed; the decoded frames are dropped once the atlas holds them.
// The text is the decoder's or the packer's own.
[[nodiscard]] std::expected<MenuSpriteAtlas, base::TextError> decode_sprite_atlas(
    base::Bytes bytes, menu_art_frontend::SpriteDecodeMode mode, std::uint32_t max_side = kMaxMenuAtlasSide);

// The archive entry `name` through decode_sprite_atlas: "{name} not found", or "{name}: {message}".
[[nodiscard]] std::expected<MenuSpriteAtlas, base::TextError> load_archive_sprite_atlas(
    const formats::DirArchive& archive, std::string_view name, menu_art_frontend::SpriteDecodeMode mode,
    std::uint32_t max_side = kMaxMenuAtlasSide);

// Adds frame `frame_index` (taken modulo the frame count) of the atlas as one quad at (x, y) in
// source pixels, flipped horizontally when `mirrored`.
void paint_atlas_frame(SpriteQuadBatch& batch, const MenuSpriteAtlas& atlas, const AtlasTexture& texture,
                       std::uint32_t frame_index, double x, double y, bool mirrored, ui::Color32 tint);

// Adds one textured rectangle; `uv` is (left, top, right, bottom).
void push_textured_quad(SpriteQuadBatch& batch, ui::TextureId texture, double x, double y, double width,
                        double height, std::array<float, 4> uv, ui::Color32 tint);

// The wave sheet of the menu diorama: uniform cells in rows of `cells_per_row`.
struct WaveAtlas {
  std::uint32_t cell_width = 0;
  std::uint32_t cell_height = 0;
  std::uint32_t cells_per_row = 1;
  std::uint32_t frame_count = 0;
  float sheet_width = 0.0F;
  float sheet_height = 0.0F;
};

// What the wave rows read of the diorama scene; lengths are in source pixels.
struct DioramaWaves {
  std::optional<WaveAtlas> atlas;             // absent until the wave sheet is loaded
  std::optional<AtlasTexture> wave_texture;   // the sheet's texture
  std::optional<AtlasTexture> water_texture;  // the repeating water body below the rows
  double width = 0.0;                         // the scene's width
  double water_line = 0.0;
  double bottom = 0.0;
  std::int64_t ticks = 0;  // animation ticks
  double drift_x = 0.0;
  double drift_y = 0.0;
};

// Paints the wave rows first_row to end_row - 1 (0 to 4) as tiles of the sheet scrolling with the
// ticks and the drift, and the water body below row 4 (or the last row painted).
void paint_diorama_wave_rows(SpriteQuadBatch& batch, const DioramaWaves& waves, std::int32_t first_row,
                             std::int32_t end_row);

}  // namespace zk::menu_sprites
