// The paint list: clipped shapes in layers, appended through a `Painter` while pages draw and handed
// to the renderer at the end of the frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui_context.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {

struct Galley;

struct Vertex {
  Vec2 pos{};
  Vec2 uv{};
  Color32 color{};
};

// Textured triangles: three indices per triangle into the vertex list.
struct Mesh {
  TextureId texture{};
  std::vector<std::uint32_t> indices{};
  std::vector<Vertex> vertices{};
};

// Appends one quad: four vertices from the rectangle's corners (min-min, max-min, max-max, min-max)
// with the matching uv corners, and the two triangles b, b+1, b+2 and b, b+2, b+3.
void mesh_add_rect_with_uv(Mesh& mesh, const Rect& rect, const Rect& uv, Color32 color);

struct Shape;

struct NoopShape {};
struct ListShape {
  std::vector<Shape> shapes;
};
enum class StrokeKind : std::uint8_t { Inside = 0, Middle = 1, Outside = 2 };
struct RectShape {
  Rect rect{};
  std::array<std::uint8_t, 4> corner_radius{};  // north-west, north-east, south-west, south-east
  Color32 fill{};
  Stroke stroke{};
  StrokeKind stroke_kind = StrokeKind::Inside;
};
struct CircleShape {
  Vec2 center{};
  Stroke stroke{};
  float radius = 0.0F;
  Color32 fill{};
};
struct LineSegmentShape {
  std::array<Vec2, 2> points{};
  Stroke stroke{};
};
struct PathShape {
  std::vector<Vec2> points{};
  Stroke stroke{};
  Color32 fill{};
  bool closed = false;
};
struct MeshShape {
  std::shared_ptr<const Mesh> mesh;
};
struct TextShape {
  std::optional<Color32> override_color{};  // read only by the tessellator
  std::shared_ptr<const Galley> galley;
  Vec2 pos{};
  Color32 fallback_color{};
  // Characters [first, end) of the galley drawn in `selected_color` instead: the selected part of
  // a text field's text.
  std::optional<std::array<std::uint64_t, 2>> selected_chars{};
  Color32 selected_color{};
};

// The variant order fixes the tags the tessellator reads: text 0 or 1 (by its leading optional),
// no-op 2, list 3, rectangle 4, circle 5, line segment 6, path 7, mesh 8.
struct Shape {
  std::variant<TextShape, NoopShape, ListShape, RectShape, CircleShape, LineSegmentShape, PathShape,
               MeshShape>
      value{NoopShape{}};
};

[[nodiscard]] std::uint8_t shape_tag(const Shape& shape);

// A shape of the mesh kind that owns the mesh, moved into a shared allocation.
[[nodiscard]] Shape shape_from_mesh(Mesh mesh);

// One entry of the paint list.
struct PaintRecord {
  LayerId layer{};
  Shape shape{};
  Rect clip{};
};

// What the renderer receives of a record: its clip and shape.
struct ClippedShape {
  Rect clip{};
  Shape shape{};
};

// A cheap handle that paints into one layer under one clip rectangle.
struct Painter {
  Rect clip{};
  // Empty in a default painter (a region's painter is made with its context).
  UiContext context{std::shared_ptr<ContextState>{}};
  LayerId layer{};
};

// Appends an entry under the frame-state lock; returns its index in the paint list of this pass.
std::size_t painter_add(const UiContext& context, LayerId layer, const Rect& clip, Shape shape);
// Replaces the shape at `index` (the entry keeps its layer and clip); an index outside the list
// changes nothing.
void painter_set(const UiContext& context, std::size_t index, Shape shape);
// A painter for the layer, clipped to the screen rectangle.
[[nodiscard]] Painter layer_painter(const UiContext& context, LayerId layer);
[[nodiscard]] Painter make_painter(const UiContext& context, LayerId layer, const Rect& clip);

std::size_t painter_add(const Painter& painter, Shape shape);
std::size_t painter_image(const Painter& painter, TextureId texture, const Rect& rect, const Rect& uv,
                          Color32 tint);
std::size_t painter_circle_filled(const Painter& painter, Vec2 center, float radius, Color32 fill);
std::size_t painter_rect_filled(const Painter& painter, const Rect& rect, Color32 fill);
std::size_t painter_line_segment(const Painter& painter, Vec2 a, Vec2 b, Stroke stroke);
std::size_t painter_galley(const Painter& painter, Vec2 pos, std::shared_ptr<const Galley> galley,
                           Color32 fallback_color);

}  // namespace zk::ui
