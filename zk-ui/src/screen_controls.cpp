#include "zk/ui/screen_controls.h"

#include <utility>

#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::ui {

Response enabled_button(Ui& ui, bool enabled, std::string_view text) {
  const bool was_enabled = ui.enabled();
  ui.set_enabled(was_enabled && enabled);
  ButtonParams params;
  params.id = widget_id_with_key(ui.id(), text);
  params.text = widget_text_from_str(text);
  Response response = ui_button(ui, std::move(params));
  ui.set_enabled(was_enabled);
  if (response_has_focus(response)) scroll_to_response(response, 0);
  return response;
}

}  // namespace zk::ui
