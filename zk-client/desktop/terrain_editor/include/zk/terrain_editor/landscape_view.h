// Where the full-size landscape viewport of the original-style Preview tab stands: the top-left
// texture pixel it shows and the two pointer drags (on the picture and on its overview) that move
// it. The record lives in the terrain editor's block of the desktop state, so the offset outlives
// tab switches; the viewport clamps it into range every frame before use.
#pragma once

#include <cstdint>

namespace zk::terrain_editor {

// A pair of whole numbers: a texture pixel, a pointer position in points or a size.
struct LandscapeViewPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const LandscapeViewPoint&, const LandscapeViewPoint&) = default;
};

struct LandscapeViewState {
  // 1 while the primary button drags the picture in the viewport.
  std::uint32_t viewport_drag_active = 0;
  // The pointer at the last drag step, in whole screen points.
  LandscapeViewPoint viewport_drag_last;
  // 1 while the primary button drags on the overview.
  std::uint32_t overview_drag_active = 0;
  // The pointer at the last drag step, in whole points from the overview picture's top-left corner.
  LandscapeViewPoint overview_drag_last;
  // The top-left texture pixel shown in the viewport.
  LandscapeViewPoint view_offset;
};
static_assert(sizeof(LandscapeViewState) == 32);

}  // namespace zk::terrain_editor
