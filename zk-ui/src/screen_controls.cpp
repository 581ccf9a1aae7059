#include "zk/ui/screen_controls.h"

#include <utility>

#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::ui {

void scroll_focus_arrival_into_view(const Ui& ui, const Response& response) {
  if (!response.gained_focus) return;
  const Rect visible = ui.clip_rect();
  const Rect& rect = response.rect;
  const bool wholly_visible = visible.min.x <= rect.min.x && visible.min.y <= rect.min.y &&
                              rect.max.x <= visible.max.x && rect.max.y <= visible.max.y;
  if (!wholly_visible) scroll_to_response(response, static_cast<std::uint8_t>(Align::Center));
}

Response enabled_button(Ui& ui, bool enabled, std::string_view text) {
  const bool was_enabled = ui.enabled();
  ui.set_enabled(was_enabled && enabled);
  ButtonParams params;
  params.id = widget_id_with_key(ui.id(), text);
  params.text = widget_text_from_str(text);
  Response response = ui_button(ui, std::move(params));
  ui.set_enabled(was_enabled);
  scroll_focus_arrival_into_view(ui, response);
  return response;
}

}  // namespace zk::ui
