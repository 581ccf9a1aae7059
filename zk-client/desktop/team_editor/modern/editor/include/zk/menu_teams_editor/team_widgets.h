// Three widgets of the Teams page that the menu kit does not offer in this form: the side card of
// the team list ("+ New team" in the outline look, "Statistics" filled), the choice chip of the
// controller and the team name field. Each registers a menu focus item, gives it an accessibility
// node, paints it and returns the item's response; the caller acts on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/menu/menu_focus.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
struct Painter;
}

namespace zk::menu_teams_editor {

inline constexpr std::uint8_t kCueChipChosen = 5;

// The eased focus value of an item: rising with an overshoot, falling with a quartic.
[[nodiscard]] float team_focus_emphasis(menu::MenuFrame& frame, ui::WidgetId id, bool focused);

// How a side card looks for its state.
struct SideCardLook {
  ui::Color32 fill{};
  ui::Color32 label{};
  // The outline look's dashed border; none for the filled look.
  bool dashed = false;
  ui::Color32 dash{};
  ui::Color32 ring{};
};
[[nodiscard]] SideCardLook side_card_look(bool filled, bool enabled) noexcept;

// How a choice chip looks: fill and text, and the outline of a focused disabled chip.
struct ChipLook {
  ui::Color32 fill{};
  ui::Color32 text{};
  bool outline = false;
};
[[nodiscard]] ChipLook choice_chip_look(bool focused, bool selected, bool enabled) noexcept;

// Paints the rounded rectangle's border as dashes of `dash` with gaps of `gap`, running on round the
// corners.
void paint_dashed_outline(const ui::Painter& painter, const ui::Rect& rect, float radius, float dash,
                          float gap, float width, ui::Color32 color);

menu::MenuItemResponse team_side_card(menu::MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect,
                                      std::string_view label, bool filled, bool enabled);
menu::MenuItemResponse team_choice_chip(menu::MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect,
                                        std::string_view text, bool selected, bool enabled);
// Edits `text` in place, at most `limit` characters; the keyboard goes to it only while enabled.
menu::MenuItemResponse team_name_field(menu::MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect,
                                       std::string_view label, std::string& text, std::uint64_t limit,
                                       float font_size, ui::Color32 color, bool enabled);

}  // namespace zk::menu_teams_editor
