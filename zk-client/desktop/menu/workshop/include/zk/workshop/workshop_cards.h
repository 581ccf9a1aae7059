// The Workshop tab's four tool cards (terrain, weapons, options, voices) and what opening one asks
// of the shell. The cards lie side by side, the focused one drawn last so that it rises above the
// others; a missing picture still leaves a usable card.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::menu {
struct MenuFrame;
}

namespace zk::workshop {

// The editor a card opens, as the shell's editor page numbers its sub-pages.
enum class EditorKind : std::uint8_t { None = 0, Options = 1, Weapons = 2, Terrain = 3, SoundBanks = 4 };

struct WorkshopTool {
  std::string_view title;
  std::string_view summary;
  std::string_view idle_picture;
  std::string_view focused_picture;
  EditorKind kind;
};

inline constexpr std::size_t kWorkshopToolCount = 4;
extern const std::array<WorkshopTool, kWorkshopToolCount> kWorkshopTools;

inline constexpr std::string_view kWorkshopToolKey = "menu-workshop-tool";
[[nodiscard]] ui::WidgetId workshop_tool_id(std::size_t index);

// The drawing order: 0 to 3, with the focused card (if any) moved last.
[[nodiscard]] std::array<std::size_t, kWorkshopToolCount> workshop_card_order(
    std::optional<std::size_t> focused);

// The resting layout of the cards in the area for a window width W and unit u; `picture_ratio` is
// the idle picture's height over its width, absent when the artwork map does not hold it.
struct WorkshopCardLayout {
  std::array<ui::Rect, kWorkshopToolCount> cards{};
  std::array<float, kWorkshopToolCount> picture_height{};
  float card_width = 0.0F;
};
[[nodiscard]] WorkshopCardLayout workshop_card_layout(
    const ui::Rect& area, float window_width, float u,
    const std::array<std::optional<float>, kWorkshopToolCount>& picture_ratio);

// Menu time facts of the cards' entrance.
struct WorkshopCardsClock {
  double now = 0.0;
  double screen_switched_at = 0.0;
  bool reduced_motion = true;
};

// Draws the four cards in the area; the index of the card activated this frame, if any. Behind an
// open tool (`backdrop`) they are only seen: the tool takes the input, so the cards are disabled and
// say so to the accessibility tree.
std::optional<std::size_t> workshop_tool_cards(menu::MenuFrame& frame, const ui::Rect& area,
                                               const WorkshopCardsClock& clock, bool backdrop = false);

}  // namespace zk::workshop
