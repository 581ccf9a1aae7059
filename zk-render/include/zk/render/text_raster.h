// The text tile raster: the part of a galley that falls into one tile of the screen, rendered on the
// processor into an RGBA image of its own (backgrounds, outline and bitmap glyphs, underlines and
// strikethroughs), and the renderer's cache of those tiles, which keeps each one as a GPU texture so
// that the same tile of the same text at the same scale and colours is rendered only once.
// Text is never drawn from a glyph atlas. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "zk/render/draw_list.h"
#include "zk/ui/geometry.h"
#include "zk/ui/text.h"
#include "zk/ui/texture.h"

namespace zk::render {

inline constexpr std::size_t kMaxTextTiles = 256;
inline constexpr std::uint64_t kTextTileByteBudget = 33'554'432;
inline constexpr std::int64_t kMaxTextTileSide = 4096;
inline constexpr std::int64_t kMaxTextTilePixels = 2'097'152;
// Tiles are sampled linearly and clamped to their edge.
inline constexpr ui::TextureOptions kTextTileOptions{1, 1, 0};

// Replaces the colours of the glyphs whose character index lies in [start, end), and with `others`
// the colours of all the other glyphs.
struct TextHighlight {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  ui::Color32 color{};
  std::optional<ui::Color32> others{};
  friend bool operator==(const TextHighlight&, const TextHighlight&) = default;
};

// The highlight of a text shape: its selected characters in their colour, the rest in the override
// colour when there is one; without a selection the override colour stands for a highlight of every
// character.
[[nodiscard]] std::optional<TextHighlight> shape_highlight(const ui::TextShape& shape);

// The debug form of a layout job ("LayoutJob { text: ..., sections: [...], wrap: ..., halign: ... }"),
// the identity of a galley that was built without a cache key.
[[nodiscard]] std::string layout_job_debug_form(const ui::LayoutJob& job);

// Blends `color` into the pixels from floor(min) to ceil(max) of a rectangle given in a pixel space
// whose point `origin` is the image's top-left pixel, clamped to the image (straight-alpha "over").
// A colour of alpha 0 changes nothing.
void blend_color_rect(ui::ColorImage& image, const ui::Rect& rect, ui::Color32 color, ui::Vec2 origin);

// A rendered tile: the image covers `area` of the text's pixel space (galley points x pixels per
// point).
struct TextTileImage {
  ui::ColorImage image{};
  PixelBox area{};
};

// Renders the glyphs of the rows whose ink reaches the window into an image of the window's part of
// the text box; none for a bad scale, empty text, non-finite bounds, an empty intersection or an
// image over 4,096 pixels on a side or 2,097,152 pixels in all.
[[nodiscard]] std::optional<TextTileImage> render_text_tile(const ui::Galley& galley, ui::Color32 fallback,
                                                            const std::optional<TextHighlight>& highlight,
                                                            const PixelBox& tile, const PixelBox& window,
                                                            float pixels_per_point);

// What the cache needs of the renderer: its frame counter and the texture map.
class TextTileTextures {
 public:
  TextTileTextures() = default;
  TextTileTextures(const TextTileTextures&) = delete;
  TextTileTextures& operator=(const TextTileTextures&) = delete;
  virtual ~TextTileTextures() = default;
  [[nodiscard]] virtual std::uint64_t frame() const = 0;
  virtual void set_tile_texture(TextTileKey key, const ui::ColorImage& image) = 0;
  virtual void remove_tile_texture(TextTileKey key) = 0;
};

// Everything a tile's pixels depend on.
struct TextTileIdentity {
  std::shared_ptr<const std::string> shared{};  // the galley's identity bytes, compared by content
  std::string owned{};                          // else the job's debug form
  float pixels_per_point = 0.0F;
  ui::Color32 fallback{};
  std::optional<TextHighlight> highlight{};
  PixelBox tile{};
  PixelBox window{};
  [[nodiscard]] std::string_view text() const { return shared ? std::string_view(*shared) : owned; }
  friend bool operator==(const TextTileIdentity& a, const TextTileIdentity& b) {
    return (a.shared != nullptr) == (b.shared != nullptr) && a.text() == b.text() &&
           a.pixels_per_point == b.pixels_per_point && a.fallback == b.fallback &&
           a.highlight == b.highlight && a.tile == b.tile && a.window == b.window;
  }
};

struct TextTileIdentityHash {
  [[nodiscard]] std::size_t operator()(const TextTileIdentity& key) const;
};

struct TextTileEntry {
  TextTileKey texture{};
  ui::Rect rect{};  // the rendered area in points
  std::uint64_t bytes = 0;
  std::uint64_t last_frame = 0;
};

// The renderer's text tile cache: at most 256 tiles and 32 MiB. Tiles used in the current frame are
// never evicted during it; a frame that needs more simply leaves the excess tiles undrawn.
class TextRasterCache final : public TextTileRaster {
 public:
  explicit TextRasterCache(TextTileTextures& textures) : textures_(textures) {}

  std::optional<TextTileKey> raster_text_tile(const ui::TextShape& shape, const TextTileRequest& request,
                                              float pixels_per_point) override;
  // Removes the tile and its texture; an unknown key is ignored.
  void remove_text_tile(TextTileKey key) override;

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] std::uint64_t bytes() const { return bytes_; }
  [[nodiscard]] std::uint64_t next_serial() const { return next_serial_; }
  // Tiles rendered (cache misses that made a texture) since the cache was made.
  [[nodiscard]] std::uint64_t rendered() const { return rendered_; }
  [[nodiscard]] const TextTileEntry* find(TextTileKey key) const;

 private:
  TextTileTextures& textures_;
  std::unordered_map<TextTileIdentity, TextTileEntry, TextTileIdentityHash> entries_;
  std::uint64_t bytes_ = 0;
  std::uint64_t next_serial_ = 0;
  std::uint64_t rendered_ = 0;
};

}  // namespace zk::render
