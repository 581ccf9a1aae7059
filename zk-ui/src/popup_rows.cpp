// Popup rows: a selectable framed button, and what a row adds inside an open popup list
// (its place in the list's keyboard order, its list box option node, the focus when the list opens
// on it, closing the popup when chosen); the text and byte value rows on top of it.
#include "zk/ui/popup_rows.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "context_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widgets.h"

namespace zk::ui {

namespace {

// The row's button: selectable (its node carries the selected state) and framed in every state.
Response popup_row_button(Ui& ui, bool selected, WidgetText label) {
  ButtonParams params;
  params.text = std::move(label);
  params.selected = selected;
  params.describe_as_toggle = true;
  params.frame = true;
  return ui_button(ui, std::move(params));
}

// The key of the popup's row list. Every row of a list asks for the same popup's key, so the last
// one made is kept rather than hashed again for each row.
WidgetId popup_rows_key_of(WidgetId popup) {
  thread_local std::optional<std::pair<WidgetId, WidgetId>> last;
  if (!last || last->first != popup) last = std::pair{popup, popup_rows_key(popup)};
  return last->second;
}

// Adds the row's id to its popup's list, in place, so that a list of n rows costs n steps and no
// allocation per row, and makes the row's node a list box option showing whether it is selected:
// both under one taking of the two locks, as every row of a long list does this.
void popup_enrol_row(const UiContext& context, WidgetId popup, WidgetId row, bool selected) {
  ContextState& state = context.state();
  std::scoped_lock locks(state.widget_memory_lock, state.frame_lock);
  TypedWidgetMemory& memory = state.widget_memory;
  const WidgetId key = popup_rows_key_of(popup);
  if (std::vector<WidgetId>* ids = memory.find_value<std::vector<WidgetId>>(key)) {
    ids->push_back(row);
  } else {
    widget_state_put_id_list(memory, key, std::vector<WidgetId>{row});
  }
  // The node as `update_widget_node` finds it (made as an empty container when the row has none);
  // its children stay as they are.
  AccessNode& node = state.frame.nodes.try_emplace(row).first->second;
  node.role = Role::ListBoxOption;
  node.toggled = selected;
}

}  // namespace

WidgetId popup_rows_key(WidgetId popup) {
  return widget_id_with_key(popup, "popup-rows");
}

Response popup_row(Ui& ui, bool selected, WidgetText label) {
  Response response = popup_row_button(ui, selected, std::move(label));
  const std::optional<WidgetId> popup = ui.popup_id();
  if (!popup) return response;
  const UiContext& context = ui.context();
  popup_enrol_row(context, *popup, response.id, selected);
  if (selected && focused_widget(context) == *popup) request_focus_and_scroll(response);
  if (response.clicked) close_popup(context);
  return response;
}

Response popup_row(Ui& ui, bool selected, std::string_view label) {
  return popup_row(ui, selected, widget_text_from_str(label));
}

Response popup_choice_row(Ui& ui, std::string& current, std::string value, WidgetText label) {
  const bool selected = current == value;
  Response response = popup_row(ui, selected, std::move(label));
  if (response.clicked && current != value) {
    current = std::move(value);
    response.changed = true;
  }
  return response;
}

Response popup_choice_row(Ui& ui, std::string& current, std::string value, std::string_view label) {
  return popup_choice_row(ui, current, std::move(value), widget_text_from_str(label));
}

Response popup_value_row(Ui& ui, std::uint8_t& current, std::uint8_t value, std::string_view label) {
  Response response = popup_row(ui, value == current, widget_text_from_str(label));
  if (value != current && response.clicked) {
    current = value;
    response.changed = true;
  }
  if (response_has_focus(response)) {
    const Rect& shown = response.interact_rect;
    const Rect grown{{shown.min.x - 0.5F, shown.min.y - 0.5F}, {shown.max.x + 0.5F, shown.max.y + 0.5F}};
    const bool inside = grown.min.x <= response.rect.min.x && grown.min.y <= response.rect.min.y &&
                        response.rect.max.x <= grown.max.x && response.rect.max.y <= grown.max.y;
    if (response.gained_focus || !inside)
      scroll_to_response(response, static_cast<std::uint8_t>(Align::Center));
  }
  return response;
}

}  // namespace zk::ui
