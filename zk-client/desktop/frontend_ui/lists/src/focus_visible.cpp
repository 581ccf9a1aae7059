// The text field and the buttons that keep themselves in view while they hold the keyboard focus.
#include "zk/lists/focus_visible.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::lists {

namespace {

// Draws a text field and buttons through the UI library and passes each resulting response to one
// check that decides whether to scroll. The check asks for scrolling in the frame the focus
// arrives, and later only while the focused control is partly clipped, so a control in full view
// leaves the scroll position alone.
constexpr std::uint8_t kScrollCentre = 1;

// Edges that touch count as inside, so an unclipped control whose two rectangles are equal passes.
[[nodiscard]] bool wholly_inside(const ui::Rect& inner, const ui::Rect& outer) {
  return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}

}  // namespace

void keep_focused_in_view(const ui::Response& response) {
  if (response.gained_focus) {
    ui::scroll_to_response(response, kScrollCentre);
    return;
  }
  // The focused id is read first; the lock it takes is released before any scrolling is asked for.
  const bool focused = ui::focused_widget(response.context) == response.id;
  // A control spanning y 100 to 120 whose interactive part ends at 110 fails the test, since 120 >
  // 110, and is scrolled.
  if (focused && !wholly_inside(response.rect, response.interact_rect))
    ui::scroll_to_response(response, kScrollCentre);
}

void labelled_text_field(ui::Ui& ui, std::string_view label, std::string_view key, std::string& text,
                         std::uint64_t char_limit, bool& changed) {
  const ui::Response label_response = ui::ui_label(ui, std::string(label));
  // The options hold a pointer to this buffer, so it must outlive the call that shows the editor.
  ui::StringTextBuffer buffer(text);
  ui::TextEditOptions options;
  options.text = &buffer;
  options.id = ui::widget_id_from_key(key);
  options.salt_id_with_parent = true;
  options.char_limit = char_limit;
  const ui::Response editor = ui::text_edit_show(ui, std::move(options));
  (void)ui::set_widget_labelled_by(editor, label_response.id);
  // Only ever raised, so several fields can share one flag.
  if (editor.changed) changed = true;
  keep_focused_in_view(editor);
}

ui::Response focus_visible_button(ui::Ui& ui, std::string_view text) {
  ui::ButtonParams params;
  params.text = ui::widget_text_from_str(text);
  const ui::Response response = ui::ui_button(ui, std::move(params));
  keep_focused_in_view(response);
  return response;
}

ui::Response focus_visible_button_enabled(ui::Ui& ui, bool enabled, std::string_view text) {
  // The flag is saved because it belongs to the whole region; without restoring it, later controls
  // would be disabled too.
  const bool before = ui.enabled();
  ui.set_enabled(before && enabled);
  ui::Response response = focus_visible_button(ui, text);
  ui.set_enabled(before);
  return response;
}

}  // namespace zk::lists
