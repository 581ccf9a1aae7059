// The terrain drawing's canvas and its round brush. The canvas shows the 1920 × 696 one-bit drawing
// of the editor's document through its mask texture, scaled to the region it is given with the
// drawing's proportions, with a keyboard cursor; a pointer stroke paints or erases a connected line
// of discs and becomes one undo entry when it ends, and with the keyboard focus the arrow keys move
// the cursor, Enter or Space stamps one disc there, and Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z undo and
// redo. Everything the canvas keeps between frames lives in the terrain editor's fields, so every
// place that shows it shares its stroke, cursor and brush.
#pragma once

#include <string_view>

#include "zk/terrain_document/terrain_document.h"

namespace zk::terrain_editor {
struct TerrainEditorState;
}
namespace zk::ui {
class Ui;
}

namespace zk::terrain_frontend {

inline constexpr std::string_view kBrushUnchangedText = "Brush left the drawing unchanged.";
inline constexpr std::string_view kDrawingEditedText =
    "Drawing edited. Undo/Redo changes the drawing; Apply prepares complete terrain first.";
inline constexpr std::string_view kCanvasNoTerrainText =
    "Load terrain, create an empty drawing or generate a complete landscape to begin painting.";
inline constexpr std::string_view kCanvasDisplayLimitText =
    "This display cannot show the full terrain drawing. The checked terrain is retained; Apply also checks "
    "the display limit.";
inline constexpr std::string_view kCanvasLabel =
    "Terrain drawing. Arrow keys move; Enter or Space uses the selected brush.";
inline constexpr std::int32_t kShiftCursorStep = 8;

// Ends a stroke: the strokes since the pending snapshot become one undo entry (unless they changed
// nothing), and only then is the family's centre card brought in step with the drawing, so that a
// stroke in progress neither copies and compares the drawing at every application nor marks the
// family for a save that would start, and take the data slot, before the stroke ends.
void commit_terrain_stroke(terrain_editor::TerrainEditorState& editor);

// Paints (brush mode 0) or erases (mode 1) a line of discs of the brush radius from `from` to `to`;
// with `commit` the stroke then ends (`commit_terrain_stroke`). The outcome is the editor's status
// line: the brush's refusal, "Brush left the drawing unchanged." or the edited text.
void brush_terrain_at(terrain_editor::TerrainEditorState& editor, terrain_document::BrushPoint from,
                      terrain_document::BrushPoint to, bool commit);

// One frame of the canvas at the region's layout cursor, with its pointer and keyboard input when
// the region is enabled; without a terrain, or on a display that cannot hold the 1920-texel mask, a
// label stands in its place.
void draw_terrain_canvas(terrain_editor::TerrainEditorState& editor, ui::Ui& ui);

}  // namespace zk::terrain_frontend
