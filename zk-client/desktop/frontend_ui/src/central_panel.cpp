// The bitmap and plain central panels.
#include "zk/frontend_ui/central_panel.h"

#include <algorithm>
#include <cmath>

#include "zk/ui/paint.h"
#include "zk/ui/widget_id.h"

namespace zk::frontend_ui {
namespace {

ui::Rect shrunk(const ui::Rect& rect, float margin) {
  return ui::Rect{{rect.min.x + margin, rect.min.y + margin}, {rect.max.x - margin, rect.max.y - margin}};
}

// The parent's layout moves past `rect` as past any allocated widget. The root frame gives the
// panels fresh regions, whose layout cursor stands at the top-left of their area.
void count_as_used(ui::Ui& parent, const ui::Rect& rect) {
  static_cast<void>(ui::ui_allocate_space(parent, rect.width(), rect.height()));
}

// The id comes from the parent's id and a fixed key, so the child keeps its identity from frame to
// frame under the same parent.
ui::Ui panel_child(ui::Ui& parent, const ui::Rect& max_rect) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(parent.id(), kCentralPanelKey);
  builder.max_rect = max_rect;
  return ui::ui_new_child(parent, builder);
}

}  // namespace

// On success the caller gets the child region and fills it itself. An empty result means that the
// panel was not set up and the parent's layout has not moved.
std::optional<ui::Ui> bitmap_central_panel(const dialog_geometry::FrontendBitmaps& bitmaps, ui::Ui& parent) {
  const ui::Rect area = parent.max_rect().intersect(parent.clip_rect());
  // Written as a negated comparison so that a NaN size is refused along with zero and negative
  // ones.
  if (!(area.width() > 0.0F) || !(area.height() > 0.0F)) return std::nullopt;
  const ui::Vec2 centre = area.center();
  // The corner is floored to a whole point. With a centre at 500.5 and a page 640 wide, 180.5
  // becomes 180.
  const float page_x = std::floor(centre.x - kBackdropPageWidth / 2.0F);
  const float page_y = std::floor(centre.y - kBackdropPageHeight / 2.0F);
  // Leaving here, before the panel is filled and the space allocated, keeps the layout free for
  // another panel.
  if (!dialog_geometry::paint_frontend_bitmap227(bitmaps, parent.painter(), page_x, page_y))
    return std::nullopt;
  const float width = std::min(area.width(), kPanelMaxWidth);
  const float height = std::min(area.height(), kPanelMaxHeight);
  const ui::Vec2 top_left{std::floor(centre.x - width / 2.0F), std::floor(centre.y - height / 2.0F)};
  const ui::Rect panel{top_left, {top_left.x + width, top_left.y + height}};
  static_cast<void>(ui::painter_rect_filled(parent.painter(), panel, parent.style().window_fill));
  ui::Ui child = panel_child(parent, shrunk(panel, kPanelMargin));
  // The whole area is counted, not just the panel in its middle, so later widgets of the parent do
  // not land on the backdrop.
  count_as_used(parent, area);
  return child;
}

// Unlike the bitmap panel, this one runs the page itself and returns the response of the page's
// region.
ui::Response plain_central_panel(const std::optional<CentralPanelStyle>& style, ui::Ui& parent,
                                 const PanelPage& page) {
  const ui::Color32 fill = style ? style->fill : parent.style().window_fill;
  const float margin = style ? style->margin : kPanelMargin;
  // The fill covers the parent's full rectangle, while the page gets only the part inside the
  // margin.
  const ui::Rect whole = parent.max_rect();
  static_cast<void>(ui::painter_rect_filled(parent.painter(), whole, fill));
  ui::Ui child = panel_child(parent, shrunk(whole, margin));
  if (page) page(child);
  ui::Response response = ui::ui_region_response(child);
  count_as_used(parent, whole);
  return response;
}

}  // namespace zk::frontend_ui
