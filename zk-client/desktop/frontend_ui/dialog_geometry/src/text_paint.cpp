// One-line text painting, mesh patches and the text input record.
#include "zk/dialog_geometry/text_paint.h"

#include <memory>
#include <utility>

#include "zk/ui/context.h"

namespace zk::dialog_geometry {

ui::Rect paint_text(const ui::Painter& painter, ui::Vec2 point, TextAlignment alignment,
                    std::string_view text, const ui::FontId& font, ui::Color32 color) {
  const std::shared_ptr<const ui::Galley> galley =
      ui::context_text_layout(painter.context)->layout_no_wrap(std::string(text), font, color);
  const ui::Vec2 size{galley->rect.max.x - galley->rect.min.x, galley->rect.max.y - galley->rect.min.y};
  const std::uint8_t horizontal = alignment & 0xFFU;
  const std::uint8_t vertical = (alignment >> 8) & 0xFFU;
  const float fx = horizontal == 1 ? 0.5F : (horizontal == 2 ? 1.0F : 0.0F);
  const float fy = vertical == 1 ? 0.5F : 0.0F;
  const ui::Vec2 top_left{point.x - fx * size.x, point.y - fy * size.y};
  (void)ui::painter_galley(painter, top_left, galley, color);
  return ui::Rect::from_min_size(top_left, size);
}

void mesh_add_quad(ui::Mesh& mesh, ui::Vec2 a, ui::Vec2 b, ui::Vec2 c, ui::Vec2 d, ui::Color32 color) {
  const auto n = static_cast<std::uint32_t>(mesh.vertices.size());
  for (const ui::Vec2 corner : {a, b, c, d}) mesh.vertices.push_back({corner, {0.0F, 0.0F}, color});
  for (const std::uint32_t i : {n, n + 1, n + 2, n, n + 2, n + 3}) mesh.indices.push_back(i);
}

ui::ControlInfo control_info(bool enabled, std::string previous_text, std::string current_text) {
  ui::ControlInfo info;
  info.value_text = std::move(current_text);
  info.previous_value_text = std::move(previous_text);
  info.enabled = enabled;
  info.selected = 2;
  info.kind = ui::kKindTextInput;
  return info;
}

}  // namespace zk::dialog_geometry
