// The modern scheme editor's shared controls.
#include "page_controls.h"

#include <algorithm>
#include <utility>

#include "zk/scheme_navigation/scheme_navigation.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/captioned_field.h"
#include "zk/ui/geometry.h"
#include "zk/ui/status_line.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widgets.h"

namespace zk::scheme_editor_modern {

void report_refusal(const ui::StatusLine& status, const std::expected<void, base::TextError>& outcome) {
  if (!outcome) status.show(outcome.error().message());
}

// Drawing in a child region does not move the parent's layout by itself, so the space the child
// used is claimed from the parent here. Call it after the child's last widget, because the used
// size is read at the call and anything drawn later would not be counted. A negative extent counts
// as zero.
void close_child(ui::Ui& parent, const ui::Ui& child) {
  (void)ui::ui_allocate_space(parent, std::max(child.used_rect().width(), 0.0F),
                              std::max(child.used_rect().height(), 0.0F));
}

ui::Response tracked_button(ui::Ui& ui, std::string_view text, bool enabled,
                            scheme_editor_storage::SchemeFocusMemory& memory) {
  const bool was_enabled = ui.enabled();
  // The argument can only narrow the region's own state: in a disabled region the button stays
  // disabled even with `enabled` true. The earlier state is put back below so that widgets drawn
  // next are unaffected.
  ui.set_enabled(was_enabled && enabled);
  ui::ButtonParams params;
  // The id comes from the region's id and the text, so two buttons with the same text in one
  // region would share an id.
  params.id = ui::widget_id_with_key(ui.id(), text);
  params.text = ui::widget_text_from_str(text);
  ui::Response response = ui::ui_button(ui, std::move(params));
  ui.set_enabled(was_enabled);
  (void)scheme_navigation::track_control_focus(response, memory);
  return response;
}

void centre_span_when_focused(const ui::Ui& ui, const ui::Rect& first, const ui::Rect& last,
                              bool focused_now) {
  if (!focused_now) return;
  // The smallest rectangle around both: a caption at x 10 to 90 and a field at x 100 to 300 give a
  // span of 10 to 300.
  ui::Rect span{{std::min(first.min.x, last.min.x), std::min(first.min.y, last.min.y)},
                {std::max(first.max.x, last.max.x), std::max(first.max.y, last.max.y)}};
  ui::scroll_rect_into_view(ui.context(), span, static_cast<std::uint8_t>(ui::Align::Center),
                            ui.scroll_chain());
}

ui::Response captioned_text_field(ui::Ui& ui, std::string_view caption, std::string& text,
                                  std::uint64_t char_limit, bool enabled,
                                  scheme_editor_storage::SchemeFocusMemory& memory) {
  // The caption and the field scroll into view together below, so the field itself does not.
  const ui::CaptionedField drawn = ui::captioned_text_field(ui, caption, text,
                                                            {.char_limit = char_limit,
                                                             .enabled = enabled,
                                                             .inert_when_disabled = false,
                                                             .named_by_caption = true,
                                                             .scroll = ui::CaptionedFieldScroll::kNone});
  const bool applied = scheme_navigation::track_control_focus(drawn.field, memory);
  centre_span_when_focused(ui, drawn.caption.rect, drawn.field.rect, drawn.field.gained_focus || applied);
  return drawn.field;
}

ui::WidgetId section_body_id(const ui::Ui& ui, std::string_view title) {
  // The inner key must stay the one `section_header` uses for its header id, and both need the
  // same region and title to agree.
  return ui::widget_id_with_key(ui::widget_id_with_key(ui.id(), title), "body");
}

bool section_header(ui::Ui& ui, std::string_view title, scheme_editor_storage::SchemeFocusMemory& memory) {
  const ui::WidgetId header_id = ui::widget_id_with_key(ui.id(), title);
  const ui::WidgetId open_id = ui::widget_id_with_key(header_id, "open");
  std::uint8_t open = 0;
  {
    // The guard ends with this block, so it is not held while the button is drawn or when a second
    // guard is taken after a click.
    const ui::WidgetMemoryGuard guard(ui.context());
    open = guard.memory().get<std::uint8_t>(open_id).value_or(0);
  }
  ui::ButtonParams params;
  params.id = header_id;
  params.text = ui::widget_text_from_str(title);
  // This is the state before the click is known; in the frame of a click the button still draws
  // the old state, while the accessibility node and the return value already carry the new one.
  params.selected = open != 0;
  const ui::Response header = ui::ui_button(ui, std::move(params));
  (void)scheme_navigation::track_control_focus(header, memory);
  if (header.clicked) {
    open = open != 0 ? 0 : 1;
    const ui::WidgetMemoryGuard guard(ui.context());
    guard.memory().put(open_id, open);
  }
  const bool expanded = open != 0;
  ui::update_widget_node(ui.context(), header.id, [&](ui::AccessNode& node) { node.expanded = expanded; });
  return expanded;
}

}  // namespace zk::scheme_editor_modern
