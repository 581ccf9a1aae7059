// The live terrain canvas's rules: how the 1920 × 696 drawing fits into the canvas area, where a
// pointer or the keyboard cursor lands in the drawing, the brush radius, strokes and their commit
// as one undo entry, and the RGBA pixels of the live texture with the rectangle a stroke changed, so
// that after the first full picture only that rectangle is rendered and uploaded again.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/terrain_document/terrain_document.h"
#include "zk/ui/geometry.h"

namespace zk::terrain_editor_live {

using terrain_document::BrushPoint;
using terrain_document::TerrainDocument;

inline constexpr std::int32_t kDrawingWidth = 1920;
inline constexpr std::int32_t kDrawingHeight = 696;
inline constexpr std::size_t kDrawingRowBytes = 240;
inline constexpr std::int32_t kCursorStep = 12;
inline constexpr BrushPoint kCursorStart{960, 348};
inline constexpr std::int32_t kLookSide = 256;

// The canvas rectangle inside its area and the screen size of one drawing pixel.
struct CanvasFit {
  ui::Rect canvas{};
  float scale = 0.0F;
};
[[nodiscard]] CanvasFit fit_live_canvas(const ui::Rect& area);

// The brush radius in drawing pixels for a stored brush size (clamped to 1..100 first): 1 to 80.
[[nodiscard]] std::uint16_t live_brush_radius(std::int32_t brush_size);

// The drawing pixel under a screen point, clamped to the drawing.
[[nodiscard]] BrushPoint canvas_drawing_position(const ui::Rect& canvas, ui::Vec2 pointer);

enum class CursorMove : std::uint8_t { Up, Down, Left, Right };
// The keyboard cursor moved by 12 pixels and clamped to the drawing.
[[nodiscard]] BrushPoint move_canvas_cursor(BrushPoint cursor, CursorMove move);

// Paints or erases between two drawing points: a disc along the segment, or for a square brush one
// run per row of the swept band. Does nothing while a data job runs (`busy`).
[[nodiscard]] std::expected<void, std::string> paint_live_stroke(TerrainDocument& document, bool busy,
                                                                 BrushPoint from, BrushPoint to,
                                                                 std::uint16_t radius, bool erase,
                                                                 bool square);

// Ends a stroke: the terrain as it was before the stroke's first dab becomes one undo entry (the
// redo history is cleared), unless the stroke changed nothing. True when an entry was added.
bool commit_live_stroke(TerrainDocument& document);

// The pointer stroke of the canvas across frames.
struct LiveStroke {
  bool active = false;
  BrushPoint last{};
};

// What the pointer does in one frame.
struct PointerFrame {
  bool enabled = false;  // the canvas takes input: not covered, a terrain, nothing busy
  std::optional<ui::Vec2> pointer;
  bool primary_held_on_canvas = false;  // the press began on the canvas and is still held
  bool secondary_down = false;
  bool secondary_pressed = false;  // pressed in this frame
};

// One frame of pointer painting: starts, continues or ends (and commits) the stroke. Returns the
// refusal of a dab, if any, for the status line.
[[nodiscard]] std::optional<std::string> live_pointer_frame(TerrainDocument& document, LiveStroke& stroke,
                                                            const ui::Rect& canvas, const PointerFrame& input,
                                                            std::uint16_t radius, bool erase_tool,
                                                            bool square);

// A theme look: the theme's 256 × 256 land texture as RGBA bytes.
using ThemeLook = std::shared_ptr<const std::vector<std::uint8_t>>;

// The decoded source picture (1920 × 696 RGBA) and the drawing as it was when it was decoded.
struct LiveSource {
  std::shared_ptr<const std::vector<std::uint8_t>> picture;
  std::shared_ptr<const std::vector<std::uint8_t>> drawing;
};

// A rectangle of drawing pixels: [x0, x1) × [y0, y1).
struct DrawingRect {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  friend bool operator==(const DrawingRect&, const DrawingRect&) = default;
};

// The RGBA pixels of a rectangle of the drawing, row by row: the source picture's colour where the
// pixel is unchanged since the source's copy, else the look's tile colour for a set pixel and full
// transparency for a clear one.
[[nodiscard]] std::vector<std::uint8_t> compose_live_canvas_image(const std::vector<std::uint8_t>& look,
                                                                  const LiveSource* source,
                                                                  std::span<const std::uint8_t> drawing,
                                                                  const DrawingRect& rect);

// The rectangle covering every byte in which two drawings differ, whole bytes wide; nothing when
// they are equal.
[[nodiscard]] std::optional<DrawingRect> changed_drawing_rect(std::span<const std::uint8_t> drawing,
                                                              std::span<const std::uint8_t> shown);

}  // namespace zk::terrain_editor_live
