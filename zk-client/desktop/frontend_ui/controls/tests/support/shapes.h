// Readers of a frame's paint list for the classic controls' tests.
#pragma once

#include <vector>

#include "zk/ui/context.h"
#include "zk/ui/paint.h"

namespace zk::frontend_controls::testing {

// Picks the shapes of one kind out of a frame's paint list and returns them as copies in list
// order, without their clip rectangles; the fill and line helpers then narrow that result to one
// exact colour.
template <class T>
std::vector<T> shapes_of(const ui::FrameOutput& output) {
  std::vector<T> out;
  for (const ui::ClippedShape& clipped : output.shapes) {
    if (const T* shape = std::get_if<T>(&clipped.shape.value)) out.push_back(*shape);
  }
  return out;
}

inline std::vector<ui::RectShape> filled_rects(const ui::FrameOutput& output, ui::Color32 fill) {
  std::vector<ui::RectShape> out;
  for (const ui::RectShape& r : shapes_of<ui::RectShape>(output)) {
    if (r.fill == fill) out.push_back(r);
  }
  return out;
}

inline std::vector<ui::LineSegmentShape> lines_in(const ui::FrameOutput& output, ui::Color32 colour) {
  std::vector<ui::LineSegmentShape> out;
  for (const ui::LineSegmentShape& l : shapes_of<ui::LineSegmentShape>(output)) {
    if (l.stroke.color == colour) out.push_back(l);
  }
  return out;
}

// Endpoints are compared exactly and in drawing order: a segment painted from (0, 0) to (10, 0) is
// not found when asked for from (10, 0) to (0, 0).
inline bool has_line(const ui::FrameOutput& output, ui::Vec2 a, ui::Vec2 b, ui::Color32 colour) {
  for (const ui::LineSegmentShape& l : lines_in(output, colour)) {
    if (l.points[0] == a && l.points[1] == b) return true;
  }
  return false;
}

}  // namespace zk::frontend_controls::testing
