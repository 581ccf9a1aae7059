// How the original-style controls that are not plain library widgets appear in the accessibility
// tree: the records of a drop-down choice and of a labelled text field, list rows and tabs as
// selectable options, the region of a list's rows as a list box, and status texts as polite live
// regions.
#pragma once

#include <span>
#include <string>

#include "zk/ui/accessibility.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
class Ui;
class UiContext;
struct Response;
}  // namespace zk::ui

namespace zk::frontend_controls {

// A combo box with its label and the value it shows.
[[nodiscard]] ui::ControlInfo control_info_enabled(std::string label, bool enabled, std::string value_text);

// A text input with its label and its text before and after this frame's edit.
[[nodiscard]] ui::ControlInfo control_info_with_text(std::string label, bool enabled,
                                                     std::string previous_text, std::string current_text);

// The node becomes a tab (tab flag) or a list-box option, selected or not, without a toggled state.
void accessible_toggled(const ui::UiContext& context, ui::WidgetId id, bool selected, bool tab);

// The region's node becomes a vertical list box of the entries, each told its position and the
// set's size; disabled in a disabled region or when no entry is enabled.
void accessible_list_node(ui::Ui& ui, const std::string& label, std::span<const ui::Response> entries,
                          bool multiselectable);

// A wrapping label whose changes are announced politely and read whole.
ui::Response accessible_static_text(ui::Ui& ui, const std::string& text);

}  // namespace zk::frontend_controls
