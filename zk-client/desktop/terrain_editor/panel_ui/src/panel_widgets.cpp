// The terrain editor panel's buttons, text fields and theme rows.
#include "zk/terrain_editor_panel/panel_widgets.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_editor_panel {

namespace {

constexpr std::string_view kButtonKey = "terrain-button";
constexpr std::uint8_t kScrollCentre = 1;
constexpr float kClipSlack = 0.5F;

[[nodiscard]] bool wholly_inside(const ui::Rect& inner, const ui::Rect& outer) {
  return inner.min.x >= outer.min.x - kClipSlack && inner.min.y >= outer.min.y - kClipSlack &&
         inner.max.x <= outer.max.x + kClipSlack && inner.max.y <= outer.max.y + kClipSlack;
}

[[nodiscard]] bool is_separator(char c) {
  return c == '/' || c == '\\';
}

}  // namespace

void keep_terrain_control_in_view(const ui::Ui& ui, const ui::Response& response) {
  // The focused id is read first; the lock it takes is released before any scrolling is asked for.
  if (ui::focused_widget(response.context) != response.id) return;
  if (response.gained_focus || !wholly_inside(response.rect, ui.clip_rect()))
    ui::scroll_to_response(response, kScrollCentre);
}

ui::Response terrain_button(ui::Ui& ui, std::string_view label, bool enabled) {
  ui::ButtonParams params;
  params.id = ui::widget_id_with_index(ui::widget_id_with_key_pair(ui.id(), kButtonKey, label), 0);
  params.text = ui::widget_text_from_str(label);
  const bool before = ui.enabled();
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
  options.id = ui::widget_id_from_key(key);
  options.char_limit = kTerrainFieldCharLimit;
  const ui::Response editor = ui::text_edit_show(ui, std::move(options));
  (void)ui::set_widget_labelled_by(editor, label_response.id);
  keep_terrain_control_in_view(ui, editor);
}

std::string theme_row_text(std::string_view theme) {
  while (!theme.empty() && is_separator(theme.back())) theme.remove_suffix(1);
  std::size_t start = theme.size();
  while (start > 0 && !is_separator(theme[start - 1])) --start;
  const std::string_view last = theme.substr(start);
  // A drive ("C:") or a parent reference names no component of its own.
  if (last == ".." || (start == 0 && last.size() == 2 && last[1] == ':')) return {};
  return std::string(last);
}

bool theme_choice_row(ui::Ui& ui, std::string& current, std::string theme, const ThemeColourTable& colours) {
  std::optional<ui::Color32> colour;
  if (auto path = assets::normalize_asset_path(theme)) {
    if (const auto found = colours.find(path->normalised); found != colours.end()) colour = found->second;
  }
  const std::string text = theme_row_text(theme);
  ui::UiBuilder builder;
  builder.layout = 0;
  ui::Ui row = ui::ui_new_child(ui, builder);
  terrain_editor::theme_swatch(row, text, colour);
  const ui::Response chosen = ui::popup_choice_row(row, current, std::move(theme), std::string_view(text));
  (void)ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height());
  return chosen.changed;
}

}  // namespace zk::terrain_editor_panel
