// The small widgets the preview pages and the scene sources window share.
#include "preview_widgets.h"

#include <utility>

#include "zk/ui/captioned_field.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::scene_preview_page {

// The flag is combined with the state the Ui already has, so a button inside a disabled area stays
// disabled, and the old state is put back for the widgets that follow.
ui::Response enabled_button(ui::Ui& ui, std::string_view text, bool enabled) {
  const bool was = ui.enabled();
  ui.set_enabled(was && enabled);
  ui::Response response = ui::text_button(ui, text);
  ui.set_enabled(was);
  // Masks only the click; the rest of the response, focus included, passes through unchanged.
  response.clicked = response.clicked && enabled;
  return response;
}

// Hands back the inner field's response, whose `changed` callers use to react to edits.
ui::Response captioned_text_field(ui::Ui& ui, std::string_view caption, std::string& text, std::size_t limit,
                                  bool enabled) {
  return ui::captioned_text_field(
             ui, caption, text,
             {.char_limit = limit, .enabled = enabled, .scroll = ui::CaptionedFieldScroll::kNone})
      .field;
}

}  // namespace zk::scene_preview_page
