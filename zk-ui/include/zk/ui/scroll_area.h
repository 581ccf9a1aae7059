// The scroll area, the UI's only scrolling container: it hands its content a region that may be
// larger than the space the area takes on the page, shows the part that fits its viewport, moves it
// with the wheel and its scroll bars, and applies the scroll-into-view requests that widgets inside
// leave for it (`scroll_rect_into_view`, ui.h). What survives a frame is the `ScrollState` and the
// pending `ScrollRequest` in the context's widget memory, under ids derived from the area's id.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "zk/ui/geometry.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::ui {

enum class ScrollBarVisibility : std::uint8_t { Hidden = 0, WhenNeeded = 1, Always = 2 };

// Below this thickness the bars are thin strips; from it on they are classic bars with arrows.
inline constexpr float kClassicScrollBarThickness = 14.0F;

// The settings of one area, built by the caller for each call.
struct ScrollArea {
  // Present: the base id is the parent's id salted with it. Absent: the parent's next automatic id.
  std::optional<std::uint64_t> id_salt{};
  std::optional<float> max_width{};
  std::optional<float> max_height{};
  float min_scrolled_height = 16.0F;
  float bar_thickness = 8.0F;
  bool auto_shrink_x = true;
  bool auto_shrink_y = true;
  bool scroll_x = false;
  bool scroll_y = true;
  ScrollBarVisibility bar_visibility = ScrollBarVisibility::WhenNeeded;
};

// What one pass gives back: the content's result, the area id (also the content region's id), the
// state as stored at the end of the pass and the rectangle the area occupies in its parent.
template <class R>
struct ScrollAreaOutput {
  R inner;
  WidgetId id{};
  ScrollState state{};
  Rect rect{};
};

// The ids an area keeps its records under, all derived from its base id.
struct ScrollAreaIds {
  WidgetId area{};
  WidgetId state{};
  WidgetId request{};
  WidgetId vertical_bar{};
  WidgetId horizontal_bar{};
};
[[nodiscard]] ScrollAreaIds scroll_area_ids(WidgetId base);

// The pass itself, with the content as a plain callback; `scroll_area_show` wraps it.
ScrollAreaOutput<std::monostate> scroll_area_show_with(Ui& ui, const ScrollArea& area,
                                                       void (*content)(Ui&, void*), void* user);

// Places the area at the parent's layout cursor, calls `content` once with the content region,
// draws the bars over the viewport, stores the state and moves the parent's layout past the area.
template <class F>
auto scroll_area_show(Ui& ui, const ScrollArea& area, F&& content);

// Paints one bar into the region's layer and clip, and turns a click or drag on it into a new offset
// in 0..`max_offset`; `offset` comes back unchanged when there was none.
[[nodiscard]] float scroll_bar(Ui& ui, const Response& response, const Rect& bar, bool vertical,
                               float thickness, float track_length, float content_length, float max_offset,
                               float offset);

// Where a bar's parts lie along its axis: the arrow length (0 for a thin bar), the track's start
// and length, and the handle's start and length.
struct ScrollBarGeometry {
  float arrow = 0.0F;
  float track_start = 0.0F;
  float track_length = 0.0F;
  float handle_start = 0.0F;
  float handle_length = 0.0F;
};
[[nodiscard]] ScrollBarGeometry scroll_bar_geometry(const Rect& bar, bool vertical, float thickness,
                                                    float track_length, float content_length,
                                                    float max_offset, float offset);

}  // namespace zk::ui

template <class F>
auto zk::ui::scroll_area_show(Ui& ui, const ScrollArea& area, F&& content) {
  using Returned = std::invoke_result_t<F&, Ui&>;
  using R = std::conditional_t<std::is_void_v<Returned>, std::monostate, Returned>;
  std::optional<R> result;
  auto call = [&](Ui& region) {
    if constexpr (std::is_void_v<Returned>) {
      content(region);
      result.emplace();
    } else {
      result.emplace(content(region));
    }
  };
  const ScrollAreaOutput<std::monostate> pass = scroll_area_show_with(
      ui, area, [](Ui& region, void* user) { (*static_cast<decltype(call)*>(user))(region); }, &call);
  return ScrollAreaOutput<R>{std::move(*result), pass.id, pass.state, pass.rect};
}
