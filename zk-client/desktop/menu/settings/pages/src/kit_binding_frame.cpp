// The binding rows' frame served by the menu's own frame, so that the Controls tab draws the shared
// binding rows with the menu focus, its animated values and its text.
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_text.h"
#include "zk/menu_settings_pages/settings_rows.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

namespace zk::menu_settings_pages {

bool binding_capture_active(const controller_input::GameplayControlsPage& page) {
  return page.control_capture.has_value() || page.shortcut_capture.has_value();
}

KitBindingFrame::KitBindingFrame(menu::MenuFrame& frame, MenuRowRecord& record)
    : frame_(frame), record_(record) {
  unit = frame.unit;
  time = frame.motion.time;
  last_input_device = frame.focus.input_mode;
}

KitBindingFrame::~KitBindingFrame() = default;

controller_input::MenuItemResponse KitBindingFrame::focus_item(ui::WidgetId id, const ui::Rect& rect,
                                                               bool enabled) {
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame_, id, rect, menu::MenuItemKind::Plain, enabled);
  if (record_.register_default_once) menu::register_focus_order(frame_.focus, id);
  return {response.focused, response.hovered, response.activated && enabled};
}

void KitBindingFrame::request_focus(ui::WidgetId id) {
  if (frame_.focus.focused != id) frame_.focus.focus_changed_to = id;
  frame_.focus.focused = id;
  // The capture that the cell arms holds only while the cell has the keyboard focus.
  ui::request_focus(frame_.ui.context(), id);
}

void KitBindingFrame::describe(ui::WidgetId id, const ui::Rect& rect, ui::WidgetKind kind, std::string label,
                               bool enabled) {
  menu::describe_menu_widget(frame_.ui, id, rect, kind, label, enabled);
  // A cell can hold the keyboard focus, which its capture needs (the menu's own items only take
  // clicks); the menu focus still decides what Confirm and the arrows reach.
  (void)ui::ui_interact(frame_.ui, rect, id, ui::kSenseFocusable);
}

float KitBindingFrame::animate(ui::WidgetId id, float target, float speed) {
  return menu::animate_menu_value(frame_.motion, id, target, speed);
}

void KitBindingFrame::set_item_hint(ui::WidgetId item, const ui::Rect& rect, std::string hint) {
  if (!shows_item_hint(item)) return;
  record_.focused_text = std::move(hint);
  record_.focused_rect = rect;
}

// Only the focused item's hint is shown.
bool KitBindingFrame::shows_item_hint(ui::WidgetId item) const {
  return frame_.focus.focused == item;
}

void KitBindingFrame::paint_fitted_text(const ui::Rect& rect, std::string_view text, float size,
                                        ui::Color32 color, float align) {
  paint_fitted_label(frame_.ui, rect, text, size, menu::menu_style(color, menu::kMenuBodyStyle), align);
}

void KitBindingFrame::fill_rounded_rect(const ui::Rect& rect, float radius, ui::Color32 fill) {
  menu::fill_convex_polygon(frame_.ui.painter(), menu::rounded_rect_points(rect, radius),
                            menu::SolidFill{fill});
}

void KitBindingFrame::stroke_rounded_rect(const ui::Rect& rect, float radius, float width,
                                          ui::Color32 color) {
  menu::stroke_closed_path(frame_.ui.painter(), menu::rounded_rect_points(rect, radius), width, color);
}

}  // namespace zk::menu_settings_pages
