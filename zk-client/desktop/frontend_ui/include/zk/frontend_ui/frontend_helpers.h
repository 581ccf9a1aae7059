// Small routines the front-end pages share: the text of a small count, the reader of the short
// formatted notes the hub's dialogs show, a star-shaped mesh and the painting of bitmap-font glyphs
// through a glyph atlas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::ui {
struct Galley;
struct Mesh;
struct Painter;
}  // namespace zk::ui

namespace zk::frontend_ui {

// Shown for a count of 0.
inline constexpr std::string_view kNoCountText = "\xE2\x80\x94";

// The decimal text of a count without leading zeros; 0 gives the dash.
[[nodiscard]] std::string count_text(std::uint8_t count);

// A line of formatted notes: a "## " heading or a "- " bullet, with the text after its marker.
enum class MarkupKind : std::uint8_t { Heading, Bullet };
struct MarkupLine {
  MarkupKind kind = MarkupKind::Heading;
  std::string text;
  friend bool operator==(const MarkupLine&, const MarkupLine&) = default;
};

// A walk over the lines of a text, which must outlive it. Lines end at a line feed; a carriage
// return before it is dropped.
struct MarkupCursor {
  explicit MarkupCursor(std::string_view text) : rest(text) {}
  std::string_view rest;
  bool done = false;
};

// The next heading or bullet line; other lines are skipped. None at the end of the text.
[[nodiscard]] std::optional<MarkupLine> next_markup_line(MarkupCursor& cursor);

// Appends a star fan: the centre and 2·`points` rim vertices, the first straight above the centre
// (y grows downwards), alternating radius `radius` and `ratio`·`radius`, all with texture
// coordinate (0, 0) and `colour`; then one triangle from the centre to each pair of consecutive
// rim vertices, the last closing back to the first. A ratio of 1 gives a regular polygon.
void add_star_fan(ui::Mesh& mesh, ui::Vec2 centre, float radius, float ratio, std::uint32_t points,
                  ui::Color32 colour);

// A bitmap font's glyphs in one texture: the texture rectangle (in uv) of each glyph index.
struct GlyphAtlas {
  ui::TextureId texture{};
  std::vector<ui::Rect> glyph_uvs;
};

// One laid-out glyph: its index in the atlas and its offset and size before the run's scale.
struct PlacedGlyph {
  std::size_t glyph = 0;
  ui::Vec2 offset{};
  ui::Vec2 size{};
};

// A laid-out run of glyphs with its scale, and the same text laid out as a galley, which is painted
// when no atlas is at hand.
struct BitmapGlyphRun {
  std::vector<PlacedGlyph> glyphs;
  float scale = 1.0F;
  std::shared_ptr<const ui::Galley> text;
};

// Paints the run at `position`. With an atlas the position is snapped to physical pixels (by the
// display scale when it is a positive finite number, else 1) and each glyph inside the atlas
// becomes one textured quad of one mesh shape; without one the run's galley is added as a text
// shape. Gives the index of the added shape.
std::size_t paint_bitmap_glyphs(const GlyphAtlas* atlas, const BitmapGlyphRun& run,
                                const ui::Painter& painter, ui::Vec2 position, ui::Color32 colour);

}  // namespace zk::frontend_ui
