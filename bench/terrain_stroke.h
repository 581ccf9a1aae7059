// What the terrain editor's frame benchmarks share: the blank drawing they start on, the pending
// stroke of 100 pointer samples at brush radius 45 they paint, the revision of the mask a frame
// shows, by which they count the frames that uploaded it, and the plain textures and the family of
// five cards with thumbnails over which they draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zk/terrain/generated_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_family.h"
#include "zk/terrain_frontend/drawing_canvas.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"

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

// A texture of one colour.
[[nodiscard]] inline ui::TextureHandle plain_texture(const ui::UiContext& context, std::uint64_t width,
                                                     std::uint64_t height, const std::string& name) {
  ui::ColorImage image;
  image.size = {width, height};
  image.source_size = {static_cast<float>(width), static_cast<float>(height)};
  image.pixels.assign(width * height, ui::Color32::rgba(90, 120, 60, 255));
  return ui::load_ui_texture(context, name, std::move(image), {});
}

// A 1920 x 696 appearance and a family of five open-terrain cards with 160 x 58 thumbnails.
inline void load_appearance_and_family(terrain_editor::TerrainEditorState& editor,
                                       const ui::UiContext& context) {
  editor.appearance_texture = plain_texture(context, 1920, 696, "terrain-editor-appearance");
  terrain_editor::TerrainFamily family;
  for (std::size_t k = 0; k < terrain_editor::kFamilyCards; ++k) {
    family.cards[k].request = terrain_editor::initial_request_draft();
    family.cards[k].request.shape_seed = 1000 + 2 * static_cast<std::uint32_t>(k);
    family.cards[k].preference = 1;
    family.cards[k].label = std::make_shared<const std::string>("Landscape");
    family.thumbnails[k] = plain_texture(context, 160, 58, "family-" + std::to_string(k));
  }
  editor.terrain_family = std::move(family);
}

}  // namespace zk::bench_terrain
