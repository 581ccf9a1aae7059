// The canvas's arithmetic and strokes over the terrain editor's document.
#include "zk/terrain_editor_live/live_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zk::terrain_editor_live {

namespace {

// A drawing is 240 bytes a row by 696 rows, 167,040 in all; a picture at four bytes a pixel is
// 5,345,280.
constexpr std::size_t kDrawingBytes = kDrawingRowBytes * kDrawingHeight;
constexpr std::size_t kLookBytes = static_cast<std::size_t>(kLookSide) * kLookSide * 4;
constexpr std::size_t kPictureBytes = static_cast<std::size_t>(kDrawingWidth) * kDrawingHeight * 4;

// A float turned into a 32-bit integer the way the canvas needs it: not a number gives 0, values
// beyond the range give its ends.
std::int32_t saturating_int(float value) {
  if (std::isnan(value)) return 0;
  // The largest 32-bit integer has no exact float and becomes 2147483648, so the test must be
  // `>=`: that value itself does not fit, and casting it would be undefined behaviour.
  if (value >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

// Rounded half away from zero into 32 bits, beyond the range its ends.
std::int32_t rounded_int(float value) {
  return saturating_int(std::round(value));
}

// Bits run from the least significant: x 264 is bit 0 of byte 33 in its row. A drawing that is too
// short reads as clear, but x and y must not be negative, and an x past the width would read the
// next row.
bool drawing_bit(std::span<const std::uint8_t> drawing, std::int32_t x, std::int32_t y) {
  const std::size_t index = static_cast<std::size_t>(y) * kDrawingRowBytes + static_cast<std::size_t>(x) / 8;
  return index < drawing.size() && ((drawing[index] >> (x % 8)) & 1) != 0;
}

bool contains(const ui::Rect& rect, ui::Vec2 p) {
  return p.x >= rect.min.x && p.x < rect.max.x && p.y >= rect.min.y && p.y < rect.max.y;
}

}  // namespace

// The tighter side sets one scale for both axes, and the spare room is split evenly around the
// canvas. An area of 1920 by 100 gives 100/696, a canvas about 275.9 wide and a left margin near
// 822. A negative extent gives scale 0.
CanvasFit fit_live_canvas(const ui::Rect& area) {
  const float w = area.max.x - area.min.x;
  const float h = area.max.y - area.min.y;
  const float s =
      std::max(0.0F, std::min(w / static_cast<float>(kDrawingWidth), h / static_cast<float>(kDrawingHeight)));
  const float cw = static_cast<float>(kDrawingWidth) * s;
  const float ch = static_cast<float>(kDrawingHeight) * s;
  const ui::Vec2 min{area.min.x + (w - cw) / 2.0F, area.min.y + (h - ch) / 2.0F};
  return CanvasFit{ui::Rect::from_min_size(min, {cw, ch}), s};
}

// Four fifths of the size, rounded by the added 50: 30 gives 2450 / 100, so 24. The clamp keeps
// the result between 1 and 80, so the narrowing loses nothing.
std::uint16_t live_brush_radius(std::int32_t brush_size) {
  const std::int32_t size = std::clamp(brush_size, 1, 100);
  return static_cast<std::uint16_t>((size * 80 + 50) / 100);
}

// A canvas without width divides by zero; the saturating cast and the clamp turn the resulting NaN
// or infinity into a valid pixel. The clamp also takes the far edge, which maps to 1920, back to
// 1919.
BrushPoint canvas_drawing_position(const ui::Rect& canvas, ui::Vec2 pointer) {
  const float fx = std::floor((pointer.x - canvas.min.x) / (canvas.max.x - canvas.min.x) * kDrawingWidth);
  const float fy = std::floor((pointer.y - canvas.min.y) / (canvas.max.y - canvas.min.y) * kDrawingHeight);
  return BrushPoint{std::clamp(saturating_int(fx), 0, kDrawingWidth - 1),
                    std::clamp(saturating_int(fy), 0, kDrawingHeight - 1)};
}

BrushPoint move_canvas_cursor(BrushPoint cursor, CursorMove move) {
  switch (move) {
    case CursorMove::Up:
      cursor.y -= kCursorStep;
      break;
    case CursorMove::Down:
      cursor.y += kCursorStep;
      break;
    case CursorMove::Left:
      cursor.x -= kCursorStep;
      break;
    case CursorMove::Right:
      cursor.x += kCursorStep;
      break;
  }
  return BrushPoint{std::clamp(cursor.x, 0, kDrawingWidth - 1), std::clamp(cursor.y, 0, kDrawingHeight - 1)};
}

std::expected<void, std::string> paint_live_stroke(TerrainDocument& document, bool busy, BrushPoint from,
                                                   BrushPoint to, std::uint16_t radius, bool erase,
                                                   bool square) {
  if (busy) return {};
  auto dab = [&](BrushPoint a, BrushPoint b, std::uint16_t r) -> std::expected<void, std::string> {
    auto painted = terrain_document::paint_terrain_brush(document, a, b, r, erase);
    if (!painted) return std::unexpected(painted.error().message());
    return {};
  };
  if (!square) return dab(from, to, radius);

  // The square swept along the segment: per row of the band, the part of the segment whose square
  // reaches the row, widened by the radius. Each run is painted as a stroke of radius 1, so the
  // square reaches one pixel past each run and into the rows beside it.
  // Wide arithmetic keeps points anywhere in the 32-bit range from overflowing.
  const std::int64_t r = radius;
  const std::int64_t y0 = from.y;
  const std::int64_t y1 = to.y;
  const auto top = static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min(y0, y1) - r));
  const auto bottom =
      static_cast<std::int32_t>(std::min<std::int64_t>(kDrawingHeight - 1, std::max(y0, y1) + r));
  struct Run {
    std::int32_t y, x_lo, x_hi;
  };
  const auto widened = [r](float x, std::int64_t by) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{rounded_int(x)} + by * r,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
  };
  std::vector<Run> runs;
  // A stroke wholly above or below the drawing leaves top greater than bottom. The count could
  // then be negative and turn into a huge size, so nothing is reserved; the loop adds no run and
  // the call succeeds.
  if (top <= bottom) runs.reserve(static_cast<std::size_t>(bottom - top + 1));
  for (std::int32_t y = top; y <= bottom; ++y) {
    float lo = 0.0F;
    float hi = 1.0F;
    if (y0 != y1) {
      const auto dy = static_cast<float>(y1 - y0);
      // The places along the segment where its y lies `r` above and `r` below the row; an upward
      // stroke swaps them, hence the min and max. From (0, 100) to (100, 200) with radius 10, row
      // 120 gives 0.1 and 0.3, so x 10 to 30, widened to 0 to 40.
      const float t_a = static_cast<float>(y - (r + y0)) / dy;
      const float t_b = static_cast<float>(y + (r - y0)) / dy;
      lo = std::max(0.0F, std::min(t_a, t_b));
      hi = std::min(1.0F, std::max(t_a, t_b));
      if (lo > hi) continue;
    }
    const auto dx = static_cast<float>(std::int64_t{to.x} - from.x);
    const float x_a = lo * dx + static_cast<float>(from.x);
    const float x_b = hi * dx + static_cast<float>(from.x);
    runs.push_back(Run{y, widened(std::min(x_a, x_b), -1), widened(std::max(x_a, x_b), 1)});
  }
  for (const Run& run : runs) {
    if (auto painted = dab({run.x_lo, run.y}, {run.x_hi, run.y}, 1); !painted) return painted;
  }
  return {};
}

bool commit_live_stroke(TerrainDocument& document) {
  // Taking the snapshot out of the document leaves none behind, so the next stroke cannot be
  // committed with this one's starting state.
  std::optional<terrain_document::SavedTerrain> before =
      std::exchange(document.pending_snapshot, std::nullopt);
  if (!before) return false;
  // A stroke that left the terrain equal to its snapshot adds no entry and keeps the redo history;
  // a real change has to clear it, since its entries follow from the replaced state.
  if (document.current && terrain::terrain_request_eq(*document.current, *before)) return false;
  terrain_document::push_terrain_history(document.undo_history, std::move(*before));
  document.redo_history.clear();
  terrain_document::trim_terrain_history(document);
  return true;
}

std::optional<std::string> live_pointer_frame(TerrainDocument& document, LiveStroke& stroke,
                                              const ui::Rect& canvas, const PointerFrame& input,
                                              std::uint16_t radius, bool erase_tool, bool square) {
  // Erasing with the secondary button has to begin with a press on the canvas, but a stroke
  // already active goes on while the button is held, even outside it.
  const bool erase_stroke =
      input.secondary_down &&
      (stroke.active || (input.secondary_pressed && input.pointer && contains(canvas, *input.pointer)));
  const bool paints = input.enabled && input.pointer && (input.primary_held_on_canvas || erase_stroke);
  if (!paints) {
    // Letting go, losing the pointer or being disabled all end the stroke here, and `active` makes
    // the commit happen once per stroke.
    if (stroke.active) {
      stroke.active = false;
      commit_live_stroke(document);
    }
    return std::nullopt;
  }
  const BrushPoint current = canvas_drawing_position(canvas, *input.pointer);
  // The first frame paints a single spot; later frames start from the last position, so that fast
  // movement leaves no gaps. `last` must be read before it is overwritten below.
  const BrushPoint from = stroke.active ? stroke.last : current;
  stroke.active = true;
  stroke.last = current;
  auto painted =
      paint_live_stroke(document, false, from, current, radius, erase_stroke || erase_tool, square);
  if (!painted) return std::move(painted.error());
  return std::nullopt;
}

std::vector<std::uint8_t> compose_live_canvas_image(const std::vector<std::uint8_t>& look,
                                                    const LiveSource* source,
                                                    std::span<const std::uint8_t> drawing,
                                                    const DrawingRect& rect) {
  const std::int32_t x0 = std::clamp(rect.x0, 0, kDrawingWidth);
  const std::int32_t x1 = std::clamp(rect.x1, x0, kDrawingWidth);
  const std::int32_t y0 = std::clamp(rect.y0, 0, kDrawingHeight);
  const std::int32_t y1 = std::clamp(rect.y1, y0, kDrawingHeight);
  // Zero bytes are transparent, and pixels that neither branch below writes keep them.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(y1 - y0) * 4,
                                   0);
  const bool look_ok = look.size() == kLookBytes;
  const bool source_ok = source && source->picture && source->drawing &&
                         source->picture->size() == kPictureBytes && source->drawing->size() == kDrawingBytes;
  std::uint8_t* out = pixels.data();
  for (std::int32_t y = y0; y < y1; ++y) {
    for (std::int32_t x = x0; x < x1; ++x, out += 4) {
      const bool bit = drawing_bit(drawing, x, y);
      if (source_ok && drawing_bit(*source->drawing, x, y) == bit) {
        std::memcpy(out, source->picture->data() + (static_cast<std::size_t>(y) * kDrawingWidth + x) * 4, 4);
      } else if (bit && look_ok) {
        // Tiling goes by the position in the drawing, not in the rectangle, so a partial picture
        // joins the whole one without a seam.
        const std::size_t at = (static_cast<std::size_t>(y % kLookSide) * kLookSide + x % kLookSide) * 4;
        std::memcpy(out, look.data() + at, 4);
      }
    }
  }
  return pixels;
}

std::optional<DrawingRect> changed_drawing_rect(std::span<const std::uint8_t> drawing,
                                                std::span<const std::uint8_t> shown) {
  // Without two full drawings there is nothing to compare byte by byte, so the whole picture
  // counts as changed; the row reads below rely on both sizes.
  if (drawing.size() != kDrawingBytes || shown.size() != kDrawingBytes) {
    return DrawingRect{0, 0, kDrawingWidth, kDrawingHeight};
  }
  std::size_t first_byte = kDrawingRowBytes;
  std::size_t last_byte = 0;
  std::optional<std::int32_t> first_row;
  std::int32_t last_row = 0;
  for (std::int32_t y = 0; y < kDrawingHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * kDrawingRowBytes;
    // Only a differing row gets past this, which is what stops the two scans below: they have no
    // bound of their own.
    if (std::memcmp(drawing.data() + row, shown.data() + row, kDrawingRowBytes) == 0) continue;
    std::size_t a = 0;
    while (drawing[row + a] == shown[row + a]) ++a;
    std::size_t b = kDrawingRowBytes - 1;
    while (drawing[row + b] == shown[row + b]) --b;
    first_byte = std::min(first_byte, a);
    last_byte = std::max(last_byte, b);
    if (!first_row) first_row = y;
    last_row = y;
  }
  if (!first_row) return std::nullopt;
  // The far edges are exclusive and columns go by whole bytes: a single change at byte 2 of row 4
  // gives x 16 to 24 and y 4 to 5.
  return DrawingRect{static_cast<std::int32_t>(8 * first_byte), *first_row,
                     static_cast<std::int32_t>(8 * (last_byte + 1)), last_row + 1};
}

}  // namespace zk::terrain_editor_live
