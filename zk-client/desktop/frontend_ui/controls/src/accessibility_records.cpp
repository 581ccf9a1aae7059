// Combo box and text field records, options and tabs, list boxes and live status texts.
#include "zk/frontend_controls/accessibility_records.h"

#include <utility>
#include <vector>

#include "zk/dialog_geometry/text_paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"

namespace zk::frontend_controls {

// The 2 in `selected` is neither the 0 nor the 1 that `selectable_row` writes for its rows, so a
// combo box reports neither selection state; image buttons store the same 2.
ui::ControlInfo control_info_enabled(std::string label, bool enabled, std::string value_text) {
  ui::ControlInfo info;
  info.label = std::move(label);
  info.value_text = std::move(value_text);
  info.enabled = enabled;
  info.selected = 2;
  info.kind = ui::kKindComboBox;
  return info;
}

// The label is filled in afterwards because the helper takes only the enabled flag and the two
// texts. `original_edit_field` passes the text from before and after the frame's edit, in that
// order.
ui::ControlInfo control_info_with_text(std::string label, bool enabled, std::string previous_text,
                                       std::string current_text) {
  ui::ControlInfo info =
      dialog_geometry::control_info(enabled, std::move(previous_text), std::move(current_text));
  info.label = std::move(label);
  return info;
}

// Changes a node in place, so call it after the widget has been described: `selectable_row` first
// describes its row as a button, and this turns the role into a list option. The toggled state is
// cleared so that the choice is reported through `selected` alone.
void accessible_toggled(const ui::UiContext& context, ui::WidgetId id, bool selected, bool tab) {
  ui::update_widget_node(context, id, [&](ui::AccessNode& node) {
    node.role = tab ? ui::Role::Tab : ui::Role::ListBoxOption;
    node.toggled.reset();
    node.selected = selected;
  });
}

// Call this after the entries are laid out: the list takes the region's used rectangle and id, and
// the entries' responses must already exist. The order of `entries` becomes the order of the
// children and their numbering.
void accessible_list_node(ui::Ui& ui, const std::string& label, std::span<const ui::Response> entries,
                          bool multiselectable) {
  const ui::Response list = ui::ui_interact(ui, ui.used_rect(), ui.id(), ui::kSenseNone);
  bool any_enabled = false;
  std::vector<ui::WidgetId> children;
  children.reserve(entries.size());
  for (const ui::Response& entry : entries) {
    any_enabled = any_enabled || entry.interactive;
    children.push_back(entry.id);
  }
  // An empty list is disabled only when its region is. With three entries, one interactive entry
  // keeps the list enabled, and three that are not disable it.
  const bool disabled = !ui.enabled() || (!entries.empty() && !any_enabled);
  const auto count = static_cast<std::uint64_t>(entries.size());
  ui::update_widget_node(ui.context(), list.id, [&](ui::AccessNode& node) {
    node.role = ui::Role::ListBox;
    node.label = label;
    node.orientation = ui::Orientation::Vertical;
    node.size_of_set = count;
    node.multiselectable = multiselectable;
    node.disabled = disabled;
    if (node.children != children) node.children = children;
  });
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ui::update_widget_node(ui.context(), entries[i].id, [&](ui::AccessNode& node) {
      // Positions count from 1, so the first of three entries is 1 of 3.
      node.position_in_set = static_cast<std::uint64_t>(i) + 1;
      node.size_of_set = count;
    });
  }
}

// Polite lets a screen reader finish speaking before it announces a change, and atomic makes it
// read the whole text rather than the changed part.
ui::Response accessible_static_text(ui::Ui& ui, const std::string& text) {
  ui::Response response = ui::ui_label(ui, ui::widget_text_from_string(text), ui::kWrapAtWidth);
  ui::update_widget_node(ui.context(), response.id, [](ui::AccessNode& node) {
    node.live = ui::LiveRegion::Polite;
    node.atomic = true;
  });
  return response;
}

}  // namespace zk::frontend_controls
