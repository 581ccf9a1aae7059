// Classic keyboard navigation of a row or column of original-style widgets: Home and End jump to
// the ends, the arrow keys move one entry, Page Up and Page Down move eight. Only enabled entries
// take part; navigation never wraps and never lands on a disabled entry.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "zk/ui/widget_id.h"

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::lists {

// How far Page Up and Page Down move.
inline constexpr std::size_t kListPageStep = 8;

// The index (into `entries`) of the entry that received the focus in this frame, or nothing. The
// keys are taken only while one of the entries holds the focus; a horizontal list leaves the
// vertical keys alone and a vertical list the horizontal ones.
std::optional<std::size_t> list_key_navigation(ui::Ui& ui, std::span<const ui::Response> entries,
                                               bool horizontal);

// The same, with the entry that held the focus before the entries were drawn: a press on another
// entry in the same frame moves the focus while it is drawn, and the keys still count from the
// entry that held it.
std::optional<std::size_t> list_key_navigation(ui::Ui& ui, std::span<const ui::Response> entries,
                                               bool horizontal, std::optional<ui::WidgetId> focused);

}  // namespace zk::lists
