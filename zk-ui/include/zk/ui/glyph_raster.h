// The coverage rasteriser: a glyph outline filled into a plain 8-bit coverage bitmap by accumulating
// the signed area that each edge covers in each pixel; a pixel's coverage is min(1, |sum|). The
// renderer uploads these bitmaps; nothing here knows about textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zk/ui/font.h"

namespace zk::ui {

// A raster larger than this on either side is refused (empty): no glyph of readable text needs it,
// and a malformed outline must not take unbounded memory.
inline constexpr std::size_t kMaxGlyphRasterSide = 2048;

struct CoverageBitmap {
  std::size_t width = 0;
  std::size_t height = 0;
  // Pixel offsets of the bitmap's top-left corner from the glyph origin, y pointing down (a glyph
  // above the baseline has a negative top).
  int left = 0;
  int top = 0;
  std::vector<std::uint8_t> coverage;  // width x height, rows from the top, 255 = fully covered
};

// Fills the outline (font units, y up) scaled by `scale` pixels per font unit.
[[nodiscard]] CoverageBitmap rasterize_outline(std::span<const OutlineCommand> outline, float scale);

// One glyph at a text size in pixels (the ascent-to-descent height, as a FontId's size).
[[nodiscard]] CoverageBitmap rasterize_glyph(const OutlineFace& face, std::uint32_t glyph, float pixel_size);

}  // namespace zk::ui
