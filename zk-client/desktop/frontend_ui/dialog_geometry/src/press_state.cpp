// The press state of a widget, hover and disabled descriptions, and widgets placed at a rectangle.
#include "zk/dialog_geometry/press_state.h"

#include <utility>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

namespace zk::dialog_geometry {

PressState dialog_press_state(const ui::Response& response) {
  if (!response.interactive) return 0;
  const PressState enabled = kPressEnabled;
  const PressState hovered = response.hovered ? kPressHovered : 0U;
  const std::optional<ui::WidgetId> focus = ui::focused_widget(response.context);
  const bool focused = focus && *focus == response.id;
  if (response.pressed) return enabled | hovered | kPressPressed | (focused ? kPressFocused : 0U);
  if (!focused) return enabled | hovered;
  const bool held = ui::with_input(response.context, [](ui::InputState& input) {
    return input.keys_down.contains(ui::Key::Enter) || input.keys_down.contains(ui::Key::Space);
  });
  return enabled | hovered | (held ? kPressPressed : 0U) | kPressFocused;
}

namespace {

void set_description(const ui::Response& response, const std::string& text) {
  ui::update_widget_node(response.context, response.id,
                         [&text](ui::AccessNode& node) { node.description = text; });
}

}  // namespace

const ui::Response& describe_on_hover(const ui::Response& response, const std::string& text) {
  if (response.hovered) set_description(response, text);
  return response;
}

const ui::Response& describe_when_disabled(const ui::Response& response, const std::string& text) {
  if (!response.interactive) set_description(response, text);
  return response;
}

namespace {

ui::Ui exact_child(ui::Ui& ui, const ui::Rect& rect) {
  ui::UiBuilder builder;
  builder.id = ui::ui_take_auto_id(ui);
  builder.max_rect = rect;
  ui::Ui child = ui::ui_new_child(ui, builder);
  child.set_next_size({rect.width(), rect.height()});
  return child;
}

}  // namespace

ui::Response put_widget_at(ui::Ui& ui, const ui::Rect& rect, LabelParams label) {
  ui::Ui child = exact_child(ui, rect);
  return ui::ui_label(child, std::move(label.text), label.wrap_mode);
}

ui::Response put_button_at(ui::Ui& ui, const ui::Rect& rect, ui::ButtonParams button) {
  ui::Ui child = exact_child(ui, rect);
  return ui::ui_button(child, std::move(button));
}

}  // namespace zk::dialog_geometry
