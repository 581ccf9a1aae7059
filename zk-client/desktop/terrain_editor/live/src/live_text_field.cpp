// The live editor's text field: the menu kit's field, or its painted read-only box.
#include "zk/terrain_editor_live/live_text_field.h"

#include <algorithm>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::terrain_editor_live {
namespace {

using ui::Color32;

constexpr Color32 kFieldFace = Color32::rgba(255, 250, 240, 200);
// The light field's own edge, so that a read-only box stands where the editable one did.
constexpr Color32 kFieldOutline = Color32::rgba(156, 116, 61, 255);
constexpr Color32 kFieldText = Color32::rgba(58, 26, 8, 255);

}  // namespace

void live_text_field(menu::MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect, std::string& text,
                     std::string_view placeholder, bool editable, std::uint64_t limit) {
  if (editable) {
    (void)menu::menu_text_field(frame, id, rect, text, placeholder, limit, false);
    return;
  }
  const ui::Painter& painter = frame.ui.painter();
  const float u = frame.unit;
  const std::vector<ui::Vec2> points = menu::rounded_rect_points(rect, 0.6F * u);
  menu::fill_convex_polygon(painter, points, menu::SolidFill{kFieldFace});
  menu::stroke_closed_path(painter, points, 2.0F, kFieldOutline);
  const std::string_view shown = text.empty() ? placeholder : std::string_view(text);
  const float size = std::min(rect.height() / 2.0F, 1.2F * u);
  const menu::MenuStyleWord style = menu::menu_style(kFieldText, menu::kMenuBodyStyle);
  const ui::Vec2 measured = menu::measure_menu_text(painter, shown, size, style);
  (void)menu::paint_menu_text(painter, rect.min.x + 0.7F * u,
                              rect.min.y + (rect.height() - measured.y) / 2.0F, shown, size, style);
}

}  // namespace zk::terrain_editor_live
