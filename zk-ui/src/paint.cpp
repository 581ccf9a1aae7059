// The paint list of a pass and the painters that append to it; meshes and layout-job sections.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "context_state.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"

namespace zk::ui {

// The quad's vertices and indices are written through one pointer each into storage grown once per
// quad: the scene's backdrop, its sprites and the HUD's rows add thousands of quads each frame, and
// a fresh mesh of one quad (an image) takes one allocation for each list instead of several.
void mesh_add_rect_with_uv(Mesh& mesh, const Rect& rect, const Rect& uv, Color32 color) {
  const std::size_t first_vertex = mesh.vertices.size();
  // Indices count from the start of the whole mesh, so the corners are offset by the vertices
  // already there.
  const auto b = static_cast<std::uint32_t>(first_vertex);
  mesh.vertices.resize(first_vertex + 4);
  // Taken after the resize, which may move the storage and leave an earlier pointer dangling.
  Vertex* v = mesh.vertices.data() + first_vertex;
  v[0] = {{rect.min.x, rect.min.y}, {uv.min.x, uv.min.y}, color};
  v[1] = {{rect.max.x, rect.min.y}, {uv.max.x, uv.min.y}, color};
  v[2] = {{rect.max.x, rect.max.y}, {uv.max.x, uv.max.y}, color};
  v[3] = {{rect.min.x, rect.max.y}, {uv.min.x, uv.max.y}, color};
  const std::size_t first_index = mesh.indices.size();
  mesh.indices.resize(first_index + 6);
  std::uint32_t* i = mesh.indices.data() + first_index;
  // Two triangles share the diagonal from corner 0 to corner 2. With 4 vertices already in the
  // mesh, b is 4 and the indices are 4, 5, 6 and 4, 6, 7.
  i[0] = b;
  i[1] = b + 1;
  i[2] = b + 2;
  i[3] = b;
  i[4] = b + 2;
  i[5] = b + 3;
}

// Text gets 1 with an override colour and 0 without; other shapes get their position in the
// variant plus one, so reordering its alternatives changes their tags.
std::uint8_t shape_tag(const Shape& shape) {
  if (const auto* text = std::get_if<TextShape>(&shape.value)) return text->override_color ? 1 : 0;
  return static_cast<std::uint8_t>(shape.value.index() + 1);
}

// The mesh moves into shared const storage, so copying the shape shares the vertices.
Shape shape_from_mesh(Mesh mesh) {
  return Shape{MeshShape{std::make_shared<const Mesh>(std::move(mesh))}};
}

// Returns the record's index for a later painter_set, read under the same lock as the append so
// that another thread's add cannot shift it.
std::size_t painter_add(const UiContext& context, LayerId layer, const Rect& clip, Shape shape) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  state.frame.paint_list.push_back(PaintRecord{layer, std::move(shape), clip});
  return state.frame.paint_list.size() - 1;
}

// Swaps the shape in place and keeps the record's layer, clip and place in the list. An index past
// the end is ignored.
void painter_set(const UiContext& context, std::size_t index, Shape shape) {
  ContextState& state = context.state();
  std::lock_guard lock(state.frame_lock);
  if (index < state.frame.paint_list.size()) state.frame.paint_list[index].shape = std::move(shape);
}

Painter make_painter(const UiContext& context, LayerId layer, const Rect& clip) {
  return Painter{clip, context, layer};
}

Painter layer_painter(const UiContext& context, LayerId layer) {
  return make_painter(context, layer, screen_rect(context));
}

std::size_t painter_add(const Painter& painter, Shape shape) {
  return painter_add(painter.context, painter.layer, painter.clip, std::move(shape));
}

std::size_t painter_image(const Painter& painter, TextureId texture, const Rect& rect, const Rect& uv,
                          Color32 tint) {
  Mesh mesh;
  mesh.texture = texture;
  mesh_add_rect_with_uv(mesh, rect, uv, tint);
  return painter_add(painter, shape_from_mesh(std::move(mesh)));
}

std::size_t painter_circle_filled(const Painter& painter, Vec2 center, float radius, Color32 fill) {
  return painter_add(painter, Shape{CircleShape{center, Stroke{}, radius, fill}});
}

std::size_t painter_rect_filled(const Painter& painter, const Rect& rect, Color32 fill) {
  return painter_add(painter, Shape{RectShape{rect, {}, fill, Stroke{}, StrokeKind::Inside}});
}

std::size_t painter_line_segment(const Painter& painter, Vec2 a, Vec2 b, Stroke stroke) {
  return painter_add(painter, Shape{LineSegmentShape{{a, b}, stroke}});
}

// The shape carries no override colour, so the given colour travels only as the fallback.
std::size_t painter_galley(const Painter& painter, Vec2 pos, std::shared_ptr<const Galley> galley,
                           Color32 fallback_color) {
  return painter_add(painter, Shape{TextShape{std::nullopt, std::move(galley), pos, fallback_color}});
}

// The section records where the new text lies in job.text: 3 characters appended to 5 give start 5
// and end 8. Empty text still adds a section, with equal ends.
void layout_job_append(LayoutJob& job, std::string_view text, float leading_space, const TextFormat& format) {
  const std::size_t start = job.text.size();
  job.text.append(text);
  job.sections.push_back(LayoutSection{leading_space, start, job.text.size(), format});
}

}  // namespace zk::ui
