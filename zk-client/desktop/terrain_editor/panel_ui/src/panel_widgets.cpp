// The terrain editor panel's buttons, text fields and theme rows.
#include "zk/terrain_editor_panel/panel_widgets.h"

#include <string>
#include <string_view>
#include <utility>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_editor_panel {

namespace {

constexpr std::string_view kButtonKey = "terrain-button";
constexpr std::uint8_t kScrollCentre = 1;
// An edge may lie up to half a point outside and still count as inside: 100.4 against a limit of
// 100 passes, 100.6 does not.
constexpr float kClipSlack = 0.5F;

[[nodiscard]] bool wholly_inside(const ui::Rect& inner, const ui::Rect& outer) {
  return inner.min.x >= outer.min.x - kClipSlack && inner.min.y >= outer.min.y - kClipSlack &&
         inner.max.x <= outer.max.x + kClipSlack && inner.max.y <= outer.max.y + kClipSlack;
}

}  // namespace

void keep_terrain_control_in_view(const ui::Ui& ui, const ui::Response& response) {
  // The focused id is read first; the lock it takes is released before any scrolling is asked for.
  if (ui::focused_widget(response.context) != response.id) return;
  // Newly gained focus centres the control even if it is visible; after that it scrolls only when
  // part of it leaves the clip rectangle, so a visible focused control does not pull the page back
  // on each frame.
  if (response.gained_focus || !wholly_inside(response.rect, ui.clip_rect()))
    ui::scroll_to_response(response, kScrollCentre);
}

ui::Response terrain_button(ui::Ui& ui, std::string_view label, bool enabled) {
  ui::ButtonParams params;
  // The index is fixed at 0, so two buttons with the same label under one parent id would get the
  // same id.
  params.id = ui::widget_id_with_index(ui::widget_id_with_key_pair(ui.id(), kButtonKey, label), 0);
  params.text = ui::widget_text_from_str(label);
  const bool before = ui.enabled();
  // A button inside a disabled region stays disabled whatever the caller passes.
  ui.set_enabled(before && enabled);
  ui::Response response = ui::ui_button(ui, std::move(params));
  ui.set_enabled(before);
  keep_terrain_control_in_view(ui, response);
  return response;
}

void terrain_text_field(ui::Ui& ui, std::string_view label, std::string_view key, std::string& text) {
  const ui::Response label_response = ui::ui_label(ui, std::string(label));
  ui::StringTextBuffer buffer(text);
  ui::TextEditOptions options;
  options.text = &buffer;
  // The parent's id plays no part here, so each field needs a key of its own.
  options.id = ui::widget_id_from_key(key);
  options.char_limit = kTerrainFieldCharLimit;
  const ui::Response editor = ui::text_edit_show(ui, std::move(options));
  (void)ui::set_widget_labelled_by(editor, label_response.id);
  keep_terrain_control_in_view(ui, editor);
}

}  // namespace zk::terrain_editor_panel
