// Widgets in the modern menu's look for the workshop pages: the drop-down field that shows the
// current choice, the list that opens from it, a selectable choice row and a wrapped status text
// that stands in for a running job. Every measure is a multiple of the menu frame's unit t. The
// widgets keep no state: the caller keeps whether a list is open and owns its scroll record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
struct Painter;
}

namespace zk::lists {

struct MenuDropdownItem {
  std::string text;
  bool enabled = true;
  // The entry that is chosen now.
  bool current = false;
};

// The scroll position of a menu list, owned by the list's caller.
struct MenuScrollRecord {
  // Points scrolled from the top of the content.
  float offset = 0.0F;
  float content_height = 0.0F;
};

enum class MenuListCode : std::uint8_t { Dismissed = 0, Activated = 1, Open = 2 };

struct MenuListResult {
  MenuListCode code = MenuListCode::Open;
  // Meaningful only with MenuListCode::Activated.
  std::size_t index = 0;
};

// The placement of an open list: where it opens and how high it is. A list never runs off the
// screen: it is limited to the space it opens into and scrolls instead.
[[nodiscard]] ui::Rect menu_dropdown_list_rect(const ui::Rect& screen, const ui::Rect& anchor,
                                               std::size_t entries, float unit);

// Applies the wheel over `viewport` and a drag of the scrollbar's thumb to the offset, and keeps it
// within the content's overflow.
void update_menu_scroll(menu::MenuFrame& frame, const ui::Rect& viewport, MenuScrollRecord& scroll);
// A thin bar at the right of `viewport` while the content is taller than it.
void paint_menu_scrollbar(const ui::Painter& painter, const ui::Rect& viewport,
                          const MenuScrollRecord& scroll, float content_height, float unit);

// Opening the list is the caller's decision when the response is activated.
menu::MenuItemResponse menu_dropdown_field(menu::MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect,
                                           std::string_view label, std::string_view value, bool enabled);

// Called every frame while the caller keeps the list open: code Open keeps it open, the others
// close it.
MenuListResult menu_dropdown_list(menu::MenuFrame& frame, ui::WidgetId parent, const ui::Rect& anchor,
                                  const std::vector<MenuDropdownItem>& entries, MenuScrollRecord& scroll,
                                  std::string_view unavailable_message);

// Choosing the row is the caller's decision when the response is activated.
menu::MenuItemResponse menu_choice_row(menu::MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect,
                                       std::string_view text, bool marked, bool selected);

// Paints only; a busy status without a text reads "Working…".
void paint_menu_status_text(const ui::Painter& painter, float size, const ui::Rect& rect,
                            std::string_view text, bool busy);

}  // namespace zk::lists
