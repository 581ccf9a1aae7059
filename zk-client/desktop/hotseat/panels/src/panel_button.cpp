// The button that keeps itself in view.
#include "zk/hotseat_panels/panel_button.h"

#include "zk/ui/context.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widgets.h"

namespace zk::hotseat_panels {
namespace {

bool wholly_inside(const ui::Rect& inner, const ui::Rect& outer) {
  return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}

}  // namespace

void keep_in_view(const ui::Ui& region, const ui::Response& response) {
  if (response.gained_focus ||
      (ui::response_has_focus(response) && !wholly_inside(response.rect, region.clip_rect())))
    ui::scroll_to_response(response, kCentreAlignment);
}

void take_child_space(ui::Ui& parent, const ui::Ui& child) {
  const ui::Rect used = child.used_rect();
  if (used.width() <= 0.0F && used.height() <= 0.0F) return;
  static_cast<void>(
      ui::ui_allocate_space(parent, used.max.x - parent.cursor().x, used.max.y - parent.cursor().y));
}

bool first_request_this_frame(const ui::UiContext& context, std::string_view key) {
  const std::uint64_t frame = ui::frame_number(context);
  const ui::WidgetId id = ui::widget_id_with_key(ui::widget_id_from_key(key), "request-frame");
  const ui::WidgetMemoryGuard guard(context);
  if (guard.memory().get<std::uint64_t>(id) == frame) return false;
  guard.memory().put<std::uint64_t>(id, frame);
  return true;
}

ui::Response panel_button(ui::Ui& region, std::string_view text) {
  ui::ButtonParams params;
  params.text = ui::widget_text_from_str(text);
  ui::Response response = ui::ui_button(region, std::move(params));
  keep_in_view(region, response);
  return response;
}

}  // namespace zk::hotseat_panels
