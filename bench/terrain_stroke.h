// What the terrain editor's frame benchmarks share: the blank drawing they start on, the pending
// stroke of 100 pointer samples at brush radius 45 they paint, and the revision of the mask a frame
// shows, by which they count the frames that uploaded it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zk/terrain/generated_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_frontend/drawing_canvas.h"

namespace zk::bench_terrain {

inline constexpr std::uint16_t kStrokeRadius = 45;
inline constexpr int kStrokeSamples = 100;

// A terrain of the initial request on a blank drawing, the brush at kStrokeRadius; the first stroke
// paints, and strokes turn from painting to erasing and back.
inline void start_blank_drawing(terrain_editor::TerrainEditorState& editor) {
  editor.brush_radius = kStrokeRadius;
  editor.brush_mode = 1;
  terrain_editor::TerrainChoice terrain;
  terrain.request = terrain_editor::initial_request_draft();
  terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, 0);
  editor.document.current = std::move(terrain);
}

// A stroke of kStrokeSamples pointer samples across the drawing, painting and erasing by turns so
// that every stroke changes the drawing; it stays pending, as while the button is held.
inline void paint_stroke(terrain_editor::TerrainEditorState& editor) {
  editor.brush_mode = editor.brush_mode == 0 ? 1 : 0;
  for (int i = 0; i < kStrokeSamples; ++i) {
    const terrain_document::BrushPoint from{100 + i * 17, 200 + (i % 10) * 20};
    const terrain_document::BrushPoint to{117 + i * 17, 200 + ((i + 1) % 10) * 20};
    terrain_frontend::brush_terrain_at(editor, from, to, false);
  }
}

[[nodiscard]] inline std::uint64_t shown_revision(const terrain_editor::TerrainEditorState& editor) {
  const auto& mask = editor.document.mask_texture;
  return mask ? mask->revision : 0;
}

}  // namespace zk::bench_terrain
