/*
 * Builds buttons, labels and child regions from the general widget calls, and scrolls a control
 * into view when the keyboard focus reaches it. A flag in widget memory, one per control, carries
 * the focus state from one drawing to the next. A region from child_region is filled by the caller
 * and then handed to close_child_region, which makes the parent allocate the space used.
 */
#include "zk/ui/screen_controls.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "context_state.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::ui {

void scroll_focus_arrival_into_view(const Ui& ui, const Response& response) {
  // The focus arrives when the control holds it now and did not when it was last drawn; the flag is
  // kept under a key of the control's own, so a focus given between frames counts as well.
  const bool focused = response_has_focus(response);
  bool arrived = false;
  {
    ContextState& state = response.context.state();
    std::lock_guard lock(state.widget_memory_lock);
    const WidgetId key = widget_id_with_key(response.id, "focus-seen");
    const bool seen = widget_state_get_flag(state.widget_memory, key).value_or(false);
    arrived = focused && !seen;
    // Written only on a change. Losing the focus stores false, so the next arrival counts again.
    if (focused != seen) widget_state_put_flag(state.widget_memory, key, focused);
  }
  if (!arrived && !response.gained_focus) return;
  const Rect visible = ui.clip_rect();
  const Rect& rect = response.rect;
  // A control larger than the clip rectangle can never pass this test, so each arrival scrolls to
  // it.
  const bool wholly_visible = visible.min.x <= rect.min.x && visible.min.y <= rect.min.y &&
                              rect.max.x <= visible.max.x && rect.max.y <= visible.max.y;
  if (!wholly_visible) scroll_to_response(response, static_cast<std::uint8_t>(Align::Center));
}

// The id comes from the region's id and the text, so two buttons with equal text in one region
// share an id. The flag can only narrow the region's enabled state, which is put back after the
// button.
Response enabled_button(Ui& ui, bool enabled, std::string_view text) {
  const bool was_enabled = ui.enabled();
  ui.set_enabled(was_enabled && enabled);
  ButtonParams params;
  params.id = widget_id_with_key(ui.id(), text);
  params.text = widget_text_from_str(text);
  Response response = ui_button(ui, std::move(params));
  ui.set_enabled(was_enabled);
  scroll_focus_arrival_into_view(ui, response);
  return response;
}

Response text_label(Ui& ui, std::string_view text, std::optional<float> size) {
  constexpr std::uint8_t kStyleWrap = 255;
  return ui_label(ui, WidgetText{.text = std::string(text), .size = size}, kStyleWrap);
}

Response wrapped_label(Ui& ui, std::string_view text, std::optional<float> size,
                       std::optional<Color32> colour) {
  return ui_label(ui, WidgetText{.text = std::string(text), .size = size, .color = colour}, kWrapAtWidth);
}

Response text_button(Ui& ui, std::string_view text) {
  return ui_button(ui, ButtonParams{.text = widget_text_from_str(text)});
}

// Only the child's width and height reach the parent, not its position.
void take_used_space(Ui& parent, const Ui& child) {
  const Rect used = child.used_rect();
  static_cast<void>(ui_allocate_space(parent, used.width(), used.height()));
}

Ui child_region(Ui& parent, WidgetId id, bool disabled) {
  UiBuilder builder;
  builder.id = id;
  builder.layout = parent.vertical() ? 1 : 0;
  builder.disabled = disabled;
  return ui_new_child(parent, builder);
}

// Call it after the child's content is added, since the used rectangle is read here.
void close_child_region(Ui& parent, Ui& child) {
  static_cast<void>(ui_region_response(child));
  take_used_space(parent, child);
}

}  // namespace zk::ui
