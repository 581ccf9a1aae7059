// A text shape's selected characters on the processor: the highlight a shape asks for (selection,
// override colour, both or neither), the tile that draws the selected glyphs in the selection's
// colour and the others in theirs, and the cache telling selections apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/render/text_raster.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"

namespace zk::render {
namespace {

using ui::Color32;

// Between any two of these colours at least one channel differs by 255 (white and yellow in blue,
// white and cyan in red), so a glyph in the wrong colour can't slip through the tolerance of 2 in
// expect_glyph_colours.
constexpr Color32 kSelWhite = Color32::rgba(255, 255, 255, 255);
constexpr Color32 kSelYellow = Color32::rgba(255, 200, 0, 255);
constexpr Color32 kSelCyan = Color32::rgba(0, 220, 255, 255);

// The selection colour is set even when `selected` is empty, so the cases without a selection also
// show that a selection colour alone highlights nothing.
ui::TextShape selection_shape(std::shared_ptr<const ui::Galley> galley, std::optional<Color32> override_color,
                              std::optional<std::array<std::uint64_t, 2>> selected) {
  ui::TextShape shape{override_color, std::move(galley), {}, kSelWhite};
  shape.selected_chars = selected;
  shape.selected_color = kSelYellow;
  return shape;
}

TEST(TextSelection, TheShapesHighlightByItsSelectionAndOverride) {
  const auto galley = ui::layout_no_wrap("HHHHHH", ui::FontId{{}, 20.0F}, kSelWhite);
  // The end of a range that covers the whole text whatever its length; an override alone is
  // expected as a highlight from 0 to here.
  constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* name;
    std::optional<Color32> override_color;
    std::optional<std::array<std::uint64_t, 2>> selected;
    std::optional<TextHighlight> expected;
  };
  // Ranges are half-open, so {3, 3} selects nothing and must give the same result as no selection:
  // no highlight, or the override over the whole text. With both a selection and an override, the
  // fourth field carries the colour of the characters outside the selection.
  const Case cases[] = {
      {"plain", std::nullopt, std::nullopt, std::nullopt},
      {"override only", kSelCyan, std::nullopt, TextHighlight{0, kAll, kSelCyan}},
      {"selection only", std::nullopt, std::array<std::uint64_t, 2>{2, 4}, TextHighlight{2, 4, kSelYellow}},
      {"selection over an override", kSelCyan, std::array<std::uint64_t, 2>{2, 4},
       TextHighlight{2, 4, kSelYellow, kSelCyan}},
      {"empty selection", std::nullopt, std::array<std::uint64_t, 2>{3, 3}, std::nullopt},
      {"empty selection with an override", kSelCyan, std::array<std::uint64_t, 2>{3, 3},
       TextHighlight{0, kAll, kSelCyan}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shape_highlight(selection_shape(galley, c.override_color, c.selected)), c.expected) << c.name;
  }
}

// Whether every well-covered pixel within the advance of each glyph (less a column on either side) has its
// expected colour, and each glyph has some.
void expect_glyph_colours(const TextTileImage& tile, const ui::Galley& galley,
                          const std::vector<Color32>& expected) {
  // Guards the expected[g] lookups below. A fatal assertion in a helper leaves only the helper, so
  // the calling test goes on to its next tile.
  ASSERT_EQ(galley.glyphs.size(), expected.size());
  const auto w = static_cast<std::int64_t>(tile.image.size[0]);
  for (std::size_t g = 0; g < galley.glyphs.size(); ++g) {
    const ui::Glyph& glyph = galley.glyphs[g];
    // Rounding inward and dropping one more column keeps a neighbour's soft edge out of the
    // sample. A glyph at 10.3 with an advance of 14.5 gives x0 = 12 and x1 = 23, so columns 12 to
    // 22 are read.
    const auto x0 = static_cast<std::int64_t>(std::ceil(glyph.x)) + 1;
    const auto x1 = static_cast<std::int64_t>(std::floor(glyph.x + glyph.advance)) - 1;
    std::size_t inked = 0;
    for (std::int64_t y = tile.area.y0; y < tile.area.y1; ++y) {
      // Clamping to the tile keeps the pixel index inside its row when a glyph reaches past the
      // area.
      for (std::int64_t x = std::max(x0, tile.area.x0); x < std::min(x1, tile.area.x1); ++x) {
        // Pixels are stored by row from the area's corner, which may be negative: with the corner
        // at (-1, -1), pixel (2, 0) is at 1 * w + 3.
        const Color32 c =
            tile.image.pixels[static_cast<std::size_t>((y - tile.area.y0) * w + (x - tile.area.x0))];
        // Faint edge pixels are left out; from an alpha of 128 up, the colour channels must match
        // without any scaling by alpha.
        if (c.a() < 128) continue;
        ++inked;
        EXPECT_NEAR(c.r(), expected[g].r(), 2) << "glyph " << g << " at " << x << ", " << y;
        EXPECT_NEAR(c.g(), expected[g].g(), 2) << "glyph " << g << " at " << x << ", " << y;
        EXPECT_NEAR(c.b(), expected[g].b(), 2) << "glyph " << g << " at " << x << ", " << y;
      }
    }
    // Without this count a glyph that was not drawn at all would pass, since no pixel would have
    // been compared.
    EXPECT_GT(inked, 10U) << "glyph " << g;
  }
}

TEST(TextSelection, TheSelectedGlyphsAreDrawnInTheSelectionColour) {
  // The colours are read from real glyph ink, so without an installed face there is nothing to
  // check.
  if (ui::face_for_font(ui::FontId{}, false) == nullptr) GTEST_SKIP() << "no proportional face installed";
  const auto galley = ui::layout_no_wrap("HHHHHH", ui::FontId{{}, 20.0F}, kSelWhite);
  const ui::Rect e = galley_text_extent(*galley);
  // The extent is rounded outward and widened by a pixel on each side, so that no ink is cut off:
  // from 0.4 to 80.2 becomes -1 to 82.
  const PixelBox box{
      static_cast<std::int64_t>(std::floor(e.min.x)) - 1, static_cast<std::int64_t>(std::floor(e.min.y)) - 1,
      static_cast<std::int64_t>(std::ceil(e.max.x)) + 1, static_cast<std::int64_t>(std::ceil(e.max.y)) + 1};
  const Color32 w = kSelWhite;
  const Color32 y = kSelYellow;
  const Color32 c = kSelCyan;

  const auto selected = render_text_tile(
      *galley, kSelWhite, shape_highlight(selection_shape(galley, std::nullopt, {{2, 4}})), box, box, 1.0F);
  ASSERT_TRUE(selected.has_value());
  // The range {2, 4} takes glyphs 2 and 3; the end is not included.
  expect_glyph_colours(*selected, *galley, {w, w, y, y, w, w});

  // Over an override colour the other glyphs keep the override.
  const auto both = render_text_tile(
      *galley, kSelWhite, shape_highlight(selection_shape(galley, kSelCyan, {{1, 5}})), box, box, 1.0F);
  ASSERT_TRUE(both.has_value());
  expect_glyph_colours(*both, *galley, {c, y, y, y, y, c});

  // A selection that runs past the text stops at its end.
  const auto past = render_text_tile(
      *galley, kSelWhite, shape_highlight(selection_shape(galley, std::nullopt, {{4, 99}})), box, box, 1.0F);
  ASSERT_TRUE(past.has_value());
  expect_glyph_colours(*past, *galley, {w, w, w, w, y, y});
}

// Stands in for the texture store and counts the tiles the cache creates. The frame never
// advances, so all requests fall in one frame, and pixels and removals are ignored.
class SelectionTextures final : public TextTileTextures {
 public:
  [[nodiscard]] std::uint64_t frame() const override { return 1; }
  void set_tile_texture(TextTileKey, const ui::ColorImage&) override { ++made; }
  void remove_tile_texture(TextTileKey) override {}
  int made = 0;
};

TEST(TextSelection, AnotherSelectionOrSelectionColourIsAnotherTile) {
  SelectionTextures textures;
  TextRasterCache cache(textures);
  // The galley is put together by hand, with text, a rectangle and an identity but no glyphs, so
  // this test needs no installed face.
  auto galley = std::make_shared<ui::Galley>();
  auto job = std::make_shared<ui::LayoutJob>();
  job->text = "text";
  galley->job = job;
  galley->rect = {{0, 0}, {40, 10}};
  // Every request shares this identity, box and scale, so only the highlight can tell the tiles
  // apart.
  galley->identity = std::make_shared<const std::string>("selection identity");
  const PixelBox box{-1, -1, 41, 11};
  const TextTileRequest request{box, box};
  const auto first = cache.raster_text_tile(selection_shape(galley, std::nullopt, {{0, 2}}), request, 1.0F);
  const auto again = cache.raster_text_tile(selection_shape(galley, std::nullopt, {{0, 2}}), request, 1.0F);
  const auto other = cache.raster_text_tile(selection_shape(galley, std::nullopt, {{1, 2}}), request, 1.0F);
  ui::TextShape recoloured = selection_shape(galley, std::nullopt, {{0, 2}});
  recoloured.selected_color = kSelCyan;
  const auto coloured = cache.raster_text_tile(recoloured, request, 1.0F);
  // Same range and selection colour as the first request; only the colour of the unselected
  // characters differs.
  const auto over = cache.raster_text_tile(selection_shape(galley, kSelCyan, {{0, 2}}), request, 1.0F);
  ASSERT_TRUE(first && again && other && coloured && over);
  EXPECT_EQ(*first, *again);
  EXPECT_NE(*first, *other);
  EXPECT_NE(*first, *coloured);
  EXPECT_NE(*first, *over);
  // Five requests make four textures, because the repeated one is served from the cache. The count
  // also shows that the three variants differ from each other, which the comparisons with the
  // first don't.
  EXPECT_EQ(textures.made, 4);
}

}  // namespace
}  // namespace zk::render
