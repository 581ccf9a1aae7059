// Two behaviours of composite original-style controls: a row of tab buttons described as one tab
// list, and a control's context-menu request by secondary click, F2, Shift+F10 or the
// accessibility tree's show-context-menu action.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace zk::ui {
class Ui;
class UiContext;
struct Response;
}  // namespace zk::ui

namespace zk::lists {

// The region's node becomes a horizontal tab list of the tabs, in their visual order; a selected
// index at or above the number of tabs selects none.
void accessible_tab_list(ui::Ui& ui, const std::string& label, std::span<const ui::Response> tabs,
                         std::size_t selected);

// Whether the user asked for the control's context menu in this frame. A disabled control never
// does, and consumes nothing.
[[nodiscard]] bool context_menu_requested(const ui::UiContext& context, const ui::Response& response);

}  // namespace zk::lists
