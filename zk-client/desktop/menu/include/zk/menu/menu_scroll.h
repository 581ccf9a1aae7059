// The menu's scroll region: a slim bar right of a viewport, driven by the mouse wheel over the
// viewport and by dragging its thumb (a press on the track centres the thumb on the pointer). Each
// frame runs `update_menu_scroll` before the content and `paint_menu_scrollbar` after it, which keeps
// this frame's content height and thumb for the next frame's input.
#pragma once

#include <optional>
#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
}

namespace zk::menu {

struct MenuFrame;

// The UI memory key holding the UI frame number of the last frame in which a thumb was dragged, so
// that sliders can ignore a drag that belongs to a scrollbar.
inline constexpr std::string_view kMenuScrollHeldKey = "menu-scroll-held";

struct MenuScrollThumb {
  float left = 0.0F;
  float top = 0.0F;
  float right = 0.0F;
  float bottom = 0.0F;
  float length = 0.0F;
};

// One per scroll region, kept by its page across frames.
struct MenuScroll {
  float offset = 0.0F;
  float content_height = 0.0F;
  std::optional<MenuScrollThumb> thumb{};
  bool dragging = false;
  float grab = 0.0F;
};

// This frame's input; returns the offset to paint the content at.
float update_menu_scroll(MenuScroll& scroll, MenuFrame& frame, const ui::Rect& viewport);

// Paints the bar when the content is more than a point taller than the viewport.
void paint_menu_scrollbar(MenuScroll& scroll, ui::Ui& ui, float u, const ui::Rect& viewport,
                          float content_height);

}  // namespace zk::menu
