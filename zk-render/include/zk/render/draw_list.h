// The renderer's draw list and the geometry that fills it: every clipped shape of a frame becomes
// plain triangles (three vertices each, no index list) in points, in runs that share one texture key
// and one scissor rectangle. Pure processor work, so the whole tessellation is testable headless.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "zk/ui/geometry.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"

namespace zk::render {

// The renderer's built-in 1 x 1 white texture, which untextured shapes use.
struct WhiteTexture {
  friend auto operator<=>(const WhiteTexture&, const WhiteTexture&) = default;
};
// A rasterised text tile, by its number.
struct TextTileKey {
  std::uint64_t number = 0;
  friend auto operator<=>(const TextTileKey&, const TextTileKey&) = default;
};

// The key of every GPU texture, ordered White first, then UI textures by id, then text tiles.
using DrawTexture = std::variant<WhiteTexture, ui::TextureId, TextTileKey>;

// The texture key a mesh or image of `id` draws with: the managed texture number 0 is `White`.
[[nodiscard]] DrawTexture draw_texture_of(ui::TextureId id);

// In physical pixels of the window, origin at the top-left corner.
struct Scissor {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Scissor&, const Scissor&) = default;
};

struct DrawCommand {
  DrawTexture texture{};
  std::uint32_t first = 0;
  std::uint32_t end = 0;  // exclusive
  Scissor scissor{};
};

struct DrawList {
  std::vector<ui::Vertex> vertices{};
  std::vector<DrawCommand> commands{};
  void clear() {
    vertices.clear();
    commands.clear();
  }
};

// The scissor of a clip rectangle in points, or none when nothing of it is on the screen.
[[nodiscard]] std::optional<Scissor> clip_to_scissor(const ui::Rect& clip, std::uint32_t screen_width,
                                                     std::uint32_t screen_height, float pixels_per_point);

// Extends the last command when it has the same key and scissor, else starts one covering the
// vertices from `before` on. Nothing happens when no vertex was appended.
void record_run(DrawList& list, const DrawTexture& texture, const Scissor& scissor, std::size_t before);

// The triangle fan (p0, p_i, p_i+1), untextured.
void fill_convex_fan(std::span<const ui::Vec2> points, ui::Color32 color, const Scissor& scissor,
                     DrawList& list);
// The same convex polygon in triangles of short sides: each round cuts off the triangles
// (p_i, p_i+1, p_i+2) of every other point and goes on with the points it kept, until none is
// left to cut. A convex polygon covers the same pixels in any triangulation of its points, but a
// fan's long, thin triangles cross many more of a software rasteriser's pixel blocks along their
// sides, each of which it shades only in part. Polygons of more than 128 points are drawn as a fan.
void append_convex_fill_by_ears(std::span<const ui::Vec2> points, ui::Color32 color, const Scissor& scissor,
                                DrawList& list);
// One independent quad per segment, without joins or caps.
void stroke_polyline(std::span<const ui::Vec2> points, bool closed, const ui::Stroke& stroke,
                     const Scissor& scissor, DrawList& list);
// The outline of a rectangle with rounded corners; radii north-west, north-east, south-west,
// south-east. `points` is cleared first.
void rounded_rect_path(const ui::Rect& rect, std::array<std::uint8_t, 4> radii,
                       std::vector<ui::Vec2>& points);
// Two triangles covering the rectangle, the uv rectangle mapped corner to corner.
void textured_quad(const ui::Rect& rect, const ui::Rect& uv, ui::Color32 color, const DrawTexture& texture,
                   const Scissor& scissor, DrawList& list);

// A text tile in the text's pixel space: (x0, y0) inclusive, (x1, y1) exclusive.
struct PixelBox {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t x1 = 0;
  std::int64_t y1 = 0;
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

struct TextTileRequest {
  PixelBox tile{};
  PixelBox window{};  // the tile widened by one pixel on every side, within the text box
  friend bool operator==(const TextTileRequest&, const TextTileRequest&) = default;
};

inline constexpr std::int64_t kTextTileSide = 512;

// The area a galley's drawing can touch: the union of its laid-out rectangle and its ink rectangle
// (a NaN on one side takes the other; an empty ink rectangle adds nothing).
[[nodiscard]] ui::Rect galley_text_extent(const ui::Galley& galley);

// Where a text shape is drawn: its position snapped to whole pixels when every section of its job
// is set in a bitmap face (and the scale is a positive finite number), else the position itself.
[[nodiscard]] ui::Vec2 snapped_text_position(const ui::Galley& galley, ui::Vec2 position,
                                             float pixels_per_point);

// The text box of a galley's extent and the tiles of it that the scissor shows, row by row, left to right.
struct TextTilePlan {
  ui::Vec2 position{};  // the galley's position in points, after snapping
  PixelBox box{};
  std::vector<TextTileRequest> requests{};
};
[[nodiscard]] std::optional<TextTilePlan> plan_text_tiles(const ui::Rect& galley_rect, ui::Vec2 position,
                                                          float pixels_per_point, const Scissor& scissor);

// Rasterises text tiles into textures; the text raster implements it.
class TextTileRaster {
 public:
  TextTileRaster() = default;
  TextTileRaster(const TextTileRaster&) = delete;
  TextTileRaster& operator=(const TextTileRaster&) = delete;
  virtual ~TextTileRaster() = default;
  // The key of the tile's texture (made or found in the cache), or none when the tile cannot be
  // rasterised this frame.
  [[nodiscard]] virtual std::optional<TextTileKey> raster_text_tile(const ui::TextShape& shape,
                                                                    const TextTileRequest& request,
                                                                    float pixels_per_point) = 0;
  // Forgets a tile that went unused for too long; the renderer has already dropped its texture.
  virtual void remove_text_tile(TextTileKey key) = 0;
};

struct TessellationTarget {
  DrawList& list;
  std::vector<ui::Vec2>& scratch;
  float pixels_per_point = 1.0F;
  TextTileRaster* text = nullptr;  // no text is drawn without one
  std::vector<TextTileKey>* used_tiles = nullptr;
};

// Appends the triangles of one shape under one scissor.
void tessellate_shape(const ui::Shape& shape, const Scissor& scissor, TessellationTarget& target);

}  // namespace zk::render
