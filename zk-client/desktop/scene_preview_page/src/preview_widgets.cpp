// The small widgets the preview pages and the scene sources window share.
#include "preview_widgets.h"

#include <utility>

#include "zk/ui/screen_controls.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::scene_preview_page {

ui::Response enabled_button(ui::Ui& ui, std::string_view text, bool enabled) {
  const bool was = ui.enabled();
  ui.set_enabled(was && enabled);
  ui::Response response = ui::text_button(ui, text);
  ui.set_enabled(was);
  response.clicked = response.clicked && enabled;
  return response;
}

ui::Response captioned_text_field(ui::Ui& ui, std::string_view caption, std::string& text, std::size_t limit,
                                  bool enabled) {
  const ui::Response caption_label = ui::ui_label(ui, std::string(caption));
  const bool was = ui.enabled();
  ui.set_enabled(was && enabled);
  ui::StringTextBuffer buffer(text);
  ui::TextEditOptions options;
  options.text = &buffer;
  options.id = ui::widget_id_with_key(ui.id(), caption);
  options.char_limit = limit;
  options.interactive = enabled;
  const ui::Response response = ui::text_edit_show(ui, std::move(options));
  static_cast<void>(ui::set_widget_labelled_by(response, caption_label.id));
  ui.set_enabled(was);
  return response;
}

}  // namespace zk::scene_preview_page
