// The button that keeps itself in view.
#include "zk/hotseat_panels/panel_button.h"

#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widgets.h"

namespace zk::hotseat_panels {
namespace {

constexpr std::uint8_t kPrimaryBit = 1U << static_cast<unsigned>(ui::PointerButton::Primary);

bool wholly_inside(const ui::Rect& inner, const ui::Rect& outer) {
  return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}

// Whether the user moves the page this frame: the wheel turns over the region, or the primary button
// is held after a press somewhere other than on the widget (on a scroll bar, among others).
bool user_moves_page(const ui::Ui& region, const ui::Rect& widget) {
  const ui::Rect shown = region.clip_rect();
  return ui::with_input(region.context(), [&](ui::InputState& input) {
    const bool wheel = input.pointer && shown.contains(*input.pointer) &&
                       (input.raw_scroll.x != 0.0F || input.raw_scroll.y != 0.0F);
    const bool held = (input.buttons_down & kPrimaryBit) != 0 && input.press_origin &&
                      !widget.contains(*input.press_origin);
    return wheel || held;
  });
}

}  // namespace

void keep_in_view(const ui::Ui& region, const ui::Response& response) {
  const ui::UiContext& context = region.context();
  // Set once the user has moved the page away from the focused widget: the page is theirs until the
  // focus moves again, so that neither the wheel nor the scroll bar is pulled back.
  const ui::WidgetId moved_away = ui::widget_id_with_key(response.id, "page-moved-away");
  if (response.gained_focus) {
    {
      const ui::WidgetMemoryGuard guard(context);
      static_cast<void>(guard.memory().take_value<bool>(moved_away));
    }
    ui::scroll_to_response(response, kCentreAlignment);
    return;
  }
  if (!ui::response_has_focus(response)) return;
  bool away = false;
  {
    const ui::WidgetMemoryGuard guard(context);
    away = guard.memory().get<bool>(moved_away).value_or(false);
  }
  if (!away && user_moves_page(region, response.rect)) {
    away = true;
    const ui::WidgetMemoryGuard guard(context);
    guard.memory().put<bool>(moved_away, true);
  }
  if (!away && !wholly_inside(response.rect, region.clip_rect()))
    ui::scroll_to_response(response, kCentreAlignment);
}

void take_child_space(ui::Ui& parent, const ui::Ui& child) {
  const ui::Rect used = child.used_rect();
  if (used.width() <= 0.0F && used.height() <= 0.0F) return;
  static_cast<void>(
      ui::ui_allocate_space(parent, used.max.x - parent.cursor().x, used.max.y - parent.cursor().y));
}

bool first_request_this_frame(const ui::UiContext& context, std::string_view key) {
  const std::uint64_t frame = ui::frame_number(context);
  const ui::WidgetId id = ui::widget_id_with_key(ui::widget_id_from_key(key), "request-frame");
  const ui::WidgetMemoryGuard guard(context);
  if (guard.memory().get<std::uint64_t>(id) == frame) return false;
  guard.memory().put<std::uint64_t>(id, frame);
  return true;
}

ui::Response panel_button(ui::Ui& region, std::string_view text) {
  ui::ButtonParams params;
  params.text = ui::widget_text_from_str(text);
  ui::Response response = ui::ui_button(region, std::move(params));
  keep_in_view(region, response);
  return response;
}

}  // namespace zk::hotseat_panels
