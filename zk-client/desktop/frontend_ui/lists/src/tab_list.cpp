// Tab lists and context-menu requests. The accessibility, memory and input locks are taken one
// after another, each for one step, never nested.
#include "zk/lists/tab_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zk/frontend_controls/accessibility_records.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

namespace zk::lists {

void accessible_tab_list(ui::Ui& ui, const std::string& label, std::span<const ui::Response> tabs,
                         std::size_t selected) {
  const ui::Response list = ui::ui_interact(ui, ui.used_rect(), ui.id(), ui::kSenseNone);
  std::vector<ui::WidgetId> children;
  children.reserve(tabs.size());
  for (const ui::Response& tab : tabs) children.push_back(tab.id);
  const auto count = static_cast<std::uint64_t>(tabs.size());
  ui::update_widget_node(ui.context(), list.id, [&](ui::AccessNode& node) {
    node.role = ui::Role::TabList;
    node.label = label;
    node.orientation = ui::Orientation::Horizontal;
    node.size_of_set = count;
    if (node.children != children) node.children = children;
  });
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    frontend_controls::accessible_toggled(ui.context(), tabs[i].id, i == selected, true);
    ui::update_widget_node(ui.context(), tabs[i].id, [&](ui::AccessNode& node) {
      node.position_in_set = static_cast<std::uint64_t>(i) + 1;
      node.size_of_set = count;
    });
  }
}

bool context_menu_requested(const ui::UiContext& context, const ui::Response& response) {
  if (!response.interactive) return false;
  ui::update_widget_node(context, response.id,
                         [](ui::AccessNode& node) { node.action_show_context_menu = true; });
  const bool focused = ui::focused_widget(context) == response.id;
  const ui::WidgetId id = response.id;
  const bool requested = ui::with_input(context, [&](ui::InputState& input) {
    const auto removed = std::erase_if(input.events, [&](const ui::InputEvent& event) {
      return event.kind == ui::EventKind::AccessibilityAction && event.target == id &&
             event.action == ui::kActionShowContextMenu;
    });
    // The menu keys are consumed whenever the focused control answers, so that they do not act a
    // second time elsewhere.
    bool key = false;
    if (focused) {
      key = ui::consume_key(input, ui::Modifiers{}, ui::Key::F2) > 0 ||
            ui::consume_key(input, ui::Modifiers{.shift = true}, ui::Key::F10) > 0;
    }
    return removed > 0 || key;
  });
  return requested || response.secondary_clicked;
}

}  // namespace zk::lists
