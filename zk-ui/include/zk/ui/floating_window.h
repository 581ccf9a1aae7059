// A floating window's frame: a rectangle on a layer of its own above the page, a title row whose
// close box sits at its right and whose remainder drags the window, the body below the title row
// and a grip at the lower right corner that resizes the window. The rectangle lives in the UI memory
// under the window's id from frame to frame; a window dragged past the screen's left or top edge
// comes back onto it, while the other edges may hide it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {

class Ui;
class UiContext;

// The window's id and title and the frame's measures in points, with the few ways windows differ.
struct FloatingWindowFrame {
  WidgetId id{};
  std::string_view title{};
  std::string_view close_text = "\u00d7";
  float inset = 12.0F;  // from the window's edge to its content, on every side
  float title_height = 28.0F;
  float title_size = 18.0F;
  Vec2 title_offset{};            // where the title's text starts within the title row
  float min_title_width = 24.0F;  // the title row is at least this wide
  float close_box = 24.0F;
  bool small_close = false;  // the close box drawn as a small button
  float grip = 16.0F;
  float resize_min_width = 120.0F;
  float resize_min_height = 100.0F;
  bool resize_within_screen = false;  // the grip stops at the screen's right and bottom edges
  std::uint8_t order = 2;             // the window's layer order, above the page's
};

struct FloatingWindowResult {
  Rect rect{};  // where the window is left this frame (and stored)
  bool close = false;
};

// The rectangle the window was left at when it was last shown, if it was.
[[nodiscard]] std::optional<Rect> floating_window_stored_rect(const UiContext& context, WidgetId id);

// The frame with the body as a plain callback, which gets the body region and the window's
// rectangle; `floating_window_show` wraps it.
FloatingWindowResult floating_window_show_with(const UiContext& context, const FloatingWindowFrame& frame,
                                               const Rect& previous, Rect rect,
                                               void (*body)(Ui&, const Rect&, void*), void* user);

// Draws the window at `rect` for one frame, calls `body` once with the region below the title row
// and the window's rectangle, then follows the title drag and the grip and stores the rectangle.
// `previous` is the rectangle the window started the frame from (the stored one, or its first): a
// window left elsewhere asks for another frame.
template <class F>
FloatingWindowResult floating_window_show(const UiContext& context, const FloatingWindowFrame& frame,
                                          const Rect& previous, Rect rect, F&& body) {
  using Body = std::remove_reference_t<F>;
  return floating_window_show_with(
      context, frame, previous, rect,
      [](Ui& region, const Rect& window, void* user) { (*static_cast<Body*>(user))(region, window); },
      const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace zk::ui
